/*
 * Checks the music reports, the rights reports and the catalogue song lists against one small log
 * and catalogue. Nearly all tests set a range, run a filling step and compare grid rows as text,
 * without producing a file; the rights reports and song lists need their Load first. The last test
 * goes through the full output path to see how a failure while reading reaches the user. The data
 * mixes kinds, lengths and artist spellings so that each report's rules on what counts give
 * different figures.
 */
#include "office/reports/MusicReports.h"

#include <gtest/gtest.h>

#include "office/reports/ReportFixture.h"
#include "office/reports/ReportTestStation.h"
#include "office/reports/RightsReports.h"
#include "office/reports/SongLists.h"
#include "office/reports/ZMHTML.h"
#include "platform/rtl/Text.h"

namespace {

// An artist longer than the 48 characters older report rows kept.
const std::string LongArtist = "Оркестр имени Первого Городского Фестиваля Песни и Танца";
const std::string LongSource = "Студия звукозаписи Городского Фестиваля";  // 39 characters

// March and April 2024 (no February table); hand-worked figures in each test.
class MusicReportsTest : public testing::Test {
protected:
    void SetUp() override
    {
        HTMLClear();
        // Builds a song row in 2024 and derives its style from the category: Rock is Fast,
        // anything else has none. That gives the grouping by style an empty value to deal with.
        auto song = [](int d, int m, int h, int mi, int s, double size, const char* name,
                       const std::string& artist, const char* category, int type = rtMusic) {
            TRepRow row = RepRow(d, m, 2024, h, mi, s, type, size, name, artist, category);
            row.Style = std::string(category) == "Rock" ? "Fast" : "";
            return row;
        };
        // The start, jingle and error rows lie between the songs to show that they stay out of the
        // music counts.
        AddReportRow(RepRow(1, 3, 2024, 10, 0, 0, rtStart, 0, "Запуск программы", "Version 1"));
        AddReportRow(song(1, 3, 10, 0, 5, 185.4, "Song A", "Artist X", "Rock"));
        AddReportRow(RepRow(1, 3, 2024, 10, 3, 10, rtJingle, 5, "Jingle 1", "", "Jingles"));
        AddReportRow(song(1, 3, 10, 3, 20, 200, "Song B", "Artist Y", "Pop"));
        AddReportRow(song(2, 3, 9, 0, 0, 185.4, "Song A", "Artist X", "Rock"));
        AddReportRow(RepRow(2, 3, 2024, 9, 5, 0, rtError, 0, "Файл не найден"));
        // A play of zero length counts as a play but adds no time.
        AddReportRow(song(5, 4, 8, 0, 0, 0, "Song A", "Artist X", "Rock"));
        // A fill-up play of a song written by the older report writer: the artist cut to 48.
        AddReportRow(song(5, 4, 8, 10, 0, 30, "Song C", CharLeft(LongArtist, 48), "", rtAddition));
        // The catalogue's length of 182.5 s differs from the 185.4 s of the logged plays, so a
        // test can tell which of the two a report uses.
        AddSong({"Song A", "Artist X", 182.5, "Composer A", "Lyricist A", "Source A"});
        AddSong({"Song B", "Artist Y", 200, "Composer B", "Lyricist B", "Source B"});
        AddSong({"Song C", LongArtist, 183.5, "Composer C", "Lyricist C", LongSource});
        // Never played, so it can appear only in the list of songs not played.
        AddSong({"Song D", "Artist Y", 90, "", "", ""});
        range.DateFrom = EncodeDate(2024, 3, 1);
        range.DateTo = EncodeDate(2024, 4, 5);
    }
    void TearDown() override { HTMLClear(); }

    // Returns a whole grid row as text, so one comparison covers every column.
    static std::vector<std::string> Row(const TReportGrid& grid, int row)
    {
        std::vector<std::string> cells;
        for (int c = 0; c < grid.ColCount(); ++c)
            cells.push_back(grid.Cells(c, row));
        return cells;
    }

    ReportTestStation station;
    TRepRange range;
};

}  // namespace

