/*
 * Checks how the hour clock chooses an hour, ends it and prepares the next, and what it reports
 * and shows meanwhile. The fixture's tests fill the station's air week, day templates and hour
 * table and set the time, then call Run, which puts the hour of now in Next, and Tick, which makes
 * it Current and prepares the one after. Time moves when a test sets or advances the station's
 * clock, and the following Tick acts on it. The band tests need no station: they hand states and
 * tick times to plain functions and compare the results.
 */
#include "studio/onair/HourClock.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cmath>

#include "platform/db/sql/LocalSql.h"
#include "platform/ui/Graphics.h"
#include "shared/station/StationTestRows.h"
#include "shared/station/TablePaths.h"
#include "studio/onair/OnAirTestStation.h"
#include "studio/shell/ColorThemes.h"
#include "studio/shell/StudioTableWaits.h"

namespace {

// The weekday matters: air week rows with day 0 govern this date and rows with day 1 the day after
// it, so moving it to another weekday would break the template tests.
const double kDay = EncodeDate(2026, 12, 14);  // a Monday
// Date-times count in days, so a second is a fraction of one. The tolerance of 1e-9 used below is
// about 0.09 ms.
constexpr double kSecond = 1.0 / 86400.0;

// Gives each test its own station. Its clock stands at 09:59:00 on kDay until a test moves it, and
// the tests that set no time rely on that: hour 9 has just a minute left.
class HourClockTest : public ::testing::Test {
protected:
    // Reads under the host's mode at the moment of the call, so a test can change the mode between
    // two reads of the same hour and compare them.
    THourRecord Read(double date, int hour)
    {
        THourRecord record;
        record.Date = date;
        record.Hour = hour;
        GetHour(record, station.host.Mode);
        return record;
    }

    TOnAirTestStation station;
};

}  // namespace

// The order of precedence is a row for the very date, then the row of the special mode in force,
// then the weekday's row. The row dated 73050 - 2 is the one that serves mode 2.
TEST_F(HourClockTest, TheAirWeekChoosesTheDayTemplate)
{
    station.AddPattern("Week", 10, "WeekClock");
    station.AddPattern("Dated", 10, "DatedClock");
    station.AddPattern("Mode2", 10, "ModeClock");
    station.AddHour({"WeekClock"});
    // The dated row is written first: the key order, not the table order, decides.
    station.AddWeekAir(7, kDay, "Dated");
    station.AddWeekAir(0, 0, "Week");
    station.AddWeekAir(7, 73050 - 2, "Mode2");

    EXPECT_EQ(Read(kDay, 10).ClockName, "DatedClock");
    // A week later is a Monday again, but the dated row no longer matches, so the weekday row
    // takes over.
    EXPECT_EQ(Read(kDay + 7, 10).ClockName, "WeekClock");
    EXPECT_EQ(Read(kDay + 1, 10).ClockName, "");  // Tuesday has no row
    station.host.Mode = 2;
    // The mode's row does not outrank a row for the exact date; a week later, without such a row,
    // the mode's template wins over the weekday's.
    EXPECT_EQ(Read(kDay, 10).ClockName, "DatedClock");
    EXPECT_EQ(Read(kDay + 7, 10).ClockName, "ModeClock");
    // No Hour row: the name stays, the type says no clock.
    EXPECT_EQ(Read(kDay + 7, 10).ClockType, 255);
}

