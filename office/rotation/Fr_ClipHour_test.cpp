#include "office/rotation/Fr_ClipHour.h"
#include "office/rotation/Fr_Chart.h"

#include <gtest/gtest.h>

#include <map>

#include "office/rotation/RotationTestSupport.h"

namespace {

TMediaFileRec Item(const std::string& path, uint16_t kind = etMusic)
{
    TMediaFileRec e;
    e.Path = path;
    e.Kind = kind;
    e.Title = path + " title";
    e.Mix.Length = 120;
    return e;
}
TMediaFileRec Break() { return Item("", kHourBreak); }

// A day of hours held in memory, as the workbench would hold it.
struct FakeDay {
    std::map<int, std::vector<std::string>> hours;
    TClipHourTarget Target()
    {
        return {[this](int hour) {
                    std::vector<TMediaFileRec> list;
                    for (const std::string& p : hours[hour])
                        list.push_back(Item(p));
                    return list;
                },
                [this](int hour, const std::vector<TMediaFileRec>& list) {
                    hours[hour].clear();
                    for (const TMediaFileRec& e : list)
                        hours[hour].push_back(e.Path.str());
                }};
    }
};

TEST(ClipHourExport, SegmentsAppendToTheirHours)
{
    FakeDay day;
    day.hours[5] = {"o1", "o2", "o3", "o4"};
    const std::vector<TMediaFileRec> preset = {Item("a"), Item("b"), Break(), Item("c")};
    EXPECT_EQ(ExportClipHour(preset, 5, false, day.Target()), (std::vector<int>{5, 6}));
    EXPECT_EQ(day.hours[5], (std::vector<std::string>{"o1", "o2", "o3", "o4", "a", "b"}));
    EXPECT_EQ(day.hours[6], (std::vector<std::string>{"c"}));
}

TEST(ClipHourExport, ClearingAndBreaks)
{
    FakeDay day;
    day.hours[5] = {"o1"};
    day.hours[6] = {"o2"};
    day.hours[7] = {"o3"};
    // An empty segment between two breaks empties its hour; a trailing break touches nothing more.
    const std::vector<TMediaFileRec> preset = {Item("a"), Break(), Break(), Item("c"), Break()};
    EXPECT_EQ(ExportClipHour(preset, 5, true, day.Target()), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(day.hours[5], (std::vector<std::string>{"a"}));
    EXPECT_TRUE(day.hours[6].empty());
    EXPECT_EQ(day.hours[7], (std::vector<std::string>{"c"}));
    EXPECT_FALSE(day.hours.count(8));
}

TEST(ClipHourExport, PastTheDayStopsAtHour23)
{
    const std::vector<TMediaFileRec> preset = {Item("a"), Break(), Item("b"), Break(), Item("c"), Break(), Item("d")};
    EXPECT_EQ(CountHourBreaks(preset), 3);
    EXPECT_EQ(ClipHourOverflowQuestion(21, 3),
              "При экспорте плейлиста, начиная с 21 часа, произойдет выход за пределы суток.\r"
              "Часть заготовки не будет экспортирована. Продолжить?");
    EXPECT_EQ(ClipHourOverflowQuestion(20, 3), "");
    EXPECT_EQ(ClipHourExportQuestion(21, 23 - 21), "Вы действительно хотите экспортировать заготовку c 21 до 23 часов текущего плейлиста?");
    EXPECT_EQ(ClipHourExportQuestion(4, 0), "Вы действительно хотите экспортировать заготовку в 4 час текущего плейлиста?");
    FakeDay day;
    EXPECT_EQ(ExportClipHour(preset, 21, false, day.Target()), (std::vector<int>{21, 22, 23}));
    EXPECT_EQ(day.hours[23], (std::vector<std::string>{"c"}));
}

TEST(ChartPlacement, SegmentsGoToTheTopOfTheirHoursOrReplaceThem)
{
    std::vector<TMediaFileRec> chart = {Break(), Item("a"), Item("b"), Break(), Break(), Item("c"), Break()};
    for (TMediaFileRec& e : chart)
        e.Category = e.Kind == kHourBreak ? "" : "Hits";
    struct Case {
        const char* name;
        bool add;
        std::vector<int> written;
        std::map<int, std::vector<std::string>> hours;
    };
    const Case cases[] = {
        {"add mode", true, {11, 13}, {{10, {"o10"}}, {11, {"a", "b", "o11"}}, {12, {"o12"}}, {13, {"c", "o13"}}, {14, {"o14"}}}},
        {"clearing", false, {10, 11, 12, 13}, {{10, {}}, {11, {"a", "b"}}, {12, {}}, {13, {"c"}}, {14, {"o14"}}}},
    };
    for (const Case& c : cases) {
        FakeDay day;
        for (int h = 10; h <= 14; ++h)
            day.hours[h] = {"o" + std::to_string(h)};
        EXPECT_EQ(PlaceChart(chart, 10, c.add, day.Target()), c.written) << c.name;
        EXPECT_EQ(day.hours, c.hours) << c.name;
    }
}

TEST(ChartPlacement, Refusals)
{
    std::vector<TMediaFileRec> chart = {Item("a"), Break(), Item("b")};
    chart[0].Category = chart[2].Category = "Hits";
    EXPECT_EQ(ChartPlacementError(chart, 22), "");
    EXPECT_EQ(ChartPlacementError(chart, 23), "Невозможно расставить плейлист: выход за пределы суток");
    EXPECT_EQ(ChartPlacementError(chart, 24), "Невозможно расставить плейлист: неверно указан начальный час");
    chart[2].Category = "";
    EXPECT_EQ(ChartPlacementError(chart, 3), "В чарте есть несуществующие файлы! Откорректируйте чарт");
    EXPECT_EQ(ChartPlacementQuestion(7), "Вы действительно хотите расставить чарт \rначиная с 7 часа в текущий плейлист?");
}

TEST(ClipHourPresets, StoredInChartsWithGroupType1)
{
    RotationStation station;
    CreateTable(GetTablePath(16), 16);
    RotationStation::Exec("DELETE FROM \"" + GetTablePath(16) + "\"");
    WriteClipHour("Утро", {Item("\\A.MP3"), Break(), Item("\\J.WAV", etJingle)});
    const auto back = ReadClipHour("Утро");
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1].Kind, kHourBreak);
    EXPECT_EQ(back[2].Path.str(), "\\J.WAV");
    EXPECT_FLOAT_EQ(back[2].Mix.Length, 120);
    WriteClipHour("Утро", {});
    EXPECT_TRUE(ReadClipHour("Утро").empty());
}

}  // namespace