TEST_F(MusicReportsTest, OneSongListsEveryPlayWithTheIntervalAcrossMonths)
{
    TMusicReports reports;
    reports.Range = range;
    reports.Common_GenFile1Music("Artist X", "Song A");
    const TReportGrid& grid = reports.Grid();
    ASSERT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(Row(grid, 0), (std::vector<std::string>{"Дата", "Запуск", "Категория", "Интервал"}));
    // The first play has nothing before it, so its interval is empty.
    EXPECT_EQ(Row(grid, 1), (std::vector<std::string>{"01.03.2024", "10:00:05", "Rock", ""}));
    EXPECT_EQ(Row(grid, 2),
              (std::vector<std::string>{"02.03.2024", "09:00:00", "Rock", "22:59:55"}));
    // From 2 March 09:00 to 5 April 08:00 is one hour short of 34 days; full days are written in
    // front of the time. The two plays lie in different month tables, so the interval carries over
    // from one to the next.
    EXPECT_EQ(Row(grid, 3),
              (std::vector<std::string>{"05.04.2024", "08:00:00", "Rock", "33 23:00:00"}));
}

TEST_F(MusicReportsTest, AReversedRangeReadsEveryMonth)
{
    TMusicReports reports;
    reports.Range = range;
    // The range now runs from 5 April back to 1 March.
    std::swap(reports.Range.DateFrom, reports.Range.DateTo);
    reports.Common_GenFile1Music("Artist X", "Song A");
    EXPECT_EQ(reports.Grid().RowCount(), 4);  // the April play is not lost
}

TEST_F(MusicReportsTest, ByParameterCountsAndSharesPerValue)
{
    TMusicReports reports;
    reports.Range = range;
    reports.Common_GenFileType(spCategory);
    // One caption row and the four music rows. The fill-up play has another type and is left out.
    EXPECT_EQ(reports.Grid().RowCount(), 5);
    EXPECT_EQ(Row(reports.Grid(), 2),
              (std::vector<std::string>{"01.03.2024", "10:03:20", "Artist Y", "Song B", "Pop"}));
    // From here Grid() returns the summary; the list of plays checked above has been replaced.
    reports.Common2_GenFileType(spCategory);
    const TReportGrid& grid = reports.Grid();
    ASSERT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(Row(grid, 0), (std::vector<std::string>{"Категория", "Количество", "% количества",
                                                      "Время", "% времени"}));
    // Rock: 3 plays, 370.8 s; Pop: 1 play, 200 s; together 4 plays, 570.8 s.
    EXPECT_EQ(Row(grid, 1), (std::vector<std::string>{"Rock", "3", " 75.0", "00:06:10", " 65.0"}));
    EXPECT_EQ(Row(grid, 2), (std::vector<std::string>{"Pop", "1", " 25.0", "00:03:20", " 35.0"}));
    // Parts of a second are cut off, not rounded: 570.8 s is shown as 00:09:30.
    EXPECT_EQ(Row(grid, 3), (std::vector<std::string>{"Итого:", "4", "", "00:09:30", ""}));
}

TEST_F(MusicReportsTest, AShareOfAZeroTotalIsAnEmptyCell)
{
    TMusicReports reports;
    reports.Range = range;
    reports.Range.DateFrom = reports.Range.DateTo;  // 05.04: one play of 0 seconds
    reports.Common_GenFileType(spCategory);
    reports.Common2_GenFileType(spCategory);
    // The two shares are worked out separately: one play of one is 100.0, while the time has a
    // zero total and stays empty.
    EXPECT_EQ(Row(reports.Grid(), 1),
              (std::vector<std::string>{"Rock", "1", "100.0", "00:00:00", ""}));
    EXPECT_EQ(ShareText(1, 0), "");
}

TEST_F(MusicReportsTest, GroupedCountsPerValueArtistAndTitle)
{
    TMusicReports reports;
    reports.Range = range;
    reports.Common_GenFileTypeGroup(spStyle);
    const TReportGrid& grid = reports.Grid();
    ASSERT_EQ(grid.RowCount(), 3);
    // The empty style sorts first.
    EXPECT_EQ(Row(grid, 1), (std::vector<std::string>{"", "Artist Y", "Song B", "1", "00:03:20"}));
    // The three plays of Song A, one of them in April, fall into one group: 185.4 + 185.4 + 0 =
    // 370.8 s.
    EXPECT_EQ(Row(grid, 2),
              (std::vector<std::string>{"Fast", "Artist X", "Song A", "3", "00:06:10"}));
}

