#include "office/minilists/F_MListCheck.h"

#include <gtest/gtest.h>

#include "office/minilists/MinilistTestStation.h"
#include "shared/media/MediaFileRec.h"

namespace {

const double kToday = EncodeDate(2026, 3, 15);  // a Sunday
const double kMonday = kToday + 1;
const double kTen = 10.0 / 24;
const double kEleven = 11.0 / 24;

}  // namespace

TEST(MinilistCheck, ThePeriodIsRefusedWithItsReason)
{
    struct Case {
        double first, last;
        const char* message;
    };
    const Case cases[] = {
        {kToday - 1, kToday + 3, "Можно проверять только будущие назначения"},
        {kToday + 2, kToday + 1, "Установлена дата окончания раньше, чем дата начала"},
        {kToday, kToday + 367, "Более года проверить нельзя."},
        {kToday, kToday + 366, ""},
        {kToday + 0.7, kToday + 0.7, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMinilistCheck::CheckPeriod(c.first, c.last, kToday + 0.5), c.message)
            << c.first - kToday << " " << c.last - kToday;
}

TEST(MinilistCheck, FindsConflictsContentAndScheduleErrors)
{
    MinilistTestStation station;
    station.AddRow(kBlocksTimeTable, {{"FTime", SqlValue(kTen)}});
    station.AddRow(kBlocksTimeTable, {{"FTime", SqlValue(kEleven)}});
    station.AddElement(kInfoRollsTable, "Any", "Weather", 30);
    station.AddElement(kInfoRollsTable, "G", "R1", 20);
    station.AddElement(kInfoRollsTable, "G", "R2", 20);

    // A, weekly on Mondays at 10:00: a strict element spelt otherwise, an empty group, a
    // group that has elements.
    station.AddList("A", mtRegular);
    station.AddPlacement("A", 0, kTen);
    station.AddContent("A", 0, "weather", etInfoRoll);
    station.AddContent("A", 1, "Empty", kKeyRandom + etInfoRoll);
    station.AddContent("A", 2, "G", kKeyRandom + etInfoRoll);
    station.AddContent("A", 3, "Stop", etCommand);
    // B, dated on Monday (on top of A) and Wednesday at 10:00, by schedule: Monday's roll is
    // scheduled twice, Wednesday's is missing, and a row at 11:00 is no placement.
    station.AddList("B", mtAnnounce);
    station.AddPlacement("B", 7, kTen, kMonday);
    station.AddPlacement("B", 7, kTen, kMonday + 2);
    station.AddContent("B", 0, "G", kKeySchedule + etInfoRoll);
    station.AddSchedule("B", kMonday, kTen, "r1", etInfoRoll);
    station.AddSchedule("B", kMonday, kTen, "R2", etInfoRoll);
    station.AddSchedule("B", kMonday + 2, kEleven, "R1", etInfoRoll);
    // C, weekly on Sundays at 11:00: the period's last day.
    station.AddList("C", mtRegular);
    station.AddPlacement("C", 6, kEleven);
    station.AddContent("C", 0, "Weather", etInfoRoll);
    // Never checked: a manual list, a list that ended, a list without placements and one
    // placed at a time the grid lacks.
    station.AddList("D", mtManual);
    station.AddPlacement("D", 0, kTen);
    station.AddList("E", mtRegular, 0, kToday - 10);
    station.AddPlacement("E", 1, kTen);
    station.AddList("F", mtRegular);
    station.AddList("H", mtRegular);
    station.AddPlacement("H", 2, 0.5);
    for (const char* name : {"D", "E", "F", "H"})
        station.AddContent(name, 0, "Nothing", etInfoRoll);

    TMinilistCheck check;
    check.Run(kMonday, kMonday + 6);
    std::vector<std::string> names;
    for (const TCheckList& list : check.Lists())
        names.push_back(list.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "F", "H"}));

    ASSERT_EQ(check.Conflicts().size(), 1u);
    const TCheckConflict& conflict = check.Conflicts()[0];
    EXPECT_EQ(std::tie(conflict.Time, conflict.Day, conflict.First, conflict.Second),
              std::make_tuple(0, 0, 0, 1));
    EXPECT_EQ(check.ListCaption(conflict.First), "A (News)");

    std::vector<std::tuple<int, int, std::string>> content;
    for (const TCheckContentError& e : check.ContentErrors())
        content.emplace_back(e.List, e.Element, e.Message);
    EXPECT_EQ(content, (std::vector<std::tuple<int, int, std::string>>{{0, 0, "Не найден"},
                                                                       {0, 1, "Группа пуста"}}));

    ASSERT_EQ(check.ScheduleErrors().size(), 1u);
    EXPECT_EQ(check.ScheduleErrors()[0].List, 1);
    EXPECT_DOUBLE_EQ(check.ScheduleErrors()[0].Moment, kMonday + 2 + kTen);
    EXPECT_EQ(check.Lists()[2].Placements, std::vector<double>{kMonday + 6 + kEleven});
}
