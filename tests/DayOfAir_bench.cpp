// Days of air across both programs in one process, as an office left open for weeks beside the
// studio: the office generates and accepts each day's music from the demo's day template before
// the day begins, as its workbench does (the generator's data let go of before the acceptance);
// the studio's on-air side (hour clock, hour playlist, on-air panel, advertising scheduler and
// fill-up, report writer) plays the days without a break on the manual clock into the silent
// device, the main tick every 20 ms. The station is the demo's rules and advertising (placed
// once, for a month) with a base of 1,500 songs and three weeks of history before the first
// day, as a station on air for a while has; the month of history the generator reads fills
// during a full run. The heap is set up as the studio sets it up at its start. After each day
// the process's resident size (and its anonymous part, which the kernel does not drop under
// other programs' need), the heap in use, the heap's free part, the mappings outside the heap
// and the size of the station's tables are read, and beside them the day's peak resident size
// (its air and the making of the next day), and the seconds and the peak of the next day's
// generation and of its acceptance (counters, and a line on the standard error): the free part
// must stay flat (a heap that fragments grows it day after day), the resident size grow no
// more than the tables (the play list, the history and the month's report gain a day each
// day), and the generation's peak not grow as the history fills.
//
// Ten days of air in the full run (ZM_BENCH_FULL), three in a run without it; the smoke run
// plays two hours of a base of 150 songs with two days of history. A day plays in about a
// minute.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "office/dayedit/Fr_PlistAccept.h"
#include "office/rotation/DemoRules.h"
#include "office/rotation/PlayLister.h"
#include "office/rotation/RuleTables.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/LongRunHeap.h"
#include "platform/testing/BenchMemory.h"
#include "platform/testing/BenchRatio.h"
#include "platform/ui/GuardedApplication.h"
#include "shared/station/DemoAdvertising.h"
#include "shared/station/TablePaths.h"
#include "studio/onair/AirRelay.h"
#include "tests/TwoProgramStation.h"

namespace {

const double kFirstDay = EncodeDate(2026, 12, 14);  // a Monday
// The stages of air after each of which the memory is read: days, or hours in the smoke run.
const int kAirStages = bench_ratio::SmokeOr(2, bench_ratio::Full() ? 10 : 3);
const double kStageDays = bench_ratio::SmokeOr(1.0 / 24, 1.0);
const std::string kStageName = bench_ratio::SmokeOr<std::string>("hour ", "day ");
const size_t kSongs = bench_ratio::SmokeOr<size_t>(150, 1500);
const int kHistoryDays = bench_ratio::SmokeOr(2, 21);

// What the making of a day took: the seconds and the process's peak resident size of its
// generation and of its acceptance.
struct DayMaking {
    double generationSeconds = 0;
    double generationPeakMB = 0;
    double acceptanceSeconds = 0;
    double acceptancePeakMB = 0;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The demo station of both programs, its on-air side playing its own broadcast.
class SoakStation {
public:
    // The office's part once: the demo's rules and songs (its own tones) widened to the base,
    // its advertising for a month, and the history of the days before the first.
    std::string PrepareStation()
    {
        std::string error = MakeDemoRules(station_.Folder() / "bases", station_.Drive() / "MUSIC");
        if (error.empty())
            error = MakeDemoAdvertising({station_.Drive() / "ADV", station_.Drive() / "BEATS",
                                         station_.Drive() / "ADVEMPTY"},
                                        kFirstDay);
        if (error.empty())
            error = WidenSongBase();
        if (error.empty())
            error = FillHistory();
        return error;
    }

    // The office's part for a day: generated from the template and accepted, the generator's
    // data let go of before the acceptance as the workbench lets go of them. What each part
    // took is kept (LastMaking).
    bool PrepareDay(double day)
    {
        making_ = {};
        bench_memory::ResetPeak();
        auto start = std::chrono::steady_clock::now();
        if (!MakeDayPlayList(kDemoDayTemplate, false, false, day, nullptr))
            return false;
        making_.generationSeconds = SecondsSince(start);
        making_.generationPeakMB = bench_memory::PeakMB();
        FreePlayListerData();
        bench_memory::ResetPeak();
        start = std::chrono::steady_clock::now();
        TAcceptOptions accept;
        accept.Date = day;
        accept.NewDay = true;
        const bool accepted = AcceptWorkingDay(accept).Result == TAcceptResult::Accepted;
        making_.acceptanceSeconds = SecondsSince(start);
        making_.acceptancePeakMB = bench_memory::PeakMB();
        return accepted;
    }
    const DayMaking& LastMaking() const { return making_; }

    // The studio as the main window wires it, its on-air player on the silent device at its own
    // rate.
    bool StartStudio()
    {
        return station_.TablesCreated() && station_.StartStudio(relay_, kFirstDay);
    }

    // The main tick and the on-air panel's timer until the moment, with the remote-control
    // lines going out (to no server).
    void AirUntil(double until) { station_.AirUntil(until, true); }

