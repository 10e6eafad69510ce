/*
 * Moves and copies blocks through the clipboard on a small station and compares the rows of the
 * placement table, so that spots, numbers, orders and planned positions are checked as stored. The
 * station's today is a Monday and the opened plan starts on Tuesday, so AddRow's day counts from
 * today and is one more than the plan day that Block and the clipboard calls take. Tests that set
 * another period shift the plan days with it.
 */
#include "office/mediaplan/BlockClipboard.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "office/mediaplan/MediaPlanTestStation.h"

namespace {

// Tests read these by position: the date is column 0 here, and once Block has dropped the first
// two, column 0 is the name and column 2 the order.
constexpr const char* AllColumns = "FDate, FTime, FName, FNumber, FOrder, FYearOrder, FPlanPos";

// Tuesday's 10:00 block holds "Ролик А" of order 1 and "Ролик Б" of order 2 planned first;
// Wednesday's holds "Ролик А" of order 1. A block at 11:00 stands on Mondays only.
class BlockClipboardTest : public ::testing::Test {
protected:
    BlockClipboardTest()
    {
        // Times are fractions of a day, so 11.0 / 24 is 11:00. Blocks and rows go in before the
        // station is loaded and the plan opened.
        MediaPlanTestStation::AddBlock(0, 11.0 / 24);
        AddRow("Ролик А", 1, 1, 1, ppAny);
        AddRow("Ролик Б", 1, 2, 2, ppFirst);
        AddRow("Ролик А", 2, 1, 1, ppAny);
        s.Load();
        s.Open(plan);
    }
    void AddRow(const std::string& roll, int day, int order, int number, int position)
    {
        AdvTestStation::AddRow(kAdvBlockTable,
                               {{"FName", SqlValue(roll)},
                                {"FDate", SqlValue(static_cast<int64_t>(s.station.Today() + day))},
                                {"FTime", SqlValue(MediaPlanTestStation::TenOClock)},
                                {"FNumber", SqlValue(int64_t{number})},
                                {"FOrder", SqlValue(int64_t{order})},
                                {"FYearOrder", SqlValue(int64_t{2026})},
                                {"FPlanPos", SqlValue(int64_t{position})}});
    }
    static std::vector<std::vector<SqlValue>> TableRows()
    {
        return AdvTestStation::Rows(kAdvBlockTable, AllColumns, "FDate, FName");
    }
    // The spots of the 10:00 block of a plan day, as the table holds them.
    std::vector<std::vector<SqlValue>> Block(int day) const
    {
        std::vector<std::vector<SqlValue>> rows;
        // Only the date is compared, and it follows the plan's present start, so the same day
        // number means another date after SetPeriod.
        for (auto row : TableRows())
            if (row[0] == SqlValue(static_cast<int64_t>(plan.Plan.Start) + day)) {
                row.erase(row.begin(), row.begin() + 2);
                rows.push_back(row);
            }
        return rows;
    }
    ScriptedDialogService& dialogs() { return s.station.dialogs; }

    // Members are built in this order: the plan takes the station's lists and the clipboard the
    // plan, so the three must not be swapped.
    MediaPlanTestStation s;
    TAdvMediaPlan plan{s.lists};
    TBlockClipboard clipboard{plan};
};

TEST_F(BlockClipboardTest, ACutBlockMovesWholeAndPastesAgainWithoutTouchingTheSource)
{
    const auto tuesday = Block(0);
    ASSERT_EQ(tuesday.size(), 2u);
    const auto outputs = plan.Block(0, 0)->Outputs;
    clipboard.CutBlock(0, 0);
    ASSERT_TRUE(clipboard.PasteBlock(4, 0));  // Saturday
    EXPECT_TRUE(Block(0).empty()) << "the cut block is emptied";
    EXPECT_EQ(Block(4), tuesday) << "same spots, numbers, orders and planned positions";
    EXPECT_EQ(plan.Block(0, 4)->Outputs, outputs);
    // The source is filled once more so that a second emptying would show.
    AddRow("Ролик А", 1, 1, 1, ppAny);  // Tuesday filled again elsewhere
    s.Open(plan);
    ASSERT_TRUE(clipboard.PasteBlock(5, 0));  // Sunday
    EXPECT_EQ(Block(5), tuesday);
    EXPECT_EQ(Block(0).size(), 1u) << "a second paste leaves the source alone";
}

TEST_F(BlockClipboardTest, PasteIntoABlockThatHoldsSpotsIsRefused)
{
    const auto before = TableRows();
    clipboard.CutBlock(0, 0);
    EXPECT_FALSE(clipboard.PasteBlock(1, 0));  // Wednesday holds a spot
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].message.type, mtError);
    EXPECT_EQ(TableRows(), before) << "the cut source stays too";
}

