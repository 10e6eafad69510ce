/*
 * Checks the media plan against station tables: the cells and colours a load produces, placing and
 * taking out single cells and whole regions, editing the time grid, and the period helpers. Tests
 * fill the tables, load a plan for 28 days from Sunday 15 March 2026, call one operation and then
 * count rows or load again, since the tables are what must come out right. The all-or-nothing
 * tests hold a lock from a second process and compare the tables before and after the failed call.
 */
#include "office/minilists/F_IMediaPlan.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include "office/minilists/F_MinilistTime.h"
#include "office/minilists/MinilistTestStation.h"
#include "platform/testing/LockingChild.h"
#include "shared/media/MediaFileRec.h"

namespace {

// Cell index d stands for kToday + d: 1 is Monday 16 March, 3 is Wednesday 18 March, 7 is the next
// Sunday. With the clock at noon, the 10:00 and 11:00 cells of index 0 already lie in the past.
const double kToday = EncodeDate(2026, 3, 15);  // a Sunday; the clock stands at noon
const double kTen = 10.0 / 24;

struct PlanStation : MinilistTestStation {
    // Gives the tests a one-row grid at 10:00, a list placed by weekday and a list placed by date.
    // Row 0 in the tests is therefore 10:00 until a test changes the grid.
    PlanStation()
    {
        AddRow(kBlocksTimeTable, {{"FTime", SqlValue(kTen)}});
        AddList("Weekly", mtRegular);
        AddList("Promo", mtAnnounce);
    }
    // The range is 28 days with both ends counted, so every weekday occurs exactly four times. The
    // callback returns true after each warning and loading carries on, which is how one load can
    // deliver two warnings.
    TMediaPlan Load(const std::string& current, std::vector<std::string>* warnings = nullptr)
    {
        TMediaPlan plan;
        plan.Current = current;
        plan.Load(kToday, kToday + 27, [warnings](const std::string& text) {
            if (warnings)
                warnings->push_back(text);
            return true;
        });
        return plan;
    }
};

}  // namespace

TEST(MediaPlan, TheDetailsOfAListSumTheMeanLengthsOfItsElements)
{
    PlanStation station;
    station.AddElement(kInfoRollsTable, "Weather", "Sun", 30);
    station.AddElement(kInfoRollsTable, "Weather", "Rain", 20);
    station.AddContent("Weekly", 0, "Sun", etInfoRoll);
    // Adding 64 to the type makes the element a random pick from a group, so its name is a group
    // name. Weather counts as the mean of its two rolls, (30 + 20) / 2 = 25 seconds.
    station.AddContent("Weekly", 1, "Weather", etInfoRoll + 64);
    // No table holds this roll, so it counts as zero seconds and the list's total is 30 + 25 + 0 =
    // 55 seconds.
    station.AddContent("Weekly", 2, "Gone", etInfoRoll);
    // The group catalogue is built before the details are asked for and freed afterwards; the
    // details are a separate value and can still be compared once it is gone.
    BuildGroupCatalogue();
    TMediaPlan plan = station.Load("Weekly");
    const TListDetails details = ListDetails(plan.Lists[size_t(plan.Search("Weekly"))]);
    FreeGroupCatalogue();
    using Line = std::array<std::string, 4>;
    EXPECT_EQ(details.List, (Line{"Weekly", "News", "01.01.2001-31.12.2099", "00:55.0"}));
    EXPECT_EQ(details.Elements,
              (std::vector<Line>{{"Sun", "Инфо", "Строго", "00:30.0"},
                                 {"Weather", "Инфо", "Случайно", "00:25.0"},  // the group's mean
                                 {"Gone", "Инфо", "Строго", "00:00.0"}}));
}

