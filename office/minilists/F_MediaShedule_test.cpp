/*
 * Tests the roll schedule's logic without a window, against tables that a station fills for each
 * test. A test adds its lists, placements and schedules first and opens the schedule afterwards,
 * because opening it and setting its period read the tables into cells addressed by day and air
 * time. It then changes cells one at a time or in bulk and compares both the cells in memory and
 * the stored rows. A placement is a weekly slot of a list in kBlocksTable, a schedule is a roll on
 * one date in kBlockShedTable, and many checks turn on how the two depend on each other.
 */
#include "office/minilists/F_MediaShedule.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "office/minilists/MinilistTestStation.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/testing/LockingChild.h"

namespace {

const double kToday = EncodeDate(2026, 3, 15);  // a Sunday; the clock stands at noon
// Times are fractions of a day, so a date plus kTen is that day at 10:00.
const double kTen = 10.0 / 24;
const double kEleven = 11.0 / 24;

// Two air times give the schedule two rows, 0 for 10:00 and 1 for 11:00. The list starts without
// placements, so each test adds the weekly slots it needs.
struct ScheduleStation : MinilistTestStation {
    ScheduleStation()
    {
        AddRow(kBlocksTimeTable, {{"FTime", SqlValue(kTen)}, {"FColor", SqlValue(int64_t(0xFF))}});
        AddRow(kBlocksTimeTable, {{"FTime", SqlValue(kEleven)}});
        // Added out of name order on purpose: reading them back as Fog, Rain, Sun shows that the
        // schedule sorts them.
        for (const char* roll : {"Sun", "Rain", "Fog"})
            AddElement(kInfoRollsTable, "Weather", roll, 30);
        AddList("Morning", 0);
        AddContent("Morning", 0, "Weather", 4 + 128);
    }
    TRollSchedule Open()
    {
        TRollSchedule schedule;
        EXPECT_TRUE(schedule.Open("Morning", "Weather", 4));
        // 28 days with both ends counted, so each weekday falls exactly four times. Day 0 is the
        // Sunday, day 1 Monday 16 March.
        schedule.SetPeriod(kToday, kToday + 27);
        return schedule;
    }
    // Reads the stored rows in date and time order; in each row index 2 is the roll's name.
    std::vector<std::vector<SqlValue>> Schedules()
    {
        return Rows(kBlockShedTable, "FDate, FTime, FRoll, FName", "FDate, FTime");
    }
};

// Answers no to a question. Tests that expect no question pass it too, so an unexpected one would
// leave the cell unchanged and fail the check that follows.
bool No(const std::string&)
{
    return false;
}

}  // namespace

TEST(RollSchedule, OpeningAnUnknownListFails)
{
    ScheduleStation station;
    TRollSchedule schedule;
    EXPECT_FALSE(schedule.Open("Nobody", "Weather", 4));
}

TEST(RollSchedule, RollsAreReadInNameOrder)
{
    ScheduleStation station;
    TRollSchedule schedule = station.Open();
    ASSERT_EQ(schedule.Rolls().size(), 3u);
    EXPECT_EQ(schedule.Rolls()[0].Name, "Fog");
    // The index counts from 0 in name order, and an unknown name gives -1.
    EXPECT_EQ(schedule.SearchDivider("Rain"), 1);
    EXPECT_EQ(schedule.SearchDivider("Snow"), -1);
    EXPECT_EQ(schedule.Days(), 28);
    ASSERT_EQ(schedule.Rows().size(), 2u);
}

