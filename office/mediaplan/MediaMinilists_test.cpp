/*
 * Checks how minilists and group means are loaded from the station's tables and reach the blocks
 * of an opened plan. Each test writes elements, minilist content and, where needed, schedule rows
 * or a changed template, and then opens a TAdvMediaPlan, which reads them. Rows must be written
 * before Open, since the expectations are about what it loaded. Lengths are written as fractions
 * of a day and compared in seconds.
 */
#include "office/mediaplan/MediaMinilists.h"

#include <gtest/gtest.h>

#include "office/mediaplan/MediaPlanTestStation.h"
#include "shared/media/MediaFileRec.h"

namespace {

// The block template "Блок" plays the minilist "До" before its spots and "После" after them.
class MediaMinilistsTest : public ::testing::Test {
protected:
    // The station member is constructed before this body runs. Emptying the tables makes the rows
    // a test adds the whole content of these four.
    MediaMinilistsTest()
    {
        for (TStationTable table :
             {kSetBlockTable, kBlockShedTable, kJinglesTable, kInfoRollsTable}) {
            CreateTable(AdvTablePath(table), table);
            AdvTestStation::Exec("DELETE FROM " + AdvTable(table));
        }
        TAdvShapeRec shape = NewAdvShape("Блок");
        shape.FAnn = "До";
        shape.FAnn2 = "После";
        WriteAdvShape(shape);
    }
    // Adds one file to an element table; `column` is the one that holds the group, for tables that
    // name it differently.
    static void Element(TStationTable table, const std::string& group, const std::string& name,
                        double seconds, const std::string& column = "FGroup")
    {
        AdvTestStation::AddRow(table, {{column, SqlValue(group)},
                                       {"FName", SqlValue(name)},
                                       {"FTime", SqlValue(seconds / 86400)}});
    }
    // Adds one element to a minilist. `number` sets its place, and `key` is the type plus the
    // mode, such as kmRandom + etBeginBlock.
    static void Content(const std::string& minilist, int number, const std::string& roll, int key)
    {
        AdvTestStation::AddRow(kSetBlockTable, {{"FName", SqlValue(minilist)},
                                                {"FNumber", SqlValue(int64_t{number})},
                                                {"FRoll", SqlValue(roll)},
                                                {"FKey", SqlValue(int64_t{key})}});
    }
    static double Seconds(TDateTime length) { return length * 86400; }