// The end of an hour is its nominal end less the meet-before plus the meet-wait, both given to the
// table in seconds: 11:00:00 - 60 s + 30 s = 10:59:30.
TEST_F(HourClockTest, HourRecordValues)
{
    station.AddWeekAir(0, 0, "Week");
    station.AddPattern("Week", 10, "Joined");
    station.AddPattern("Week", 11, "Relay");
    station.AddHour({"Joined", 1, true, false, 60, 30, true, "Fill"});
    // Carries a fill-up template but no joining times, and asks for no standby list, so that the
    // reader's own rules for relay hours and for fill-up show in the result.
    station.AddHour({"Relay", 0, false, false, 0, 0, false, "Fill"});

    const THourRecord joined = Read(kDay, 10);
    EXPECT_EQ(joined.ClockType, 1);
    EXPECT_TRUE(joined.DropIn);
    EXPECT_FALSE(joined.GetDuty);
    EXPECT_TRUE(joined.AutoSNH);
    EXPECT_EQ(joined.AddShape, "Fill");
    EXPECT_NEAR(joined.HourEnd, kDay + 11.0 / 24 - 30 * kSecond, 1e-9);  // 10:59:30

    const THourRecord relay = Read(kDay, 11);
    EXPECT_TRUE(relay.GetDuty);               // a relay hour always loads the standby list
    EXPECT_EQ(relay.AddShape, "");            // no meet-wait: no fill-up block
    EXPECT_NEAR(relay.HourEnd, kDay + 12.0 / 24, 1e-9);

    const THourRecord late = Read(kDay, 24);  // hour 24 is hour 0 of the next day
    EXPECT_EQ(late.Date, kDay + 1);
    EXPECT_EQ(late.Hour, 0);
    EXPECT_NEAR(late.HourEnd, kDay + 1 + 1.0 / 24, 1e-9);
}

// Follows one change of hour from start to end: one minute of hour 9, then hour 10 exactly at
// 10:00:00. The event's flag is false for the first hour, which follows none, and true from then
// on.
TEST_F(HourClockTest, TheFirstTickStartsTheHourOfNowAndEachEndStartsTheNext)
{
    station.AddWeekAir(0, 0, "Week");
    for (int hour = 0; hour < 24; ++hour)
        station.AddPattern("Week", hour, "Clock" + std::to_string(hour));
    // The last flag makes the hour report to the regions. Clock10 lacks it, which is why the count
    // of such reports is still 1 after hour 10 has begun.
    station.AddHour({"Clock9", 1, false, false, 0, 0, false, "", true});
    station.AddHour({"Clock10"});
    THourClock clock(station.host);
    std::vector<bool> newHours;
    clock.OnNewHour = [&](bool had) { newHours.push_back(had); };
    clock.Run();
    clock.Tick();
    EXPECT_EQ(clock.Current.Hour, 9);
    EXPECT_EQ(clock.Next.Hour, 10);
    EXPECT_EQ(newHours, std::vector<bool>{false});
    EXPECT_EQ(station.host.RemoteValue("HC"), "Clock9");
    EXPECT_EQ(station.host.RemoteValue("HN"), "Clock10");
    ASSERT_EQ(station.host.ClockNames.size(), 2u);
    EXPECT_EQ(station.host.ClockNames[0].Name, "Clock9");
    EXPECT_NEAR(station.host.ClockNames[0].Seconds * 1000, 60000, 1);  // 09:59:00 to 10:00
    EXPECT_EQ(station.host.ClockNames[1].Name, "Clock10");
    EXPECT_NEAR(station.host.ClockNames[1].Seconds * 1000, 3600000, 1);
    EXPECT_EQ(station.host.DateTimes.size(), 1u);  // the hour reports to the regions once

    // One second short of the end must change nothing; the next second reaches the end exactly,
    // and that is already enough to change the hour.
    station.clock.Advance(59 * 1000);  // 09:59:59
    clock.Tick();
    EXPECT_EQ(clock.Current.Hour, 9);
    station.clock.Advance(1000);       // 10:00:00
    clock.Tick();
    EXPECT_EQ(clock.Current.Hour, 10);
    EXPECT_EQ(newHours, (std::vector<bool>{false, true}));
    EXPECT_EQ(station.host.DateTimes.size(), 1u);
    // Clock 9 started and finished, clock 10 started.
    ASSERT_EQ(station.host.Rows.size(), 3u);
    // Code 2 is the row of a clock starting and code 3 of one finishing. The old clock's finish is
    // written before the new one's start, and the artist field holds the hour's number.
    EXPECT_EQ(station.host.Rows[0].Code, 2);
    EXPECT_EQ(station.host.Rows[1].Code, 3);
    EXPECT_EQ(station.host.Rows[1].Title, "Clock9");
    EXPECT_EQ(station.host.Rows[1].Artist, "9");
    EXPECT_EQ(station.host.Rows[2].Code, 2);
}

