// Opening presenter texts, the cases that once held a window: 400 paragraphs of 9,999 letters
// (words, and one word each), a million open groups, 540,000 \u characters, a paragraph of
// 100,000 letters, one of 9,999 letters whose format changes at every word, and 60 KB of 9,999
// paragraph marks. For each, on the same text in the same process:
// - BM_ReadText: reading the text into runs of one format (off the window's thread in both
//   programs), the thread's own time;
// - BM_ShowWhole: the office's former way (it now fills its editors in slices, see
//   office/texts TextOpen_bench), the text read into a document of its own and handed to a
//   shown editor whole: the time to read and build it (off the window's thread for a text over
//   `ReadAtOnceBytes`), the window's time to take it, and the longest event of the editor's own
//   layout that follows;
// - BM_FillAtOnce: the whole text filled into a shown editor in one event, as the studio did
//   with a text of up to 64 KB: that event is how long the window is held;
// - BM_FillInSlices: the studio's way, filled into a shown editor a slice per event: the
//   longest slice (wall and the thread's own time) is how long the window is held at most;
// - BM_ParagraphAtTheLimit: one paragraph of each costly kind at the weight limit, filled and
//   laid out in the studio's editor: how long the largest paragraph a text may hold takes.
// The window may be held 100 ms at most at a step. A text the reader refuses is labelled so.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/BenchApplication.h"
#include "platform/testing/BenchRatio.h"
#include "shared/RichText.h"

