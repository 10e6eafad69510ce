// The texts' schedule on temporary tables: the period, the cells read and stored, assigning
// and removing over a range of days, reordering, times, cleaning and filter templates.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "office/reports/ReportGrid.h"
#include "office/texts/TextSchedule.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/IniFile.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/IniLockChild.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/StationTestRows.h"
#include "shared/station/TextNames.h"

namespace {

namespace fs = std::filesystem;

// Times of day are whole milliseconds since midnight, so 9:00 is 32400000. The tables hold the
// same time as a fraction of a day, hence the division by 86400000.0 in the helpers, which gives
// 0.375 here.
constexpr int H9 = 9 * 3600000;
constexpr int H18 = 18 * 3600000;

// Each test gets its own folder with two new tables: textNet holds the times and their colours,
// textSet the texts assigned to a day and time. The helpers write and read these tables with plain
// SQL, so a test can set up rows the schedule would not store itself and check what was really
// stored.
class TextScheduleTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test works on missing tables.
    void SetUp() override
    {
        ASSERT_TRUE(CreateTable(textNet, kTextNetTable));
        ASSERT_TRUE(CreateTable(textSet, kTextSetTable));
        fs::create_directories(texts);
    }

    // The time goes in through the schedule's own AddTime; only a colour other than 0 needs the
    // UPDATE after it. A failed ASSERT leaves this helper alone, not the test that called it.
    void AddTime(int ms, int32_t color = 0)
    {
        TTextSchedule schedule(textNet, textSet, texts);
        ASSERT_TRUE(schedule.AddTime(ms));
        if (color == 0)
            return;
        TQuery q;
        q.SQL.Add("UPDATE \"" + textNet + "\" SET FColor = :c WHERE FTime = :t");
        q.ParamByName("c").SetAsInteger(color);
        q.ParamByName("t").SetAsTime(ms / 86400000.0);
        q.ExecSQL();
    }

    // Nothing is checked here: the number may leave a gap, the name may lack its extension, and
    // the time need not exist in textNet. Several tests rely on that.
    void Row(TDateTime day, int ms, int number, const std::string& name)
    {
        TQuery q;
        q.SQL.Add("INSERT INTO \"" + textSet +
                  "\" (FDate, FTime, FNumber, FName) VALUES (:d, :t, :n, :name)");
        q.ParamByName("d").SetAsDate(day);
        q.ParamByName("t").SetAsTime(ms / 86400000.0);
        q.ParamByName("n").SetAsInteger(number);
        q.ParamByName("name").SetAsString(name);
        q.ExecSQL();
    }

    // The rows of one moment as "number:name" in number order.
    std::vector<std::string> Rows(TDateTime day, int ms)
    {
        TQuery q;
        q.SQL.Add("SELECT FNumber, FName FROM \"" + textSet +
                  "\" WHERE FDate = :d AND FTime = :t ORDER BY FNumber");
        q.ParamByName("d").SetAsDate(day);
        q.ParamByName("t").SetAsTime(ms / 86400000.0);
        q.Open();
        std::vector<std::string> rows;
        for (; !q.Eof(); q.Next())
            rows.push_back(std::to_string(q.Fields(0).AsInteger()) + ":" + q.Fields(1).AsString());
        return rows;
    }

    // The period has to be set before Load, which fills the plans for those days. Plan and day
    // indexes in the tests count from 0 within what was loaded.
    TTextSchedule Loaded(TDateTime first, TDateTime last, const TScheduleFilter& filter = {})
    {
        TTextSchedule schedule(textNet, textSet, texts);
        schedule.SetPeriod(first, last);
        schedule.Load(filter);
        return schedule;
    }

    // This must stay the first member: the paths below are built from it, and members are
    // initialised in the order of declaration.
    TempFolder dir;
    std::string textNet = dir.file("TextNet.db").string();
    std::string textSet = dir.file("TextSet.db").string();
    fs::path texts = dir.file("Texts");
    const TDateTime monday = EncodeDate(2026, 12, 7);
};

