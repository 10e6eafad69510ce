/*
 * Exercises the working day from the time arithmetic up to edits stored in the table. The first
 * tests feed plain values to ComputeHourTotals, ComputeRunningTimes, NextDay and CheckPath. The
 * WorkDayTest cases place rows in the tables of a test station, act on a TPListDay and then
 * compare the stored rows, the shown hour and the flags.
 */
#include "office/dayedit/Fr_PlistDay.h"

#include <gtest/gtest.h>

#include "office/dayedit/DayEditTestStation.h"
#include "shared/Engine.h"

namespace {

// A plain date below 2099, so it does not collide with the special lists.
const TDateTime kDay = EncodeDate(2026, 3, 16);

using Rows = std::vector<std::string>;

TEST(HourTotals, ColourAndTotalOfAnHour)
{
    struct Case {
        const char* name;
        std::vector<TDayRowTime> rows;
        double total;
        THourTabState state;
    };
    // Row values are hour, unfilled and net milliseconds. Twice 1800000 ms makes exactly 3600 s,
    // while 3599900 ms gives 3599.9 s and counts as short. One unfilled row sets the total to -1
    // however long the others are.
    const Case cases[] = {
        {"empty hour", {}, 0, THourTabState::Normal},
        {"exactly an hour", {{5, false, 1800000}, {5, false, 1800000}}, 3600, THourTabState::Normal},
        {"a tenth short", {{5, false, 3599900}}, 3599.9, THourTabState::Short},
        {"unfilled position beats long rows", {{5, false, 4000000}, {5, true, 0}, {5, false, 100}}, -1,
         THourTabState::Unfilled},
        {"negative net adds nothing", {{5, false, 3600000}, {5, false, 0}}, 3600, THourTabState::Normal},
        {"other hours ignored", {{4, true, 0}, {-1, false, 5}, {24, false, 7}}, 0, THourTabState::Normal},
    };
    for (const Case& c : cases) {
        const auto totals = ComputeHourTotals(c.rows);
        // Only hour 5 is read, so rows of hour 4 and the out-of-range hours -1 and 24 must leave
        // it at 0.
        EXPECT_DOUBLE_EQ(totals[5], c.total) << c.name;
        EXPECT_EQ(HourTabState(totals[5]), c.state) << c.name;
    }
}

TEST(HourTotals, NegativeNetLengthOfARowCountsAsNothing)
{
    auto station = std::make_unique<DayEditStation>();
    // The first song nets 100 - 60 - 60 = -20 s. Added as it is, it would pull the total down to
    // 3580 instead of 3600.
    DayEditStation::AddHour(
        kEditListTable, kDay, 3,
        {{"\\A.MP3", "A", 100, etMusic, 60, 60}, {"\\B.MP3", "B", 3600, etMusic, 0, 0}});
    TPListDay day;
    day.CurrentDate = kDay;
    day.RefreshList();
    EXPECT_DOUBLE_EQ(day.HourTotals[3], 3600);
}

TEST(RunningTimes, StartsStopsAndTotal)
{
    struct Case {
        const char* name;
        std::vector<TTestElement> hour;
        std::vector<int64_t> starts;
        std::vector<int64_t> stops;
        int64_t total;
    };
    // With a mix-in of 5 s the second element starts at 180 - 5 = 175 s and ends at 175 + 120 =
    // 295 s. A mix-out of 10 s ends the first element at 170 s, where the second begins.
    const Case cases[] = {
        {"mix-in laps over the previous", {{"a", "", 180}, {"b", "", 120, etMusic, 5}}, {0, 175000}, {180000, 295000},
         295000},
        {"mix-out shortens", {{"a", "", 180, etMusic, 0, 10}, {"b", "", 60}}, {0, 170000}, {170000, 230000}, 230000},
        {"empty hour", {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<TMediaFileRec> hour;
        for (const TTestElement& t : c.hour)
            hour.push_back(DayEditStation::Element(t));
        // Starting at -1 shows that the total is written for an empty hour as well, where 0 is
        // expected.
        int64_t total = -1;
        const auto times = ComputeRunningTimes(hour, &total);
        // Stops here on a wrong size, since the loop below indexes the expected lists by the
        // result.
        ASSERT_EQ(times.size(), c.starts.size()) << c.name;
        for (size_t i = 0; i < times.size(); ++i) {
            EXPECT_EQ(times[i].StartMs, c.starts[i]) << c.name << " " << i;
            EXPECT_EQ(times[i].StopMs, c.stops[i]) << c.name << " " << i;
        }
        EXPECT_EQ(total, c.total) << c.name;
    }
    // Times are fractions of a day: 175000 ms of 86400000 is 2 minutes 55 seconds.
    EXPECT_EQ(DayTimeToText(1, 175000 / 86400000.0), "00:02:55");
}

TEST(NextDay, AfterTheLastAcceptedDayOrToday)
{
    const TDateTime today = EncodeDate(2026, 3, 15);
    // Each accepted day moves the candidate on by one, from today to today + 3.
    EXPECT_EQ(NextDay({today, today + 1, today + 2}, today), today + 3);
    EXPECT_EQ(NextDay({today - 7}, today), today);
    // Yesterday lies before the candidate, and the two special day numbers lie past the 2099
    // limit, so today remains.
    EXPECT_EQ(NextDay({today - 1, 73050, 73045}, today), today);
    // The time of day must not leak into the result.
    EXPECT_EQ(NextDay({}, today + 0.7), today);
}

TEST(CheckPath, StoredWithoutTheMediaFolderOfAnyLetterCase)
{
    EXPECT_EQ(CheckPath("D:\\Music", "D:\\Music\\Rock\\A.mp3"), "\\Rock\\A.mp3");
    EXPECT_EQ(CheckPath("D:\\Music", "d:\\MUSIC\\Rock\\A.mp3"), "\\Rock\\A.mp3");
    // Letter case is ignored for Cyrillic folder names too.
    EXPECT_EQ(CheckPath("D:\\Музыка", "D:\\МУЗЫКА\\A.mp3"), "\\A.mp3");
    EXPECT_EQ(CheckPath("D:\\Music", "E:\\Other\\A.mp3"), "E:\\Other\\A.mp3");
    // The folder name is only the beginning of a longer one here, so the path stays whole.
    EXPECT_EQ(CheckPath("D:\\Music", "D:\\Musical\\A.mp3"), "D:\\Musical\\A.mp3");
    EXPECT_EQ(CheckPath("", "D:\\A.mp3"), "D:\\A.mp3");
}

class WorkDayTest : public ::testing::Test {
protected:
    DayEditStation station;
    TPListDay day;

    // Sets the date directly instead of calling SetCurrentDate, which would empty the rows a test
    // has just placed in the working table.
    void OpenHour(int hour)
    {
        day.CurrentDate = kDay;
        day.TabHourChange(hour);
    }
    std::vector<std::string> ShownPaths() const
    {
        std::vector<std::string> paths;
        for (const TMediaFileRec& e : day.HourList)
            paths.push_back(e.Path.str());
        return paths;
    }
};

TEST_F(WorkDayTest, OpeningADayCopiesItsAcceptedRowsAfterTheMarker)
{
    // The accepted day has a marker of its own; the copy must still end up with just one.
    DayEditStation::AddMarker(kPlayListTable, kDay);
    DayEditStation::AddHour(kPlayListTable, kDay, 2, {{"\\A.MP3", "A"}, {"\\B.MP3", "B"}});
    // A row of the following day shows that the copy is limited to the day opened.
    DayEditStation::AddHour(kPlayListTable, kDay + 1, 2, {{"\\OTHER.MP3", "C"}});
    ASSERT_TRUE(day.SetCurrentDate(kDay));
    // Rows are written as hour/position/path, so the marker reads -1/-1/ with an empty path.
    EXPECT_EQ(DayEditStation::DayRows(kEditListTable, kDay),
              (Rows{"-1/-1/", "2/0/\\A.MP3", "2/1/\\B.MP3"}));
    EXPECT_EQ(DayEditStation::RowCount(kEditListTable), 3u);
    EXPECT_EQ(day.CurrentDate, kDay);
    EXPECT_NE(day.OpenedFingerprint, 0u);
}

TEST_F(WorkDayTest, OpeningADayWithoutAcceptedRowsLeavesOnlyTheMarker)
{
    ASSERT_TRUE(day.SetCurrentDate(kDay));
    EXPECT_EQ(DayEditStation::DayRows(kEditListTable, kDay), (Rows{"-1/-1/"}));
    // 0 stands for a day that had no accepted rows when it was opened.
    EXPECT_EQ(day.OpenedFingerprint, 0u);
}

TEST_F(WorkDayTest, KeepingChangesLeavesTheDayAsItWas)
{
    DayEditStation::AddHour(kEditListTable, kDay, 1, {{"\\A.MP3", "A"}});
    OpenHour(1);
    // Only a changed day raises the question, so the flag has to be set by hand here.
    day.SetFlagChange(true);
    station.dialogs.Answer(mrNo);
    EXPECT_FALSE(day.SetCurrentDate(kDay + 1));
    EXPECT_EQ(day.CurrentDate, kDay);
    // The refusal must come before anything is deleted or copied: row, date and shown hour are all
    // as before.
    EXPECT_EQ(DayEditStation::RowCount(kEditListTable), 1u);
    EXPECT_EQ(ShownPaths(), (std::vector<std::string>{"\\A.MP3"}));
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Изменения, которые Вы не сохранили будут утеряны\rВы действительно не хотите их сохранить?");

    station.dialogs.Answer(mrYes);
    // Date 0 opens no day, so nothing is written after the old rows are gone, not even a marker.
    EXPECT_TRUE(day.SetCurrentDate(0));
    EXPECT_EQ(DayEditStation::RowCount(kEditListTable), 0u);
    EXPECT_FALSE(day.ChangedFlag);
    EXPECT_TRUE(WorkingListIndex.empty());
}

TEST_F(WorkDayTest, AnUnfinishedDayIsOfferedAgain)
{
    DayEditStation::AddHour(kEditListTable, kDay, 1, {{"\\A.MP3", "A"}});
    // Declining leaves the rows in the table, which is why the second call can offer the same day
    // again.
    station.dialogs.Answer(mrNo);
    EXPECT_FALSE(day.CheckRestore());
    // The date is set only after a Yes.
    EXPECT_EQ(day.CurrentDate, 0);
    station.dialogs.Answer(mrYes);
    EXPECT_TRUE(day.CheckRestore());
    EXPECT_EQ(day.CurrentDate, kDay);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Обнаружен незавершенный плейлист. Желаете продолжить его редактировать?");
}

TEST_F(WorkDayTest, RefreshBuildsTotalsPathIndexAndTheShownHour)
{
    DayEditStation::AddMarker(kEditListTable, kDay);
    // The second position is stored before the first, so the shown hour comes out right only if it
    // is sorted by position.
    DayEditStation::AddHour(kEditListTable, kDay, 4, {{"\\B.MP3", "B", 100}}, 1);
    DayEditStation::AddHour(kEditListTable, kDay, 4, {{"\\A.MP3", "A", 200}}, 0);
    DayEditStation::AddHour(kEditListTable, kDay, 9, {{"", "", 60}});
    OpenHour(4);
    EXPECT_EQ(ShownPaths(), (std::vector<std::string>{"\\A.MP3", "\\B.MP3"}));
    EXPECT_DOUBLE_EQ(day.HourTotals[4], 300);
    // The row has a length of 60 but no path, and the unfilled position wins over the length.
    EXPECT_DOUBLE_EQ(day.HourTotals[9], -1);
    // Two songs and the unfilled position are indexed; the marker is not.
    ASSERT_EQ(WorkingListIndex.size(), 3u);
    // The index follows the table order, unlike the shown hour, so the song stored first comes
    // first.
    EXPECT_EQ(WorkingListIndex[0].first, "\\B.MP3");
    EXPECT_EQ(WorkingListIndex[0].second, 4);
}

TEST_F(WorkDayTest, EditingCommandsRewriteTheShownHour)
{
    DayEditStation::AddHour(kEditListTable, kDay, 6,
                            {{"\\A.MP3", "A"}, {"\\B.MP3", "B"}, {"\\C.MP3", "C"}});
    OpenHour(6);

    // The target is the final index: A, B, C becomes B, C, A.
    day.MoveItemSong(0, 2);
    EXPECT_EQ(DayEditStation::DayRows(kEditListTable, kDay),
              (Rows{"6/0/\\B.MP3", "6/1/\\C.MP3", "6/2/\\A.MP3"}));
    EXPECT_TRUE(day.ChangedFlag);

    day.MoveItemSong(1, 99);  // past the end: the last position
    // Loads the hour again from the table, which proves that the move was stored and not just made
    // in memory.
    day.RefreshList();
    EXPECT_EQ(ShownPaths(), (std::vector<std::string>{"\\B.MP3", "\\A.MP3", "\\C.MP3"}));

    day.SelIndex = 0;
    day.DeleteSelected();
    EXPECT_EQ(ShownPaths(), (std::vector<std::string>{"\\A.MP3", "\\C.MP3"}));

    day.SelIndex = 1;
    // Inserted at the selection between A and C. The block then stands at the selected index, so
    // SetCommandLength below reaches it without a new selection.
    day.InsertBlock(0, 90);
    ASSERT_EQ(day.HourList.size(), 3u);
    EXPECT_EQ(day.HourList[1].Kind, etCommand);
    EXPECT_EQ(day.HourList[1].Path.str(), "0");
    EXPECT_EQ(day.HourList[1].Title.str(), "Рекламный блок");
    EXPECT_FLOAT_EQ(day.HourList[1].Mix.Length, 90);
    day.SetCommandLength(120);
    EXPECT_FLOAT_EQ(day.HourList[1].Mix.Length, 120);

    day.SelIndex = 7;  // an invalid selection changes nothing
    day.DeleteSelected();
    EXPECT_EQ(day.HourList.size(), 3u);
}

TEST_F(WorkDayTest, MovesThatGoNowhereChangeNothing)
{
    DayEditStation::AddHour(kEditListTable, kDay, 6, {{"\\A.MP3", "A"}, {"\\B.MP3", "B"}});
    OpenHour(6);
    // The pairs cover a negative target, a negative source and equal positions. With two elements,
    // 5 and 7 are both limited to 1 and become equal as well.
    for (auto [from, to] : {std::pair{0, -1}, std::pair{-1, 0}, std::pair{1, 1}, std::pair{5, 7}})
        day.MoveItemSong(from, to);
    // A move without effect must not mark the day as changed, or the user would be asked about
    // changes he never made.
    EXPECT_FALSE(day.ChangedFlag);
    EXPECT_EQ(DayEditStation::DayRows(kEditListTable, kDay), (Rows{"6/0/\\A.MP3", "6/1/\\B.MP3"}));
}

TEST_F(WorkDayTest, ADropFillsAnUnfilledPositionOfItsKindElseInserts)
{
    // The unfilled jingle at 1 and the unfilled music at 2 allow both outcomes of a drop to be
    // tested.
    DayEditStation::AddHour(
        kEditListTable, kDay, 8,
        {{"\\A.MP3", "A"}, {"", "", 0, etJingle}, {"", "", 0, etMusic}, {"\\Z.MP3", "Z"}});
    OpenHour(8);
    const std::string jingles = OfficeSettings.Jingles;
    // The full path loses the jingle folder on the way in, so the list shows "\ID.WAV" alone.
    day.WriteFileInList(1, DayEditStation::Element({jingles + "\\ID.WAV", "", 10, etJingle}), false);
    EXPECT_EQ(ShownPaths(), (std::vector<std::string>{"\\A.MP3", "\\ID.WAV", "", "\\Z.MP3"}));

    // Position 2 is unfilled but waits for music, so the jingle is inserted and the gap moves on
    // to 3.
    day.WriteFileInList(2, DayEditStation::Element({"\\J2.WAV", "", 10, etJingle}), false);
    EXPECT_EQ(ShownPaths(), (std::vector<std::string>{"\\A.MP3", "\\ID.WAV", "\\J2.WAV", "", "\\Z.MP3"}));

    // A negative position goes to the front and one past the end is appended, which brings the
    // hour from five elements to seven.
    day.WriteFileInList(-3, DayEditStation::Element({"\\FIRST.MP3", "F"}), false);
    day.WriteFileInList(99, DayEditStation::Element({"\\LAST.MP3", "L"}), false);
    EXPECT_EQ(ShownPaths().front(), "\\FIRST.MP3");
    EXPECT_EQ(ShownPaths().back(), "\\LAST.MP3");

    // Replacing overwrites a filled position, so the size stays at seven.
    day.WriteFileInList(0, DayEditStation::Element({"\\OVER.MP3", "O"}), true);
    EXPECT_EQ(ShownPaths().front(), "\\OVER.MP3");
    EXPECT_EQ(ShownPaths().size(), 7u);
}

TEST_F(WorkDayTest, ElementsKeepTheirFieldsThroughTheTable)
{
    TMediaFileRec e = DayEditStation::Element({"\\A.MP3", "Артист", 245.5, etMusic, 1.5, 3.25, "Название"});
    e.Category = "Рок";
    e.Language = "UKR";
    e.Mix.Liner = "LINER.WAV";
    e.Mix.Amplification = -2.5f;
    e.Mix.NoAutoMix = true;
    // Writes the hour without a TPListDay object; opening it afterwards makes the element pass
    // through the row codec in both directions.
    TPListDay::RecordHour(3, {e}, kDay);
    OpenHour(3);
    ASSERT_EQ(day.HourList.size(), 1u);
    const TMediaFileRec& back = day.HourList[0];
    EXPECT_EQ(back.Artist.str(), "Артист");
    EXPECT_EQ(back.Title.str(), "Название");
    EXPECT_EQ(back.Category.str(), "Рок");
    EXPECT_EQ(back.Language.str(), "UKR");
    EXPECT_EQ(back.Mix.Liner.str(), "LINER.WAV");
    // The chosen numbers have exact binary forms, so a difference would come from the table and
    // not from rounding.
    EXPECT_FLOAT_EQ(back.Mix.Length, 245.5f);
    EXPECT_FLOAT_EQ(back.Mix.MixIn, 1.5f);
    EXPECT_FLOAT_EQ(back.Mix.MixOut, 3.25f);
    EXPECT_FLOAT_EQ(back.Mix.Amplification, -2.5f);
    EXPECT_TRUE(back.Mix.NoAutoMix);
}

TEST(SpecialDays, CaptionsOfTheReservedDayNumbers)
{
    EXPECT_EQ(DayCaption(73050), "Дежурный");
    EXPECT_EQ(DayCaption(73049), "Траурный");
    EXPECT_EQ(DayCaption(73045), "Религиозный");
    // An ordinary date falls through to the date text.
    EXPECT_EQ(DayCaption(EncodeDate(2026, 3, 16)), "16.03.2026");
}

}  // namespace