namespace {

enum Case {
    ParsOfWords,
    ParsOfOneWord,
    OpenGroups,
    Unicode,
    LongParagraph,
    FormatToggles,
    ParagraphMarks,
    CaseCount
};

const char* const CaseNames[] = {
    "400_pars_of_9999_words", "400_pars_of_one_9999_word", "1000000_open_groups", "540000_u_chars",
    "par_of_100000",          "par_of_9999_toggles",       "60KB_of_9999_par"};

struct TText {
    std::string Bytes;
    bool Rich = true;
};

// The case's text; in the smoke run a tenth of it.
TText TextOf(Case kind)
{
    const size_t scale = bench_ratio::SmokeOr<size_t>(10, 1);
    TText text;
    std::string& out = text.Bytes;
    switch (kind) {
        case ParsOfWords:
        case ParsOfOneWord:
            text.Rich = false;
            for (size_t par = 0; par < 400 / scale; ++par) {
                for (size_t i = 0; i < 9999; ++i)
                    out += kind == ParsOfWords && i % 7 == 6 ? ' ' : char('a' + i % 26);
                out += "\r\n";
            }
            break;
        case OpenGroups:
            out = "{\\rtf1\\ansi " + std::string(1000000 / scale, '{') + "text";
            break;
        case Unicode:
            out = "{\\rtf1\\ansi ";
            for (size_t i = 0; i < 540000 / scale; ++i) {
                out += "\\u" + std::to_string(0x430 + i % 32) + "?";
                if (i % 7 == 6)
                    out += ' ';
                if (i % 5000 == 4999)
                    out += "\\par ";
            }
            out += "}";
            break;
        case LongParagraph:
            text.Rich = false;
            for (size_t i = 0; i < 100000 / 6 / scale; ++i)
                out += "slovo ";
            break;
        case FormatToggles:
            out = "{\\rtf1\\ansi ";
            for (size_t chars = 0; chars + 10 <= 9999; chars += 10)
                out += "\\b word \\b0 word ";
            out += "}";
            break;
        case ParagraphMarks:
            out = "{\\rtf1\\ansi ";
            for (size_t i = 0; i < 9999 / scale; ++i)
                out += "\\par ";
            out += "}";
            break;
        case CaseCount:
            break;
    }
    return text;
}

// The runs of the text; false when the reader refuses it.
bool Read(const TText& text, int halfPoints, TTextRuns& runs)
{
    try {
        std::vector<std::string> mended;
        runs = text.Rich ? RtfToRuns(text.Bytes, halfPoints, mended) : PlainTextToRuns(text.Bytes);
        return true;
    } catch (const ERichTextError&) {
        return false;
    }
}

// The studio's editor: 12 points in the width the texts panel has on a 1024-pixel screen.
void StudioEditor(QTextEdit& edit)
{
    QFont font = edit.font();
    font.setPointSize(12);
    edit.setFont(font);
    edit.resize(400, 500);
    edit.show();
    QApplication::processEvents();
}

void Label(benchmark::State& state, Case kind, bool refused)
{
    state.SetLabel(std::string(CaseNames[kind]) + (refused ? " (refused)" : ""));
}

void AllCases(benchmark::internal::Benchmark* benchmark)
{
    for (int kind = 0; kind < CaseCount; ++kind)
        benchmark->Arg(kind);
    benchmark->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Apply(bench_ratio::AtLeastSeconds<1>);
}

void BM_ReadText(benchmark::State& state)
{
    BenchApplication();
    const auto kind = static_cast<Case>(state.range(0));
    const TText text = TextOf(kind);
    bool refused = false;
    for (auto _ : state) {
        const double cpu = bench_ratio::ThreadCpuSeconds();
        TTextRuns runs;
        refused = !Read(text, 20, runs);
        state.SetIterationTime(bench_ratio::ThreadCpuSeconds() - cpu);
    }
    Label(state, kind, refused);
}
BENCHMARK(BM_ReadText)->Apply(AllCases);

void BM_ShowWhole(benchmark::State& state)
{
    BenchApplication();
    const auto kind = static_cast<Case>(state.range(0));
    const TText text = TextOf(kind);
    bool refused = false;
    double read = 0;
    double take = 0;
    double longest = 0;
    for (auto _ : state) {
        QTextEdit edit;
        edit.resize(700, 500);
        edit.show();
        QApplication::processEvents();
        QElapsedTimer whole;
        whole.start();
        // Of the editor's font, page width and text options, as the office reads a text.
        auto* document = new QTextDocument(&edit);
        document->setDefaultFont(edit.document()->defaultFont());
        document->setPageSize(edit.document()->pageSize());
        document->setDefaultTextOption(edit.document()->defaultTextOption());
        document->setUndoRedoEnabled(false);
        TTextRuns runs;
        refused = !Read(text, DefaultHalfPointsOf(*document), runs);
        AppendRuns(*document, runs);
        read = static_cast<double>(whole.nsecsElapsed()) / 1e6;
        QElapsedTimer shown;
        shown.start();
        edit.setDocument(document);
        take = static_cast<double>(shown.nsecsElapsed()) / 1e6;
        state.SetIterationTime(static_cast<double>(whole.nsecsElapsed()) / 1e9);
        // The editor lays the rest out on a timer of its own (every 10 ms), a step at a time:
        // the longest step, until the scroll range has not grown for ten steps.
        longest = 0;
        int lastRange = -1;
        for (int quiet = 0; quiet < 10;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(11));
            QElapsedTimer event;
            event.start();
            QApplication::processEvents();
            longest = std::max(longest, static_cast<double>(event.nsecsElapsed()) / 1e6);
            const int range = edit.verticalScrollBar()->maximum();
            quiet = range == lastRange ? quiet + 1 : 0;
            lastRange = range;
        }
    }
    Label(state, kind, refused);
    state.counters["read_and_build_ms"] = read;
    state.counters["window_takes_ms"] = take;
    state.counters["longest_layout_event_ms"] = longest;
}
BENCHMARK(BM_ShowWhole)->Apply(AllCases);

void BM_FillAtOnce(benchmark::State& state)
{
    BenchApplication();
    const auto kind = static_cast<Case>(state.range(0));
    const TText text = TextOf(kind);
    bool refused = false;
    for (auto _ : state) {
        QTextEdit edit;
        StudioEditor(edit);
        TTextRuns runs;
        refused = !Read(text, DefaultHalfPointsOf(*edit.document()), runs);
        QElapsedTimer held;
        held.start();
        AppendRuns(*edit.document(), runs);
        QApplication::processEvents();
        state.SetIterationTime(static_cast<double>(held.nsecsElapsed()) / 1e9);
    }
    Label(state, kind, refused);
}
BENCHMARK(BM_FillAtOnce)->Apply(AllCases);

