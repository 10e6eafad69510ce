/*
 * Checks the rules for hour presets and charts without opening a window: cutting a list into hours
 * at its breaks, export and placement, grid rows, save names, stored sets, completion from the
 * bases, and drops. Export and placement run against FakeDay, an in-memory map of hours, so the
 * tests can see exactly which hours were written. Tests that store sets build a RotationStation
 * first and empty the charts table before writing. Item, Break and Named supply the list entries.
 */
#include "office/rotation/Fr_ClipHour.h"
#include "office/rotation/Fr_Chart.h"

#include <gtest/gtest.h>

#include <map>

#include "office/rotation/RotationTestSupport.h"
#include "platform/ui/Dialogs.h"

namespace {

// Each item lasts 120 seconds, so two of them give the 00:04:00 totals expected in the grid tests.
TMediaFileRec Item(const std::string& path, uint16_t kind = etMusic)
{
    TMediaFileRec e;
    e.Path = path;
    e.Kind = kind;
    e.Title = path + " title";
    e.Mix.Length = 120;
    return e;
}
// A break made this way also carries the 120 second length, so the grid totals show that it is not
// counted.
TMediaFileRec Break() { return Item("", kHourBreak); }

// A day of hours held in memory, as the workbench would hold it.
struct FakeDay {
    std::map<int, std::vector<std::string>> hours;
    // The two functions load and store one hour. Both capture this, so the FakeDay must outlive
    // the target. Both also index the map, which creates an entry for any hour they touch, even an
    // empty one.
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
    // The break splits the preset into {a, b} for hour 5 and {c} for hour 6. The result lists the
    // hours written, and without clearing the old items stay in front.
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
    // The segments are {a}, {}, {c} and an empty one after the last break. The middle empty
    // segment counts and clears hour 6, while the trailing one would be hour 8.
    EXPECT_EQ(ExportClipHour(preset, 5, true, day.Target()), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(day.hours[5], (std::vector<std::string>{"a"}));
    EXPECT_TRUE(day.hours[6].empty());
    EXPECT_EQ(day.hours[7], (std::vector<std::string>{"c"}));
    // The map has no key 8, which proves that the hour was neither loaded nor stored.
    EXPECT_FALSE(day.hours.count(8));
}

TEST(ClipHourExport, PastTheDayStopsAtHour23)
{
    const std::vector<TMediaFileRec> preset = {Item("a"), Break(), Item("b"), Break(), Item("c"), Break(), Item("d")};
    EXPECT_EQ(CountHourBreaks(preset), 3);
    // 21 + 3 is 24, past the last hour, so the question is asked. 20 + 3 is 23 and still fits,
    // which gives the empty string that means no question.
    EXPECT_EQ(ClipHourOverflowQuestion(21, 3),
              "При экспорте плейлиста, начиная с 21 часа, произойдет выход за пределы суток.\r"
              "Часть заготовки не будет экспортирована. Продолжить?");
    EXPECT_EQ(ClipHourOverflowQuestion(20, 3), "");
    // The same 23 - hour limit that the window applies after an overflow is accepted. With 0
    // breaks the wording names a single hour.
    EXPECT_EQ(ClipHourExportQuestion(21, 23 - 21), "Вы действительно хотите экспортировать заготовку c 21 до 23 часов текущего плейлиста?");
    EXPECT_EQ(ClipHourExportQuestion(4, 0), "Вы действительно хотите экспортировать заготовку в 4 час текущего плейлиста?");
    FakeDay day;
    // Four segments starting at 21 leave no hour for the last, so d is dropped and hour 23 holds
    // only c.
    EXPECT_EQ(ExportClipHour(preset, 21, false, day.Target()), (std::vector<int>{21, 22, 23}));
    EXPECT_EQ(day.hours[23], (std::vector<std::string>{"c"}));
}

// The leading break leaves hour 10 empty, a and b fall in 11, 12 is empty and c falls in 13.
// Adding skips the empty segments and puts songs before the old ones, unlike the preset export,
// which appends. Clearing empties 10 and 12 as well, but the trailing break leaves 14 alone in
// both modes.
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
        // Comparing the whole map also catches an hour touched by mistake, since any access would
        // add its key.
        EXPECT_EQ(day.hours, c.hours) << c.name;
    }
}