TEST(MediaPlan, WeeklyAndDatedPlacementsFillTheirCells)
{
    PlanStation station;
    // Weekdays count from Monday as 0, so 2 is Wednesday and 6 is Sunday.
    station.AddPlacement("Weekly", 2, kTen);             // Wednesdays
    // A dated placement carries its day in the date argument, with 7, outside the weekday range,
    // in the weekday argument.
    station.AddPlacement("Promo", 7, kTen, kToday + 1);  // Monday 16 March
    TMediaPlan plan = station.Load("Weekly");
    ASSERT_EQ(plan.Rows.size(), 1u);
    const auto& cells = plan.Rows[0].Cells;
    const int weekly = plan.Search("Weekly");
    EXPECT_EQ(cells[3], weekly);  // Wednesday 18 March
    EXPECT_EQ(cells[10], weekly);
    EXPECT_EQ(cells[1], plan.Search("Promo"));
    EXPECT_EQ(cells[2], -1);
    // The total covers the current list alone: Weekly stands at indices 3, 10, 17 and 24, and
    // Promo's single cell is not added.
    EXPECT_EQ(plan.Total(), 4);
    // Three colours are told apart: the current list's cell, a cell that is closed because another
    // list has it or its moment has passed, and a free cell.
    EXPECT_EQ(plan.CellColor(3, 0), 0x40FFFF);
    EXPECT_EQ(plan.CellColor(1, 0), 0xC0C0C0);
    EXPECT_EQ(plan.CellColor(2, 0), 0xFFFFFF);
    EXPECT_EQ(plan.CellColor(0, 0), 0xC0C0C0) << "10:00 today has passed";
}

TEST(MediaPlan, PlacingAWeeklyListRefusesACollision)
{
    PlanStation station;
    // Index 9 is one week after index 2, so a weekly row started on the 17th would land on this
    // placement.
    station.AddPlacement("Promo", 7, kTen, kToday + 9);  // Tuesday 24 March
    TMediaPlan plan = station.Load("Weekly");
    // Tuesday 17 March: the weekly row would meet Promo on the 24th.
    const std::string error = plan.Toggle(0, 2, false, 1);
    EXPECT_NE(error.find("Одновременное назначение 24.03.2026 с блоком Promo"), std::string::npos)
        << error;
    // A collision in a later week refuses the whole placement, and Promo's row remains the only
    // one.
    EXPECT_EQ(station.Count(kBlocksTable), 1u);
    // An empty string means success. The Wednesday placement is a single table row although it
    // fills four cells, hence the count goes from 1 to 2 while the total is 4.
    EXPECT_EQ(plan.Toggle(0, 3, false, 1), "");
    EXPECT_EQ(station.Count(kBlocksTable), 2u);
    plan = station.Load("Weekly");
    EXPECT_EQ(plan.Total(), 4);
    // Clicking a cell that another list occupies gives a different refusal from a collision met
    // further on.
    EXPECT_EQ(plan.Toggle(0, 9, false, 1), "Блок занят минилистом Promo");
}

TEST(MediaPlan, TakingAWeeklyListOutTakesItsScheduleOfThatWeekday)
{
    PlanStation station;
    // The element must be of the by-schedule kind here, as the schedule rows added below belong to
    // such an element.
    station.AddContent("Weekly", 0, "Weather", etInfoRoll + kKeySchedule);
    station.AddPlacement("Weekly", 2, kTen);
    station.AddSchedule("Weekly", kToday - 4, kTen, "Sun", etInfoRoll);  // a past Wednesday
    station.AddSchedule("Weekly", kToday + 3, kTen, "Sun", etInfoRoll);  // Wednesday
    station.AddSchedule("Weekly", kToday + 4, kTen, "Sun", etInfoRoll);  // Thursday
    TMediaPlan plan = station.Load("Weekly");
    // The clicked cell holds the current list, so the same call that places a list now takes it
    // out.
    EXPECT_EQ(plan.Toggle(0, 3, false, 1), "");
    EXPECT_EQ(station.Count(kBlocksTable), 0u);
    // Two of the three schedule rows go with the placement: both Wednesdays, the one already past
    // included, while Thursday's stays.
    EXPECT_EQ(station.Count(kBlockShedTable), 1u);
}