// A start at 09:59:00 (or 23:59:00) puts on air the hour of now, or the hour after it when the
// hour of now has ended already; the first tick starts that one hour and no other.
TEST_F(HourClockTest, AStartAfterTheHoursEndStartsTheNextHourOnce)
{
    struct Case {
        int meetBefore, meetWait;
        double now;
        int hour;
        double date;
    };
    // The end is the full hour less meetBefore plus meetWait. In the second case 10:00:00 - 120 s
    // + 90 s gives 09:59:30, so hour 9 still runs at 09:59:00; in the third, 10:00:00 - 60 s is
    // exactly now, which counts as ended.
    const Case cases[] = {
        {30, 0, kDay + 9.0 / 24 + 59.0 / 1440, 9, kDay},        // ends 09:59:30
        {120, 90, kDay + 9.0 / 24 + 59.0 / 1440, 9, kDay},      // ends 09:59:30
        {60, 0, kDay + 9.0 / 24 + 59.0 / 1440, 10, kDay},       // ended at 09:59:00
        {2400, 0, kDay + 9.0 / 24 + 27.0 / 1440, 10, kDay},     // ended at 09:20:00
        {120, 0, kDay + 23.0 / 24 + 59.0 / 1440, 0, kDay + 1},  // ended at 23:58:00
    };
    station.AddWeekAir(0, 0, "Week");
    // The last case crosses midnight into Tuesday, whose hour 0 needs a weekday row of its own to
    // have a clock to report.
    station.AddWeekAir(1, 0, "Week");
    for (int hour = 0; hour < 24; ++hour)
        station.AddPattern("Week", hour, "Clock" + std::to_string(hour));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meetBefore);
        // The clocks keep their names from case to case while their joining times differ, so the
        // rows of the case before must go first.
        ExecStationSql("DELETE FROM \"" + GetTablePath(TOnAirTestStation::kHour) + "\"");
        for (int hour = 0; hour < 24; ++hour)
            station.AddHour(
                {"Clock" + std::to_string(hour), 1, false, false, c.meetBefore, c.meetWait});
        station.host.Rows.clear();
        station.clock.SetNow(c.now);
        THourClock clock(station.host);
        int newHours = 0;
        clock.OnNewHour = [&newHours](bool) { ++newHours; };
        clock.Run();
        EXPECT_EQ(clock.Next.Hour, c.hour);
        // Several ticks 20 ms apart, 100 ms in all, stay far from the end of the hour started, so
        // a second change of hour or a second report row here could come only from starting an
        // hour twice.
        for (int i = 0; i < 5; ++i) {
            clock.Tick();
            station.clock.Advance(20);
        }
        EXPECT_EQ(clock.Current.Hour, c.hour);
        EXPECT_EQ(clock.Current.Date, c.date);
        // The modulo covers hour 23, after which the next hour is 0; the last case itself starts
        // at hour 0 and prepares hour 1.
        EXPECT_EQ(clock.Next.Hour, (c.hour + 1) % 24);
        EXPECT_EQ(newHours, 1);
        ASSERT_EQ(station.host.Rows.size(), 1u);
        EXPECT_EQ(station.host.Rows[0].Code, 2);
        EXPECT_EQ(station.host.Rows[0].Title, "Clock" + std::to_string(c.hour));
    }
}

// A special mode that begins mid-hour has the prepared hour read again as the hour of now;
// at the end of the hour on air, that one is not started again only to end at once.
TEST_F(HourClockTest, AModeChangeMidHourStillEndsTheHourIntoTheNext)
{
    station.AddWeekAir(0, 0, "Week");
    for (int hour = 9; hour < 12; ++hour) {
        station.AddPattern("Week", hour, "Clock" + std::to_string(hour));
        station.AddHour({"Clock" + std::to_string(hour), 1, false, false, 60});
    }
    // At 09:30 hour 9 is current and hour 10 prepared. Each of these hours ends 60 s early, so
    // hour 9 runs until 09:59:00.
    station.clock.SetNow(kDay + 9.5 / 24);
    THourClock clock(station.host);
    clock.Run();
    clock.Tick();
    // The mode is still 0, and normal air counts as having a template, so the next hour is read
    // again: Next goes back from hour 10 to hour 9, the hour already on air. The report row reads
    // "-> 0".
    clock.ChangeExclusion();
    station.clock.SetNow(kDay + 9.0 / 24 + 59.0 / 1440);  // hour 9 ends at 09:59:00
    for (int i = 0; i < 5; ++i) {
        clock.Tick();
        station.clock.Advance(20);
    }
    EXPECT_EQ(clock.Current.Hour, 10);
    EXPECT_EQ(clock.Next.Hour, 11);
    std::vector<std::string> rows;
    for (const TRecordedRow& row : station.host.Rows)
        rows.push_back(std::to_string(row.Code) + " " + row.Title);
    // One start and one finish of Clock9 show that the re-read hour 9 was passed over at 09:59:00
    // and hour 10 started in its place.
    EXPECT_EQ(rows, (std::vector<std::string>{"2 Clock9", "30 -> 0", "3 Clock9", "2 Clock10"}));
}

