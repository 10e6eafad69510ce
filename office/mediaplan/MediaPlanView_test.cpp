/*
 * Checks the text, colour and totals that a plan view gives for a grid cell, then the fill bar,
 * the number modes and the stored options. The fixture opens a plan, empties the block at row 0,
 * day 1, and lets a test put outputs and times into it by hand; the view reads the plan on the
 * next call, so nothing has to be refreshed. Block times are in tenths of a second: 1800 is 180 s.
 * The fill colours also depend on the global MediaFreeSize, which is in seconds.
 */
#include "office/mediaplan/MediaPlanView.h"

#include <gtest/gtest.h>

#include "office/mediaplan/MediaPlanTestStation.h"
#include "shared/ZMSetIni.h"

namespace {

class MediaPlanViewTest : public ::testing::Test {
protected:
    MediaPlanViewTest()
    {
        station.Open(plan);
        plan.Plan.Rows[0].Blocks[1] = {};  // every day has its block; this one is cleared
        // The reset above covers the whole block, so Exists is set after it; a block that does not
        // exist is grey whatever it holds.
        plan.Plan.Rows[0].Blocks[1].Exists = true;
    }
    TAdvOutput Out(const char* roll, int order = 1) const
    {
        // Order 1 of 2026 is the opened order. An output of order 2 counts in pvFill and
        // pvClientMap but not in pvOrder.
        return {station.lists.RollIndex(roll), order, 2026, 1, 0};
    }
    TAdvBlock& Block() { return plan.Plan.Rows[0].Blocks[1]; }

