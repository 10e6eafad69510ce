/*
 * Checks day templates and the air week that refers to them, against real rows in a test station.
 * The cases cover how rows are created and replaced, which hours and dates are accepted, and which
 * messages the user gets. Dialog answers are queued in the station before the call that asks.
 */
#include <gtest/gtest.h>

#include "office/rotation/Fr_Day.h"
#include "office/rotation/Fr_Pattern.h"
#include "office/rotation/RuleTestSupport.h"

namespace {

class DayTemplates : public testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so each one starts with its own
    // station.
    RuleStation station;
};

TEST_F(DayTemplates, NewTemplateIsOneEmptyRowAndFillingTouchesOnlyEmptyHours)
{
    std::string created;
    EXPECT_TRUE(NewPattern("\"Будни\"", created));
    // The quotes around the typed name are gone, and the whole template is one row for hour 0.
    EXPECT_EQ(RuleStation::Rows(kPatternsTable, "FName, FHour, FNameHour"),
              (std::vector<std::vector<SqlValue>>{{"Будни", int64_t{0}, ""}}));
    EXPECT_FALSE(NewPattern("Будни", created));
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Шаблон Будни уже существует!");
    // Hours 0 to 19 get "A", which leaves 20 to 23 empty for the fill with "B": 20 and 4.
    for (int h = 0; h < 20; ++h)
        EXPECT_TRUE(SetPatternHour("Будни", h, "A"));
    EXPECT_TRUE(FillEmptyHours("Будни", "B"));
    const TDayHours hours = ReadPatternHours("Будни");
    EXPECT_EQ(std::count(hours.begin(), hours.end(), "A"), 20);
    EXPECT_EQ(std::count(hours.begin(), hours.end(), "B"), 4);
    // 24 rows, not 25: setting hour 0 edited the row that NewPattern had made.
    EXPECT_EQ(RuleStation::Rows(kPatternsTable, "FHour").size(), 24u);
    EXPECT_TRUE(SetPatternHour("Будни", 5, ""));
    EXPECT_EQ(ReadPatternHours("Будни")[5], "");
    // Emptying an hour keeps its row with an empty name.
    EXPECT_EQ(RuleStation::Rows(kPatternsTable, "FHour").size(), 24u);
}

TEST_F(DayTemplates, HoursOutsideTheDayAreIgnoredAndTemplatesOfTheWeekStay)
{
    // 24 and -1 are the nearest hours outside 0..23.
    RuleStation::AddRow(
        kPatternsTable,
        {{"FName", std::string("D")}, {"FHour", int64_t{24}}, {"FNameHour", std::string("X")}});
    RuleStation::AddRow(
        kPatternsTable,
        {{"FName", std::string("D")}, {"FHour", int64_t{-1}}, {"FNameHour", std::string("X")}});
    const TDayHours hours = ReadPatternHours("D");
    EXPECT_EQ(std::count(hours.begin(), hours.end(), ""), 24);
    // The week now names the template, so the deletion is refused until the entry is replaced by
    // an empty one.
    EXPECT_TRUE(ReplaceWeekAir(kStandbyDay - 1, "D"));
    EXPECT_FALSE(DeletePattern("D"));
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Шаблон D используется в эфирной неделе. Удаление невозможно");
    EXPECT_TRUE(ReplaceWeekAir(kStandbyDay - 1, ""));
    station.dialogs.Answer(mrYes);
    EXPECT_TRUE(DeletePattern("D"));
    EXPECT_TRUE(ReadPatternNames().empty());
}

TEST_F(DayTemplates, AirWeekRowsByKindOfDay)
{
    RuleStation::AddRow(kWeekAirTable, {{"FDayOfWeek", int64_t{7}},
                                        {"FDate", int64_t{kStandbyDay}},
                                        {"FPattern", std::string("S")}});
    EXPECT_TRUE(ReplaceWeekAir(2, "Mid"));
    EXPECT_TRUE(ReplaceWeekAir(2, "Other"));
    // The second call for the same weekday replaced the first row instead of adding another.
    EXPECT_EQ(RuleStation::Rows(kWeekAirTable, "FDayOfWeek, FDate, FPattern"),
              (std::vector<std::vector<SqlValue>>{{int64_t{2}, int64_t{2}, "Other"}}));
    int day = 0;
    EXPECT_TRUE(ParseAirDate("15.12.2099", day));
    EXPECT_EQ(day, kLastUserDay);
    EXPECT_TRUE(ReplaceWeekAir(day, "Late"));
    EXPECT_TRUE(ReplaceWeekAir(day, "Later"));
    EXPECT_TRUE(ReplaceWeekAir(kStandbyDay - 1, "Mourn"));
    // A dated row with an empty template must not show up among the dated entries, so one entry is
    // expected below.
    RuleStation::AddRow(
        kWeekAirTable,
        {{"FDayOfWeek", int64_t{7}}, {"FDate", int64_t{46000}}, {"FPattern", std::string("")}});
    const TAirWeek week = ReadAirWeek();
    EXPECT_EQ(week.Weekdays[2], "Other");
    ASSERT_EQ(week.Dated.size(), 1u);
    EXPECT_EQ(week.Dated[0].Pattern, "Later");
    EXPECT_EQ(week.Modes[1], "Mourn");
    // The first text is one day after the last accepted date, the second a day that February does
    // not have.
    for (const char* bad : {"16.12.2099", "31.02.2026", "завтра", "", "01.01.1900"}) {
        station.dialogs.clear();
        EXPECT_FALSE(ParseAirDate(bad, day)) << bad;
        ASSERT_EQ(station.dialogs.asked().size(), 1u);
        EXPECT_EQ(station.dialogs.asked()[0].message.text, "Дата введена неправильно. Сутки не добавлены");
    }
    // 13 December 2026 is a Sunday and gives 6; the Monday after it gives 0.
    EXPECT_EQ(AirWeekday(EncodeDate(2026, 12, 13)), 6);
    EXPECT_EQ(AirWeekday(EncodeDate(2026, 12, 14)), 0);
}

}  // namespace
