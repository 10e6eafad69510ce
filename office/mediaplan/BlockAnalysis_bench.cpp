// Automatic arrangement of a month: the bench station's month with 1,000 blocks of three
// spots each, the first two advertising the same thing, analysed and every conflict resolved
// as "Устранить все" does, the arranged blocks written as one change (goal: within 1 s; the
// ratio is the median time over that second).

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "office/mediaplan/BlockAnalysis.h"
#include "office/mediaplan/MediaPlanBenchStation.h"
#include "platform/testing/BenchRatio.h"

namespace {

using namespace mediaplan_bench;

constexpr double GoalSeconds = 1.0;

// Placement i of block i / 3: spots 2j and 2j + 1 advertise the same thing, the third spot
// of a block the next thing.
std::string ConflictValues(int i)
{
    const int block = i / 3;
    const int pair = 2 * (block % (Rolls / 2));
    const int roll = i % 3 == 2 ? (pair + 2) % Rolls : pair + i % 3;
    return "(" + std::to_string(First + block % MonthDays) + ", " +
           std::to_string(block / MonthDays % BlocksADay * 7 * 60000) + ", " +
           std::to_string(i % 3 + 1) + ", 'Ролик " + std::to_string(roll) + "', 1, 2030, 0)";
}

void FillBlocks(std::string (*values)(int))
{
    BenchExec("DELETE FROM " + AdvTable(kAdvBlockTable));
    FillInBatches(Placements, "INSERT INTO " + AdvTable(kAdvBlockTable) + " " + BlockColumns,
                  values, BenchExec);
}

void BM_ArrangeMonthOfMediaPlan(benchmark::State& state)
{
    Station& station = TheStation();
    for (int r = 0; r < Rolls; ++r)
        station.lists.FindRoll("Ролик " + std::to_string(r))->Mode =
            "Товар " + std::to_string(r / 2);
    TAdvMediaPlan plan(station.lists);
    plan.UpdateShapeAndConnect();
    plan.GoToOrder(station.lists.FindOrder(1, 2030));
    std::vector<double> seconds;
    size_t resolved = 0;
    for (auto _ : state) {
        FillBlocks(ConflictValues);
        plan.SetPeriod(static_cast<double>(First), static_cast<double>(First + MonthDays - 1));
        const auto start = std::chrono::steady_clock::now();
        Analyze(plan);
        resolved = IntellectModeAll(plan, AdvConflictList);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.SetIterationTime(seconds.back());
    }
    FillBlocks(BlockValues);  // the loading benchmark's month again
    for (int r = 0; r < Rolls; ++r)
        station.lists.FindRoll("Ролик " + std::to_string(r))->Mode.clear();
    state.counters["resolved"] = static_cast<double>(resolved);
    state.counters["ratio"] = bench_ratio::Median(seconds) / GoalSeconds;
    state.counters["goal"] = 1.0;
}
BENCHMARK(BM_ArrangeMonthOfMediaPlan)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_ratio::SmokeOr(1, 5));

}  // namespace