    MediaPlanTestStation s;
};

TEST_F(MediaMinilistsTest, ElementsCountWithTheirOwnLengthOrTheirGroupsMean)
{
    Element(kJinglesTable, "Позывные", "J1", 5);
    Element(kAdvStartsTable, "Влёт", "в1", 4);
    Element(kAdvStartsTable, "Влёт", "в2", 8);
    Content("До", 1, "J1", etJingle);                   // one file
    Content("До", 2, "Влёт", kmRandom + etBeginBlock);  // random from the group
    Content("До", 3, "Нет такого", etJingle);           // missing: no length
    Content("После", 1, "Инфо", kmSchedule + etInfoRoll);
    Content("Чужой", 1, "J1", etJingle);  // no template names it
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    // "Чужой" has content but no template, so just the two named minilists are loaded.
    ASSERT_EQ(plan.Minilists.size(), 2u);
    const TMediaMinilist& before = plan.Minilists[0];
    EXPECT_EQ(before.Name, "До");
    ASSERT_EQ(before.Items.size(), 3u);
    EXPECT_DOUBLE_EQ(Seconds(before.Items[0].Length), 5);
    // The random element takes the mean of its group, (4 + 8) / 2 = 6, and the total below is 5 +
    // 6 + 0 = 11.
    EXPECT_DOUBLE_EQ(Seconds(before.Items[1].Length), 6);
    EXPECT_DOUBLE_EQ(Seconds(before.Items[2].Length), 0);
    EXPECT_DOUBLE_EQ(Seconds(before.Total), 11);
    // The group a minilist names is not one of the template's groups.
    EXPECT_TRUE(plan.Means.empty());
    // Minilists are sorted by name, so "До" is at 0 and "После" at 1.
    EXPECT_EQ(plan.ShapeIndex[0].Ann, 0);
    EXPECT_EQ(plan.ShapeIndex[0].Ann2, 1);
    const TAdvBlock& block = plan.Plan.Rows[0].Blocks[0];
    ASSERT_TRUE(block.Before && block.After);
    EXPECT_DOUBLE_EQ(Seconds(block.Before->Total), 11);
    EXPECT_DOUBLE_EQ(Seconds(block.After->Total), 0);  // nothing scheduled
}

// The group is entered twice, once by the template and once by the minilist, and the two must
// merge into the template's entry. Were the other one kept, the template's index would be -1.
TEST_F(MediaMinilistsTest, ATemplatesGroupAlsoNamedByAMinilistKeepsTheTemplatesEntry)
{
    TAdvShapeRec shape = NewAdvShape("Блок");
    shape.FAnn = "До";
    shape.FStart[0] = "Влёт";
    WriteAdvShape(shape);
    Element(kAdvStartsTable, "Влёт", "в1", 4);
    Element(kAdvStartsTable, "Влёт", "в2", 6);
    Content("До", 1, "Влёт", kmRandom + etBeginBlock);
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    ASSERT_EQ(plan.Means.size(), 1u);
    EXPECT_FALSE(plan.Means[0].FromMinilist);
    EXPECT_EQ(plan.Means[0].Count, 2);
    EXPECT_DOUBLE_EQ(Seconds(plan.Means[0].Max), 6);
    EXPECT_DOUBLE_EQ(Seconds(plan.Means[0].Min), 4);
    EXPECT_EQ(plan.ShapeIndex[0].Start[0], 0);
    // The minilist still finds the mean, (4 + 6) / 2 = 5, through the entry it shares with the
    // template.
    EXPECT_DOUBLE_EQ(Seconds(plan.Minilists[0].Total), 5);
}

// The minilist names just the group "Инфо"; the schedule sets the file for the first and third day
// and leaves the second open.
TEST_F(MediaMinilistsTest, AScheduledElementTakesTheFileOfItsOwnBlock)
{
    Element(kInfoRollsTable, "Инфо", "Погода", 20);
    Element(kInfoRollsTable, "Инфо", "Пробки", 12);
    Content("После", 1, "Инфо", kmSchedule + etInfoRoll);
    const TDateTime tuesday = s.station.Today() + 1;
    for (const auto& [day, roll] : {std::pair{0, "Погода"}, std::pair{2, "Пробки"}})
        AdvTestStation::AddRow(kBlockShedTable,
                               {{"FName", SqlValue(std::string("После"))},
                                {"FDate", SqlValue(static_cast<int64_t>(tuesday + day))},
                                {"FTime", SqlValue(MediaPlanTestStation::TenOClock)},
                                {"FRoll", SqlValue(std::string(roll))},
                                {"FKey", SqlValue(int64_t{etInfoRoll})}});
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    const auto& blocks = plan.Plan.Rows[0].Blocks;
    // Blocks are indexed by day from the plan's start, so the entries for day 0 and day 2 must
    // reach blocks 0 and 2. The group's name gives way to the file's.
    EXPECT_EQ(blocks[0].After->Items[0].Name, "Погода");
    EXPECT_DOUBLE_EQ(Seconds(blocks[0].After->Total), 20);
    EXPECT_EQ(blocks[1].After->Items[0].Name, "Инфо");  // nothing scheduled that day
    EXPECT_DOUBLE_EQ(Seconds(blocks[1].After->Total), 0);
    EXPECT_DOUBLE_EQ(Seconds(blocks[2].After->Total), 12);
    // Filling in the blocks' copies must not change the shared minilist, or the lengths would add
    // up from block to block.
    EXPECT_DOUBLE_EQ(Seconds(plan.Minilists[1].Total), 0);  // the template's own stays
}

TEST_F(MediaMinilistsTest, TheMinilistsCountInTheBlocksOtherLength)
{
    TAdvShapeRec shape = NewAdvShape("Блок");
    shape.FAnn = "До";
    shape.FAnn2 = "До";  // one minilist, two copies in every block
    WriteAdvShape(shape);
    Element(kJinglesTable, "Позывные", "J1", 5);
    Content("До", 1, "J1", etJingle);
    // Puts a spot into the first day's block alone, so the second day shows the case of a block
    // without spots.
    AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик А", s.station.Today() + 1, 1, 2026, 1,
                                 MediaPlanTestStation::TenOClock);
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    ASSERT_EQ(plan.Minilists.size(), 1u);
    // Two copies of 5 seconds make 10 seconds, which Times.Other holds as 100, in tenths of a
    // second.
    EXPECT_EQ(plan.Plan.Rows[0].Blocks[0].Times.Other, 100);
    EXPECT_EQ(plan.Plan.Rows[0].Blocks[1].Times.Other, 0);  // no spots: not composed
}

}  // namespace