TEST_F(TextScheduleTest, PeriodsAreHeldBetweenSevenAnd367Days)
{
    // Both ends count: Monday to Monday + 2 is three days and grows to 7, and 401 days are cut to
    // 367. A last day before the first also gives 7. In the final case the start is moved back to
    // 31 December 2050 while the end stays, which makes 1 + 31 + 28 + 31 + 1 = 92 days.
    const struct {
        TDateTime first, last, shownFirst;
        size_t days;
    } cases[] = {
        {monday, monday + 2, monday, 7},
        {monday, monday + 400, monday, 367},
        {monday, monday - 5, monday, 7},
        {EncodeDate(2051, 3, 1), EncodeDate(2051, 4, 1), EncodeDate(2050, 12, 31), 92},
    };
    for (const auto& c : cases) {
        TTextSchedule schedule(textNet, textSet, texts);
        schedule.SetPeriod(c.first, c.last);
        EXPECT_EQ(schedule.First(), c.shownFirst);
        EXPECT_EQ(schedule.Days().size(), c.days) << c.last - c.first;
    }
    TTextSchedule schedule(textNet, textSet, texts);
    schedule.SetPeriod(monday, monday + 6);
    // Weekdays count from 0 for Monday to 6 for Sunday.
    EXPECT_EQ(schedule.Days()[0].WeekDay, 0);
    EXPECT_EQ(schedule.Days()[6].WeekDay, 6);
}

TEST_F(TextScheduleTest, ARowBehindAGapIsNotShownAndStoringRenumbers)
{
    AddTime(H9);
    Row(monday, H9, 0, "a.txt");
    Row(monday, H9, 2, "c.txt");
    TTextSchedule schedule = Loaded(monday, monday + 6);
    ASSERT_EQ(schedule.Plans().size(), 1U);
    // The texts of a moment are read as an unbroken run of numbers from 0. Number 1 is missing, so
    // the run ends after a.txt and c.txt at number 2 is left out.
    EXPECT_EQ(schedule.Plans()[0].Blocks[0].Names, std::vector<std::string>{"a.txt"});
    schedule.SetCurrent("b.txt");
    schedule.ToggleCurrent(0, 0, 0);
    // Storing replaces all rows of the moment with the names of the block, so b.txt takes number 1
    // and the row behind the gap disappears.
    EXPECT_EQ(Rows(monday, H9), (std::vector<std::string>{"0:a.txt", "1:b.txt"}));
}

TEST_F(TextScheduleTest, NamesWithoutExtensionAreCompleted)
{
    fs::create_directories(texts / "Morning");
    std::ofstream(texts / "news.RTF") << "{\\rtf1}";
    std::ofstream(texts / "news.TXT") << "x";
    std::ofstream(texts / "Morning" / "hello.TXT") << "x";
    // With both files present the RTF one wins, and the extension is taken as it is spelled on
    // disk. A name with no matching file, or one that already has an extension, comes back
    // unchanged.
    EXPECT_EQ(CompleteTextName(texts, "news"), "news.RTF");
    EXPECT_EQ(CompleteTextName(texts, "Morning\\hello"), "Morning\\hello.TXT");
    EXPECT_EQ(CompleteTextName(texts, "gone"), "gone");
    EXPECT_EQ(CompleteTextName(texts, "other.txt"), "other.txt");

    AddTime(H9);
    Row(monday, H9, 0, "news");
    TTextSchedule schedule = Loaded(monday, monday + 6);
    schedule.SetCurrent("NEWS.rtf");
    // The row says just "news"; loading completed it to news.RTF, and the comparison with the
    // current text ignores case.
    EXPECT_EQ(schedule.CellValue(0, 0), 1);
    // Loading alone leaves the table as it was; storing the block is what writes the completed
    // name back.
    schedule.StoreBlock(0, 0);
    EXPECT_EQ(Rows(monday, H9), std::vector<std::string>{"0:news.RTF"});
}

