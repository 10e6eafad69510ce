/*
 * Checks the history queries, the play map, the positioning of the window and the two-step delete
 * against a test station. Play puts rows straight into the history table, and queued dialog
 * answers stand in for the user. A test that touches the table or a window creates its
 * RotationStation first.
 */
#include "office/rotation/Fr_History.h"

#include <gtest/gtest.h>

#include "office/rotation/RotationTestSupport.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

namespace {

const TDateTime kMay10 = EncodeDate(2026, 5, 10);

// FTime is written as 180000 and expected back from ReadHistoryDate as a length of 180 seconds.
void Play(TDateTime date, int hour, int number, const std::string& path, int type = 0)
{
    RotationStation::AddRow(kHistoryTable, {{"FDate", SqlValue(static_cast<int64_t>(date))},
                                            {"FHour", SqlValue(int64_t{hour})},
                                            {"FNumber", SqlValue(int64_t{number})},
                                            {"FPath", SqlValue(path)},
                                            {"FName", SqlValue(path + " title")},
                                            {"FType", SqlValue(int64_t{type})},
                                            {"FTime", SqlValue(int64_t{180000})}});
}

TEST(SongHistory, PlaysNewestFirstAndTheMap)
{
    RotationStation station;
    for (int hour : {9, 14, 20})
        Play(kMay10, hour, 1, "\\A.MP3");
    Play(kMay10 + 2, 6, 1, "\\A.MP3");
    Play(kMay10 + 2, 6, 0, "\\B.WAV", 5);
    // A row with negative hour and number must not show up among the items of its date.
    Play(kMay10 + 2, -1, -1, "");
    // A reserved day: it must sort after the real dates and appear under its list name.
    Play(73050, 1, 0, "\\B.WAV", 5);
    const auto plays = ReadPlays("\\A.MP3");
    ASSERT_EQ(plays.size(), 4u);
    EXPECT_EQ(plays[0].Date, kMay10 + 2);
    EXPECT_EQ(plays[0].Position, 1);
    const auto map = PlayMap(plays);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0][0], "12.05.2026");
    // Columns are the hour plus one: 6 gives 7, while 9, 14 and 20 give 10, 15 and 21. Column 11
    // is hour 10, without a play.
    EXPECT_EQ(map[0][7], "X");
    EXPECT_EQ(map[1][0], "10.05.2026");
    EXPECT_EQ(map[1][10], "X");
    EXPECT_EQ(map[1][15], "X");
    EXPECT_EQ(map[1][21], "X");
    EXPECT_EQ(map[1][11], "");

    const auto hours = ReadHistoryDate(kMay10 + 2);
    ASSERT_EQ(hours[6].size(), 2u);
    EXPECT_EQ(hours[6][0].Kind, 5);
    EXPECT_FLOAT_EQ(hours[6][0].Mix.Length, 180);
    EXPECT_EQ(ReadHistoryDates().back(), 73050);
    EXPECT_EQ(HistoryDateText(73050), "Дежурный");

    TFrm_History window;
    window.OpenPos(plays[0].Hour, plays[0].Position, plays[0].Date);
    EXPECT_EQ(window.ShownHour(), 6);
    EXPECT_EQ(window.SGPList->Cells(1, 1), "\\B.WAV title");
    // The song has position 1 in hour 6, after the item at position 0, so it stands on row 2 under
    // the heading.
    EXPECT_EQ(window.SGPList->Row(), 2);
    EXPECT_EQ(window.SGHist->RowCount(), 5) << "the song's four plays";
}

TEST(SongHistory, AFileNeverPlayedOpensNoWindow)
{
    RotationStation station;
    ShowSongHistory("\\NEVER.MP3");
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "В базе записей об этом файле не найдено!");
}

TEST(SongHistory, WhenDeletingADayWarnsTwice)
{
    const TDateTime today = EncodeDate(2026, 3, 15);
    // Three days back is within the week; ten days back is not, and then warns only when fewer
    // than three dates exist.
    EXPECT_TRUE(DeleteNeedsWarning(today - 3, 5, today));
    EXPECT_FALSE(DeleteNeedsWarning(today - 10, 5, today));
    EXPECT_TRUE(DeleteNeedsWarning(today - 10, 2, today));
    EXPECT_FALSE(DeleteNeedsWarning(73050, 3, today));
    EXPECT_TRUE(DeleteNeedsWarning(73050, 2, today));

    RotationStation station;
    Play(today - 3, 1, 0, "\\A.MP3");
    Play(today - 10, 1, 0, "\\A.MP3");
    TFrm_History window;
    // Dates ascend, so row 2 is the newer day, today - 3. With two dates in the table the second
    // question is due.
    GridSelectRow(*window.SGDate, 2);
    station.dialogs.Answer(mrYes);
    station.dialogs.Answer(mrNo);
    window.BtnDeleteClick();
    // Yes followed by no must delete nothing; two yes answers below remove that day alone.
    EXPECT_EQ(ReadHistoryDates().size(), 2u);
    station.dialogs.Answer(mrYes);
    station.dialogs.Answer(mrYes);
    window.BtnDeleteClick();
    EXPECT_EQ(ReadHistoryDates(), (std::vector<TDateTime>{today - 10}));
    EXPECT_EQ(window.SGDate->Cells(0, 1), DateToStr(today - 10));
}

}  // namespace