// With empty tables the hour keeps its nominal end, has type 255 and allows dropping in. The
// remote line gets "-" for the missing name, and the report stays empty because there is no clock
// to name.
TEST_F(HourClockTest, AHourWithoutAClockDropsInAndReportsNothing)
{
    THourClock clock(station.host);
    int started = 0;
    std::vector<bool> shown;
    clock.OnHourStarted = [&] { ++started; };
    clock.OnShowClock = [&](bool hasClock) { shown.push_back(hasClock); };
    clock.Run();
    clock.Tick();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(shown, std::vector<bool>{false});
    EXPECT_TRUE(clock.Current.DropIn);
    EXPECT_EQ(clock.Current.ClockType, 255);
    EXPECT_EQ(station.host.RemoteValue("HC"), "-");
    EXPECT_TRUE(station.host.Rows.empty());
    EXPECT_NEAR(clock.Current.HourEnd, kDay + 10.0 / 24, 1e-9);
}

// Covers a clock set forward past a whole hour and one set back before the current hour began. In
// both cases a single tick must settle on the hour of now and prepare the one after it.
TEST_F(HourClockTest, ClockJumpsStartTheHourOfNow)
{
    THourClock clock(station.host);
    clock.Run();
    clock.Tick();
    ASSERT_EQ(clock.Current.Hour, 9);
    // Forward by an hour and a half: hour 10 is already over, hour 11 governs.
    station.clock.SetNow(kDay + 11.5 / 24);
    clock.Tick();
    EXPECT_EQ(clock.Current.Hour, 11);
    EXPECT_EQ(clock.Next.Hour, 12);
    // Back by two hours: hour 11 would last until its end came round again.
    station.clock.SetNow(kDay + 9.5 / 24);
    clock.Tick();
    EXPECT_EQ(clock.Current.Hour, 9);
    EXPECT_EQ(clock.Next.Hour, 10);
    EXPECT_NEAR(clock.Current.HourEnd, kDay + 10.0 / 24, 1e-9);
}

// The next-hour key early in an hour ends it at once: the next hour starts and stays until its
// own end. Having begun before its nominal start is no clock set back, so the hour before is
// not started over.
TEST_F(HourClockTest, TheNextHourKeyStartsTheNextHourForGood)
{
    station.AddWeekAir(0, 0, "Week");
    station.AddPattern("Week", 8, "Eight");
    station.AddPattern("Week", 9, "Nine");
    station.AddPattern("Week", 10, "Ten");
    for (const char* name : {"Eight", "Nine", "Ten"})
        station.AddHour({name, 1});
    station.clock.SetNow(kDay + 8.0 / 24 + 6.75 / 1440);  // 08:06:45
    THourClock clock(station.host);
    std::vector<bool> newHours;
    clock.OnNewHour = [&](bool had) { newHours.push_back(had); };
    clock.Run();
    clock.Tick();
    ASSERT_EQ(clock.Current.Hour, 8);
    // Drops the row of Eight starting, so that the list below holds just what the key caused.
    station.host.Rows.clear();

    clock.RunNextHourNow();
    // Fifty ticks of 20 ms carry the time one second on from 08:06:45. Hour 9 is then on air long
    // before 09:00, which a check against its nominal start would take for a clock set back.
    for (int i = 0; i < 50; ++i) {
        clock.Tick();
        station.clock.Advance(20);
    }
    EXPECT_EQ(clock.Current.Hour, 9);
    EXPECT_EQ(clock.Next.Hour, 10);
    EXPECT_NEAR(clock.Current.HourEnd, kDay + 10.0 / 24, 1e-9);
    std::vector<std::string> rows;
    for (const TRecordedRow& row : station.host.Rows)
        rows.push_back(std::to_string(row.Code) + " " + row.Title);
    EXPECT_EQ(rows, (std::vector<std::string>{"3 Eight", "2 Nine"}));
    EXPECT_EQ(newHours, (std::vector<bool>{false, true}));

    // A clock really set back before the moment hour 9 began still starts the hour of now.
    station.clock.SetNow(kDay + 7.5 / 24);
    clock.Tick();
    EXPECT_EQ(clock.Current.Hour, 7);
}