TEST_F(TextScheduleTest, EveryNthDayIsAssignedAndRemovedByTheClickedCell)
{
    AddTime(H9);
    Row(monday + 14, H9, 0, "news.txt");
    TTextSchedule schedule = Loaded(monday, monday + 27);
    schedule.SetCurrent("news.txt");
    // The last argument is the step in days: 7 takes columns 0, 7, 14 and 21 of the 28, while 0
    // means the clicked cell alone. The clicked cell is empty, so the whole series is an
    // assignment, and day 14, which already has the text, neither loses it nor gets it twice.
    schedule.ToggleCurrent(0, 0, 7);
    for (int week = 0; week < 4; ++week)
        EXPECT_EQ(Rows(monday + 7 * week, H9), std::vector<std::string>{"0:news.txt"}) << week;
    EXPECT_TRUE(Rows(monday + 1, H9).empty());
    EXPECT_EQ(schedule.Total(), 4);

    // This row lies on a Thursday, off the weekly step, and must outlive the removal below.
    Row(monday + 3, H9, 0, "news.txt");
    schedule.Load({});
    // Column 7 holds the text, so this click removes. The series runs forward from the clicked day
    // over 7, 14 and 21, which is why the first Monday keeps its text.
    schedule.ToggleCurrent(0, 7, 7);
    EXPECT_EQ(Rows(monday, H9), std::vector<std::string>{"0:news.txt"});
    for (int week = 1; week < 4; ++week)
        EXPECT_TRUE(Rows(monday + 7 * week, H9).empty()) << week;
    EXPECT_EQ(Rows(monday + 3, H9), std::vector<std::string>{"0:news.txt"});
}

TEST_F(TextScheduleTest, RemovingTheMiddleTextRenumbersTheRest)
{
    AddTime(H9);
    Row(monday, H9, 0, "a.txt");
    Row(monday, H9, 1, "b.txt");
    Row(monday, H9, 2, "c.txt");
    TTextSchedule schedule = Loaded(monday, monday + 6);
    schedule.SetCurrent("B.TXT");
    // A cell's value is the text's place counted from 1, so number 1 in the table shows as 2. Case
    // is ignored here and in the removal.
    EXPECT_EQ(schedule.CellValue(0, 0), 2);
    schedule.ToggleCurrent(0, 0, 0);
    EXPECT_EQ(Rows(monday, H9), (std::vector<std::string>{"0:a.txt", "1:c.txt"}));
}

TEST_F(TextScheduleTest, ValuesFollowTheModeAndTheCurrentText)
{
    AddTime(H9);
    Row(monday, H9, 0, "a.txt");
    Row(monday, H9, 1, "b.txt");
    Row(monday + 1, H9, 0, "b.txt");
    TTextSchedule schedule = Loaded(monday, monday + 6);
    schedule.SetMode(TTextViewMode::All);
    // Without a current text the values and the total are 0, although the table holds three rows.
    EXPECT_EQ(schedule.CellValue(0, 0), 0);
    EXPECT_EQ(schedule.Total(), 0);
    schedule.SetCurrent("b.txt");
    EXPECT_EQ(schedule.CellValue(0, 0), 2);
    // The 3 matches all rows of the period, two on Monday and one on Tuesday. In the Selected mode
    // below the total is 2, one for each cell that holds b.txt.
    EXPECT_EQ(schedule.Total(), 3);
    EXPECT_TRUE(schedule.Plans()[0].Blocks[1].Marked);
    schedule.SetMode(TTextViewMode::Selected);
    EXPECT_EQ(schedule.CellValue(0, 0), 2);
    EXPECT_EQ(schedule.CellValue(0, 1), 1);
    EXPECT_EQ(schedule.Total(), 2);
    EXPECT_EQ(schedule.CountOf("a.txt"), 1);
    EXPECT_EQ(schedule.CountOf("never.txt"), 0);

    TReportGrid grid;
    schedule.FillGrid(grid);
    // Cells takes the column first, then the row. Three rows stand above the only time, which
    // therefore sits in row 3, and the column of times makes eight with the seven days. A cell
    // with value 0 is left blank, as on Wednesday in column 3.
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.ColCount(), 8);
    EXPECT_EQ(grid.Cells(0, 3), "09:00");
    EXPECT_EQ(grid.Cells(1, 1), "7");
    EXPECT_EQ(grid.Cells(1, 2), "1");
    EXPECT_EQ(grid.Cells(1, 3), "2");
    EXPECT_EQ(grid.Cells(3, 3), "");
}

