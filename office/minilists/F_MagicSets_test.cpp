/*
 * Checks the planning and writing of mass placements against a station with two air times, three
 * rolls and a regular list. Some tests need no tables and check the parameters, the colour and
 * time switches and the candidate moments; the others open a schedule, let Plan pick cells and
 * rolls and may hand the result to Write. Plan takes the current moment and the source of random
 * numbers as arguments, so outcomes can be stated exactly. The moment is noon of the period's
 * first day, which puts that day's 10:00 and 11:00 in the past.
 */
#include "office/minilists/F_MagicSets.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include "office/minilists/F_MediaShedule.h"
#include "office/minilists/MinilistTestStation.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/testing/LockingChild.h"
#include "shared/media/MediaFileRec.h"

namespace {

const double kToday = EncodeDate(2026, 3, 15);  // a Sunday; the clock stands at noon
const double kNow = kToday + 0.5;
const double kTen = 10.0 / 24;
const double kEleven = 11.0 / 24;

// A placement that passes CheckParameters, as a base for the tests to change. The rolls stand in
// the order Sun, Rain, Fog, so Selected = 1 means Rain; the period is a full week, both ends
// counted.
TMassPlacement Placement(int listType = mtRegular)
{
    TMassPlacement m("Morning", listType, etInfoRoll);
    for (const char* roll : {"Sun", "Rain", "Fog"})
        m.Rolls.push_back({roll, true});
    m.Colors = {{0xFF, true}, {0, true}};
    m.AddTime(0xFF, true, kTen);
    m.AddTime(0, true, kEleven);
    m.FirstDate = kToday;
    m.LastDate = kToday + 6;
    m.StartTime = m.MinTime();
    m.EndTime = m.MaxTime();
    return m;
}

std::vector<std::string> NewRolls(const std::vector<TMagicPlacement>& placements)
{
    std::vector<std::string> rolls;
    for (const TMagicPlacement& p : placements)
        rolls.push_back(p.NewRoll);
    return rolls;
}

struct MagicStation : MinilistTestStation {
    MagicStation()
    {
        AddRow(kBlocksTimeTable, {{"FTime", SqlValue(kTen)}, {"FColor", SqlValue(int64_t(0xFF))}});
        AddRow(kBlocksTimeTable, {{"FTime", SqlValue(kEleven)}});
        for (const char* roll : {"Sun", "Rain", "Fog"})
            AddElement(kInfoRollsTable, "Weather", roll, 30);
        AddList("Morning", mtRegular);
        AddContent("Morning", 0, "Weather", kKeySchedule + etInfoRoll);
        AddPlacement("Morning", 0, kTen);  // Mondays at 10:00
    }
    // Open alone reads the list and its rolls; SetPeriod is what loads the grid of cells.
    TRollSchedule Open()
    {
        TRollSchedule schedule;
        EXPECT_TRUE(schedule.Open("Morning", "Weather", etInfoRoll));
        schedule.SetPeriod(kToday, kToday + 6);
        return schedule;
    }
};

// Stands in for the random source where Random is off: a draw fails the test, and the 0 returned
// just lets it go on.
int Never(int)
{
    ADD_FAILURE() << "no random draw expected";
    return 0;
}

}  // namespace

TEST(MassPlacement, EachFailedRuleHasItsMessage)
{
    struct Case {
        std::function<void(TMassPlacement&)> change;
        const char* message;
    };
    const Case cases[] = {
        {[](TMassPlacement&) {}, ""},
        {[](TMassPlacement& m) { m.LastDate = m.FirstDate - 1; },
         "Дата окончания раньше чем дата начала"},
        {[](TMassPlacement& m) { m.StartTime = kEleven, m.EndTime = kTen; },
         "Время окончания меньше времени начала"},
        {[](TMassPlacement& m) {
             for (auto& r : m.Rolls)
                 r.Checked = false;
         },
         "Все ролики запрещены к расстановке"},
        {[](TMassPlacement& m) { m.Weekdays.fill(false); }, "Нет выбранных дней недели"},
        {[](TMassPlacement& m) {
             // Unchecking a colour unchecks its times as well, so no time is left here either.
             // Expecting the colour message fixes that colours are checked before times.
             m.SetColorChecked(0, false);
             m.SetColorChecked(1, false);
         },
         "Все цвета (фильтры) запрещены к расстановке"},
        {[](TMassPlacement& m) {
             for (auto& t : m.Times)
                 t.Checked = false;
         },
         "Все времена (сетка блоков) запрещены к расстановке"},
    };
    for (const Case& c : cases) {
        TMassPlacement m = Placement();
        c.change(m);
        EXPECT_EQ(m.CheckParameters(), c.message);
    }
}

