// The main tick's report writing while a month's text file of 30,000 rows (weeks of air the
// table could not take) is brought into a table that holds 30,000 rows already, a batch a tick,
// as the studio starts: its first tick writes the start row, then every tick brings in as many
// rows as fit its time for holding the table. The counters set the longest a statement held the
// table ("hold_max_ms") beside the tick's bound ("tick_bound_ms") and the office's wait for a
// table ("office_wait_ms"); "tick_max_ms" is the longest tick but the first, whose own time is
// mostly the check of the month's table's structure that a run's first write makes. Run on the
// folder's own disk and on a slow one (2 MB a second, 5 ms a flush, played by sleeping). A smoke
// run works on 3,000 rows.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/rtl/Clock.h"
#include "platform/testing/BenchRatio.h"
#include "shared/station/DataBase.h"
#include "shared/station/LockWaits.h"
#include "shared/station/RepTables.h"
#include "studio/shell/SlowDiskTestSupport.h"
#include "studio/shell/StudioReport.h"
#include "studio/shell/StudioTableWaits.h"
#include "studio/shell/StudioTestStation.h"

namespace {

// The program's clock as the studio has it, its tick the machine's, so that the writer measures
// its statements as they take; the date stays the test station's.
class MachineTickClock : public SystemClock {
public:
    explicit MachineTickClock(double now) : now_(now) {}
    double NowDateTime() override { return now_; }

private:
    double now_;
};

// A text file line of the row at `second` of December's first day.
std::string TextLine(int second)
{
    return FormatDateTime("dd.mm.yy hh:nn:ss", EncodeDate(2025, 12, 1) + second / 86400.0) +
           "\t4\tПесня " + std::to_string(second) +
           "\tИсполнитель\tАльбом\tПоп\t\t\tМужской\tРусский\t180\r\n";
}

void BM_BringingInATextFile(benchmark::State& state)
{
    const bool slow = state.range(0) != 0;
    const int rows = bench_ratio::Smoke() ? 3000 : 30000;
    StudioTestStation station;
    SetTableFolders({StudioSettings.Bases, StudioSettings.Report});
    CreateReportWriter();
    for (int i = 0; i < rows; ++i) {
        ReportTextEvent(rtMusic, "В эфире " + std::to_string(i), "Исполнитель");
        if (ReportQueue().size() == ReportRowsPerFlush)
            FlushReports(false);
    }
    FlushReports(false);
    const std::filesystem::path file = station.folder().file("Report/Rep_2512.TXT");
    {
        std::ofstream text(file, std::ios::binary);
        for (int i = 0; i < rows; ++i)
            text << TextLine(i * 60);
    }
    MachineTickClock clock(station.clock().NowDateTime());
    const ScopedClock machine(clock);
    double longestTick = 0;
    int ticks = 0;
    // The slow disk's time is slept.
    const auto sleep = [](double ms) {
        std::this_thread::sleep_for(std::chrono::microseconds(int64_t(std::lround(ms * 1000))));
    };
    for (auto _ : state) {
        const std::unique_ptr<SlowDisk> disk = slow ? std::make_unique<SlowDisk>(sleep) : nullptr;
        CreateReportWriter();  // the studio starts
        ReportTextEvent(rtStart, "", "");
        while (std::filesystem::exists(file)) {
            const auto start = std::chrono::steady_clock::now();
            FlushReports(true);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            if (ticks > 0)
                longestTick = std::max(longestTick, ms);
            ++ticks;
        }
    }
    state.counters["hold_max_ms"] = double(ReportLongestHoldMs());
    state.counters["tick_bound_ms"] = double(TickWriteHoldMs);
    state.counters["office_wait_ms"] = OfficeLockWaitMs;
    state.counters["tick_max_ms"] = longestTick;
    state.counters["ticks"] = ticks;
    state.SetLabel(std::string(slow ? "slow disk: " : "own disk: ") + std::to_string(rows) +
                   " rows brought in by " + std::to_string(ticks) + " ticks");
    FreeReportWriter();
    SetTableFolders({});
}

}  // namespace

BENCHMARK(BM_BringingInATextFile)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