    // Megabytes of the station's table files (with their memo and journal files).
    double TablesMB() const
    {
        double bytes = 0;
        std::error_code error;
        for (const char* folder : {"bases", "report"})
            for (const auto& entry :
                 std::filesystem::recursive_directory_iterator(station_.Folder() / folder, error))
                if (entry.is_regular_file(error))
                    bytes += double(entry.file_size(error));
        return bytes / 1048576.0;
    }

private:
    // The demo's songs copied until the base holds kSongs, each with its own title, artist
    // (four songs an artist) and file (a link to the tone of the song it copies).
    std::string WidenSongBase()
    {
        try {
            TRuleTable songs(kBaseSongTable);
            const size_t demo = songs.Count();
            const std::filesystem::path music = station_.Drive() / "MUSIC";
            for (size_t n = demo; n < kSongs; ++n) {
                const size_t model = n % demo;
                const std::string file = "SONG" + std::to_string(n) + ".OGG";
                std::filesystem::create_hard_link(music / songs.Text(model, "FPath").substr(1),
                                                  music / file);
                paradox::Record row = songs.Row(model);
                songs.Set(row, "FName", "Песня " + std::to_string(n));
                songs.Set(row, "FArtist", "Исполнитель " + std::to_string(n / 4));
                songs.Set(row, "FPath", "\\" + file);
                songs.Append(std::move(row));
            }
            CommitTableChanges({&songs});
            return {};
        } catch (const std::exception& error) {
            return error.what();
        }
    }

    // The day before the first generated and accepted, its history rows copied to the days
    // before it.
    std::string FillHistory()
    {
        if (!PrepareDay(kFirstDay - 1))
            return "the day before the first could not be made";
        try {
            TRuleTable history(kHistoryTable);
            const size_t rows = history.Count();
            for (int back = 1; back < kHistoryDays; ++back)
                for (size_t id = 0; id < rows; ++id) {
                    paradox::Record row = history.Row(id);
                    history.Set(row, "FDate", int64_t(kFirstDay) - 1 - back);
                    history.Append(std::move(row));
                }
            CommitTableChanges({&history});
            return {};
        } catch (const std::exception& error) {
            return error.what();
        }
    }

    DayMaking making_;
    // The relay outlives the station, whose on-air side asks it until it goes.
    LocalAirRelay relay_;
    TwoProgramStation station_{kFirstDay - 1.0 / 24};
};

// Goal: the heap's free part stays flat, the resident size after the first day
// ("growth_MB_per_day", "anonymous_growth_MB_per_day") grows no more than the tables
// ("tables_growth_MB_per_day"), and the generation's peak ("dayN_generation_peak_MB") rises
// no faster than the resident size while the history fills.
void BM_DaysOfAirResidentSize(benchmark::State& state)
{
    PrepareHeapForLongRun();
    // The programs' own application, for the windows the on-air side makes without showing.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "zm_day_of_air_bench";
    char* argv[] = {name, nullptr};
    TGuardedApplication app(argc, argv);
    std::vector<bench_memory::Memory> stages;
    std::vector<double> tables, peaks;
    std::vector<std::optional<DayMaking>> makings;  // none for a stage that ends no day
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
            // The stage's peak: its air's, and its parts' as the next day is made.
            bench_memory::ResetPeak();
            const double end = kFirstDay + stage * kStageDays;
            station.AirUntil(end - 1.0 / 24);
            double peak = bench_memory::PeakMB();
            const bool makes = std::floor(end) > prepared;
            if (!prepare(std::floor(end))) {
                state.SkipWithError("a day could not be made");
                return;
            }
            makings.push_back(makes ? std::optional(station.LastMaking()) : std::nullopt);
            bench_memory::ResetPeak();
            station.AirUntil(end);
            const DayMaking made = makings.back().value_or(DayMaking{});
            peak = std::max(
                {peak, made.generationPeakMB, made.acceptancePeakMB, bench_memory::PeakMB()});
            stages.push_back(bench_memory::MemoryNow());
            tables.push_back(station.TablesMB());
            peaks.push_back(peak);
            bench_memory::PrintStage(kStageName + std::to_string(stage), stages.back());
            std::fprintf(stderr, "  tables %.1f MB, peak %.1f MB\n", tables.back(), peak);
            if (makes)
                std::fprintf(
                    stderr,
                    "  the next day generated in %.2f s (peak %.1f MB), accepted in %.2f s "
                    "(peak %.1f MB)\n",
                    made.generationSeconds, made.generationPeakMB, made.acceptanceSeconds,
                    made.acceptancePeakMB);
        }
    }
    bench_memory::CountDays(state, stages);
    for (size_t d = 0; d < tables.size(); ++d) {
        const std::string day = "day" + std::to_string(d + 1);
        state.counters[day + "_tables_MB"] = tables[d];
        state.counters[day + "_peak_MB"] = peaks[d];
        if (const std::optional<DayMaking>& made = makings[d]) {
            state.counters[day + "_generation_s"] = made->generationSeconds;
            state.counters[day + "_generation_peak_MB"] = made->generationPeakMB;
            state.counters[day + "_acceptance_s"] = made->acceptanceSeconds;
            state.counters[day + "_acceptance_peak_MB"] = made->acceptancePeakMB;
        }
    }
    if (tables.size() > 1)
        state.counters["tables_growth_MB_per_day"] =
            (tables.back() - tables.front()) / double(tables.size() - 1);
}

}  // namespace

BENCHMARK(BM_DaysOfAirResidentSize)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
