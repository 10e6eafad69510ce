/*
 * Pins the timing rules with small days whose figures can be added up by hand. The tests fill the
 * global EditDayHours, run the computation and read the results back from the same hours. Unless a
 * test sets them, an hour meets at its full 3600 s with no wait, no drop-in and no early
 * hand-over.
 */
#include "office/assembly/EditDayTiming.h"

#include <gtest/gtest.h>

namespace {

// The values pass through float, so tests need numbers that float holds exactly, such as 3600 or
// 2.5, for EXPECT_DOUBLE_EQ to match.
TMediaFileRec Element(double length, double mixIn = 0, double mixOut = 0)
{
    TMediaFileRec e;
    e.Mix.Length = static_cast<float>(length);
    e.Mix.MixIn = static_cast<float>(mixIn);
    e.Mix.MixOut = static_cast<float>(mixOut);
    return e;
}

TEditDayBlock Block(std::vector<TMediaFileRec> elements, int16_t type = edbMusic)
{
    TEditDayBlock b;
    b.Type = type;
    b.Elements = std::move(elements);
    return b;
}

class EditDayTiming : public ::testing::Test {
protected:
    void SetUp() override { Prepare_DayBuffer(); }
    void TearDown() override { EditDay_Close(true); }
    TEditDayHour& Hour(int h) { return EditDayHours[static_cast<size_t>(h)]; }
};

// Reaching the latest end exactly already closes the hour, and the overflow is then 3600 - 3600.
TEST_F(EditDayTiming, AnHourFilledExactlyClosesAtItsBlockWithoutOverflow)
{
    Hour(0).Blocks.push_back(Block({Element(3600)}));
    CalcAllDay();
    EXPECT_DOUBLE_EQ(Hour(0).Blocks[0].Start, 0);
    EXPECT_DOUBLE_EQ(Hour(0).Blocks[0].Length, 3600);
    EXPECT_FALSE(Hour(0).Blocks[0].Cut);
    EXPECT_DOUBLE_EQ(Hour(0).Overflow, 0);
    EXPECT_DOUBLE_EQ(Hour(1).PrevEnd, 3600);
    EXPECT_DOUBLE_EQ(Hour(1).Start, 3600);
}

TEST_F(EditDayTiming, ShortHoursStretchToTheWaitOrHandOverAtTheMeetingPoint)
{
    struct Case {
        bool autoNext;
        double nextStart;
    };
    for (const Case c : {Case{false, 3630}, Case{true, 3570}}) {
        // Each case needs a fresh day, or the second would add another 3000 s block to the first.
        Prepare_DayBuffer();
        Hour(0).MeetBefore = 30;
        Hour(0).MeetWait = 60;
        Hour(0).AutoSNH = c.autoNext;
        Hour(0).Blocks.push_back(Block({Element(3000)}));
        CalcAllDay();
        // The meeting point is 3600 - 30 = 3570 and the latest end 3630. The shortfall is 3000 -
        // 3570 in both cases; only the hand-over differs.
        EXPECT_DOUBLE_EQ(Hour(0).Overflow, -570) << c.autoNext;
        EXPECT_DOUBLE_EQ(Hour(0).NextStart, c.nextStart) << c.autoNext;
        EXPECT_DOUBLE_EQ(Hour(1).PrevEnd, c.nextStart) << c.autoNext;
    }
}

TEST_F(EditDayTiming, EmptyHourRunsShortByTheWholeHour)
{
    Hour(0).MeetWait = 20;
    CalcAllDay();
    EXPECT_DOUBLE_EQ(Hour(0).Overflow, -3600);
    EXPECT_DOUBLE_EQ(Hour(0).NextStart, 3620);
    Hour(0).AutoSNH = true;
    CalcAllDay();
    EXPECT_DOUBLE_EQ(Hour(0).NextStart, 3600);
}

TEST_F(EditDayTiming, MixInOverlapsThePreviousElementButNotTheDaysFirst)
{
    Hour(0).Blocks.push_back(Block({Element(60, 5), Element(60, 2.5)}));
    Hour(0).Blocks.push_back(Block({Element(60)}));
    CalcAllDay();
    EXPECT_DOUBLE_EQ(Hour(0).Blocks[0].Start, 0);  // the first mix-in is not taken off
    // Length adds the net element lengths, 60 + 60, while the clock also loses the second mix-in:
    // 60 - 2.5 + 60 = 117.5, where the next block starts.
    EXPECT_DOUBLE_EQ(Hour(0).Blocks[0].Length, 120);
    EXPECT_DOUBLE_EQ(Hour(0).Blocks[1].Start, 117.5);
}

TEST_F(EditDayTiming, ABlockCrossingTheLatestEndClosesTheHourAndCutsTheRest)
{
    Hour(0).Blocks.push_back(Block({Element(3500)}));
    Hour(0).Blocks.push_back(Block({Element(200)}, edbJingle));
    Hour(0).Blocks.push_back(Block({Element(50)}));
    CalcAllDay();
    EXPECT_DOUBLE_EQ(Hour(0).Overflow, 100);
    EXPECT_FALSE(Hour(0).Blocks[1].Cut);
    EXPECT_TRUE(Hour(0).Blocks[2].Cut);
    // A jingle closed the hour: the next one waits for its end even with drop-in.
    Hour(1).DropIn = true;
    Hour(1).Blocks.push_back(Block({Element(10, 3)}));
    CalcAllDay();
    EXPECT_DOUBLE_EQ(Hour(1).PrevEnd, 3600);
    EXPECT_DOUBLE_EQ(Hour(1).Blocks[0].Start, 3700 - 3);
}

TEST_F(EditDayTiming, DropInCutsIntoMusicWithoutTheMixIn)
{
    Hour(0).Blocks.push_back(Block({Element(3700)}));
    Hour(1).DropIn = true;
    Hour(1).Blocks.push_back(Block({Element(10, 3)}));
    CalcAllDay();
    // The music block leaves LastType at 0, so the hour starts at 3600 and skips the mix-in;
    // without drop-in it would be 3700 - 3.
    EXPECT_DOUBLE_EQ(Hour(1).Blocks[0].Start, 3600);
}

TEST_F(EditDayTiming, AutoNextHourHandsOverAtTheFirstBlockAfterTheMeetingPoint)
{
    Hour(0).AutoSNH = true;
    Hour(0).Blocks.push_back(Block({Element(3590)}));
    Hour(0).Blocks.push_back(Block({Element(30)}));
    Hour(0).Blocks.push_back(Block({Element(30)}));
    CalcAllDay();
    // The second block ends at 3620 >= 3600 but starts before the meeting point: it closes the
    // hour by overflow; with the meeting point reached first the third block is handed over.
    EXPECT_DOUBLE_EQ(Hour(0).Overflow, 20);
    EXPECT_TRUE(Hour(0).Blocks[2].Cut);
    // The meeting point moves to 3580 and the latest end stays at 3600. The second block starts at
    // 3590 and would end at 3620, so it is handed over at its start.
    Hour(0).MeetBefore = 20;
    Hour(0).MeetWait = 20;
    CalcAllDay();
    EXPECT_DOUBLE_EQ(Hour(0).NextStart, 3590);
    EXPECT_FALSE(Hour(0).Blocks[0].Cut);
    EXPECT_TRUE(Hour(0).Blocks[1].Cut);
}

TEST_F(EditDayTiming, SingleHoursFollowFromTheHoursBefore)
{
    Hour(0).Blocks.push_back(Block({Element(3700)}));
    Hour(1).Blocks.push_back(Block({Element(60)}));
    Calculate_Hour(1, 2);
    EXPECT_DOUBLE_EQ(Hour(1).Blocks[0].Start, 3700);
    Calculate_Hour(2, 2);  // nothing
    // PrevEnd keeps its initial 0; computing hour 2 would have made it 7200.
    EXPECT_DOUBLE_EQ(Hour(2).PrevEnd, 0);
}

}  // namespace