TEST(RollSchedule, StoredSchedulesAreReadIntoTheirCells)
{
    ScheduleStation station;
    // Every weekday gets a slot at both times, so an empty cell below is never due to a missing
    // placement.
    for (int weekday = 0; weekday < 7; ++weekday) {
        station.AddPlacement("Morning", weekday, kTen);
        station.AddPlacement("Morning", weekday, kEleven);
    }
    // Stored out of time order, as edits over the weeks leave them.
    station.AddSchedule("Morning", kToday + 3, kEleven, "Rain", 4);
    station.AddSchedule("Morning", kToday + 1, kTen, "Sun", 4);
    station.AddSchedule("Morning", kToday + 1, kEleven, "Fog", 4);
    station.AddSchedule("Morning", kToday + 2, kTen, "Snow", 4);      // not of the group
    station.AddSchedule("Morning", kToday + 2, 12.0 / 24, "Fog", 4);  // no such air time
    station.AddSchedule("Morning", kToday + 4, kTen, "Rain", 5);      // another key
    // The period ends on day 27, so this is the first day outside it; the row for day 27 below
    // must still be read.
    station.AddSchedule("Morning", kToday + 28, kTen, "Rain", 4);     // after the period
    station.AddSchedule("Morning", kToday - 1, kTen, "Rain", 4);      // before the period
    station.AddSchedule("Morning", kToday + 27, kTen, "Fog", 4);
    const TRollSchedule schedule = station.Open();
    const auto roll = [&schedule](size_t row, size_t day) {
        return schedule.Rows()[row].Cells[day].Roll;
    };
    // Collects every filled cell, not just the expected ones, so a row that should have been
    // skipped but landed in some cell fails the comparison too.
    std::map<std::pair<size_t, size_t>, std::string> placed;
    for (size_t row = 0; row < schedule.Rows().size(); ++row)
        for (size_t day = 0; day < schedule.Rows()[row].Cells.size(); ++day)
            if (!roll(row, day).empty())
                placed[{row, day}] = roll(row, day);
    const std::map<std::pair<size_t, size_t>, std::string> expected{
        {{0, 1}, "Sun"}, {{1, 1}, "Fog"}, {{1, 3}, "Rain"}, {{0, 27}, "Fog"}};
    EXPECT_EQ(placed, expected);
    EXPECT_EQ(schedule.Rows()[1].Cells[3].Minilist, "Morning");
    // 56 slots less the four filled ones. No roll is selected here, and the count does not depend
    // on that.
    EXPECT_EQ(schedule.Totals().NotPlaced, 2 * 28 - 4);
}

TEST(RollSchedule, ADoubleClickPlacesAndTakesOut)
{
    ScheduleStation station;
    TRollSchedule schedule = station.Open();
    schedule.SelectedRoll = "Sun";
    // Monday 16 March at 10:00: a free future slot.
    EXPECT_EQ(schedule.SetDeSet(1, 0, No), "");
    // The slot was free, so the double click wrote a weekly placement along with the schedule.
    EXPECT_EQ(station.Rows(kBlocksTable, "FName, FDayOfWeek").size(), 1u);
    ASSERT_EQ(station.Schedules().size(), 1u);
    EXPECT_EQ(schedule.CellColor(1, 0), 0x00FFFF) << "planned";
    EXPECT_EQ(schedule.CellColor(8, 0), 0x0000FF) << "the next Monday needs planning";
    EXPECT_EQ(schedule.CellColor(2, 0), 0xFFFFFF) << "a free Tuesday";
    // Day 15 is a Monday as well: the new placement covers days 1, 8, 15 and 22 in memory without
    // opening the schedule again.
    EXPECT_EQ(schedule.Rows()[0].Cells[15].Minilist, "Morning");

    // A second schedule on another Monday keeps the placement when the first goes.
    EXPECT_EQ(schedule.SetDeSet(8, 0, No), "");
    // The same call on a cell that already holds the selected roll takes it out.
    EXPECT_EQ(schedule.SetDeSet(1, 0, No), "");
    EXPECT_EQ(station.Count(kBlocksTable), 1u);
    EXPECT_EQ(station.Count(kBlockShedTable), 1u);
    // The last schedule of the weekday takes the placement with it.
    EXPECT_EQ(schedule.SetDeSet(8, 0, No), "");
    EXPECT_EQ(station.Count(kBlocksTable), 0u);
    EXPECT_EQ(station.Count(kBlockShedTable), 0u);
    EXPECT_EQ(schedule.CellColor(8, 0), 0xFFFFFF);
    // With the placement gone, the list's name leaves the other Mondays too.
    EXPECT_EQ(schedule.Rows()[0].Cells[15].Minilist, "");
}

