// Opening a presenter text and showing it in an editor laid out whole, for texts of each kind
// at a size and at twice the size: the time per kilobyte of the two sizes should stay level
// (cost in proportion to the text). The kinds are the ones that once held the window for
// seconds: many paragraphs, many paragraph resets, sections and table rows, format runs
// toggled on every word, plain lines; and texts refused at once (one line longer than a line
// can be, more sections than lines are allowed). A second benchmark fills a shown editor the
// studio's way, a slice at a time, and reports the longest slice.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/BenchApplication.h"
#include "platform/testing/BenchRatio.h"
#include "shared/RichText.h"

namespace {

enum Kind { Pars, Pards, SectsAndRows, BoldToggles, PlainLines, OneHugeLine, TooManySects };

const char* const KindNames[] = {"pars",        "pards",         "sects_rows",    "bold_toggles",
                                 "plain_lines", "one_huge_line", "too_many_sects"};

// About `bytes` of text of the kind.
std::string TextOf(Kind kind, size_t bytes)
{
    std::string text = kind == PlainLines || kind == OneHugeLine ? "" : "{\\rtf1\\ansi ";
    size_t line = 0;
    while (text.size() < bytes) {
        ++line;
        // Lines of a few hundred bytes, so that the largest size stays within the line limit.
        switch (kind) {
            case Pars:
                for (int i = 0; i < 10; ++i)
                    text += "Текст объявления номер " + std::to_string(line) + ". ";
                text += "\\par\n";
                break;
            case Pards:
                // Resets of the paragraph's properties every few words.
                for (int i = 0; i < 10; ++i)
                    text += "\\pard Слова объявления " + std::to_string(line) + " ";
                text += "\\par\n";
                break;
            case SectsAndRows:
                for (int i = 0; i < 10; ++i)
                    text += "ячейка таблицы\\cell ";
                text += line % 2 ? "\\row\n" : "раздел\\sect\n";
                break;
            case BoldToggles:
                for (int i = 0; i < 5; ++i)
                    text += "\\b слово слово слово\\b0  слово слово слово ";
                text += "\\par\n";
                break;
            case PlainLines:
                for (int i = 0; i < 10; ++i)
                    text += "Plain line of a presenter text " + std::to_string(line) + ". ";
                text += "\r\n";
                break;
            case OneHugeLine:
                text += "word ";
                break;
            case TooManySects:
                text += "a\\sect ";
                break;
        }
    }
    if (kind != PlainLines && kind != OneHugeLine)
        text += "}";
    return text;
}

void BM_OpenAndShowText(benchmark::State& state)
{
    BenchApplication();
    const auto kind = static_cast<Kind>(state.range(0));
    const size_t bytes = static_cast<size_t>(state.range(1)) * 1024;
    const std::string text = TextOf(kind, bytes);
    bool refused = false;
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            // Shown, so that the text is wrapped at the editor's width as on screen.
            QTextEdit edit;
            edit.resize(600, 400);
            edit.show();
            try {
                if (kind == PlainLines || kind == OneHugeLine)
                    PlainTextToDocument(text, *edit.document());
                else
                    RtfToDocument(text, *edit.document());
            } catch (const ERichTextError&) {
                refused = true;
            }
            benchmark::DoNotOptimize(edit.document()->documentLayout()->documentSize());
            QApplication::processEvents();
        }
        const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    state.SetLabel(std::string(KindNames[kind]) + (refused ? " (refused)" : ""));
    // Microseconds per iteration and kilobyte: level across the sizes when the cost is linear.
    state.counters["us_per_KB"] = seconds * 1e6 / static_cast<double>(state.iterations()) /
                                  (static_cast<double>(bytes) / 1024);
}
BENCHMARK(BM_OpenAndShowText)
    ->ArgsProduct({{Pars, Pards, SectsAndRows, BoldToggles, PlainLines, OneHugeLine, TooManySects},
                   bench_ratio::Sizes({100, 200, 400}, 16)})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_ratio::AtLeastSeconds<1>);

// The studio's way with a large text: read into runs (off the window's thread there), then
// filled into the shown editor a slice per event. Reported: the longest slice, which is how
// long the window is held at most, and the whole fill, for texts at the limits of a text
// (plain lines of 400 bytes up to the line limit; rich text up to the format-run limit).
// The window may be held 100 ms at most.
void BM_FillShownEditorInSlices(benchmark::State& state)
{
    BenchApplication();
    const bool rich = state.range(0) != 0;
    const size_t bytes = static_cast<size_t>(state.range(1)) * 1024;
    std::string text;
    if (rich) {
        text = "{\\rtf1\\ansi ";
        for (size_t runs = 0; text.size() < bytes && runs + 2 < MaxFormatRuns; runs += 2)
            text += runs % 10 ? "\\b Слово слово\\b0  слово слово " : "\\b Слово\\b0  слово\\par\n";
        text += "}";
    } else {
        const std::string line = std::string(398, 'x') + "\r\n";
        for (size_t lines = 0; text.size() + line.size() <= bytes && lines < MaxTextLines; ++lines)
            text += line;
    }
    double longest = 0;
    double longestCpu = 0;
    size_t steps = 0;
    for (auto _ : state) {
        QTextEdit edit;
        edit.resize(600, 400);
        edit.show();
        std::vector<std::string> mended;
        TTextFiller filler(rich ? RtfToRuns(text, DefaultHalfPointsOf(*edit.document()), mended)
                                : PlainTextToRuns(text));
        QElapsedTimer whole;
        whole.start();
        bool done = false;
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
    state.SetLabel(rich ? "rich" : "plain");
    // On a busy machine the wall time of a step is mostly waiting for a core; the thread's own
    // time is what the step costs.
    state.counters["longest_step_ms"] = longest;
    state.counters["longest_step_cpu_ms"] = longestCpu;
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["KB"] = static_cast<double>(text.size()) / 1024;
}
BENCHMARK(BM_FillShownEditorInSlices)
    ->ArgsProduct({{0, 1}, bench_ratio::Sizes({1024, 4096}, 64)})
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