TEST_F(MusicReportsTest, DayWindowSelectsTheTimesBetweenInEitherOrder)
{
    TMusicReports reports;
    reports.Range = range;
    reports.Range.UseTime = true;
    reports.Range.TimeStart = 10.0 / 24;
    reports.Range.TimeEnd = 8.5 / 24;  // 08:30 to 10:00 once ordered
    reports.Common_GenFile1Music("Artist X", "Song A");
    // Only the play at 09:00 on 2 March is left. The one at 10:00:05 misses the end of the window
    // by five seconds, and the one at 08:00 comes too early.
    ASSERT_EQ(reports.Grid().RowCount(), 2);
    EXPECT_EQ(reports.Grid().Cells(0, 1), "02.03.2024");
}

TEST_F(MusicReportsTest, PickListHoldsEachSongOnce)
{
    TMusicReports reports;
    reports.Range = range;
    const auto songs = reports.PickList(0);
    const std::vector<std::pair<std::string, std::string>> expected = {{"Artist X", "Song A"},
                                                                       {"Artist Y", "Song B"}};
    // Four music rows give two songs. Song C is missing because its only play is a fill-up.
    EXPECT_EQ(songs, expected);
    EXPECT_EQ(reports.PickList(1).size(), 2u);
}

TEST_F(MusicReportsTest, RightsReportForTheSocietyGroupsByTitleWithCatalogueLengths)
{
    TRightsReports rights;
    rights.Range = range;
    // Load has to run before the filling step, which works on what it has read.
    rights.Load();
    rights.Common_GenFileRAOGroup(rrGroupRao);
    const TReportGrid& grid = rights.Grid();
    // Three songs and the totals row. This grid has no caption row, so the data starts at row 0,
    // and the fill-up play of Song C counts here.
    ASSERT_EQ(grid.RowCount(), 4);
    // Song A: 182.5 s counts 182 (half to even), 3 plays = 546 s.
    EXPECT_EQ(Row(grid, 0), (std::vector<std::string>{"Song A", "Composer A", "Lyricist A", "03:02",
                                                      "3", "09:06", "", "Artist X", "Source A"}));
    // Song C is found through the older row's 48-character artist; 183.5 s counts 184, and
    // the source is written whole.
    EXPECT_EQ(Row(grid, 2), (std::vector<std::string>{"Song C", "Composer C", "Lyricist C", "03:04",
                                                      "1", "03:04", "", LongArtist, LongSource}));
    // The total adds up the rounded lengths: 546 + 200 + 184 = 930 s, which is 15 minutes 30
    // seconds.
    EXPECT_EQ(Row(grid, 3),
              (std::vector<std::string>{"Итого:", "", "", "", "5", "00:15:30", "", "", ""}));
    EXPECT_EQ(rights.TotalCount(), 5);
}

TEST_F(MusicReportsTest, RightsReportForTheAgencyIsNumberedInCatalogueOrder)
{
    TRightsReports rights;
    rights.Range = range;
    rights.Load();
    rights.Common_GenFileRAOGroup(rrGroupDaasp);
    const TReportGrid& grid = rights.Grid();
    // The same three songs as in the society's report, but without a totals row.
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(Row(grid, 0), (std::vector<std::string>{"1", "Song A", "Artist X", "Composer A",
                                                      "Lyricist A", "00:03:02", "3"}));
    EXPECT_EQ(grid.Cells(1, 1), "Song B");
    EXPECT_EQ(grid.Cells(1, 2), "Song C");
}

