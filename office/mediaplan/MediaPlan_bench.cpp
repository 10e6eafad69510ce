// Loading a month's media plan: 200 blocks a day on every weekday (1,400 grid rows) and 3,000
// spot placements in the month, as the media plan loads them (grid times, grid blocks, the
// placements of AdvBlock and AdvStore, and every block composed), against SQLite running the
// same four queries on an on-disk database with the same columns, in the same iterations, in
// turns, both having read the tables once before (warm against warm; goal: within 2 times
// SQLite). The month's first load is timed alone, in a fresh process each time.

#include <benchmark/benchmark.h>

#include <string>

#include "office/mediaplan/MediaPlanBenchStation.h"
#include "platform/testing/BenchRatio.h"

namespace {

using namespace mediaplan_bench;

// Loads the month; the spot outputs of its blocks.
size_t LoadMonth(TAdvMediaPlan& plan)
{
    plan.SetPeriod(static_cast<double>(First), static_cast<double>(First + MonthDays - 1));
    size_t outputs = 0;
    for (const TMediaMS_Time& row : plan.Plan.Rows)
        for (const TAdvBlock& block : row.Blocks)
            for (const auto& list : block.Outputs)
                outputs += list.size();
    return outputs;
}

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
    auto ours = [&] { outputs = LoadMonth(plan); };
    auto anchor = [&] {
        benchmark::DoNotOptimize(
            station.anchor.ReadAll("SELECT DISTINCT FTime, FColor FROM AdvNet ORDER BY FTime"));
        benchmark::DoNotOptimize(station.anchor.ReadAll("SELECT * FROM AdvNet ORDER BY FTime"));
        benchmark::DoNotOptimize(station.anchor.ReadAll(blocks.c_str()));
        benchmark::DoNotOptimize(station.anchor.ReadAll(store.c_str()));
    };
    // Warm against warm: both sides have read the tables once before the timed loads.
    ours();
    anchor();
    RunAgainstAnchor(state, 2.0, ours, anchor);
    state.counters["outputs"] = static_cast<double>(outputs);
}
BENCHMARK(BM_LoadMonthOfMediaPlan)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(bench_ratio::AtLeastSeconds<2>);

// The month's first load, timed alone: each in a fresh process whose database session has
// read nothing yet.
void BM_LoadMonthOfMediaPlanFirst(benchmark::State& state)
{
    Station& station = TheStation();
    TAdvMediaPlan plan(station.lists);
    plan.UpdateShapeAndConnect();
    plan.GoToOrder(station.lists.FindOrder(1, 2030));
    for (auto _ : state) {
        try {
            state.SetIterationTime(bench_ratio::SecondsInChild([&plan] { LoadMonth(plan); }));
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
}
BENCHMARK(BM_LoadMonthOfMediaPlanFirst)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_ratio::SmokeOr(1, 5));

}  // namespace