TEST(ChartPlacement, Refusals)
{
    std::vector<TMediaFileRec> chart = {Item("a"), Break(), Item("b")};
    chart[0].Category = chart[2].Category = "Hits";
    // An empty string means the chart may be placed. One break from 22 ends at 23 and fits, and
    // from 23 it runs out of the day. 24 is no valid start at all and gets its own message.
    EXPECT_EQ(ChartPlacementError(chart, 22), "");
    EXPECT_EQ(ChartPlacementError(chart, 23), "Невозможно расставить плейлист: выход за пределы суток");
    EXPECT_EQ(ChartPlacementError(chart, 24), "Невозможно расставить плейлист: неверно указан начальный час");
    // A song without a category counts as a file that does not exist, even when the hours fit.
    chart[2].Category = "";
    EXPECT_EQ(ChartPlacementError(chart, 3), "В чарте есть несуществующие файлы! Откорректируйте чарт");
    EXPECT_EQ(ChartPlacementQuestion(7), "Вы действительно хотите расставить чарт \rначиная с 7 часа в текущий плейлист?");
}

TEST(ClipHourPresets, StoredInChartsWithGroupType1)
{
    RotationStation station;
    CreateTable(GetTablePath(kChartsTable), kChartsTable);
    // Starts from an empty table, so sets left by other tests cannot affect the result.
    RotationStation::Exec("DELETE FROM \"" + GetTablePath(kChartsTable) + "\"");
    WriteClipHour("Утро", {Item("\\A.MP3"), Break(), Item("\\J.WAV", etJingle)});
    const auto back = ReadClipHour("Утро");
    // ASSERT rather than EXPECT, because the lines below index into the list.
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1].Kind, kHourBreak);
    EXPECT_EQ(back[2].Path.str(), "\\J.WAV");
    EXPECT_FLOAT_EQ(back[2].Mix.Length, 120);
    // Writing an empty list removes the stored set, which is what the window warns about when an
    // empty preset is saved.
    WriteClipHour("Утро", {});
    EXPECT_TRUE(ReadClipHour("Утро").empty());
}

}  // namespace

namespace {

TMediaFileRec Named(const std::string& path, uint16_t kind, const std::string& category)
{
    TMediaFileRec e = Item(path, kind);
    e.Category = category;
    e.Artist = "Art";
    return e;
}

// Songs count down to 1 at the last one, so s1, s2 and s3 show 3, 2 and 1, while the jingle gets
// no number. With a start hour of 22 the first break shows 23, the hour that begins after it. A
// song without a category keeps its number and is marked as absent.
TEST(ChartGrid, ChartsNumberSongsFromTheEndAndBreaksShowTheirHour)
{
    const std::vector<TMediaFileRec> items = {Named("s1", etMusic, "Pop"), Named("j", etJingle, "ID"), Break(),
                                              Named("s2", etMusic, ""), Named("s3", etMusic, "Pop")};
    const auto rows = ChartGridRows(items, 22, false);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0][0], "3");
    EXPECT_EQ(rows[1][0], "");
    EXPECT_EQ(rows[2][1], "Разрыв часа");
    EXPECT_EQ(rows[2][5], "23");
    EXPECT_EQ(rows[3][0], "2");
    EXPECT_EQ(rows[3][3], "Файл отсутствует!");
    EXPECT_EQ(rows[4][0], "1");
    EXPECT_EQ(rows[1][5], "00:04:00");  // running total of the hour
    EXPECT_EQ(rows[4][5], "00:04:00");  // begins again after the break
}

// Numbers start again at 1 after each break, and a command is numbered like a song. With a start
// hour of 0 the breaks show 1 and 2, counting hours from the start of the preset.
TEST(ChartGrid, PresetsNumberEachHourFromOne)
{
    const std::vector<TMediaFileRec> items = {Named("a", etMusic, "Pop"), Break(), Named("b", etCommand, ""),
                                              Named("c", etMusic, ""), Break()};
    const auto rows = ChartGridRows(items, 0, true);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[1][0], "");
    EXPECT_EQ(rows[1][5], "1");
    EXPECT_EQ(rows[2][0], "1");
    EXPECT_EQ(rows[3][0], "2");
    EXPECT_EQ(rows[3][3], "Нет в базе!");
    EXPECT_EQ(rows[4][5], "2");
    // An empty list still gives one row, holding a zero total.
    EXPECT_EQ(ChartGridRows({}, 0, true)[0][4], "00:00:00");
}