// Hour 10 has a window from its table row, open from 10:59:00 to its end at 10:59:30. Hour 11 has
// none and gets one from the "R" command.
TEST_F(HourClockTest, JoiningWindowAndRemoteHourCommands)
{
    station.AddWeekAir(0, 0, "Week");
    station.AddPattern("Week", 10, "Joined");
    station.AddPattern("Week", 11, "Plain");
    station.AddHour({"Joined", 1, false, false, 60, 30});
    station.AddHour({"Plain", 1});
    station.clock.SetNow(kDay + 10.0 / 24 + 40.0 / 1440);  // 10:40
    THourClock clock(station.host);
    clock.Run();
    clock.Tick();
    ASSERT_EQ(clock.Current.Hour, 10);
    EXPECT_FALSE(clock.JoiningWindowOpen());
    clock.ReceiveH('S', "");  // outside the window "S" does nothing
    EXPECT_NEAR(clock.Current.HourEnd, kDay + 11.0 / 24 - 30 * kSecond, 1e-9);

    station.clock.SetNow(kDay + 10.0 / 24 + 59.0 / 1440 + kSecond);  // 10:59:01
    EXPECT_TRUE(clock.JoiningWindowOpen());
    // With half a second to go the window already counts as closed, although the hour has not
    // ended yet.
    station.clock.SetNow(kDay + 11.0 / 24 - 30.5 * kSecond);  // 10:59:29.5
    EXPECT_FALSE(clock.JoiningWindowOpen());

    // Next hour, ending 12:00 without joining: "R" at 11:40 opens the window at once.
    station.clock.SetNow(kDay + 11.0 / 24);
    clock.Tick();
    ASSERT_EQ(clock.Current.Hour, 11);
    station.clock.SetNow(kDay + 11.0 / 24 + 40.0 / 1440);
    clock.ReceiveH('R', "");
    // At 11:40 there are 20 minutes to 12:00, and both joining times become those 20 minutes. They
    // cancel out in the end time, 12:00 - 20 min + 20 min, so the window opens without moving the
    // end.
    EXPECT_NEAR(clock.Current.MeetBefore, 20.0 / 1440, 1e-9);
    EXPECT_NEAR(clock.Current.MeetWait, 20.0 / 1440, 1e-9);
    EXPECT_NEAR(clock.Current.HourEnd, kDay + 12.0 / 24, 1e-9);
    station.clock.Advance(1000);
    EXPECT_TRUE(clock.JoiningWindowOpen());
    // Inside the window "S" sets the end to now; the change of hour itself comes with the next
    // tick, which starts hour 12 at about 11:40.
    clock.ReceiveH('S', "");
    clock.Tick();
    EXPECT_EQ(clock.Current.Hour, 12);
}

TEST_F(HourClockTest, TheRelaysClockRequestEndsTheHourOnlyInsideTheJoiningWindow)
{
    station.AddWeekAir(0, 0, "Week");
    station.AddPattern("Week", 10, "Joined");
    station.AddHour({"Joined", 1, false, false, 60, 30});
    station.clock.SetNow(kDay + 10.0 / 24 + 40.0 / 1440);  // 10:40
    THourClock clock(station.host);
    clock.Run();
    clock.Tick();
    const double end = clock.Current.HourEnd;
    // At 10:40 the window is still closed, so the request leaves the end where it was.
    clock.GetDrcpClock();
    EXPECT_DOUBLE_EQ(clock.Current.HourEnd, end);
    station.clock.SetNow(kDay + 10.0 / 24 + 59.0 / 1440 + 5 * kSecond);  // 10:59:05
    clock.GetDrcpClock();
    // The station's time stands still between the two calls, so the new end can be compared with
    // now exactly.
    EXPECT_DOUBLE_EQ(clock.Current.HourEnd, CurrentClock().NowDateTime());
    clock.Tick();
    EXPECT_EQ(clock.Current.Hour, 11);
}