// A weekly list taken out (its schedule of that weekday with it) or placed while another
// workplace holds one of the two tables (a reader's lock): neither table is written and the
// held one is named; once it is free the same double click does it all.
TEST(MediaPlan, ACellMeetingAHeldTableChangesNeitherTable)
{
    ShortLockWait wait;
    for (const TStationTable held : {kBlocksTable, kBlockShedTable}) {
        SCOPED_TRACE(MinilistTestStation::Path(held));
        // A new station for each held table keeps the two rounds independent, as the last step of
        // a round empties both tables.
        PlanStation station;
        station.AddContent("Weekly", 0, "Weather", etInfoRoll + kKeySchedule);
        station.AddPlacement("Weekly", 2, kTen);
        station.AddSchedule("Weekly", kToday + 3, kTen, "Sun", etInfoRoll);  // Wednesday
        const auto rows = [&] {
            return std::pair{station.Rows(kBlocksTable, "FName, FDayOfWeek"),
                             station.Rows(kBlockShedTable, "FName, FDate")};
        };
        const auto before = rows();
        TMediaPlan plan = station.Load("Weekly");
        {
            // The lock has to come from another process, because fcntl locks never conflict within
            // one process. A read lock stops writers but still lets rows() read the tables while
            // it is held.
            LockingChild otherWorkplace(station.Path(held), F_RDLCK);
            ASSERT_TRUE(otherWorkplace.locked());
            try {
                plan.Toggle(0, 3, false, 1);
                ADD_FAILURE() << "taken out on a held table";
            } catch (const EDatabaseError& error) {
                EXPECT_EQ(error.Cause(), TFailureCause::Locked) << error.message();
            }
            EXPECT_EQ(rows(), before);
        }
        // The inner scope has ended and released the lock, so the same toggle now goes through and
        // clears both tables.
        plan = station.Load("Weekly");
        EXPECT_EQ(plan.Toggle(0, 3, false, 1), "");
        EXPECT_EQ(station.Count(kBlocksTable), 0u);
        EXPECT_EQ(station.Count(kBlockShedTable), 0u);
    }
}

TEST(MediaPlan, AnAnnouncementEveryThirdDaySkipsTakenDays)
{
    PlanStation station;
    station.AddList("Other", mtAnnounce);
    // Index 5 is Friday 20 March, one of the days the three-day step below arrives at.
    station.AddPlacement("Other", 7, kTen, kToday + 5);
    TMediaPlan plan = station.Load("Promo");
    // Starting at index 2 with a step of 3 gives 2, 5, 8 and so on up to 26. Index 5 belongs to
    // Other and is passed over without an error, and the step keeps its rhythm instead of
    // shifting.
    EXPECT_EQ(plan.Toggle(0, 2, true, 3), "");
    plan = station.Load("Promo");
    const int promo = plan.Search("Promo");
    for (int day : {2, 8, 11, 14, 17, 20, 23, 26})
        EXPECT_EQ(plan.Rows[0].Cells[size_t(day)], promo) << day;
    EXPECT_EQ(plan.Rows[0].Cells[5], plan.Search("Other"));
}

TEST(MediaPlan, WarningsOfMissingTimesAndDoublePlacements)
{
    PlanStation station;
    station.AddPlacement("Weekly", 0, 11.0 / 24);  // not a grid time
    station.AddPlacement("Weekly", 0, kTen);
    station.AddPlacement("Promo", 7, kTen, kToday + 1);
    std::vector<std::string> warnings;
    station.Load("Weekly", &warnings);
    // The 11:00 placement has no grid row and gives the first warning. At 10:00 Weekly and Promo
    // meet on Monday 16 March alone, so the later Mondays add no further warning.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("назначен минилист Weekly"), std::string::npos);
    EXPECT_NE(warnings[1].find("назначено 2 минилиста"), std::string::npos);
}