TEST(RollSchedule, RefusalsAndQuestions)
{
    ScheduleStation station;
    station.AddList("Other", 0);
    // Added before Open, which is when the schedule learns about other lists' slots.
    station.AddPlacement("Other", 1, kTen);  // Tuesdays at 10:00
    TRollSchedule schedule = station.Open();
    schedule.SelectedRoll = "Sun";
    // Day 0 at 10:00 lies two hours before the station's noon. A refusal comes back as text for
    // the user, and an empty string means there is nothing to report.
    EXPECT_EQ(schedule.SetDeSet(0, 0, No), "Изменение прошедшего времени невозможно.");
    EXPECT_EQ(schedule.SetDeSet(2, 0, No), "Время 10:00:00 17.03.2026 занято минилистом Other");
    EXPECT_EQ(schedule.CellColor(2, 0), 0xC0C0C0);
    EXPECT_EQ(schedule.SetDeSet(1, 0, No), "");
    schedule.SelectedRoll = "Rain";
    std::string asked;
    // Declining the question is not a refusal: the result is empty as well, and only the stored
    // row shows that Sun stayed.
    EXPECT_EQ(schedule.SetDeSet(1, 0,
                                [&asked](const std::string& q) {
                                    asked = q;
                                    return false;
                                }),
              "");
    EXPECT_EQ(asked, "Заменить ролик?");
    EXPECT_EQ(std::get<std::string>(station.Schedules()[0][2]), "Sun");
    schedule.SetDeSet(1, 0, [](const std::string&) { return true; });
    EXPECT_EQ(std::get<std::string>(station.Schedules()[0][2]), "Rain");
    schedule.SelectedRoll.clear();
    // Wednesday at 10:00 is free and still to come, so the missing roll is the only reason left to
    // refuse.
    EXPECT_EQ(schedule.SetDeSet(3, 0, No), "Не выбран ролик");
}

// A roll placed into a free slot (its placement made with it) or taken out of the last one of
// its weekday (the placement going with it) while another workplace holds one of the two tables
// (a reader's lock): neither table is written and the held one is named; once it is free the
// same double click writes both.
TEST(RollSchedule, ACellMeetingAHeldTableChangesNeitherTable)
{
    ShortLockWait wait;
    // Four runs: each table is held once while placing and once while taking out. Whichever table
    // is written first, a failure on the other must leave no half-done change behind.
    for (const bool placing : {true, false})
        for (const TStationTable held : {kBlocksTable, kBlockShedTable}) {
            SCOPED_TRACE(std::string(placing ? "placing, " : "taking out, ") +
                         MinilistTestStation::Path(held));
            ScheduleStation station;
            // Taking out needs a roll to start from, and it is the only one of its weekday, so its
            // placement would have to go with it.
            if (!placing) {
                station.AddPlacement("Morning", 0, kTen);                    // Mondays
                station.AddSchedule("Morning", kToday + 1, kTen, "Sun", 4);  // Monday 16 March
            }
            const auto rows = [&] {
                return std::pair{station.Rows(kBlocksTable, "FName, FDayOfWeek"),
                                 station.Schedules()};
            };
            const auto before = rows();
            TRollSchedule schedule = station.Open();
            schedule.SelectedRoll = "Sun";
            {
                // The lock belongs to another process because fcntl locks of one process do not
                // conflict with each other. A read lock is enough to stop a writer.
                LockingChild otherWorkplace(station.Path(held), F_RDLCK);
                ASSERT_TRUE(otherWorkplace.locked());
                try {
                    schedule.SetDeSet(1, 0, No);
                    ADD_FAILURE() << "written on a held table";
                } catch (const EDatabaseError& error) {
                    EXPECT_EQ(error.Cause(), TFailureCause::Locked) << error.message();
                }
                // Compared while the lock is still held, which works because a read lock lets
                // others read.
                EXPECT_EQ(rows(), before);
            }
            // Opened anew, so the second attempt starts from what the tables hold and not from
            // cells of the failed one.
            schedule = station.Open();
            schedule.SelectedRoll = "Sun";
            EXPECT_EQ(schedule.SetDeSet(1, 0, No), "");
            EXPECT_EQ(station.Count(kBlocksTable), placing ? 1u : 0u);
            EXPECT_EQ(station.Count(kBlockShedTable), placing ? 1u : 0u);
        }
}

