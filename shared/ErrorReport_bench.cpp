// What the general error report costs the window's thread when errors flood it, against its
// anchor, the way the report worked before: the whole message set again at every failure.
//
// - A failure repeated while the message is up (a timer failing on every tick): each
//   iteration is 100 failures of the same error, one turn of the event loop after each, as a
//   10 ms timer gives them. Ours counts them and sets the message at most every
//   UpdateEveryMs; the anchor sets the whole text of the shown message box at each one. Both
//   on the system clock, with the same message already up before the iteration.
// - An error with a huge text shown for the first time: ours shows the text's beginning and
//   logs a longer beginning; the anchor lays the whole text out in the message box. The size in KB
//   is the benchmark's argument (1 MB, the size that once held the window for half a minute, only
//   in the full run).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <exception>
#include <string>

#include "platform/db/sql/DB.h"
#include "platform/testing/BenchApplication.h"
#include "platform/testing/BenchRatio.h"
#include "platform/ui/Dialogs.h"
#include "shared/ErrorReport.h"

namespace {

// A station home of its own for the error log.
struct BenchHome {
    BenchHome() { setenv("ZM_HOME", folder.path().c_str(), 1); }
    ~BenchHome() { unsetenv("ZM_HOME"); }
    bench_ratio::TemporaryFolder folder{"zm_error_report_"};
};

const char* const Source = "таймер MainTimer в окне «ZMStudio»";

std::exception_ptr LockedTable()
{
    return std::make_exception_ptr(
        EDatabaseError("Table /srv/zm/base/REPORT.DB: the table is locked by another user",
                       TFailureCause::Locked, "REPORT.DB"));
}

void ProcessUntilShown(const QMessageBox& box)
{
    while (!box.isVisible())
        QApplication::processEvents();
}

void BM_RepeatedFailure(benchmark::State& state)
{
    BenchApplication();
    BenchHome home;
    constexpr int Failures = 100;
    TErrorReport report("ZMStudio");
    report.Report(LockedTable(), Source);
    while (!report.MessageShown())
        QApplication::processEvents();

    // The report as it was: the whole message set again at every failure.
    QMessageBox anchor(QMessageBox::Critical, "ZMStudio", QString(), QMessageBox::Ok);
    anchor.setWindowModality(Qt::NonModal);
    anchor.setText(report.Window()->text());
    anchor.show();
    ProcessUntilShown(anchor);
    const std::string first = report.MessageText();
    uint64_t anchorRepeats = 0;

    RunAgainstAnchor(
        state, 0.2,
        [&] {
            for (int i = 0; i < Failures; ++i) {
                report.Report(LockedTable(), Source);
                QApplication::processEvents();
            }
        },
        [&] {
            for (int i = 0; i < Failures; ++i) {
                ++anchorRepeats;
                anchor.setText(MessageDisplayText(
                    first + "\rПовторялась ещё: " + std::to_string(anchorRepeats)));
                QApplication::processEvents();
            }
        });
    state.SetLabel("100 failures, one event loop turn each");
}
// A fixed count of iterations: the anchor's are the slow ones, and a minimum time would be
// reached by ours.
BENCHMARK(BM_RepeatedFailure)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_ratio::SmokeOr(1, 20));

void BM_HugeErrorShown(benchmark::State& state)
{
    BenchApplication();
    BenchHome home;
    const std::string text =
        "Table ADVBLOCK.DB: " + std::string(static_cast<size_t>(state.range(0)) * 1024, 'x');
    RunAgainstAnchor(
        state, 0,
        [&] {
            TErrorReport report("ZMOffice");
            report.Report(std::make_exception_ptr(EDatabaseError(text)), Source);
            while (!report.MessageShown())
                QApplication::processEvents();
        },
        [&] {
            QMessageBox anchor(QMessageBox::Critical, "ZMOffice",
                               MessageDisplayText("Ошибка базы данных: " + text), QMessageBox::Ok);
            anchor.setWindowModality(Qt::NonModal);
            anchor.show();
            ProcessUntilShown(anchor);
        });
}
BENCHMARK(BM_HugeErrorShown)
    ->Arg(bench_ratio::Smoke() ? 4 : 64)
    ->Apply([](benchmark::internal::Benchmark* benchmark) {
        if (bench_ratio::Full())
            benchmark->Arg(1024);
    })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_ratio::SmokeOr(1, 5));

}  // namespace