TEST_F(BlockClipboardTest, ABlockOnAirAlreadyIsOnlyCopied)
{
    AddRow("Ролик А", 0, 1, 1, ppAny);  // today 10:00, two hours ago
    // The period begins today, so day 0 is the block that has passed and day 5 is Saturday.
    plan.SetPeriod(s.station.Today(), s.station.Today() + 7);
    clipboard.CutBlock(0, 0);
    EXPECT_TRUE(clipboard.Held.Filled);
    EXPECT_FALSE(clipboard.Held.Cut);
    ASSERT_TRUE(clipboard.PasteBlock(5, 0));
    EXPECT_EQ(Block(0).size(), 1u);
    EXPECT_EQ(Block(5).size(), 1u);
    EXPECT_FALSE(clipboard.PasteBlock(0, 0)) << "nothing is pasted into the past";
}

TEST_F(BlockClipboardTest, ACellWithoutABlockEmptiesTheClipboard)
{
    clipboard.CopyBlock(0, 0);
    EXPECT_TRUE(clipboard.Held.Filled);
    ASSERT_EQ(plan.Plan.Rows.size(), 2u);
    ASSERT_FALSE(plan.Block(1, 0)->Exists) << "no 11:00 block on Tuesday";
    // The clipboard takes day and row, the plan's Block row and day: both calls mean Tuesday at
    // 11:00.
    clipboard.CopyBlock(0, 1);
    EXPECT_FALSE(clipboard.Held.Filled);
    const auto before = TableRows();
    EXPECT_FALSE(clipboard.PasteBlock(4, 0));
    EXPECT_EQ(TableRows(), before);
    EXPECT_TRUE(dialogs().asked().empty());
}

TEST_F(BlockClipboardTest, AfterANewPeriodACutIsPastedAsACopy)
{
    clipboard.CutBlock(0, 0);
    // Day 0 now means Wednesday. A cut still held as day 0 would empty that block, which is why
    // PeriodApplied has to drop it.
    plan.SetPeriod(s.station.Today() + 2, s.station.Today() + 9);
    clipboard.PeriodApplied();
    ASSERT_TRUE(clipboard.PasteBlock(3, 0));  // Saturday of the new period
    const SqlValue tuesday(static_cast<int64_t>(s.station.Today() + 1));
    const auto rows = TableRows();
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(), [&](const auto& r) { return r[0] == tuesday; }), 2)
        << "Tuesday keeps its spots";
    EXPECT_EQ(Block(3).size(), 2u);
}

TEST_F(BlockClipboardTest, RangeRemovalTakesOnlyThisOrdersSpotAndSettingSkipsHeldBlocks)
{
    AddRow("Ролик А", 6, 2, 1, ppAny);  // Sunday, order 2
    s.Open(plan);
    // Order 1's spot leaves Tuesday and Wednesday; the other spot of Tuesday and Sunday's placing
    // belong to order 2.
    ASSERT_TRUE(clipboard.MassDeSet(0, 0, 6, 0));
    EXPECT_TRUE(Block(1).empty());
    ASSERT_EQ(Block(0).size(), 1u) << "order 2's spot stays";
    ASSERT_EQ(Block(5).size(), 1u);
    EXPECT_EQ(Block(5)[0][2], SqlValue(int64_t{2}));

    // Sunday, day 5, lies inside the range but is skipped, although the spot stands there for
    // order 2 and not for this one.
    ASSERT_TRUE(clipboard.MassSet(3, 0, 6, 0));  // Friday to Monday
    for (const int day : {3, 4, 6}) {
        ASSERT_EQ(Block(day).size(), 1u) << day;
        EXPECT_EQ(Block(day)[0][0], SqlValue(std::string("Ролик А")));
        EXPECT_EQ(Block(day)[0][2], SqlValue(int64_t{1}));
    }
    EXPECT_EQ(Block(5)[0][2], SqlValue(int64_t{2})) << "Sunday holds the spot already";
    EXPECT_EQ(dialogs().unansweredCount(), 0u);
}

}  // namespace
