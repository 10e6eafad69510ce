// Opening the presenter texts that held the text manager's editor (400 paragraphs of 9,999
// letters: 1.8 s; 540,000 \u characters: over 200 ms) in the shown text manager, as its user
// does: the text's row opened, the text read off the window's thread and filled a slice a turn
// of the event loop. Measured: the longest turn of the window's thread from the opening until
// the text is all in and laid out (its wall and its own time), and the turns it took. Goal: no
// turn over 100 ms. The anchor is the former way in the same window: the text read into a
// document of its own and handed to the editor whole, its longest turn being the taking or a
// step of the layout that follows (shared/RichText_bench BM_ShowWhole shows that way's steps).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "office/shell/ShellTestStation.h"
#include "office/texts/FTextEditor.h"
#include "office/texts/FTextForm.h"
#include "office/texts/TextOpen.h"
#include "platform/testing/BenchApplication.h"
#include "platform/testing/BenchRatio.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

namespace fs = std::filesystem;

enum Case { ParsOfWords, ParsOfOneWord, Unicode, CaseCount };
const char* const CaseNames[] = {"400_pars_of_9999_letters_in_words",
                                 "400_pars_of_one_9999_letter_word", "540000_u_chars"};
const char* const FileNames[] = {"words.txt", "word.txt", "codes.rtf"};

// The case's text; in the smoke run a tenth of it.
std::string TextOf(Case kind)
{
    const size_t scale = bench_ratio::SmokeOr<size_t>(10, 1);
    std::string bytes;
    if (kind == Unicode) {
        bytes = "{\\rtf1\\ansi ";
        for (size_t i = 0; i < 540000 / scale; ++i) {
            bytes += "\\u" + std::to_string(0x430 + i % 32) + "?";
            if (i % 7 == 6)
                bytes += ' ';
            if (i % 5000 == 4999)
                bytes += "\\par ";
        }
        return bytes + "}";
    }
    for (size_t par = 0; par < 400 / scale; ++par) {
        for (size_t i = 0; i < 9999; ++i)
            bytes += kind == ParsOfWords && i % 7 == 6 ? ' ' : char('a' + i % 26);
        bytes += "\r\n";
    }
    return bytes;
}

// The text manager of a station of its own, shown at the size it opens with.
struct TextManagerRig {
    TextManagerRig()
    {
        texts = station.home.path() / "Texts";
        const fs::path bases = station.home.path() / "Bases";
        fs::create_directories(texts);
        fs::create_directories(bases);
        OfficeSettings.TextMsg = texts.string();
        OfficeSettings.Bases = bases.string();
        SetTableFolders({bases.string(), bases.string()});
        CreateTable(GetTablePath(kTextSetTable), kTextSetTable);
        TextEditorState() = {};
    }

    int RowOf(const std::string& name) const
    {
        const QTableWidget& list = *form->Editor->SGTexts;
        for (int row = 0; row < list.rowCount(); ++row)
            if (list.item(row, 0) && list.item(row, 0)->text().toStdString() == name)
                return row;
        return -1;
    }

    void Show()
    {
        form = std::make_unique<TTextForm>();
        form->resize(1000, 700);
        form->show();
        QApplication::processEvents();
    }

    ShellTestStation station;
    fs::path texts;
    std::unique_ptr<TTextForm> form;
};

struct TTurns {
    double LongestMs = 0;
    double LongestCpuMs = 0;
    size_t Count = 0;
};

// Turns of the event loop while `busy`, and then until the editor's scroll range has not grown
// for ten turns (its own layout steps are over); the longest of them, and the first turn
// `start` given.
TTurns Turns(QTextEdit& editor, const std::function<void()>& start,
             const std::function<bool()>& busy)
{
    TTurns turns;
    const auto timed = [&turns](const std::function<void()>& work) {
        QElapsedTimer wall;
        wall.start();
        const double cpu = bench_ratio::ThreadCpuSeconds();
        work();
        turns.LongestMs = std::max(turns.LongestMs, static_cast<double>(wall.nsecsElapsed()) / 1e6);
        turns.LongestCpuMs =
            std::max(turns.LongestCpuMs, (bench_ratio::ThreadCpuSeconds() - cpu) * 1e3);
        ++turns.Count;
    };
    timed(start);
    int lastRange = -1;
    for (int quiet = 0; quiet < 10;) {
        if (!busy())
            std::this_thread::sleep_for(std::chrono::milliseconds(11));
        timed([] { QApplication::processEvents(); });
        const int range = editor.verticalScrollBar()->maximum();
        quiet = !busy() && range == lastRange ? quiet + 1 : 0;
        lastRange = range;
    }
    return turns;
}

void BM_OpenInTheTextManager(benchmark::State& state)
{
    BenchApplication();
    const auto kind = static_cast<Case>(state.range(0));
    TextManagerRig rig;
    const fs::path file = rig.texts / FileNames[kind];
    {
        std::ofstream out(file, std::ios::binary);
        out << TextOf(kind);
    }
    TTurns ours;
    TTurns anchor;
    for (auto _ : state) {
        rig.Show();
        TTextEditor& editor = *rig.form->Editor;
        QElapsedTimer whole;
        whole.start();
        ours = Turns(
            *editor.MemoTxt, [&] { editor.OpenRow(rig.RowOf(FileNames[kind])); },
            [&] { return editor.TextLoading(); });
        state.SetIterationTime(static_cast<double>(whole.nsecsElapsed()) / 1e9);

        // The former way, in a window of its own.
        rig.Show();
        QTextEdit& former = *rig.form->Editor->MemoTxt;
        auto document = std::make_unique<QTextDocument>();
        document->setDefaultFont(former.document()->defaultFont());
        document->setPageSize(former.document()->pageSize());
        document->setDefaultTextOption(former.document()->defaultTextOption());
        AppendRuns(*document, OpenTextFile(file, DefaultHalfPointsOf(*document)).Runs);
        anchor = Turns(
            former, [&] { ShowTextDocument(former, std::move(document)); }, [] { return false; });
        rig.form.reset();
    }
    state.SetLabel(CaseNames[kind]);
    // On a busy machine the wall time of a turn is mostly waiting for a core; the thread's own
    // time is what the turn costs.
    state.counters["longest_turn_ms"] = ours.LongestMs;
    state.counters["longest_turn_cpu_ms"] = ours.LongestCpuMs;
    state.counters["turns"] = static_cast<double>(ours.Count);
    state.counters["anchor_longest_turn_ms"] = anchor.LongestMs;
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_OpenInTheTextManager)
    ->DenseRange(ParsOfWords, CaseCount - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_ratio::AtLeastSeconds<1>);

}  // namespace