TEST(RollSchedule, ShuffledRollsAreEachUsedOnceARound)
{
    ScheduleStation station;
    TRollSchedule schedule = station.Open();
    schedule.SelectedRoll = "Sun";
    // Weekly at 10:00 on every weekday: seven placements.
    for (int day = 1; day <= 7; ++day)
        schedule.SetDeSet(day, 0, No);
    // Days 1 to 7 in row 0 only. Emptying them leaves the weekly slots in place for the shuffle;
    // the draw function may be empty because this mode draws nothing.
    EXPECT_EQ(schedule.Massive(TMassMode::RemoveAll, 1, 7, 0, 0, {}), 7);
    EXPECT_EQ(station.Count(kBlocksTable), 7u) << "mass commands never remove placements";
    int draws = 0;
    // The counter modulo n stands in for chance: it gives the same sequence on every run and stays
    // within 0 to n - 1.
    const int changed = schedule.Massive(TMassMode::SetShuffled, 1, 10, 0, 0,
                                         [&draws](int n) { return draws++ % n; });
    EXPECT_EQ(changed, 10);
    std::map<std::string, int> uses;
    for (const auto& row : station.Schedules())
        ++uses[std::get<std::string>(row[2])];
    EXPECT_EQ(uses.size(), 3u);
    // Ten cells from three rolls make three full rounds and one more draw, so one roll comes four
    // times and the other two three times.
    for (const auto& [roll, count] : uses)
        EXPECT_TRUE(count == 3 || count == 4) << roll << " " << count;
    const TRollSchedule::TTotals totals = schedule.Totals();
    // Seven weekday slots cover all 28 days at 10:00, day 0 included although its time has passed.
    EXPECT_EQ(totals.NotPlaced, 28 - 10) << "past cells of the list count too";
}

TEST(RollSchedule, AMassCommandIsAllOrNothing)
{
    ShortLockWait wait;
    ScheduleStation station;
    TRollSchedule schedule = station.Open();
    schedule.SelectedRoll = "Sun";
    // These two calls also create the Monday and Tuesday placements at 10:00, the only slots the
    // mass commands below can fill.
    schedule.SetDeSet(1, 0, No);
    schedule.SetDeSet(2, 0, No);
    const auto before = station.Schedules();
    {
        // Another program holds the schedule table: the command fails as a whole.
        LockingChild reader(station.Path(kBlockShedTable), F_RDLCK);
        ASSERT_TRUE(reader.locked());
        // The range spans the whole period and both times, so the command has several cells to
        // write when it meets the lock.
        EXPECT_ANY_THROW(schedule.Massive(TMassMode::SetSelected, 0, 27, 0, 1, {}));
    }
    EXPECT_EQ(station.Schedules(), before);
    // Day 8 is a Monday slot the command would have filled. Cells changed ahead of a failed write
    // would show rolls that are not stored.
    EXPECT_TRUE(schedule.Rows()[0].Cells[8].Roll.empty()) << "the cells keep what the table holds";
    // Four Mondays and four Tuesdays make eight slots, and two already hold Sun, so six change.
    // The 11:00 row has no placement and adds nothing: a mass command fills slots but does not
    // create them. The same object is used again after the failure.
    EXPECT_EQ(schedule.Massive(TMassMode::SetSelected, 0, 27, 0, 1, {}), 6);
    // All eight, the two placed by hand and the six placed in bulk.
    EXPECT_EQ(schedule.Massive(TMassMode::RemoveSelected, 0, 27, 0, 1, {}), 8);
    EXPECT_EQ(station.Count(kBlockShedTable), 0u);
}

