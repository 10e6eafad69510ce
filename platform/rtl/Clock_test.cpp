/*
 * Runs the shared clock through a hand-moved ManualClock and checks that tick, wall time and
 * sleeping stay in step. ScopedClock installs the manual clock, so the free functions read it
 * until the scope ends. One test uses SystemClock directly, without installing it.
 */
#include "platform/rtl/Clock.h"

#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

TEST(Clock, ManualClockDrivesTickNowAndSleep)
{
    // Declared before the scope, so it is destroyed after the scope has put the previous clock
    // back.
    ManualClock manual(EncodeDate(2024, 3, 1) + EncodeTime(10, 0, 0, 0));
    ScopedClock scope(manual);
    EXPECT_EQ(GetTickCount(), 0u);
    Sleep(1500);
    EXPECT_EQ(GetTickCount(), 1500u);
    EXPECT_EQ(CurrentClock().TickMs(), 1500u);
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", Now()), "01.03.2024 10:00:01.500");
    manual.Advance(24ull * 3600 * 1000);
    EXPECT_EQ(DateToStr(Date()), "02.03.2024");
    EXPECT_EQ(TimeToStr(Time()), "10:00:01");
}

TEST(Clock, SetNowKeepsTheTickGoingForward)
{
    ManualClock manual;
    ScopedClock scope(manual);
    manual.Advance(100);
    manual.SetNow(EncodeDate(2030, 1, 1));
    EXPECT_EQ(CurrentClock().TickMs(), 100u);
    EXPECT_EQ(Now(), EncodeDate(2030, 1, 1));
    manual.Advance(500);
    EXPECT_EQ(CurrentClock().TickMs(), 600u);
    EXPECT_EQ(TimeToStr(Now()), "00:00:00");
    EXPECT_EQ(FormatDateTime("zzz", Now()), "500");
}

TEST(Clock, The32BitTickWrapsWhileTheLongOneKeepsGrowing)
{
    ManualClock manual;
    ScopedClock scope(manual);
    manual.Advance(0xFFFFFFFFull);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
    // 0xFFFFFFFF + 2 is 0x100000001, whose low 32 bits are 1; the unsigned 32-bit difference still
    // gives 2.
    manual.Advance(2);
    EXPECT_EQ(GetTickCount(), 1u);
    EXPECT_EQ(CurrentClock().TickMs(), 0x100000001ull);
}

TEST(Clock, ScopedClocksNestAndRestore)
{
    Clock* system = &CurrentClock();
    {
        ManualClock outer;
        ScopedClock a(outer);
        {
            ManualClock inner;
            ScopedClock b(inner);
            EXPECT_EQ(&CurrentClock(), &inner);
        }
        EXPECT_EQ(&CurrentClock(), &outer);
    }
    EXPECT_EQ(&CurrentClock(), system);
}

TEST(Clock, SystemClockTellsTodayAndMovesForward)
{
    SystemClock clock;
    const uint64_t first = clock.TickMs();
    // Two reads can fall in the same millisecond, so equality is accepted.
    EXPECT_GE(clock.TickMs(), first);
    // A plausible current date: after 2020.
    EXPECT_GT(clock.NowDateTime(), EncodeDate(2020, 1, 1));
}
