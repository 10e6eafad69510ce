// The block scheduler's work per 100 ms tick with a grid of 200 advertising blocks a day
// (1400 grid rows), each with a template and two spots placed: a steady tick (nothing due),
// a tick that searches the whole grid for the next block, and one that composes the found
// block. Goal: every kind of tick within 1 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "platform/db/sql/Table.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/testing/BenchRatio.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "shared/station/TheQuery.h"
#include "studio/onair/AdvScheduler.h"
#include "studio/onair/BlockFillUp.h"
#include "studio/onair/OnAirHost.h"

namespace {

// The smoke run places ten blocks a day.
const int kBlocksADay = bench_ratio::SmokeOr(10, 200);
// Times and lengths in the tables are fractions of a day, so 90 * kSec stands for 90 seconds.
constexpr double kSec = 1.0 / 86400;

// Discards everything the scheduler reports or shows, so the measured time holds no output work.
// The settings stay at their defaults.
class QuietHost : public TOnAirHost {
public:
    TOnAirSettings Values;
    const TOnAirSettings& Settings() const override { return Values; }
    void ReportPlayedElement(const TMediaFileRec&) override {}
    void ReportEvent(int, const TMediaFileRec&) override {}
    void ReportTextEvent(int, const std::string&) override {}
    void OutputNowPlaying(int, int, const std::string&, double) override {}
    void OutputBlockInfo(int, double, const std::string&) override {}
    void OutputDateTime(double) override {}
    void OutputClockNames(const std::vector<TOutputClockEntry>&) override {}
    void SetRemoteValue(std::string_view, const std::string&) override {}
    void ShowAirMessage(const std::string&) override {}
};

// The row is opened by Append and stored by Post, so every field has to be set between the two.
void Append(TTable& table, const std::vector<std::pair<std::string, SqlValue>>& values)
{
    table.Append();
    for (const auto& [name, value] : values)
        table.FieldByName(name).SetValue(value);
    table.Post();
}

// Builds the station's tables in a temporary folder and removes them at the end. It has to outlive
// the scheduler, whose ticks read these tables.
struct Station {
    Station() : folder(std::filesystem::temp_directory_path() / "zm-bench-adv")
    {
        // Rows left by an interrupted run would double the grid, so the folder starts empty.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The folders are set before the first GetTablePath, since the tables are created under
        // the paths it gives.
        SetTableFolders({folder.string(), folder.string()});
        for (int t : {kAdvNetTable, kAdvShapeTable, kAdvBlockTable, kAdvRollTable, kAdvOrderTable,
                      kAdvStartsTable, kAdvEndsTable, kAdvAddShapeTable, kAdvAddHardTable,
                      kDefaultFaderTable, kBlocksTable, kBlockParmTable, kBlocksTimeTable,
                      kSetBlockTable, kAdvAddsTable})
            CreateTable(GetTablePath(t), t);
        TTable shapes;
        shapes.TableName = GetTablePath(kAdvShapeTable);
        shapes.Open();
        Append(shapes,
               {{"FName", std::string("Std")}, {"FSize", 90 * kSec}, {"FPreload", 60 * kSec}});
        TTable orders;
        orders.TableName = GetTablePath(kAdvOrderTable);
        orders.Open();
        // Both spots are placed under order 1/2026, which has to be marked as executed for them to
        // get on air.
        Append(orders, {{"FYear", int64_t{2026}}, {"FOrder", int64_t{1}}, {"FExec", true}});
        TTable rolls;
        rolls.TableName = GetTablePath(kAdvRollTable);
        rolls.Open();
        for (int s = 0; s < 2; ++s)
            Append(rolls, {{"FName", "Spot" + std::to_string(s)},
                           {"FClient", std::string("Client")},
                           {"FPath", "\\SPOT" + std::to_string(s) + ".WAV"},
                           {"FSize", 30 * kSec}});
        TTable net;
        net.TableName = GetTablePath(kAdvNetTable);
        net.Open();
        TTable placed;
        placed.TableName = GetTablePath(kAdvBlockTable);
        placed.Open();
        // The same Monday the benchmark's clock starts on, so the placements belong to the week
        // being searched.
        const double monday = EncodeDate(2026, 12, 14);
        for (int day = 0; day < 7; ++day)
            for (int b = 0; b < kBlocksADay; ++b) {
                // Blocks stand seven minutes apart from 00:01. With 200 a day the last one (b =
                // 199) is at minute 1394, 23:14; from b = 206 on the time would pass midnight.
                const double time = (b * 7 + 1) / 1440.0;
                Append(net, {{"FDayOfWeek", int64_t{day}},
                             {"FTime", time},
                             {"FAdvShape", std::string("Std")}});
                // Two spots of 30 s take 60 s of the template's 90 s. FName has to match a roll's
                // name.
                for (int s = 0; s < 2; ++s)
                    Append(placed, {{"FDate", monday + day},
                                    {"FTime", time},
                                    {"FNumber", int64_t{s}},
                                    {"FName", "Spot" + std::to_string(s)},
                                    {"FOrder", int64_t{1}},
                                    {"FYearOrder", int64_t{2026}}});
            }
    }
    ~Station()
    {
        // The table folders are reset before the directory they point to is deleted.
        SetTableFolders({});
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
};

void BM_SchedulerTick(benchmark::State& state)
{
    // Declared first and so destroyed last, after the scheduler that works on its tables.
    Station station;
    // Monday noon. In the full grid the next block is then b = 103, minute 722 or 12:02, and its
    // 60 s preload puts the insertion at 12:01.
    ManualClock clock(EncodeDate(2026, 12, 14) + 12.0 / 24);
    ScopedClock scope(clock);
    QuietHost host;
    TAirBlockQueue queue;
    TBlockFillUp fill;
    TGroupQueues groups{1};
    TAdvScheduler scheduler(host, queue, fill, groups);
    scheduler.Init();
    // The first tick searches and the second composes, so the loop starts with a block already
    // prepared.
    scheduler.Tick();
    scheduler.Tick();
    const int kind = int(state.range(0));
    for (auto _ : state) {
        // A tick clears its work once done, so the flag is raised again before each measured step;
        // kind 0 raises none.
        if (kind == 1)
            scheduler.Adv.Search = true;
        if (kind == 2)
            scheduler.Adv.Prepare = true;
        // Keeps the clock in step with the real 100 ms cadence.
        clock.Advance(100);
        scheduler.Tick();
    }
    state.SetLabel(kind == 0   ? "steady tick"
                   : kind == 1 ? "search of " + std::to_string(7 * kBlocksADay) + " grid rows"
                               : "composition of a block");
}

}  // namespace

// The arguments are the kinds of tick: 0 steady, 1 search, 2 composition.
BENCHMARK(BM_SchedulerTick)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