TEST(RollSchedule, CellsShowTheRollsNumberOrOnlyTheSelectedRollAndTheTotalsFollow)
{
    ScheduleStation station;
    for (int weekday = 0; weekday < 7; ++weekday)
        station.AddPlacement("Morning", weekday, kTen);
    station.AddSchedule("Morning", kToday + 1, kTen, "Sun", 4);
    station.AddSchedule("Morning", kToday + 2, kTen, "Rain", 4);
    station.AddSchedule("Morning", kToday + 3, kTen, "Sun", 4);
    TRollSchedule schedule = station.Open();  // rolls in name order: Fog, Rain, Sun
    const double roll = 30.0 / 86400;
    // With CurrentOnly off, the choice of roll matters only in that there is one: Fog is placed
    // nowhere, yet the numbers of Sun and Rain appear. With it on, only the selected roll's cells
    // show, as "X".
    const struct {
        const char* selected;
        bool currentOnly;
        const char* day1;
        const char* day2;
        int placed;
    } cases[] = {
        {"", false, "", "", 0},  // nothing shows while no roll is selected
        {"", true, "", "", 0},
        {"Fog", false, "3", "2", 3},
        {"Sun", true, "X", "", 2},
        {"Rain", true, "", "X", 1},
        {"Fog", true, "", "", 0},
    };
    for (const auto& c : cases) {
        // Both fields are read on each call, so switching them needs no new Open or SetPeriod.
        schedule.SelectedRoll = c.selected;
        schedule.CurrentOnly = c.currentOnly;
        const std::string label = std::string(c.selected) + (c.currentOnly ? " X" : " numbers");
        EXPECT_EQ(schedule.CellValue(1, 0).Text, c.day1) << label;
        EXPECT_EQ(schedule.CellValue(2, 0).Text, c.day2) << label;
        EXPECT_EQ(schedule.CellValue(4, 0).Text, "") << label << ": a slot without a roll";
        const TRollSchedule::TTotals totals = schedule.Totals();
        // Placed, Length and PerDay follow what the cells show, while Places and NotPlaced below
        // do not.
        EXPECT_EQ(totals.Placed, c.placed) << label;
        EXPECT_NEAR(totals.Length, c.placed * roll, 1e-9) << label;
        int perDay = 0;
        for (int count : totals.PerDay)
            perDay += count;
        EXPECT_EQ(perDay, c.placed) << label;
        EXPECT_EQ(totals.Places, 28) << label << ": every slot of the list, whatever is shown";
        // 28 slots less the three stored schedules, even in the cases where none of them shows.
        EXPECT_EQ(totals.NotPlaced, 25) << label;
    }
}

TEST(RollSchedule, TheSelectedCellTellsItsListWhetherItMayBeScheduledAndItsMoment)
{
    ScheduleStation station;
    station.AddList("Evening", 0);
    station.AddPlacement("Evening", 1, kEleven);  // Tuesdays at 11:00, no group of ours
    station.AddPlacement("Morning", 0, kTen);     // Mondays at 10:00
    TRollSchedule schedule = station.Open();
    // The two refused cells differ in their reason: Evening's slot is still to come but belongs to
    // another list, while the Sunday cell is free but its time has passed. A day beyond the 28 of
    // the period gives three empty texts instead of failing.
    const struct {
        int day;
        int row;
        std::vector<std::string> info;
    } cases[] = {
        {1, 0, {"Morning", "Разрешено", "16.03.26 10:00:00"}},  // red: needs planning
        {2, 0, {"", "Разрешено", "17.03.26 10:00:00"}},         // free and to come
        {2, 1, {"Evening", "Запрещено", "17.03.26 11:00:00"}},  // another list
        {0, 0, {"", "Запрещено", "15.03.26 10:00:00"}},         // passed
        {40, 0, {"", "", ""}},                                  // outside the period
    };
    for (const auto& c : cases)
        EXPECT_EQ(schedule.CellInfo(c.day, c.row), c.info) << c.day << "/" << c.row;
}