TEST_F(TextScheduleTest, HiddenTimesAreNeitherShownNorTouched)
{
    AddTime(H9, 255);
    AddTime(H18);
    Row(monday, H9, 0, "a.txt");
    TScheduleFilter filter;
    filter.HiddenColors.insert(255);
    TTextSchedule schedule = Loaded(monday, monday + 6, filter);
    ASSERT_EQ(schedule.Plans().size(), 1U);
    // Plans holds the shown times only, so index 0 is 18:00 here and the toggle below acts on that
    // time, not on 9:00.
    EXPECT_EQ(schedule.Plans()[0].TimeMs, H18);
    schedule.SetCurrent("a.txt");
    schedule.ToggleCurrent(0, 0, 0);
    EXPECT_EQ(Rows(monday, H9), std::vector<std::string>{"0:a.txt"});
    EXPECT_EQ(Rows(monday, H18), std::vector<std::string>{"0:a.txt"});
    // Colours are listed even when the filter hides them.
    EXPECT_EQ(schedule.Colors(), (std::vector<int32_t>{255, 0}));
}

TEST_F(TextScheduleTest, TextsAreReorderedOnlyAtComingMoments)
{
    AddTime(H9);
    for (const TDateTime day : {monday, monday + 1}) {
        Row(day, H9, 0, "a.txt");
        Row(day, H9, 1, "b.txt");
        Row(day, H9, 2, "c.txt");
    }
    TTextSchedule schedule = Loaded(monday, monday + 6);
    // Noon on Monday: that day's 9:00 has passed, Tuesday's is still to come.
    const TDateTime now = monday + 0.5;
    EXPECT_EQ(schedule.MoveText(0, 0, 0, 2, now), TTextMove::Refused);
    EXPECT_EQ(Rows(monday, H9), (std::vector<std::string>{"0:a.txt", "1:b.txt", "2:c.txt"}));
    // The text is taken out and put in at the target place, so moving 0 to 2 turns a, b, c into b,
    // c, a. It is not a swap of the two.
    EXPECT_EQ(schedule.MoveText(0, 1, 0, 2, now), TTextMove::Moved);
    EXPECT_EQ(Rows(monday + 1, H9), (std::vector<std::string>{"0:b.txt", "1:c.txt", "2:a.txt"}));
    EXPECT_EQ(schedule.MoveText(0, 1, 2, 0, now), TTextMove::Moved);
    EXPECT_EQ(Rows(monday + 1, H9), (std::vector<std::string>{"0:a.txt", "1:b.txt", "2:c.txt"}));
    // A move onto its own place changes nothing and is refused, as is place 3, since three texts
    // have the places 0 to 2.
    EXPECT_EQ(schedule.MoveText(0, 1, 1, 1, now), TTextMove::Refused);
    EXPECT_EQ(schedule.MoveText(0, 1, 1, 3, now), TTextMove::Refused);
}

