#include "office/mediaplan/BlockPanel.h"

#include <gtest/gtest.h>

#include "office/mediaplan/MediaPlanTestStation.h"

namespace {

TEST(BlockPanelTest, TenthsOfDayFractions)
{
    EXPECT_EQ(TimeToTenths(2.0 / 24), 65535);
    EXPECT_EQ(TimeToTenths(-0.5), 0);
    EXPECT_EQ(TimeToTenths(1.5 / 86400), 15);
    EXPECT_DOUBLE_EQ(TenthsToTime(864000), 1.0);
    EXPECT_EQ(TenthsText(754), "01:15.4");
    for (const auto& [pos, text] : std::vector<std::pair<int, std::string>>{
             {0, ""}, {1, "1"}, {3, "3"}, {4, "L"}, {-1, "L"}, {5, "B"}, {6, "A"}})
        EXPECT_EQ(PlanPosText(pos), text);
}

TEST(BlockPanelTest, TheStripPrefersAnAnnouncerRepeat)
{
    EXPECT_FALSE(ConflictStrip({}).Shown);
    const TConflictStrip mode = ConflictStrip({{0, 2, "Хлеб", 0}});
    EXPECT_EQ(mode.Caption, "Повтор рекламы. Ролик 2");
    EXPECT_EQ(mode.Color, RGB(255, 0, 0));
    const TConflictStrip both = ConflictStrip({{0, 2, "Хлеб", 0}, {0, 3, "Иванов", 1}});
    EXPECT_EQ(both.Caption, "Повтор диктора. Ролик 3");
    EXPECT_EQ(both.Color, RGB(255, 255, 0));
}

TEST(BlockPanelTest, TimesOfTheBlock)
{
    TAdvBlockTimes times;
    times.Block = 1800;
    times.Spots = 600;
    times.AcceptedSpots = 300;
    times.Count = 2;
    times.Other = 100;
    TBlockSummary s = BlockSummary(times, false, true, "(расч.)");
    EXPECT_EQ(s.Rolls, "01:00.0 (2) (расч.)");
    EXPECT_EQ(s.Total, "01:10.0");
    EXPECT_EQ(s.Length, "03:00.0");
    EXPECT_EQ(s.Free, "01:50.0");
    EXPECT_FALSE(s.Over);
    EXPECT_EQ(BlockSummary(times, true, false, "").Free, "02:20.0");
    times.Other = 1500;
    s = BlockSummary(times, false, false, "");
    EXPECT_TRUE(s.Over);
    EXPECT_EQ(s.Free, "-00:30.0");  // 60 + 150 s in a 180 s block
}

class BlockContentTest : public ::testing::Test {
protected:
    BlockContentTest()
    {
        station.Open(plan);
        station.lists.FindRoll("Ролик Б")->Type = 1;
    }
    TAdvOutput Out(const char* roll, int8_t pos = ppAny) const
    {
        return {station.lists.RollIndex(roll), 1, 2026, 1, pos};
    }
    MediaPlanTestStation station;
    TAdvMediaPlan plan{station.lists};
};

TEST_F(BlockContentTest, LinesInAirOrderWithSubTotalsAndDragsWithinOneType)
{
    TAdvBlock& block = plan.Plan.Rows[0].Blocks[1];
    block.Outputs[0] = {Out("Ролик А", ppBeforeStart), Out("Ролик А"), Out("Ролик А")};
    block.Outputs[1] = {Out("Ролик Б")};
    std::vector<TBlockItem> items;
    plan.Block_Content(1, 0, &items);
    const std::vector<TBlockLine> lines = BlockLines(items);
    ASSERT_EQ(lines.size(), 4u);  // the test templates have no sting groups
    EXPECT_EQ(lines[0].Mark, "1");
    EXPECT_EQ(lines[0].Pos, "B");
    EXPECT_EQ(lines[0].Length, "00:30.0");
    EXPECT_EQ(lines[3].Name, "Ролик Б");
    EXPECT_EQ(block.Times.Count, 4);
    EXPECT_EQ(SumByType(items), (std::array<int, 4>{900, 300, 0, 0}));

    EXPECT_FALSE(CanDropLine(items, 2, 3));  // over a spot of another type
    EXPECT_TRUE(CanDropLine(items, 2, 0));
    block.Outputs[0][2].Order = 2;  // tell the third apart
    ASSERT_TRUE(MoveBlockSpot(block, items, 2, 0));
    EXPECT_EQ(block.Outputs[0][0].Order, 2);
    EXPECT_EQ(block.Outputs[0].size(), 3u);
    EXPECT_FALSE(MoveBlockSpot(block, items, 1, 1));
}

TEST_F(BlockContentTest, ABlockWithoutSpotsHasNoSubTotals)
{
    std::vector<TBlockItem> items;
    plan.Block_Content(1, 0, &items);
    EXPECT_EQ(SumByType(items), (std::array<int, 4>{}));
    EXPECT_TRUE(BlockLines(items).empty());
}

}  // namespace
