// Loading a month's media plan: 200 blocks a day on every weekday (1,400 grid rows) and 3,000
// spot placements in the month, as the media plan loads them (grid times, grid blocks, the
// placements of AdvBlock and AdvStore, and every block composed), against SQLite running the
// same four queries on an on-disk database with the same columns, in the same run (goal:
// within 2 times SQLite).

#include <benchmark/benchmark.h>

#include <string>

#include "office/mediaplan/MediaPlanBenchStation.h"
#include "platform/testing/BenchRatio.h"

namespace {

using namespace mediaplan_bench;

void BM_LoadMonthOfMediaPlan(benchmark::State& state)
{
    Station& station = TheStation();
    TAdvMediaPlan plan(station.lists);
    plan.UpdateShapeAndConnect();
    plan.GoToOrder(station.lists.FindOrder(1, 2030));
    const std::string between = " WHERE FDate BETWEEN " + std::to_string(First) + " AND " +
                                std::to_string(First + MonthDays - 1) + " ORDER BY FNumber";
    const std::string blocks = "SELECT * FROM AdvBlock" + between;
    const std::string store = "SELECT * FROM AdvStore" + between;
    size_t outputs = 0;
    RunAgainstAnchor(
        state, 2.0,
        [&] {
            plan.SetPeriod(static_cast<double>(First), static_cast<double>(First + MonthDays - 1));
            outputs = 0;
            for (const TMediaMS_Time& row : plan.Plan.Rows)
                for (const TAdvBlock& block : row.Blocks)
                    for (const auto& list : block.Outputs)
                        outputs += list.size();
        },
        [&] {
            benchmark::DoNotOptimize(
                station.anchor.ReadAll("SELECT DISTINCT FTime, FColor FROM AdvNet ORDER BY FTime"));
            benchmark::DoNotOptimize(station.anchor.ReadAll("SELECT * FROM AdvNet ORDER BY FTime"));
            benchmark::DoNotOptimize(station.anchor.ReadAll(blocks.c_str()));
            benchmark::DoNotOptimize(station.anchor.ReadAll(store.c_str()));
        });
    state.counters["outputs"] = static_cast<double>(outputs);
}
BENCHMARK(BM_LoadMonthOfMediaPlan)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(bench_ratio::AtLeastSeconds<2>);

}  // namespace