TEST(MediaPlan, TheTimeGridIsEditedWithItsPlacementsAndSchedules)
{
    PlanStation station;
    const double eleven = 11.0 / 24;
    station.AddPlacement("Weekly", 2, kTen);
    station.AddSchedule("Weekly", kToday + 3, kTen, "Sun", 4);
    TMediaPlan plan = station.Load("Weekly");
    EXPECT_FALSE(plan.IsNewTime(kTen));
    EXPECT_EQ(plan.AddTime(kTen, 0, 0), "Время 10:00:00 уже существует");
    // Times and lengths are fractions of a day, so 30.0 / 86400 is thirty seconds. The last
    // argument is the row's colour, read back after the reload.
    EXPECT_EQ(plan.AddTime(eleven, 30.0 / 86400, 0xFF), "");
    plan = station.Load("Weekly");
    ASSERT_EQ(plan.Rows.size(), 2u);
    EXPECT_EQ(plan.Rows[1].Color, 0xFF);
    // An empty question means that deleting the time would remove no placement.
    EXPECT_EQ(plan.DeleteTimeQuestion(eleven), "") << "nothing placed at 11:00";

    // Moving 10:00 to 09:00 carries the placement and the schedule row along.
    const double nine = 9.0 / 24;
    plan.ChangeTime(kTen, nine, 0, 0x00FF00);
    plan = station.Load("Weekly");
    // Rows are in time order, so 09:00 takes index 0 ahead of 11:00.
    EXPECT_EQ(plan.Rows[0].Color, 0x00FF00);
    EXPECT_EQ(plan.Rows[0].Cells[3], plan.CurrentIndex) << "Wednesday 18 March at 09:00";
    // The table keeps times as whole milliseconds from midnight: 9 * 3600000 = 32400000.
    EXPECT_EQ(station.Rows(kBlockShedTable, "FTime"),
              (std::vector<std::vector<SqlValue>>{{SqlValue(int64_t(9 * 3600000))}}));

    EXPECT_EQ(plan.DeleteTimeQuestion(nine),
              "На выбранное время назначен блок Weekly в среда\rВы действительно хотите удалить "
              "назначение?");
    // Deleting the time removes its placement and its schedule row as well, leaving 11:00 as the
    // one row of the grid.
    plan.DeleteTime(nine);
    EXPECT_EQ(station.Count(kBlocksTable), 0u);
    EXPECT_EQ(station.Count(kBlockShedTable), 0u);
    EXPECT_EQ(station.Count(kBlocksTimeTable), 1u);
}

TEST(MediaPlan, MovingOrDeletingATimeIsAllOrNothing)
{
    ShortLockWait wait;
    PlanStation station;
    const double nine = 9.0 / 24;
    station.AddPlacement("Weekly", 2, kTen);
    station.AddSchedule("Weekly", kToday + 3, kTen, "Sun", 4);
    // Takes every column of the three tables a time change touches, in time order, so a leftover
    // write in one of them shows up in the comparison.
    const auto snapshot = [&] {
        std::vector<std::vector<std::vector<SqlValue>>> all;
        for (TStationTable table : {kBlocksTimeTable, kBlockShedTable, kBlocksTable})
            all.push_back(station.Rows(table, "*", "FTime"));
        return all;
    };
    const auto before = snapshot();
    // Another program holds one table: whatever was written before it is taken back.
    for (TStationTable held : {kBlocksTimeTable, kBlockShedTable, kBlocksTable}) {
        SCOPED_TRACE(station.Path(held));
        TMediaPlan plan = station.Load("Weekly");
        LockingChild reader(station.Path(held), F_RDLCK);
        ASSERT_TRUE(reader.locked());
        // Holding each table in turn makes the failure strike at a different write, so the undoing
        // of earlier writes is tried from different points.
        EXPECT_ANY_THROW(plan.ChangeTime(kTen, nine, 0, 0x00FF00));
        EXPECT_EQ(snapshot(), before);
        EXPECT_ANY_THROW(plan.DeleteTime(kTen));
        EXPECT_EQ(snapshot(), before);
    }
    TMediaPlan plan = station.Load("Weekly");
    // With the locks released the same move succeeds, which shows that the earlier failures came
    // from the lock and not from the arguments.
    plan.ChangeTime(kTen, nine, 0, 0x00FF00);
    EXPECT_EQ(station.Rows(kBlocksTable, "FTime"),
              (std::vector<std::vector<SqlValue>>{{SqlValue(int64_t(9 * 3600000))}}));
}

