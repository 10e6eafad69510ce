// Days of air across both programs in one process, as a studio runs for months: the office
// generates and accepts each day's music from the demo's day template before the day begins
// (the demo advertising placed once, for a month); the studio's on-air side (hour clock, hour
// playlist, on-air panel, advertising scheduler and fill-up, report writer) plays the days
// without a break on the manual clock into the silent device, the main tick every 20 ms. The
// heap is set up as the studio sets it up at its start. After each day the process's resident
// size, the heap in use, the heap's free part and the mappings outside the heap are read
// (counters, and a line on the standard error): the free part must stay flat (a heap that
// fragments grows it day after day), and the resident size grow no more than the tables the
// studio reads (the play list and the history gain a day each day).
//
// A week of air in the full run (ZM_BENCH_FULL: eight days, so that seven follow the first),
// three days in a run without it; the smoke run plays two hours. A day plays in about a
// minute.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "office/dayedit/Fr_PlistAccept.h"
#include "office/rotation/DemoRules.h"
#include "office/rotation/PlayLister.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/testing/BenchMemory.h"
#include "platform/testing/BenchRatio.h"
#include "platform/ui/GuardedApplication.h"
#include "shared/station/DemoAdvertising.h"
#include "shared/station/TablePaths.h"
#include "studio/onair/AirRelay.h"
#include "studio/shell/StudioHeap.h"
#include "tests/TwoProgramStation.h"

namespace {

const double kFirstDay = EncodeDate(2026, 12, 14);  // a Monday
// The stages of air after each of which the memory is read: days, or hours in the smoke run.
const int kAirStages = bench_ratio::SmokeOr(2, bench_ratio::Full() ? 8 : 3);
const double kStageDays = bench_ratio::SmokeOr(1.0 / 24, 1.0);
const std::string kStageName = bench_ratio::SmokeOr<std::string>("hour ", "day ");

// The demo station of both programs, its on-air side playing its own broadcast.
class SoakStation {
public:
    // The office's part once: the demo's rules and songs (its own tones), and its advertising
    // for a month.
    std::string PrepareStation()
    {
        std::string error = MakeDemoRules(station_.Folder() / "bases", station_.Drive() / "MUSIC");
        if (error.empty())
            error = MakeDemoAdvertising({station_.Drive() / "ADV", station_.Drive() / "BEATS",
                                         station_.Drive() / "ADVEMPTY"},
                                        kFirstDay);
        return error;
    }

    // The office's part for a day: generated from the template and accepted.
    bool PrepareDay(double day)
    {
        if (!MakeDayPlayList(kDemoDayTemplate, false, false, day, nullptr))
            return false;
        TAcceptOptions accept;
        accept.Date = day;
        accept.NewDay = true;
        return AcceptWorkingDay(accept).Result == TAcceptResult::Accepted;
    }

    // The studio as the main window wires it, its on-air player on the silent device at its own
    // rate.
    bool StartStudio()
    {
        return station_.TablesCreated() && station_.StartStudio(relay_, kFirstDay);
    }

    // The main tick and the on-air panel's timer until the moment, with the remote-control
    // lines going out (to no server).
    void AirUntil(double until) { station_.AirUntil(until, true); }

private:
    // The relay outlives the station, whose on-air side asks it until it goes.
    LocalAirRelay relay_;
    TwoProgramStation station_{kFirstDay - 1.0 / 24};
};

// Goal: the heap's free part stays flat, and the resident size after the first day
// ("growth_MB_per_day") grows only with the tables.
void BM_DaysOfAirResidentSize(benchmark::State& state)
{
    PrepareHeapForLongAir();
    // The programs' own application, for the windows the on-air side makes without showing.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "zm_day_of_air_bench";
    char* argv[] = {name, nullptr};
    TGuardedApplication app(argc, argv);
    std::vector<bench_memory::Memory> stages;
    for (auto _ : state) {
        SoakStation station;
        if (const std::string error = station.PrepareStation(); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Each day is generated and accepted before it goes on air: the first before the
        // studio starts, the others at the end of the day before.
        double prepared = -1;
        auto prepare = [&](double day) {
            if (day <= prepared)
                return true;
            prepared = day;
            return station.PrepareDay(day);
        };
        if (!prepare(kFirstDay) || !station.StartStudio()) {
            state.SkipWithError("the first day could not be made or the studio could not start");
            return;
        }
        for (int stage = 1; stage <= kAirStages; ++stage) {
            const double end = kFirstDay + stage * kStageDays;
            station.AirUntil(end - 1.0 / 24);
            if (!prepare(std::floor(end))) {
                state.SkipWithError("a day could not be made");
                return;
            }
            station.AirUntil(end);
            stages.push_back(bench_memory::MemoryNow());
            bench_memory::PrintStage(kStageName + std::to_string(stage), stages.back());
        }
    }
    bench_memory::CountDays(state, stages);
}

}  // namespace

BENCHMARK(BM_DaysOfAirResidentSize)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