// Run without a tick leaves hour 9 in Next, where the re-read can be seen.
TEST_F(HourClockTest, ASpecialModeIsReportedAndTheNextHourReadUnderItWhenTheWeekHasItsTemplate)
{
    station.AddPattern("Week", 9, "WeekClock");
    station.AddPattern("Mode2", 9, "ModeClock");
    station.AddWeekAir(0, 0, "Week");
    THourClock clock(station.host);
    clock.Run();
    EXPECT_EQ(clock.Next.ClockName.str(), "WeekClock");

    station.host.Mode = 2;
    // The day template "Mode2" exists already, but what counts is a row of the air week that names
    // it for the mode.
    EXPECT_FALSE(PatternExists(2));
    clock.ChangeExclusion();
    ASSERT_EQ(station.host.Rows.size(), 1u);
    EXPECT_EQ(station.host.Rows[0].Code, 30);
    // The change is reported even when no template for the mode is found and the next hour stays
    // as it is.
    EXPECT_EQ(station.host.Rows[0].Title, "-> 2");
    EXPECT_EQ(clock.Next.ClockName.str(), "WeekClock") << "no template for the mode: the hour stays";

    station.AddWeekAir(7, 73050 - 2, "Mode2");
    EXPECT_TRUE(PatternExists(2));
    EXPECT_TRUE(PatternExists(0));
    clock.ChangeExclusion();
    EXPECT_EQ(clock.Next.ClockName.str(), "ModeClock");
}

// The mode changes while another workplace holds the air week: the change is reported at once
// and nothing escapes to keep the other parts from hearing of it; the hour is read under the
// mode's template a second after the week is free.
TEST_F(HourClockTest, AModeChangeWhileTheAirWeekIsHeldReadsTheModesHourOnceItIsFree)
{
    station.AddPattern("Week", 9, "WeekClock");
    station.AddPattern("Mode2", 9, "ModeClock");
    station.AddWeekAir(0, 0, "Week");
    station.AddWeekAir(7, 73050 - 2, "Mode2");
    THourClock clock(station.host);
    clock.Run();
    clock.Tick();
    ASSERT_EQ(clock.Current.ClockName.str(), "WeekClock");
    ASSERT_EQ(clock.Next.Hour, 10);
    station.host.Mode = 2;
    {
        // The write lock lasts to the end of this inner block, so the first attempt and the retry
        // after StepRetryMs both meet a held table, and the retry after the block finds it free.
        LockingChild other(ResolveTablePath(GetTablePath(TOnAirTestStation::kWeekAir)), F_WRLCK);
        ASSERT_TRUE(other.locked());
        const TTickTableWaits tableWaits;
        EXPECT_NO_THROW(clock.ChangeExclusion());
        station.clock.Advance(StepRetryMs);
        clock.Tick();
    }
    ASSERT_EQ(station.host.Rows.size(), 2u);
    EXPECT_EQ(station.host.Rows[1].Code, 30);
    EXPECT_EQ(clock.Next.Hour, 10) << "not read while the week is held";
    station.clock.Advance(StepRetryMs);
    clock.Tick();
    // Next goes from 10 to 9 because the re-read takes the hour of now, and it is still before
    // 10:00.
    EXPECT_EQ(clock.Next.Hour, 9);
    EXPECT_EQ(clock.Next.ClockName.str(), "ModeClock");
    EXPECT_EQ(station.host.Rows.size(), 2u) << "reported once";
}