TEST(MediaPlan, ARegionPlacesAWeeklyListOncePerWeekday)
{
    PlanStation station;
    const double eleven = 11.0 / 24;
    station.AddRow(kBlocksTimeTable, {{"FTime", SqlValue(eleven)}});
    station.AddList("Other", mtAnnounce);
    station.AddPlacement("Other", 7, eleven, kToday + 4);  // Thursday 19 March at 11:00
    TMediaPlan plan = station.Load("Weekly");
    // Both rows over two weeks from today: today's moments have passed, Thursday at 11:00
    // collides with Other.
    const auto messages = plan.Region(true, 0, 5, 0, 13);
    // Thursday comes up twice in the fortnight, at indices 4 and 11, yet its refusal is reported
    // once. The last row asked for, 5, lies beyond the two rows of the grid and does no harm.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("с блоком Other"), std::string::npos) << messages[0];
    // Ten o'clock: every weekday once; eleven: every weekday but Thursday.
    EXPECT_EQ(station.Count(kBlocksTable), 1u + 7u + 6u);
    plan = station.Load("Weekly");
    // The Sunday row could not start at index 0, whose 10:00 has passed, so it was placed through
    // index 7.
    EXPECT_EQ(plan.Rows[0].Cells[7], plan.Search("Weekly")) << "Sunday next week";
    EXPECT_EQ(plan.Rows[1].Cells[4], plan.Search("Other"));

    // Taking out over the second week only still takes every weekly row it meets.
    plan.Region(false, 0, 0, 7, 13);
    // The seven weekly rows at 10:00 are gone; Other's row and the six at 11:00 lie outside the
    // region and stay.
    EXPECT_EQ(station.Count(kBlocksTable), 1u + 6u);
}

TEST(MediaPlan, ARegionTakingOutSkipsOtherListsAndThePast)
{
    PlanStation station;
    station.AddPlacement("Promo", 7, kTen, kToday + 1);
    // The region below meets this row at index 0 only, in the past. Its next occurrence, index 7,
    // is outside, so the row survives.
    station.AddPlacement("Weekly", 6, kTen);  // Sundays: today's has passed
    station.AddPlacement("Weekly", 1, kTen);  // Tuesdays
    TMediaPlan plan = station.Load("Weekly");
    // Skipping Promo at index 1 and the past Sunday is not an error: no message is returned, and
    // Tuesday at index 2 is taken out.
    EXPECT_TRUE(plan.Region(false, 0, 0, 0, 2).empty());
    EXPECT_EQ(station.Rows(kBlocksTable, "FName, FDayOfWeek", "FName"),
              (std::vector<std::vector<SqlValue>>{
                  {SqlValue(std::string("Promo")), SqlValue(int64_t(7))},
                  {SqlValue(std::string("Weekly")), SqlValue(int64_t(6))}}));
}