// Office A has the schedule open when office B assigns or removes a text at Monday 9:00:
// A's own assignment, removal or reordering in that cell keeps B's change; an order of A's own
// that B's change has made meaningless is not written, and A's cell shows B's rows.
TEST_F(TextScheduleTest, AnotherOfficesChangeOfACellSurvivesTheSchedulesOwn)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;              // at the start
        std::function<void(TTextSchedule&)> other;  // B, on its own schedule
        std::function<void(TTextSchedule&)> mine;   // A, on the schedule read before
        std::vector<std::string> stored;
    };
    // A day before the cell's date, so that no move is refused for coming too late.
    const TDateTime now = monday - 1;
    // Builds a step that clicks the Monday cell with the given text; whether it assigns or removes
    // depends on what that cell holds when it runs.
    const auto toggle = [](const char* text) {
        return [text](TTextSchedule& schedule) {
            schedule.SetCurrent(text);
            schedule.ToggleCurrent(0, 0, 0);
        };
    };
    const Case cases[] = {
        {"assign beside",
         {"a.txt"},
         toggle("b.txt"),
         toggle("c.txt"),
         {"0:a.txt", "1:b.txt", "2:c.txt"}},
        {"remove beside",
         {"a.txt", "b.txt"},
         toggle("c.txt"),
         toggle("a.txt"),
         {"0:b.txt", "1:c.txt"}},
        {"reorder after a removal",
         {"a.txt", "b.txt", "c.txt"},
         toggle("b.txt"),
         [&](TTextSchedule& schedule) {
             // Place 2 existed when A read a, b, c, but after B took out b.txt only places 0 and 1
             // are left. The move is dropped and the block takes over the stored names.
             EXPECT_EQ(schedule.MoveText(0, 0, 0, 2, now), TTextMove::Reread);
             EXPECT_EQ(schedule.Plans()[0].Blocks[0].Names,
                       (std::vector<std::string>{"a.txt", "c.txt"}));
         },
         {"0:a.txt", "1:c.txt"}},
    };
    AddTime(H9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExecStationSql("DELETE FROM \"" + textSet + "\"");
        for (size_t i = 0; i < c.rows.size(); ++i)
            Row(monday, H9, static_cast<int>(i), c.rows[i]);
        // A must read before B's process changes the cell; otherwise A would already know the
        // change and the case would prove nothing.
        TTextSchedule officeA = Loaded(monday, monday + 6);
        ASSERT_TRUE(RunInChildProcess([&] {
            TTextSchedule officeB = Loaded(monday, monday + 6);
            c.other(officeB);
            return true;
        }));
        c.mine(officeA);
        EXPECT_EQ(Rows(monday, H9), c.stored);
    }
}

TEST_F(TextScheduleTest, TimesAreAddedOnceAndRemovedWithTheirAssignments)
{
    AddTime(H9);
    TTextSchedule schedule(textNet, textSet, texts);
    EXPECT_FALSE(schedule.AddTime(H9));
    // The result tests as false while no day uses the time.
    EXPECT_FALSE(schedule.FirstUseOfTime(H9));
    Row(monday + 3, H9, 0, "a.txt");
    // 18:00 was never added as a time, so this row shows that deleting 9:00 takes only its own
    // assignments.
    Row(monday + 1, H18, 0, "a.txt");
    EXPECT_EQ(schedule.FirstUseOfTime(H9), monday + 3);
    schedule.DeleteTime(H9);
    EXPECT_TRUE(Rows(monday + 3, H9).empty());
    EXPECT_EQ(Rows(monday + 1, H18).size(), 1U);
    // Adding succeeds again, which proves that the time itself was deleted along with its rows.
    EXPECT_TRUE(schedule.AddTime(H9));
    EXPECT_EQ(schedule.FirstDayOf("A.TXT"), monday + 1);
}

TEST_F(TextScheduleTest, OldAssignmentsArePurged)
{
    Row(monday - 94, H9, 0, "old.txt");
    Row(monday - 93, H9, 0, "kept.txt");
    // The limit counts whole days: 93 days before Monday is kept although 0.7 of a day has passed
    // since midnight, and 94 days is purged.
    TTextSchedule(textNet, textSet, texts).PurgeOld(monday + 0.7);
    EXPECT_TRUE(Rows(monday - 94, H9).empty());
    EXPECT_EQ(Rows(monday - 93, H9).size(), 1U);
}