TEST(MassPlacement, ColoursEnableTheirTimesAndAllTogglesTheEnabledOnes)
{
    TMassPlacement m = Placement();
    m.SetColorChecked(0, false);
    EXPECT_FALSE(m.Times[0].Enabled);
    EXPECT_FALSE(m.Times[0].Checked);
    m.SetColorChecked(0, true);
    EXPECT_TRUE(m.Times[0].Enabled);
    EXPECT_FALSE(m.Times[0].Checked) << "enabled again, but unchecked";

    // With both enabled entries checked, the first call clears them; with none checked, the second
    // sets them. The disabled middle entry stays false throughout.
    std::vector<bool> checked{true, false, true};
    const std::vector<bool> enabled{true, false, true};
    TMassPlacement::SelectTotal(checked, enabled);
    EXPECT_EQ(checked, (std::vector<bool>{false, false, false}));
    TMassPlacement::SelectTotal(checked, enabled);
    EXPECT_EQ(checked, (std::vector<bool>{true, false, true}));
}

TEST(MassPlacement, EveryNthDayAndEveryMthTimeCountOnAcrossDays)
{
    TMassPlacement m("Morning", mtRegular, etInfoRoll);
    m.Colors = {{0, true}};
    for (int hour : {8, 9, 10, 11})
        m.AddTime(0, true, hour / 24.0);
    m.StartTime = m.MinTime();
    m.EndTime = m.MaxTime();
    m.FirstDate = kToday + 1;
    m.LastDate = kToday + 3;
    m.DayStep = 2;
    // Were times counted afresh on each day, step 3 would give 8:00 and 11:00 on both. The count
    // runs on instead: Monday uses four, so Wednesday's 10:00 is the seventh.
    m.TimeStep = 3;
    // Days 1 and 3 are taken; of their eight times the 1st, 4th and 7th.
    EXPECT_EQ(m.Candidates(kNow),
              (std::vector<double>{kToday + 1 + 8 / 24.0, kToday + 1 + 11 / 24.0,
                                   kToday + 3 + 10 / 24.0}));
    // Today's times before noon do not count; counting starts with the next.
    m.FirstDate = kToday;
    m.DayStep = 1;
    m.TimeStep = 1;
    // The four earlier times are over by noon, so today needs a later one. EndTime was set from
    // the old latest time, 11:00, and has to move with it.
    m.AddTime(0, true, 13 / 24.0);
    m.EndTime = m.MaxTime();
    EXPECT_EQ(m.Candidates(kNow).front(), kToday + 13 / 24.0);
    // A weekday left out does not count.
    m.Weekdays[0] = false;  // Monday
    for (double c : m.Candidates(kNow))
        EXPECT_NE(std::floor(c), kToday + 1);
}

TEST(MassPlacement, OnlyThisListsScheduledBlocksWithoutARollByDefault)
{
    MagicStation station;
    station.AddSchedule("Morning", kToday + 8, kTen, "Fog", etInfoRoll);  // outside the period
    TRollSchedule schedule = station.Open();
    TMassPlacement m = Placement();
    m.Selected = 1;
    // Of the week's fourteen cells, Monday 10:00 alone belongs to the list, through its weekly
    // block. The Fog entry eight days on is a Monday 10:00 too, but lying outside the period it
    // does not fill this one.
    const auto placements = m.Plan(schedule, kNow, Never);
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0].Moment, kToday + 1 + kTen);
    EXPECT_EQ(placements[0].Minilist, "Morning");
    EXPECT_EQ(placements[0].NewRoll, "Rain");
    EXPECT_EQ(placements[0].OldRoll, "");
}

