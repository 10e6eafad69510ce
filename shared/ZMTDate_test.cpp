/*
 * Drives UpdateNow with a clock set by hand and reads the outcome from the global NowParts, which
 * the fixture zeroes before each test. The cases cover the refresh once per second, the forced
 * refresh, the weekday numbering and the office's date.
 */
#include "shared/ZMTDate.h"

#include "platform/rtl/Clock.h"
#include "shared/ProgramKind.h"

#include <gtest/gtest.h>

namespace {

class NowTest : public testing::Test {
protected:
    NowTest() { NowParts = TNowParts{}; }

    // Monday 15.01.2024 10:20:05.250
    ManualClock clock{EncodeDate(2024, 1, 15) + EncodeTime(10, 20, 5, 250)};
    // Declared after clock, so it is built later and destroyed earlier than the clock it refers
    // to.
    ScopedClock installed{clock};
};

} // namespace

TEST_F(NowTest, RefreshesOncePerSecond)
{
    EXPECT_EQ(UpdateNow(), 1);
    EXPECT_EQ(NowParts.Hour, 10);
    EXPECT_EQ(NowParts.Minute, 20);
    EXPECT_EQ(NowParts.Second, 5);
    EXPECT_EQ(NowParts.MilliSecond, 250);
    EXPECT_EQ(NowParts.LastSecond, 5);
    EXPECT_DOUBLE_EQ(NowParts.Date, EncodeDate(2024, 1, 15));
    EXPECT_DOUBLE_EQ(NowParts.Time, EncodeTime(10, 20, 5, 250));
    EXPECT_EQ(NowParts.Year, 2024);
    EXPECT_EQ(NowParts.Month, 1);
    EXPECT_EQ(NowParts.Day, 15);
    EXPECT_EQ(NowParts.DayOfWeek, 0);   // Monday

    // 250 + 500 = 750 ms stays within second 5; the next 300 ms make 1050 and reach second 6.
    clock.Advance(500);
    EXPECT_EQ(UpdateNow(), 0);
    EXPECT_EQ(NowParts.MilliSecond, 750);                         // read on every call
    EXPECT_DOUBLE_EQ(NowParts.Time, EncodeTime(10, 20, 5, 250));  // kept until the second changes
    clock.Advance(300);
    EXPECT_EQ(UpdateNow(), 1);
    EXPECT_EQ(NowParts.Second, 6);
}

TEST_F(NowTest, LastSecond99ForcesTheNextRefresh)
{
    UpdateNow();
    EXPECT_EQ(UpdateNow(), 0);
    NowParts.LastSecond = 99;
    // No refresh yields -1, so the 0 below proves that the weekday was computed again.
    NowParts.DayOfWeek = -1;
    EXPECT_EQ(UpdateNow(), 1);
    EXPECT_EQ(NowParts.DayOfWeek, 0);
}

TEST_F(NowTest, SundayIsDaySix)
{
    clock.SetNow(EncodeDate(2024, 1, 21) + EncodeTime(23, 59, 59, 0));
    UpdateNow();
    EXPECT_EQ(NowParts.DayOfWeek, 6);
    clock.Advance(1000);   // past midnight: Monday
    UpdateNow();
    EXPECT_EQ(NowParts.DayOfWeek, 0);
    EXPECT_EQ(NowParts.Day, 22);
}

TEST_F(NowTest, TheOfficeRefreshesTheDateOnEveryCall)
{
    UpdateNow();
    clock.SetNow(EncodeDate(2024, 2, 1) + EncodeTime(10, 20, 5, 900));   // same second, another day
    EXPECT_EQ(UpdateNow(), 0);
    EXPECT_DOUBLE_EQ(NowParts.Date, EncodeDate(2024, 1, 15));
    ScopedProgramKind office(TProgramKind::Office);
    EXPECT_EQ(UpdateNow(), 0);
    EXPECT_DOUBLE_EQ(NowParts.Date, EncodeDate(2024, 2, 1));
}
