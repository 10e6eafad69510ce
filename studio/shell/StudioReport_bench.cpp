// The main tick's report writing while a month's text file of 30,000 rows (weeks of air the
// table could not take) is brought into a month's table that holds 48,000 rows of its days
// already, a batch a tick, as the studio starts: its first tick writes the start row, then every
// tick brings in as many rows as fit its time for holding the table. Two cases on the same
// tables: the first run brings the whole file in; the restart finds 95 % of the file's rows in
// the table already (a run before it brought them in and was stopped) and reads the file from its
// start again. The counters set the longest a statement held the table ("hold_max_ms") beside
// the tick's bound ("tick_bound_ms") and the office's wait for a table ("office_wait_ms");
// "tick_max_ms" is the longest tick but the first, whose own time is mostly the check of the
// month's table's structure that a run's first write makes; "rows_read" counts the table's rows
// the writer read to place and match the rows. Run on the folder's own disk and on a slow one
// (2 MB a second, 5 ms a flush, played by sleeping). A smoke run works on 3,000 rows and a table
// of 4,800.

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

// The moment of the text file's row `i`: a row a minute from December's first day on.
TDateTime TextMoment(int i)
{
    return EncodeDate(2025, 12, 1) + (i * 60 + 30) / 86400.0;
}

std::string TextTitle(int i)
{
    return "Песня " + std::to_string(i);
}

std::string TextLine(int i)
{
    return FormatDateTime("dd.mm.yy hh:nn:ss", TextMoment(i)) + "\t4\t" + TextTitle(i) +
           "\tИсполнитель\tАльбом\tПоп\t\t\tМужской\tРусский\t180\r\n";
}

// The month's table as the studio's air wrote it: `tableRows` rows spread over the month's days
// (none at a moment of the text file's rows), and the text file's first `inTable` rows, which a
// run before brought in.
void WriteMonthsTable(StudioTestStation& station, int tableRows, int inTable)
{
    CreateReportWriter();
    const double step = 30.0 * 86400 / tableRows;
    int air = 0;
    int text = 0;
    while (air < tableRows || text < inTable) {
        const TDateTime airMoment =
            EncodeDate(2025, 12, 1) + (std::floor(air * step) * 2 + 7) / 2 / 86400.0;
        if (text < inTable && (air == tableRows || TextMoment(text) < airMoment)) {
            station.clock().SetNow(TextMoment(text));
            ReportTextEvent(rtMusic, TextTitle(text++), "Исполнитель");
        } else {
            station.clock().SetNow(airMoment);
            ReportTextEvent(rtMusic, "В эфире " + std::to_string(air++), "Исполнитель");
        }
        if (ReportQueue().size() == ReportRowsPerFlush)
            FlushReports(false);
    }
    FlushReports(false);
    FreeReportWriter();
}

void BM_BringingInATextFile(benchmark::State& state)
{
    const bool slow = state.range(0) != 0;
    const bool restart = state.range(1) != 0;
    const int rows = bench_ratio::Smoke() ? 3000 : 30000;
    const int tableRows = bench_ratio::Smoke() ? 4800 : 48000;
    const int inTable = restart ? rows - rows / 20 : 0;
    StudioTestStation station;
    SetTableFolders({StudioSettings.Bases, StudioSettings.Report});
    WriteMonthsTable(station, tableRows, inTable);
    const std::filesystem::path file = station.folder().file("Report/Rep_2512.TXT");
    {
        std::ofstream text(file, std::ios::binary);
        for (int i = 0; i < rows; ++i)
            text << TextLine(i);
    }
    MachineTickClock clock(EncodeDate(2025, 12, 31) + EncodeTime(10, 0, 0, 0));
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
    state.counters["rows_read"] = double(ReportTableRowsRead());
    state.SetLabel(std::string(slow ? "slow disk, " : "own disk, ") +
                   (restart ? "restart: " : "first run: ") + std::to_string(rows - inTable) +
                   " of " + std::to_string(rows) + " rows brought in by " + std::to_string(ticks) +
                   " ticks");
    FreeReportWriter();
    SetTableFolders({});
}

}  // namespace

BENCHMARK(BM_BringingInATextFile)
    ->ArgNames({"slow", "restart"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