TEST_F(MusicReportsTest, RightsDetailGroupsPlaysByDayAndHour)
{
    TRightsReports rights;
    rights.Range = range;
    rights.Load();
    rights.Common_GenFileRAO();
    const TReportGrid& grid = rights.Grid();
    // Three day rows and five plays, the fill-up included. A day row has the date in its first
    // cell, and a play shows its hour only when it differs from the play above.
    ASSERT_EQ(grid.RowCount(), 8);
    EXPECT_EQ(Row(grid, 0)[0], "01.03.2024");
    // The detail shows the length as played, 185.4 s or 03:05, not the catalogue's 182.5 s.
    EXPECT_EQ(Row(grid, 1), (std::vector<std::string>{"10:00", "Song A", "Composer A Lyricist A",
                                                      "03:05", "", "", "Artist X", "Source A"}));
    EXPECT_EQ(Row(grid, 2)[0], "");  // same hour
    // The artist is given as the older row has it, cut to 48 characters, while the source comes
    // whole from the catalogue entry it was matched to.
    EXPECT_EQ(Row(grid, 7),
              (std::vector<std::string>{"", "Song C", "Composer C Lyricist C", "00:30", "", "",
                                        CharLeft(LongArtist, 48), LongSource}));
}

TEST_F(MusicReportsTest, CatalogueListsOfPlayedAndNotPlayedSongs)
{
    TSongLists lists;
    lists.Range = range;
    lists.Load(slPlayed);
    lists.Fill(slPlayed);
    const TReportGrid& played = lists.Grid();
    // The fill-up play of Song C does not count here.
    ASSERT_EQ(played.RowCount(), 3);
    // Besides the number of plays, the line carries the moment of the latest one, here from the
    // April table.
    EXPECT_EQ(Row(played, 1), (std::vector<std::string>{"Song A", "Artist X", "", "3",
                                                        "05.04.2024 08:00:00", "\\Song A.MP3"}));
    EXPECT_EQ(played.Cells(0, 2), "Song B");
    // One Load serves both lists, so the second needs only another Fill.
    lists.Fill(slNotPlayed);
    ASSERT_EQ(lists.Grid().RowCount(), 3);
    EXPECT_EQ(lists.Grid().Cells(0, 1), "Song D");
    // Song C counts as not played because fill-up plays are ignored. It follows Song D, so the
    // list is not ordered by title.
    EXPECT_EQ(lists.Grid().Cells(0, 2), "Song C");
    // The widths add up to 155, and each share is cut to whole percent: 25 gives 16.1 and 80 gives
    // 51.6, so the sum may fall short of 100.
    EXPECT_EQ(TSongLists::Widths({25, 25, 25, 80}),
              (std::vector<std::string>{"16%", "16%", "16%", "51%"}));
}

TEST_F(MusicReportsTest, PlaysOfALongArtistAreFoundWholeAndInOlderRowsByTheFirst48Characters)
{
    // The same song is logged once with the full artist and once with the first 48 characters;
    // both must count for one catalogue entry.
    AddReportRow(RepRow(6, 4, 2024, 8, 0, 0, rtMusic, 100, "Song C", LongArtist));
    AddReportRow(RepRow(6, 4, 2024, 9, 0, 0, rtMusic, 100, "Song C", CharLeft(LongArtist, 48)));
    TSongLists lists;
    lists.Range = range;
    // Both new plays are on 6 April, one day after the fixture's range ends.
    lists.Range.DateTo = EncodeDate(2024, 4, 6);
    lists.Load(slPlayed);
    lists.Fill(slPlayed);
    ASSERT_EQ(lists.Grid().RowCount(), 4);
    EXPECT_EQ(lists.Grid().Cells(0, 3), "Song C");
    // The two plays added here; the fill-up play on 5 April is still not counted.
    EXPECT_EQ(lists.Grid().Cells(3, 3), "2");
}

TEST_F(MusicReportsTest, DamagedMonthTableStopsTheReportWithItsCause)
{
    // Fills the April table with a single byte value. 0x7f is 127, which is the file type named in
    // the message below.
    station.home.write("Report/Rep_2404.db", std::string(4096, '\x7f'));
    TMusicReports reports;
    reports.Range = range;
    station.home.write("Shape/HTML.ini", "[ParmSong]\nParm=Параметр\n");
    // The March table is intact, but one unreadable month fails the whole report instead of giving
    // a partial one.
    EXPECT_FALSE(reports.GenFileType(spCategory));
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Отчет не сформирован: таблица «Rep_2404.db» повреждена: это не таблица данных "
              "Paradox (тип файла 127)");
    // Nothing was opened, so the user gets the message and no half-finished page.
    EXPECT_TRUE(station.opened.empty());
}