TEST(MassPlacement, RotationStartsAtTheSelectedRollAndSkipsDroppedCells)
{
    MagicStation station;
    station.AddSchedule("Morning", kToday + 2, kTen, "Sun", etInfoRoll);  // Tuesday 10:00
    TRollSchedule schedule = station.Open();
    TMassPlacement m = Placement();
    m.Selected = 1;
    m.Create = 1;
    m.Rolls[2].Checked = false;  // Fog never
    const auto placements = m.Plan(schedule, kNow, Never);
    // Monday to Saturday at 10:00 and 11:00, but Tuesday 10:00 has its roll.
    ASSERT_EQ(placements.size(), 11u);
    // The occupied Tuesday 10:00 takes no turn: Monday ends with Sun, and Tuesday 11:00 still gets
    // Rain.
    EXPECT_EQ(NewRolls(placements),
              (std::vector<std::string>{"Rain", "Sun", "Rain", "Sun", "Rain", "Sun", "Rain", "Sun",
                                        "Rain", "Sun", "Rain"}));
    EXPECT_EQ(placements[2].Moment, kToday + 2 + kEleven);

    m.Random = true;
    m.Rolls[2].Checked = true;
    int draws = 0;
    // A fixed draw keeps the shuffle repeatable. Eleven placements from rounds of three need four
    // rounds, the last used for two.
    const auto shuffled = m.Plan(schedule, kNow, [&draws](int count) {
        EXPECT_EQ(count, 3);
        ++draws;
        return 2;
    });
    EXPECT_EQ(draws, 12) << "three draws a round of three rolls, four rounds";
    EXPECT_EQ(shuffled.size(), 11u);
}

TEST(MassPlacement, WritingCreatesWeeklyBlocksAndAssignments)
{
    MagicStation station;
    TRollSchedule schedule = station.Open();
    TMassPlacement m = Placement();
    m.Create = 1;
    m.FirstDate = kToday + 1;
    m.LastDate = kToday + 1;  // Monday
    const auto placements = m.Plan(schedule, kNow, Never);
    ASSERT_EQ(placements.size(), 2u);
    m.Write(placements);
    // Monday 10:00 has its weekly block already, so the write adds 11:00 alone. Times come back in
    // milliseconds: 10 hours of 3600000 are 36000000. Weekday 0 is Monday.
    EXPECT_EQ(
        station.Rows(kBlocksTable, "FName, FDayOfWeek, FTime", "FTime"),
        (std::vector<std::vector<SqlValue>>{
            {SqlValue(std::string("Morning")), SqlValue(int64_t(0)), SqlValue(int64_t(36000000))},
            {SqlValue(std::string("Morning")), SqlValue(int64_t(0)),
             SqlValue(int64_t(39600000))}}));
    EXPECT_EQ(station.Rows(kBlockShedTable, "FRoll, FKey", "FTime"),
              (std::vector<std::vector<SqlValue>>{
                  {SqlValue(std::string("Sun")), SqlValue(int64_t(etInfoRoll))},
                  {SqlValue(std::string("Rain")), SqlValue(int64_t(etInfoRoll))}}));

    // A manual list writes nothing.
    TMassPlacement manual = Placement(mtManual);
    manual.Write(placements);
    EXPECT_EQ(station.Count(kBlockShedTable), 2u);
}

TEST(MassPlacement, AFailureLeavesBothTablesAsTheyWere)
{
    ShortLockWait wait;
    MagicStation station;
    station.AddSchedule("Morning", kToday + 1, kTen, "Fog", etInfoRoll);
    TRollSchedule schedule = station.Open();
    TMassPlacement m = Placement();
    m.Create = 1;
    m.Replace = 1;
    const auto placements = m.Plan(schedule, kNow, Never);
    // Seven days of two times, less Sunday's two past ones, make twelve. Replace = 1 lets Monday
    // 10:00 in although Fog holds it.
    ASSERT_EQ(placements.size(), 12u);
    EXPECT_EQ(placements[0].OldRoll, "Fog");
    const auto blocks = station.Rows(kBlocksTable, "*", "FDayOfWeek, FTime");
    const auto sheds = station.Rows(kBlockShedTable, "*");
    {
        // Another program holds the schedule table after the air times were written.
        LockingChild reader(station.Path(kBlockShedTable), F_RDLCK);
        // Without the lock the write would succeed and the test would show nothing. The enclosing
        // braces end the lock before the tables are read again.
        ASSERT_TRUE(reader.locked());
        EXPECT_ANY_THROW(m.Write(placements));
    }
    EXPECT_EQ(station.Rows(kBlocksTable, "*", "FDayOfWeek, FTime"), blocks);
    EXPECT_EQ(station.Rows(kBlockShedTable, "*"), sheds);
    // The same plan goes through once the lock is gone: eleven blocks join the existing Monday
    // one.
    m.Write(placements);
    EXPECT_EQ(station.Count(kBlocksTable), 12u);
    EXPECT_EQ(station.Count(kBlockShedTable), 12u) << "Fog gave way to the new roll";
}