// The fields after the day and hour are seconds since midnight: 39540 is 10:59:00, where the
// window opens, and 39570 is 10:59:30, the end. An hour without a clock gives its nominal end for
// both, 36000 for 10:00:00.
TEST_F(HourClockTest, TheRemoteHourLinesGiveTheJoiningWindowAndTheSecondsLeft)
{
    station.AddPattern("Week", 10, "C10");
    station.AddWeekAir(0, 0, "Week");
    station.AddHour({"C10", 1, false, false, 60, 30});
    THourClock clock(station.host);
    clock.Run();
    const std::string day = std::to_string(int64_t(kDay));
    EXPECT_EQ(station.host.RemoteValue("HE"), "255\t" + day + "\t9\t36000\t36000") << "09:59 needs hour 9 first";
    clock.Tick();  // hour 9 (no clock) becomes current; hour 10 is prepared
    EXPECT_EQ(station.host.RemoteValue("HU"), "255\t" + day + "\t9\t36000\t36000");
    EXPECT_EQ(station.host.RemoteValue("HE"), "1\t" + day + "\t10\t39540\t39570");
    EXPECT_EQ(station.host.RemoteValue("HS"), "60");
    EXPECT_EQ(station.host.Status & 8192, 0);

    station.clock.Advance(60 * 1000);
    clock.Tick();
    EXPECT_EQ(station.host.RemoteValue("HU"), "1\t" + day + "\t10\t39540\t39570");
    // The hour ends at 10:59:30, so 20 seconds are left; status bit 8192 is set while the window
    // is open.
    station.clock.SetNow(kDay + 10.0 / 24 + 59.0 / 1440 + 10 * kSecond);  // 10:59:10, inside the window
    clock.Tick();
    EXPECT_EQ(station.host.RemoteValue("HS"), "20");
    EXPECT_EQ(station.host.Status & 8192, 8192);
}

// A mode in force outranks the coming change, and the one-day limit includes a change exactly a
// day away.
TEST(HourClockBand, TheSpecialModeIndicatorLooksAtTheModeAndTheNextChange)
{
    const double now = kDay + 10.0 / 24;
    const struct {
        int mode;
        double nextChange;
        int state;
    } cases[] = {
        {0, 0, 0},                       // nothing in force, nothing coming
        {3, 0, 2},                       // a mode in force
        {1, now + 0.5, 2},               // in force, however near its end
        {0, now + 0.5, 1},               // a mode begins within the day
        {0, now + 1.0, 1},               // exactly a day away
        {0, now + 1.0 + kSecond, 0},     // more than a day away
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExclusionIndicatorState(c.mode, c.nextChange, now), c.state) << c.mode << " " << c.nextChange - now;
}

// Ticks are in milliseconds, and a blink is lit in the first half of its period. At 1 Hz tick 1100
// is 100 ms into its second and lit, 1600 is 600 ms in and dark. A mode in force blinks at 2 Hz,
// with periods of 500 ms: 1300 is 300 ms in and dark, while 1500 begins a new period. The
// count-down changes at 60, 15 and 0 seconds, and from 60 to 16 it is steady.
TEST(HourClockBand, IndicatorGradientsBlinkAsTheirStatesSay)
{
    const TBandGradient plain{};
    const struct {
        const char* what;
        TBandGradient shown;
        TBandGradient expected;
    } cases[] = {
        {"no mode", ExclusionGradient(0, 100), plain},
        {"mode coming, on phase", ExclusionGradient(1, 1100), {tcWng2On, 0.5}},
        {"mode coming, off phase", ExclusionGradient(1, 1600), {tcWng2Off, 0.5}},
        {"mode in force, on phase", ExclusionGradient(2, 1100), {tcWng3On, 0.7}},
        {"mode in force, 2 Hz off phase", ExclusionGradient(2, 1300), {tcWng3Off, 0.7}},
        {"mode in force, second on phase", ExclusionGradient(2, 1500), {tcWng3On, 0.7}},
        {"unseen messages, on phase", MonitorGradient(true, 200), {tcWng2On, 0.5}},
        {"unseen messages, off phase", MonitorGradient(true, 700), plain},
        {"all messages seen", MonitorGradient(false, 200), plain},
        {"sound bites shown", SynhroGradient(true), {tcWng1Off, 0.5}},
        {"sound bites hidden", SynhroGradient(false), plain},
        {"61 s left", CountDownGradient(61, 0), plain},
        {"60 s left", CountDownGradient(60, 0), {tcWng1Off, 0.5}},
        {"16 s left", CountDownGradient(16, 600), {tcWng1Off, 0.5}},
        {"15 s left, on phase", CountDownGradient(15, 0), {tcWng2On, 0.5}},
        {"1 s left, off phase", CountDownGradient(1, 600), {tcWng2Off, 0.5}},
        {"hour over, on phase", CountDownGradient(0, 0), {tcWng3On, 0.5}},
        {"hour over, off phase", CountDownGradient(0, 999), {tcWng3Off, 0.5}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shown.Color, c.expected.Color) << c.what;
        EXPECT_EQ(c.shown.Scale, c.expected.Scale) << c.what;
    }
}