// Names match without regard to case. Saving under the name that was opened is accepted at once,
// while another set's name asks first: MORNING typed over Top 40 would replace Morning. An empty
// name is ignored.
TEST(ChartNames, SavingUnderAnotherSetsNameAsks)
{
    const std::vector<std::string> names = {"Morning", "Top 40"};
    const struct {
        const char* typed;
        const char* opening;
        TSaveNameVerdict verdict;
    } cases[] = {{"", "Morning", TSaveNameVerdict::Ignore},
                 {"Morning", "Morning", TSaveNameVerdict::Accept},
                 {"MORNING", "Top 40", TSaveNameVerdict::AskReplace},
                 {"top 40", "", TSaveNameVerdict::AskReplace},
                 {"Evening", "Morning", TSaveNameVerdict::Accept}};
    for (const auto& c : cases)
        EXPECT_EQ(CheckSaveName(c.typed, c.opening, names), c.verdict) << c.typed;
}

class ChartBasesTest : public testing::Test {
protected:
    ChartBasesTest()
    {
        CreateTable(GetTablePath(kChartsTable), kChartsTable);
        RotationStation::Exec("DELETE FROM \"" + GetTablePath(kChartsTable) + "\"");
    }
    // Members are built before the constructor body runs, so the station exists by the time the
    // table is created.
    RotationStation station;
};

TEST_F(ChartBasesTest, ItemsAreCompletedFromTheBasesAndMissingOnesLoseTheirCategory)
{
    RotationStation::AddRow(kBaseSongTable, {{"FName", std::string("Song")},
                                             {"FArtist", std::string("Ann")},
                                             {"FPath", std::string("\\B.MP3")},
                                             {"FCategory", std::string("Pop")},
                                             {"FTime", int64_t{200000}}});
    // No item refers to this song; it shows that the match is made by path and not by position.
    RotationStation::AddRow(kBaseSongTable, {{"FName", std::string("Other")},
                                             {"FPath", std::string("\\A.MP3")},
                                             {"FCategory", std::string("Rock")}});
    RotationStation::AddRow(kJinglesTable, {{"FGroup", std::string("ID")},
                                            {"FName", std::string("Ident")},
                                            {"FPath", std::string("\\ID.WAV")},
                                            {"FTime", int64_t{5000}}});
    WriteChartItems("Top", kChartGroupType,
                    {Item("\\B.MP3"), Break(), Item("\\GONE.MP3"), Item("\\ID.WAV", etJingle),
                     Named("\\V.WAV", etVoiceTrack, "")});
    std::vector<TMediaFileRec> items = ReadChartItems("Top", kChartGroupType);
    ASSERT_EQ(items.size(), 5u);
    // The song and the jingle take their category from the base rows, the jingle from FGroup, and
    // FTime 200000 becomes a length of 200 seconds. The file in neither base loses its category.
    // The voice track is in no base either but ends with Art, the artist that Named gave it.
    VerifyChartItems(items, LoadChartBases(), false);
    EXPECT_EQ(items[0].Title.str(), "Song");
    EXPECT_EQ(items[0].Category.str(), "Pop");
    EXPECT_FLOAT_EQ(items[0].Mix.Length, 200);
    EXPECT_EQ(items[1].Kind, kHourBreak);
    EXPECT_TRUE(items[2].Category.empty());
    EXPECT_EQ(items[3].Category.str(), "ID");
    EXPECT_EQ(items[3].Kind, etJingle);
    EXPECT_EQ(items[4].Category.str(), "Art");
    // Charts and presets share one table, and the group type keeps their names apart.
    EXPECT_EQ(ReadChartNames(kChartGroupType), (std::vector<std::string>{"Top"}));
    EXPECT_TRUE(ReadChartNames(kPresetGroupType).empty());
    // The preview numbers from the start: counted from the end, as in the chart grid, the first of
    // these two songs would show 2.
    EXPECT_EQ(ReadChartPreview("Top", kChartGroupType)[0][0], "1");
}

