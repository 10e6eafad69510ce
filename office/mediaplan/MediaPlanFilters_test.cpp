/*
 * Checks the filter rules on plain values, then the colour query, row loading and period presets
 * against a test station's tables. The station tests build up their data step by step, so each
 * expectation depends on the rows and filter left by the lines before it.
 */
#include "office/mediaplan/MediaPlanFilters.h"

#include <gtest/gtest.h>

#include "office/mediaplan/MediaPlanTestStation.h"

namespace {

TEST(MediaPlanFiltersTest, AtLeastOneHourAndOneColourMustBeShown)
{
    const std::vector<int32_t> colors{0xFF, 0x80};
    TNetFilter filter;
    EXPECT_FALSE(PlanFiltersOn(filter, colors));
    EXPECT_EQ(PlanFilterProblem(filter, colors), "");
    // An empty colour list fails even with a default filter, because there is no colour to show.
    EXPECT_EQ(PlanFilterProblem(filter, {}), "DisableAllColors");
    filter.HiddenColors = {0xFF, 0x80, 0x1234};  // a colour gone from the grid is ignored
    EXPECT_TRUE(PlanFiltersOn(filter, colors));
    EXPECT_EQ(PlanFilterProblem(filter, colors), "DisableAllColors");
    // Both hours and colours are now hidden, and the hour key is the one reported.
    filter.Hours = 0;  // a template's "Hours" of 0
    EXPECT_EQ(PlanFilterProblem(filter, colors), "DisableAllClocks");
}

TEST(MediaPlanFiltersTest, ColoursOfTheGridDescendingAndTheRowsTheFilterLoads)
{
    MediaPlanTestStation s;
    // 15:00 is 54,000,000 ms; the other row expected below is at 36,000,000 ms, 10:00.
    MediaPlanTestStation::AddBlock(0, 15.0 / 24);
    // 43,200,000 ms is noon, so only the 15:00 block gets colour 4660, which sorts before 0xFF
    // (255).
    AdvTestStation::Exec("UPDATE " + AdvTable(kAdvNetTable) +
                         " SET FColor=4660 WHERE FTime > 43200000");
    EXPECT_EQ(PlanBlockColors(), (std::vector<int32_t>{4660, 0xFF}));
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    EXPECT_EQ(plan.Plan.Rows.size(), 2u);
    plan.Filter.HiddenColors = {4660};
    plan.LoadMonth();
    ASSERT_EQ(plan.Plan.Rows.size(), 1u);
    EXPECT_EQ(plan.Plan.Rows[0].Ms, 36000000);
    // Resetting first brings colour 4660 back, so hiding hour 10 leaves exactly the 15:00 row.
    plan.Filter = {};
    plan.Filter.SetHour(10, false);
    plan.LoadMonth();
    ASSERT_EQ(plan.Plan.Rows.size(), 1u);
    EXPECT_EQ(plan.Plan.Rows[0].Ms, 54000000);
}

TEST(MediaPlanFiltersTest, PeriodPresets)
{
    MediaPlanTestStation s;
    const TDateTime march31 = EncodeDate(2026, 3, 31);
    // The half day is cut off, and the length comes from April, the month of the start, not from
    // March: 30 days.
    EXPECT_EQ(PresetPeriod(TPlanPreset::Tomorrow, march31 + 0.5, 0, 1, 2026),
              (TPlanPeriod{EncodeDate(2026, 4, 1), EncodeDate(2026, 4, 30)}));
    EXPECT_EQ(PresetPeriod(TPlanPreset::Today, EncodeDate(2026, 2, 10), 0, 1, 2026),
              (TPlanPeriod{EncodeDate(2026, 2, 10), EncodeDate(2026, 3, 9)}));
    // A start on 2 March takes March's 31 days and so ends on 1 April.
    EXPECT_EQ(PresetPeriod(TPlanPreset::OrderDate, 0, EncodeDate(2026, 3, 2), 1, 2026),
              (TPlanPeriod{EncodeDate(2026, 3, 2), EncodeDate(2026, 4, 1)}));
    EXPECT_FALSE(PresetPeriod(TPlanPreset::Campaign, march31, 0, 1, 2026).has_value());
    // Placements in the archive only still span the campaign.
    MediaPlanTestStation::Place(kAdvStoreTable, EncodeDate(2026, 2, 20), "Ролик А", 1);
    MediaPlanTestStation::Place(kAdvStoreTable, EncodeDate(2026, 3, 1), "Ролик А", 1);
    // The later placement of order 2 must not stretch the span of order 1.
    MediaPlanTestStation::Place(kAdvBlockTable, EncodeDate(2026, 5, 1), "Ролик А", 2);
    EXPECT_EQ(PresetPeriod(TPlanPreset::Campaign, march31, 0, 1, 2026),
              (TPlanPeriod{EncodeDate(2026, 2, 20), EncodeDate(2026, 3, 1)}));
    // A current placement now moves the end, while the start still comes from the archive.
    MediaPlanTestStation::Place(kAdvBlockTable, EncodeDate(2026, 4, 5), "Ролик А", 1);
    EXPECT_EQ(PresetPeriod(TPlanPreset::Campaign, march31, 0, 1, 2026),
              (TPlanPeriod{EncodeDate(2026, 2, 20), EncodeDate(2026, 4, 5)}));
    // 20 February plus 28 days, both ends included, ends on 19 March.
    EXPECT_EQ(PresetPeriod(TPlanPreset::FirstPlacement, march31, 0, 1, 2026),
              (TPlanPeriod{EncodeDate(2026, 2, 20), EncodeDate(2026, 3, 19)}));
}

}  // namespace