// The current hour takes its no-clock colour from the caller, whatever the block state, while the
// next hour uses a fixed red. The letter comes from the clock type alone; the block state affects
// just the colour.
TEST(HourClockBand, TypePanelsFollowTheClockTypeAndWhatIsOnAir)
{
    const int32_t noClock = 0x123456;
    const struct {
        THourTypeLook shown;
        THourTypeLook expected;
    } cases[] = {
        {CurrentHourLook(255, 2, noClock), {"X", noClock}},
        {CurrentHourLook(1, 0, noClock), {"B", clOlive}},   // the relay is on air
        {CurrentHourLook(1, 2, noClock), {"B", clGreen}},   // own programme plays
        {CurrentHourLook(0, 1, noClock), {"R", clGreen}},   // own block inside a relay hour
        {CurrentHourLook(0, 0, noClock), {"R", clOlive}},
        {CurrentHourLook(0, 7, noClock), {"R", clYellow}},
        {NextHourLook(0), {"R", clOlive}},
        {NextHourLook(1), {"B", clGreen}},
        {NextHourLook(255), {"X", clRed}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shown.Caption, c.expected.Caption);
        EXPECT_EQ(c.shown.Color, c.expected.Color) << c.shown.Caption;
    }
}

// The bit is set for block states 1 and 2 and clear for the others, 7 included.
TEST_F(HourClockTest, TheRelayStateBitFollowsTheBlockStateOnlyWhenItChanges)
{
    THourClock clock(station.host);
    const struct {
        int blockState;
        bool bit;
    } steps[] = {{0, false}, {1, true}, {2, true}, {0, false}, {7, false}, {2, true}};
    for (const auto& step : steps) {
        clock.ShowRelayState(step.blockState);
        EXPECT_EQ((station.host.Status & 4) != 0, step.bit) << step.blockState;
    }
    // The on-air panel clears the same bit when nothing plays: an unchanged state leaves it.
    station.host.Status = 0;
    // The last step left state 2, so the block state does change here, but the bit it stands for
    // does not. The comparison is made on the bit, and nothing is sent over the cleared status.
    clock.ShowRelayState(1);
    EXPECT_EQ(station.host.Status, 0);
}

TEST(HourClockBand, TheHourHintIsMadeOfTheLanguageMessages)
{
    // Stands in for the language section with short formats, so the expected text shows which
    // message was asked for and with which arguments. A name other than the first two gets the
    // "end" format.
    const TBandMessage message = [](std::string_view name, std::initializer_list<FormatArg> args) {
        const std::string format = name == "ListNow" ? "hour %d of %s" : name == "ListRed" ? "join %s" : "end %s";
        return Format(format, args);
    };
    THourRecord record;
    record.Date = kDay;
    record.Hour = 10;
    record.ClockType = 1;
    record.MeetBefore = 60 * kSecond;
    record.MeetWait = 30 * kSecond;
    record.HourEnd = kDay + 11.0 / 24 - 30 * kSecond;
    EXPECT_EQ(HourHintText(record, message), "hour 10 of 14.12.2026\njoin 10:59:00\nend 10:59:30");

    // "(AutoStart)" only for an own hour that starts the next by itself, joins, and has no fill-up.
    const struct {
        bool autoNext;
        int type;
        const char* shape;
        double meetWait;
        bool shown;
    } cases[] = {
        {true, 1, "", 30, true},
        {false, 1, "", 30, false},
        {true, 0, "", 30, false},
        {true, 1, "Fill", 30, false},
        {true, 1, "", 0, true},  // meet-before alone is enough
    };
    for (const auto& c : cases) {
        record.AutoSNH = c.autoNext;
        record.ClockType = c.type;
        record.AddShape = c.shape;
        record.MeetWait = c.meetWait * kSecond;
        // The mark must be the last line of the hint, on a line of its own, so the line break is
        // part of what is checked.
        EXPECT_EQ(HourHintText(record, message).ends_with("\n(AutoStart)"), c.shown)
            << c.autoNext << c.type << c.shape << c.meetWait;
    }
}