TEST(MediaPlan, ARegionIsAllOrNothing)
{
    ShortLockWait wait;
    PlanStation station;
    station.AddContent("Weekly", 0, "Weather", etInfoRoll + kKeySchedule);
    station.AddPlacement("Weekly", 1, kTen);
    station.AddPlacement("Weekly", 2, kTen);
    station.AddSchedule("Weekly", kToday + 2, kTen, "Sun", etInfoRoll);
    station.AddSchedule("Weekly", kToday + 3, kTen, "Sun", etInfoRoll);
    // Whole rows are compared, sorted by a column whose values differ between them, so equality
    // does not depend on storage order.
    const auto blocks = station.Rows(kBlocksTable, "*", "FDayOfWeek");
    const auto sheds = station.Rows(kBlockShedTable, "*", "FDate");
    {
        TMediaPlan plan = station.Load("Weekly");
        // Another program holds the placements once the first schedule rows are gone.
        LockingChild reader(station.Path(kBlocksTable), F_RDLCK);
        ASSERT_TRUE(reader.locked());
        // Indices 1 to 6 cover both the Tuesday and the Wednesday row, so the region has more than
        // one placement to undo.
        EXPECT_ANY_THROW(plan.Region(false, 0, 0, 1, 6));
    }
    EXPECT_EQ(station.Rows(kBlocksTable, "*", "FDayOfWeek"), blocks);
    EXPECT_EQ(station.Rows(kBlockShedTable, "*", "FDate"), sheds);
    TMediaPlan plan = station.Load("Weekly");
    plan.Region(false, 0, 0, 1, 6);
    EXPECT_EQ(station.Count(kBlocksTable), 0u);
    EXPECT_EQ(station.Count(kBlockShedTable), 0u);
}

namespace {

TEST(MediaPlanPeriodMenu, FromADayAMonthWithinTheActiveRange)
{
    // The active range clips both ends of the month. For 15 March the start moves up to the 20th;
    // for 21 March the start stays, but 21 April is cut back to 10 April. Without a list nothing
    // is clipped and 10 February runs to 10 March.
    TInfoBlock list;
    list.ActiveFrom = EncodeDate(2026, 3, 20);
    list.ActiveTo = EncodeDate(2026, 4, 10);
    const struct {
        const TInfoBlock* list;
        TDateTime day;
        TDateTime start;
        TDateTime end;
    } cases[] = {
        {nullptr, EncodeDate(2026, 2, 10), EncodeDate(2026, 2, 10), EncodeDate(2026, 3, 10)},
        {&list, EncodeDate(2026, 3, 15), EncodeDate(2026, 3, 20), EncodeDate(2026, 4, 10)},
        {&list, EncodeDate(2026, 3, 21), EncodeDate(2026, 3, 21), EncodeDate(2026, 4, 10)},
    };
    for (const auto& c : cases) {
        const TPlanPeriod period = PeriodFromDay(c.list, c.day);
        EXPECT_EQ(period.Start, c.start);
        EXPECT_EQ(period.End, c.end);
        EXPECT_EQ(period.Warning, "");
    }
}

TEST(MediaPlanPeriodMenu, TheCampaignOfAnAnnouncementRunsOverItsPlacements)
{
    MinilistTestStation station;
    station.AddList("Promo", mtAnnounce);
    // The dates are added out of order on purpose for the check: the campaign must start at the
    // earliest placement, 2 April, not at the first one added.
    station.AddPlacement("Promo", 0, 0.5, EncodeDate(2026, 4, 20));
    station.AddPlacement("Promo", 0, 0.5, EncodeDate(2026, 4, 2));
    station.AddPlacement("Promo", 0, 0.5, EncodeDate(2026, 6, 1));
    TInfoBlock promo;
    promo.Name = "Promo";
    promo.Type = mtAnnounce;
    // False asks for one month from the first placement, 2 April to 2 May; true runs to the last
    // placement, 1 June.
    TPlanPeriod month = CampaignPeriod(promo, false);
    EXPECT_EQ(month.Start, EncodeDate(2026, 4, 2));
    EXPECT_EQ(month.End, EncodeDate(2026, 5, 2));
    EXPECT_EQ(CampaignPeriod(promo, true).End, EncodeDate(2026, 6, 1));

    promo.Name = "Silent";
    EXPECT_EQ(CampaignPeriod(promo, true).Warning, "Назначения минилиста Silent отсутствуют!");
    // Silent still has no placements, yet the warning is now about the type, so the type is tested
    // before the placements are.
    promo.Type = mtRegular;
    EXPECT_EQ(CampaignPeriod(promo, true).Warning, "Применимо только для промо-анонсов");
}

}  // namespace