// Each case drops songs at index 1, between X and Y. Only accepted songs move the insertion point
// on, so N, Y, M with Y refused gives X, N, M, Y. An answer "to all" covers the later duplicates
// without asking again, while new songs go in either way.
TEST(ChartDrops, DuplicateSongsAreAskedAboutAndTheAnswersCarry)
{
    const auto song = [](const std::string& path) {
        TMediaFileRec e;
        e.Path = path;
        e.Title = "T" + path;
        e.Artist = "A" + path;
        e.Kind = etJingle;  // a dropped song becomes a song whatever it was
        return e;
    };
    struct Case {
        const char* what;
        std::vector<std::string> dropped;
        std::vector<int> replies;
        std::vector<std::string> expected;
        size_t questions;
    } cases[] = {
        {"one new song", {"\\N"}, {}, {"\\X", "\\N", "\\Y"}, 0},
        {"one duplicate refused", {"\\X"}, {mrNo}, {"\\X", "\\Y"}, 1},
        {"one duplicate let in", {"\\X"}, {mrYes}, {"\\X", "\\X", "\\Y"}, 1},
        {"second refused", {"\\N", "\\Y", "\\M"}, {mrNo}, {"\\X", "\\N", "\\M", "\\Y"}, 1},
        {"no to all", {"\\X", "\\N", "\\Y"}, {mrNoToAll}, {"\\X", "\\N", "\\Y"}, 1},
        {"yes to all", {"\\X", "\\Y"}, {mrYesToAll}, {"\\X", "\\X", "\\Y", "\\Y"}, 1},
    };
    for (const Case& c : cases) {
        std::vector<TMediaFileRec> items = {song("\\X"), song("\\Y")};
        for (TMediaFileRec& e : items)
            e.Kind = etMusic;
        std::vector<TMediaFileRec> dropped;
        for (const std::string& path : c.dropped)
            dropped.push_back(song(path));
        std::vector<std::string> questions;
        size_t reply = 0;
        InsertDroppedSongs(items, 1, dropped, false, [&](const std::string& question, bool several) {
            questions.push_back(question);
            EXPECT_EQ(several, dropped.size() > 1) << c.what;
            // A question beyond the prepared replies is answered no, so the list is not read past
            // its end, and the count below reports the extra question.
            return reply < c.replies.size() ? c.replies[reply++] : mrNo;
        });
        std::vector<std::string> paths;
        for (const TMediaFileRec& e : items) {
            paths.push_back(e.Path.str());
            EXPECT_EQ(e.Kind, etMusic) << c.what;
        }
        EXPECT_EQ(paths, c.expected) << c.what;
        EXPECT_EQ(questions.size(), c.questions) << c.what;
    }
    std::vector<TMediaFileRec> items = {song("\\X")};
    items[0].Kind = etMusic;
    std::string asked;
    InsertDroppedSongs(items, 0, {song("\\X")}, false, [&asked](const std::string& q, bool) {
        asked = q;
        return mrNo;
    });
    EXPECT_EQ(asked, "Композиция T\\X A\\X\rуже есть в чарте. Поставить всё равно?");
    // Z is new and raises no question, so asked still holds the one about X. The preset wording
    // puts the artist first.
    InsertDroppedSongs(items, 0, {song("\\X"), song("\\Z")}, true, [&asked](const std::string& q, bool) {
        asked = q;
        return mrNo;
    });
    EXPECT_EQ(asked, "Композиция A\\X - T\\X\rуже есть в заготовке часа. Поставить всё равно?");
}

TEST(ChartDrops, AMoveStopsAtTheLastItem)
{
    std::vector<TMediaFileRec> items(3);
    for (size_t i = 0; i < items.size(); ++i)
        items[i].Path = std::string(1, static_cast<char>('A' + i));
    // Target 10 is held to the last index, 2, so A, B, C becomes B, C, A. The result is true only
    // when the item really moved, and the window sets Changed by it.
    EXPECT_TRUE(MoveChartItem(items, 0, 10));
    EXPECT_EQ(items[2].Path.str(), "A");
    EXPECT_FALSE(MoveChartItem(items, 2, 2));
    EXPECT_FALSE(MoveChartItem(items, 2, 7)) << "past the end is the last item, where it already is";
    EXPECT_FALSE(MoveChartItem(items, -1, 0));
}

}  // namespace
