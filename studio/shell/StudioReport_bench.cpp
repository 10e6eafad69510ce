// The main tick's report writing while a month's text file of 30,000 rows (weeks of air the
// table could not take) is brought into a table that holds 30,000 rows already: each tick
// brings in one batch of ReportRowsPerFlush rows besides the row of the air it writes, and
// must stay well within the 20 ms tick. The time given is a tick's mean; "max_ms" is the
// longest tick of the bringing-in but the run's first, whose own time ("first_ms") is mostly
// the check of the month's table's structure that the first write of a run makes whatever the
// text file. A smoke run works on 3,000 rows.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "platform/testing/BenchRatio.h"
#include "shared/station/DataBase.h"
#include "shared/station/RepTables.h"
#include "studio/shell/StudioReport.h"
#include "studio/shell/StudioTestStation.h"

namespace {

// A text file line of the row at `second` of December's first day.
std::string TextLine(int second)
{
    return FormatDateTime("dd.mm.yy hh:nn:ss", EncodeDate(2025, 12, 1) + second / 86400.0) +
           "\t4\tПесня " + std::to_string(second) +
           "\tИсполнитель\tАльбом\tПоп\t\t\tМужской\tРусский\t180\r\n";
}

void BM_TickBringingInATextFile(benchmark::State& state)
{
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
    {
        std::ofstream file(station.folder().file("Report/Rep_2512.TXT"), std::ios::binary);
        for (int i = 0; i < rows; ++i)
            file << TextLine(i * 60);
    }
    CreateReportWriter();
    double first = 0;
    double longest = 0;
    int ticks = 0;
    for (auto _ : state) {
        station.clock().Advance(20);
        ReportTextEvent(rtMusic, "Песня в эфире", "");
        const auto start = std::chrono::steady_clock::now();
        FlushReports(true);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (ticks == 0)
            first = ms;
        else
            longest = std::max(longest, ms);
        ++ticks;
    }
    state.counters["first_ms"] = first;
    state.counters["max_ms"] = longest;
    state.counters["ticks"] = ticks;
    state.SetLabel(std::to_string(rows) + " rows brought in by " + std::to_string(ticks) +
                   " ticks");
    FreeReportWriter();
    SetTableFolders({});
}

}  // namespace

BENCHMARK(BM_TickBringingInATextFile)
    ->Iterations(30000 / (ReportRowsPerFlush - 1) + 1)
    ->Unit(benchmark::kMillisecond);