    // Keep this order: the plan is built on the station's lists and the view on the plan.
    MediaPlanTestStation station;
    TAdvMediaPlan plan{station.lists};
    TMediaPlanView view{plan};
};

TEST_F(MediaPlanViewTest, NumberModesOfTheCells)
{
    Block().Outputs[0] = {Out("Ролик А"), Out("Ролик Б", 2), Out("Ролик А"), Out("Ролик Б", 2)};
    struct Case {
        int view;
        int number;
        const char* text;
    };
    for (const Case& c :
         {Case{pvThisOrderRoll, pnPosition, "1,3"}, Case{pvRollAllOrders, pnOrder, "1"},
          Case{pvClientMap, pnOrder, "1,2"}, Case{pvClientMap, pnRollNumber, "1,2,1,2"},
          Case{pvOrder, pnCount, "2"}, Case{pvFill, pnCount, "4"}}) {
        view.Number = c.number;
        // Positions count from 1 over all outputs of the block, so the current spot stands at 1
        // and 3. Order numbers are listed without repeats ("1,2"), while spot numbers come once
        // per output ("1,2,1,2").
        EXPECT_EQ(view.CellText(0, 1, c.view), c.text) << c.view << " " << c.number;
    }
    EXPECT_EQ(view.GetCellsItog(0, 1, pvOrder), 2);
    EXPECT_EQ(view.GetCellsItog(0, 1, pvFill), 4);
    EXPECT_EQ(view.GetCellsItog(0, 1, pvMode), 0);
    plan.CurrentRoll = -1;  // no spot: the spot's views count nothing
    EXPECT_EQ(view.CellText(0, 1, pvRollAllOrders), "");
    EXPECT_EQ(view.GetCellsItog(0, 1, pvThisOrderRoll), 0);
    EXPECT_EQ(view.GetCellsItog(0, 1, pvOrder), 2);
}

TEST_F(MediaPlanViewTest, ShareOfTheBlockInPercentAndSeconds)
{
    Block().Times.Block = 1800;
    Block().Times.Other = 1800;  // the other content fills the block
    view.Number = pnPercent;
    EXPECT_EQ(view.CellText(0, 1, pvOrder), "");
    Block().Outputs[0] = {Out("Ролик А")};
    EXPECT_EQ(view.CellText(0, 1, pvOrder), "100%");
    Block().Times.Other = 0;
    // 300 / 1800 is 16.7 %, rounded to 17. Times.Spots is not set in this test, so the share comes
    // from the lengths of the outputs.
    EXPECT_EQ(view.CellText(0, 1, pvOrder), "17%");  // 30 s of 180 s
    view.Number = pnSeconds;
    EXPECT_EQ(view.CellText(0, 1, pvOrder), "30");
}

TEST_F(MediaPlanViewTest, ColoursOfTheViewsAndHighlights)
{
    station.lists.FindRoll("Ролик А")->Mode = "Хлеб";
    station.lists.FindRoll("Ролик Б")->Mode = "Хлеб";
    station.lists.FindRoll("Ролик Б")->Type = 1;
    Block().Times.Block = 1800;
    // Type 0 holds nothing of the same kind: white, although type 1 does.
    Block().Outputs[1] = {Out("Ролик Б")};
    EXPECT_EQ(view.GetCellsColor(0, 1, pvMode), PlanColors::White);
    EXPECT_EQ(view.GetCellsColor(0, 1, HighlightModeBase + 3), PlanColors::Red);
    Block().Outputs[0] = {Out("Ролик А")};
    EXPECT_EQ(view.GetCellsColor(0, 1, pvMode), PlanColors::Yellow);
    EXPECT_EQ(view.GetCellsColor(0, 1, pvThisOrderRoll), PlanColors::Yellow);
    // Fill: 180 s block, 30 + 30 s spots, free 120 s; almost full below the margin + 1 s.
    plan.Block_Content(1, 0);
    // Block_Content works the times out anew, so the length has to be set after it and not before.
    // Times.Spots stays at 600 from the two spots.
    Block().Times.Block = 1800;  // the cleared block has no template
    Block().Times.Other = 0;
    EXPECT_EQ(view.GetCellsColor(0, 1, pvFill), PlanColors::White);
    EXPECT_EQ(view.GetCellsColor(0, 1, HighlightModeBase + 1), PlanColors::Green);
    MediaFreeSize = 120;
    // 1800 - 600 leaves 120 s, which is below 120 + 1, so the block is almost full.
    EXPECT_EQ(view.GetCellsColor(0, 1, pvFill), PlanColors::Yellow);
    MediaFreeSize = 30;
    Block().Times.Other = 1200;
    // 600 + 1200 fills the 1800 exactly: a full block is red, not the yellow of an almost full
    // one.
    EXPECT_EQ(view.GetCellsColor(0, 1, pvFill), PlanColors::Red);
    plan.Plan.Rows[0].Blocks[2].Exists = false;
    EXPECT_EQ(view.GetCellsColor(0, 2, pvFill), PlanColors::Grey);
}

TEST(MediaPlanViewFill, FractionsAndColoursOfTheFillBar)
{
    MediaPlanTestStation station;
    TAdvMediaPlan plan(station.lists);
    const TMediaPlanView view(plan);
    struct Case {
        uint16_t spots, other;
        int mode;
        TColor colour;
        double fraction;
    };
    for (const Case& c :
         {Case{0, 0, 1, PlanColors::White, 0}, Case{300, 900, 1, PlanColors::Green, 0.25},
          Case{300, 600, 2, PlanColors::Green, 0.75}, Case{300, 900, 2, PlanColors::Red, 1},
          Case{1000, 0, 1, PlanColors::PureYellow, 1000.0 / 1200},
          Case{1300, 0, 1, PlanColors::Red, 1}, Case{300, 0, 0, PlanColors::White, 0}}) {
        TAdvBlockTimes times;
        times.Block = 1200;
        times.Spots = c.spots;
        times.Other = c.other;
        // Mode 1 measures the spots alone (300 / 1200 = 0.25), mode 2 adds the other content (900
        // / 1200 = 0.75) and mode 0 draws nothing. 1300 of 1200 is held at a fraction of 1.
        const TCellFill fill = view.GetCellsFulls(times, c.mode);
        EXPECT_EQ(fill.Color, c.colour) << c.spots << " " << c.other << " " << c.mode;
        EXPECT_DOUBLE_EQ(fill.Fraction, c.fraction);
    }
}

TEST(MediaPlanViewOptions, NumberModesTotalsAndStoredOptions)
{
    EXPECT_EQ(NumberModesOf(pvThisOrderRoll), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(NumberModesOf(pvFill), (std::vector<int>{0, 4, 5}));
    EXPECT_EQ(NumberModesOf(pvMode), (std::vector<int>{3}));
    EXPECT_EQ(NumberModesOf(pvOrder).size(), 6u);
    EXPECT_EQ(TotalTimeText(3725.4), "01:02:05.4");
    // A global switch, put back below so that later tests get the clock form again.
    MediaTotalInSeconds = true;
    EXPECT_EQ(TotalTimeText(3725.4), "3725.4");
    MediaTotalInSeconds = false;

    MediaPlanTestStation station;
    // The options go to a file in the station's own folder; the first read, before anything is
    // saved, has to give the defaults.
    ZMIni.IniFileName = (station.station.home.path() / "station.ini").string();
    EXPECT_EQ(ReadMediaPlanOptions(), TMediaPlanOptions{});
    TMediaPlanOptions options;
    options.Show = pvFill;
    options.Number = pnPercent;
    options.Used = true;
    options.ConfirmMode = 0x12;
    SaveMediaPlanOptions(options);
    EXPECT_EQ(ReadMediaPlanOptions(), options);
    // ZMIni outlives this test and the station does not, so the name must not stay behind.
    ZMIni.IniFileName.clear();
}

}  // namespace