TEST_F(TextScheduleTest, CleaningSetsAsideOnlyUnscheduledTexts)
{
    for (const char* name : {"#intro.rtf", "_jingle.txt", "today.txt", "past.txt", "free.RTF"})
        std::ofstream(texts / name) << name;
    std::ofstream(texts / "free.bak") << "older";
    // Noon is after this 9:00 row, yet a text scheduled for the current day still counts as used,
    // and the differing case does not matter. The row of the day before no longer protects
    // past.txt.
    Row(monday, H9, 0, "TODAY.TXT");
    Row(monday - 1, H9, 0, "past.txt");
    const auto setAside = SetAsideUnusedTexts(texts, texts, textSet, monday + 0.5);
    // Names that begin with # or _ stay although no row mentions them.
    EXPECT_EQ(setAside, (std::vector<std::string>{"free.RTF", "past.txt"}));
    for (const char* kept : {"#intro.rtf", "_jingle.txt", "today.txt"})
        EXPECT_TRUE(fs::exists(texts / kept)) << kept;
    EXPECT_FALSE(fs::exists(texts / "past.txt"));
    EXPECT_TRUE(fs::exists(texts / "past.bak"));
    std::ifstream replaced(texts / "free.bak");
    // Each file was filled with its own name, so this content shows that free.RTF took the place
    // of the older free.bak.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(replaced), {}), "free.RTF");
}

TEST_F(TextScheduleTest, FilterTemplatesKeepHoursAndHiddenColours)
{
    TIniFile ini(dir.file("Texts.ini"));
    ini.WriteInteger("Morning", "Hours", 16711680);
    // Each hidden colour is a key of its own with a false value; a colour without a key, such as
    // 65281 below, is shown.
    ini.WriteBool("Morning", "255", false);
    ini.WriteBool("Morning", "65280", false);
    const TScheduleFilter filter = ReadFilterTemplate(ini, "Morning");
    EXPECT_TRUE(filter.Shows(7 * 3600000, 0));
    EXPECT_FALSE(filter.Shows(8 * 3600000, 0));
    EXPECT_FALSE(filter.Shows(3 * 3600000, 255));
    EXPECT_FALSE(filter.Shows(3 * 3600000, 65280));
    EXPECT_TRUE(filter.Shows(3 * 3600000, 65281));

    // The list gives the colours to go through, but only hidden ones get a key. Colour 0 is shown,
    // so it leaves none, and reading the copy gives back the same filter.
    WriteFilterTemplate(ini, "Copy", filter, {65281, 65280, 255, 0});
    EXPECT_EQ(ini.ReadString("Copy", "Hours", ""), "16711680");
    EXPECT_EQ(ini.ReadString("Copy", "255", ""), "0");
    EXPECT_FALSE(ini.ValueExists("Copy", "0"));
    const TScheduleFilter again = ReadFilterTemplate(ini, "Copy");
    EXPECT_EQ(again.Hours, filter.Hours);
    EXPECT_EQ(again.HiddenColors, filter.HiddenColors);
}

// A new template is refused when its name is taken. Another office, a real second process,
// creates a template "Morning" while this one's creation of a template of that name waits for
// the file's lock: this one is told the name is taken, and the other office's template stays.
TEST_F(TextScheduleTest, ATemplateAnotherOfficeCreatesMeanwhileIsToldTakenNotOverwritten)
{
    const auto path = dir.file("Texts.ini");
    TIniFile ini(path);
    // An empty string means the template was created; otherwise the result is the message for the
    // user.
    EXPECT_EQ(CreateFilterTemplate(ini, "Day", TScheduleFilter{}, {255}), "");
    EXPECT_EQ(CreateFilterTemplate(ini, "Day", TScheduleFilter{}, {255}),
              "Такой шаблон уже существует");
    IniLockChild other(path, [](TIniFile& file) { file.WriteInteger("Morning", "Hours", 7); });
    std::string told;
    // The creation starts while the other process holds the lock and goes on once "Morning" has
    // been written. The check for a taken name therefore has to happen under the lock: one made
    // before the wait would find the name free.
    EXPECT_EQ(other.LetGoWhileWaiting(
                  [&] { told = CreateFilterTemplate(ini, "Morning", TScheduleFilter{}, {}); }),
              "changed");
    EXPECT_EQ(told, "Такой шаблон уже существует");
    // A new TIniFile reads what is in the file, and its single key shows that nothing of the
    // refused template was mixed in.
    EXPECT_EQ(TIniFile(path).ReadSectionValues("Morning"), (std::vector<std::string>{"Hours=7"}));
}

}  // namespace