void BM_FillInSlices(benchmark::State& state)
{
    BenchApplication();
    const auto kind = static_cast<Case>(state.range(0));
    const TText text = TextOf(kind);
    bool refused = false;
    double longest = 0;
    double longestCpu = 0;
    size_t steps = 0;
    for (auto _ : state) {
        QTextEdit edit;
        StudioEditor(edit);
        edit.document()->setUndoRedoEnabled(false);
        TTextRuns runs;
        refused = !Read(text, DefaultHalfPointsOf(*edit.document()), runs);
        TTextFiller filler(std::move(runs));
        QElapsedTimer whole;
        whole.start();
        bool done = filler.Done();
        while (!done) {
            QElapsedTimer step;
            step.start();
            const double cpu = bench_ratio::ThreadCpuSeconds();
            done = filler.Step(*edit.document());
            QApplication::processEvents();
            longest = std::max(longest, static_cast<double>(step.nsecsElapsed()) / 1e6);
            longestCpu = std::max(longestCpu, (bench_ratio::ThreadCpuSeconds() - cpu) * 1e3);
        }
        steps = filler.Steps();
        state.SetIterationTime(static_cast<double>(whole.nsecsElapsed()) / 1e9);
    }
    Label(state, kind, refused);
    // On a busy machine the wall time of a step is mostly waiting for a core; the thread's own
    // time is what the step costs.
    state.counters["longest_slice_ms"] = longest;
    state.counters["longest_slice_cpu_ms"] = longestCpu;
    state.counters["slices"] = static_cast<double>(steps);
}
BENCHMARK(BM_FillInSlices)->Apply(AllCases);

enum Kind { Words, ForeignLetters, OneWord, LongWords, ScriptsInWords, SizesInWords, LineBreaks };

const char* const KindNames[] = {
    "words",          "cjk_letters",       "one_word", "words_of_1000", "scripts_in_words",
    "sizes_in_words", "line_break_every_7"};

// A paragraph of the kind of about `chars` characters, as runs.
TTextRuns ParagraphOf(Kind kind, size_t chars)
{
    TTextRuns runs(1);
    for (size_t i = 0; i < chars; ++i) {
        const char16_t cyrillic = char16_t(0x430 + i % 32);
        QChar next = cyrillic;
        switch (kind) {
            case Words:
                next = i % 7 == 6 ? u' ' : cyrillic;
                break;
            case ForeignLetters:
                next = i % 7 == 6 ? u' ' : char16_t(0x4e00 + i % 500);
                break;
            case OneWord:
                next = u'x';
                break;
            case LongWords:
                next = i % 1000 == 999 ? u' ' : cyrillic;
                break;
            case ScriptsInWords:
                next = (i / 3) % 2 ? char16_t('a' + i % 26) : cyrillic;
                break;
            case SizesInWords:
                // A size of its own every five letters of one long word.
                if (i % 5 == 0 && i > 0) {
                    runs.push_back({0, {}, {}});
                    runs.back().Format.setFontPointSize(8 + double(runs.size() % 17));
                }
                break;
            case LineBreaks:
                next = i % 7 == 6 ? QChar(u'\u2028') : QChar(cyrillic);
                break;
        }
        runs.back().Text += next;
    }
    return runs;
}

TParagraphCost CostOf(const TTextRuns& runs)
{
    QString text;
    std::vector<qsizetype> changes;
    for (const TTextRun& run : runs) {
        if (!text.isEmpty())
            changes.push_back(text.size());
        text += run.Text;
    }
    return ParagraphCost(text, changes);
}

void BM_ParagraphAtTheLimit(benchmark::State& state)
{
    BenchApplication();
    const auto kind = static_cast<Kind>(state.range(0));
    // The longest paragraph of the kind within the weight.
    size_t low = 1;
    size_t high = MaxParagraphWeight + 1;
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        if (CostOf(ParagraphOf(kind, middle)).Weight <= MaxParagraphWeight)
            low = middle;
        else
            high = middle - 1;
    }
    const TTextRuns runs = ParagraphOf(kind, low);
    double cpuMs = 0;
    for (auto _ : state) {
        QTextEdit edit;
        StudioEditor(edit);
        QElapsedTimer held;
        held.start();
        const double cpu = bench_ratio::ThreadCpuSeconds();
        AppendRuns(*edit.document(), runs);
        QApplication::processEvents();
        cpuMs = (bench_ratio::ThreadCpuSeconds() - cpu) * 1e3;
        state.SetIterationTime(static_cast<double>(held.nsecsElapsed()) / 1e9);
    }
    state.SetLabel(KindNames[kind]);
    state.counters["chars"] = static_cast<double>(CostOf(runs).Chars);
    state.counters["cpu_ms"] = cpuMs;
}
BENCHMARK(BM_ParagraphAtTheLimit)
    ->DenseRange(Words, LineBreaks)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_ratio::AtLeastSeconds<1>);

}  // namespace

// The test library's own main would run no benchmark: this one runs them.
int main(int argc, char** argv)
{
    BenchApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