TEST(RollSchedule, ThePeriodMenuTakesTodayTheActiveRangeOrTheCampaign)
{
    ScheduleStation station;
    // Noon, not midnight: the expected starts are whole days, so the time of day must be dropped.
    const double today = kToday + 0.5;
    const double y2011 = EncodeDate(2011, 1, 1);
    // Ends are inclusive. A month from 15 March is 31 days and ends at kToday + 30, while a month
    // from 1 April is 30 days and ends on 30 April. The campaign without a usable end takes
    // March's 31 days from 1 April and so ends on 1 May. CampaignAllowed is true only in the cases
    // where both ends of the active range count as set.
    const struct {
        double from;
        double to;  // 0: never set, read as 31.12.2099
        TSchedulePeriod entry;
        double start;
        double end;
        bool campaign;
    } cases[] = {
        {0, 0, TSchedulePeriod::FromToday, kToday, kToday + 30, false},
        {0, 0, TSchedulePeriod::MonthFromActive, kToday, kToday + 30, false},
        // The active range from 1 April 2026: April has 30 days.
        {EncodeDate(2026, 4, 1), 0, TSchedulePeriod::MonthFromActive, EncodeDate(2026, 4, 1),
         EncodeDate(2026, 4, 30), false},
        // Without an end within reach the campaign is a month of today's length.
        {EncodeDate(2026, 4, 1), 0, TSchedulePeriod::Campaign, EncodeDate(2026, 4, 1),
         EncodeDate(2026, 5, 1), false},
        {EncodeDate(2026, 4, 1), EncodeDate(2026, 6, 10), TSchedulePeriod::Campaign,
         EncodeDate(2026, 4, 1), EncodeDate(2026, 6, 10), true},
        // Two years active: the campaign is cut to 367 days.
        {EncodeDate(2026, 4, 1), EncodeDate(2028, 4, 1), TSchedulePeriod::Campaign,
         EncodeDate(2026, 4, 1), EncodeDate(2026, 4, 1) + 366, true},
        // A start before 2011 counts as unset: from today.
        {y2011 - 5, EncodeDate(2026, 6, 10), TSchedulePeriod::Campaign, kToday,
         EncodeDate(2026, 6, 10), false},
    };
    for (const auto& c : cases) {
        // The cases share one station, so the previous list row has to go first, or two rows named
        // Morning would stand in the table.
        station.Exec("DELETE FROM " + Quoted(station.Path(kBlockParmTable)));
        station.AddList("Morning", 0, c.from, c.to);
        TRollSchedule schedule = station.Open();
        const auto [start, end] = schedule.MenuPeriod(c.entry, today);
        EXPECT_EQ(start, c.start) << FormatDateTime("dd.mm.yyyy", c.from) << " " << int(c.entry);
        EXPECT_EQ(end, c.end) << FormatDateTime("dd.mm.yyyy", c.from) << " " << int(c.entry);
        EXPECT_EQ(schedule.CampaignAllowed(), c.campaign) << FormatDateTime("dd.mm.yyyy", c.from);
        schedule.SetPeriod(start, end);
        // True only for the range cut from two years: start + 366 with both ends counted is 367
        // days.
        if (c.end - c.start == 366) {
            EXPECT_EQ(schedule.Days(), 367);
        }
    }
}

TEST(RollSchedule, ARollIsPreListenedFromTheMediaFolderOfItsType)
{
    ScheduleStation station;
    std::filesystem::create_directories(station.home.path() / "info" / "weather");
    // The stored path has backslashes and capitals and starts below the media folder, while the
    // file on disk is in lower case.
    station.AddElement(kInfoRollsTable, "Weather", "Hail", 20, 0, 0, "\\WEATHER\\HAIL.WAV");
    { std::ofstream(station.home.path() / "info" / "weather" / "hail.wav") << "RIFF"; }
    TRollSchedule schedule = station.Open();  // Fog, Hail, Rain, Sun
    // The index counts from 0 in name order, so 1 is Hail; the title is the same position counted
    // from 1, hence "2".
    const TMediaFileRec element = schedule.ListenElement(1);
    EXPECT_EQ(element.Path.str(), (station.home.path() / "info" / "weather" / "hail.wav").string())
        << "found without regard to letter case";
    EXPECT_EQ(element.Artist.str(), "Weather");
    EXPECT_EQ(element.Title.str(), "2");
    // Four rolls end at index 3; an index past them gives an empty path.
    EXPECT_EQ(schedule.ListenElement(4).Path.str(), "");
}
