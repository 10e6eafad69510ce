/*
 * Tests the import of a day's playlist from two sources, a text file and the tables of a
 * scheduler. In both cases an import function turns its input into a result of rows, problems and
 * a count, asking about unplaced files through a callback, and WriteImportedDay then puts the rows
 * into the working-day table. ImportTest builds a station folder reached as drive D, with songs in
 * the base and files on disk; SchedulerDayTest adds the scheduler tables on top of it. Rows are
 * compared as short texts of hour, number and path.
 */
#include "office/dayedit/PlaylistImport.h"

#include <gtest/gtest.h>

#include <fstream>

#include "office/dayedit/DayEditTestStation.h"
#include "platform/audio/ToneFiles.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/station/TablePaths.h"

namespace {

namespace fs = std::filesystem;
using V = SqlValue;

const TDateTime kDay = EncodeDate(2026, 3, 16);

// Sets up two kinds of file: known to the base but absent from disk (A.MP3, B.MP3), and on disk
// but not in the base (DISK.WAV, OUTSIDE.WAV), so a test can tell which source a row came from.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stored paths carry drive letters; mapping D to the station folder makes
        // D:\MUSIC\DISK.WAV resolve to the file written below.
        SetDriveTable({{'D', station.home.path()}});
        OfficeSettings.Music = "D:\\MUSIC\\";
        OfficeSettings.Jingles = "D:\\JINGLES\\";
        fs::create_directories(station.home.path() / "MUSIC");
        fs::create_directories(station.home.path() / "JINGLES");
        ToneParams tone;
        tone.seconds = 0.2;
        ASSERT_EQ(WriteToneFile(station.home.path() / "MUSIC" / "DISK.WAV", tone), "");
        ASSERT_EQ(WriteToneFile(station.home.path() / "OUTSIDE.WAV", tone), "");
        Song("\\A.MP3", "Alpha", "pop");
        Song("\\B.MP3", "Beta", "rock");
        Song("\\РУССКОЕ\\НОВЫЙ ТРЕК.MP3", "Трек", "rus");
        RotationStation::AddRow(kJinglesTable, {{"FGroup", V(std::string("Ids"))},
                                                {"FName", V(std::string("Station id"))},
                                                {"FPath", V(std::string("\\ID.WAV"))}});
        // A working day from before the import, which the import replaces.
        DayEditStation::AddHour(kEditListTable, EncodeDate(2026, 3, 1), 5, {{"\\OLD.MP3", "Old"}});
    }
    // The drive table lives outside the fixture, so it is emptied here to keep D from pointing at
    // this station's folder in later tests.
    void TearDown() override { SetDriveTable({}); }

    static void Song(const std::string& path, const std::string& title, const std::string& category)
    {
        RotationStation::AddRow(kBaseSongTable, {{"FName", V(title)},
                                                 {"FArtist", V(std::string("Artist ") + title)},
                                                 {"FPath", V(path)},
                                                 {"FCategory", V(category)}});
    }

    // Answers every question with the given result and keeps the texts asked.
    TImportQuestions Questions(TModalResult answer)
    {
        return TImportQuestions([this, answer](const std::string& text, TMsgDlgType) {
            asked.push_back(text);
            return answer;
        });
    }

    // Writes each row as hour/number/path, with "-" for the path of an empty row, so that a whole
    // import compares as one vector.
    static std::vector<std::string> Rows(const TPlaylistImportResult& result)
    {
        std::vector<std::string> rows;
        for (const TImportRow& row : result.Rows)
            rows.push_back(std::to_string(row.Hour) + "/" + std::to_string(row.Number) + "/" +
                           (row.Empty ? std::string("-") : row.Element.Path.str()));
        return rows;
    }

    DayEditStation station;
    std::vector<std::string> asked;
};

TEST(DecodeImportStr, LinesOfTheFormatAndTheirFaults)
{
    struct Case {
        const char* line;
        bool decodes;
        int hour, position;
        const char* pathOrReason;
    };
    // Blanks and tabs separate the fields, and the path keeps its letter case. A separator after
    // the position is what makes "3 4 " a line with an empty path, while "3 4" is a fault. The
    // limits are tried from both sides: position 128 passes, 0 and 129 fail.
    const Case cases[] = {
        {"02 05 \\Русское\\Новое\\Новый трек.mp3", true, 2, 5, "\\Русское\\Новое\\Новый трек.mp3"},
        {"  7   8   \\B.MP3  ", true, 7, 8, "\\B.MP3"},
        {"0\t128\tD:\\X.MP3", true, 0, 128, "D:\\X.MP3"},
        {"3 4 ", true, 3, 4, ""},
        {"24 1 \\A.MP3", false, 0, 0, "час 24 вне 0..23"},
        {"1 0 \\A.MP3", false, 0, 0, "позиция 0 вне 1..128"},
        {"1 129 \\A.MP3", false, 0, 0, "позиция 129 вне 1..128"},
        {"3 4", false, 0, 0, "после позиции нет пути"},
        {"5", false, 0, 0, "после часа нет позиции"},
        {"час 5 \\A.MP3", false, 0, 0, "нет часа в начале строки"},
        {"5 x \\A.MP3", false, 0, 0, "нет позиции в часе"},
    };
    for (const Case& c : cases) {
        TImportLine line;
        std::string reason;
        ASSERT_EQ(DecodeImportStr(c.line, line, reason), c.decodes) << c.line;
        if (c.decodes) {
            EXPECT_EQ(line.Hour, c.hour) << c.line;
            EXPECT_EQ(line.Position, c.position) << c.line;
            EXPECT_EQ(line.Path, c.pathOrReason) << c.line;
        } else {
            EXPECT_EQ(reason, c.pathOrReason) << c.line;
        }
    }
}

TEST_F(ImportTest, TextLinesBecomeRowsAndTheUnplacedAreListed)
{
    TImportQuestions questions = Questions(mrYes);
    const TPlaylistImportResult result =
        ImportTextLines({"02 05 \\a.mp3",         // in the base, any case
                         "2 5 D:\\MUSIC\\B.MP3",  // the same place again
                         "3 1 \\DISK.WAV",        // only on the disk
                         "3 2 \\GONE.MP3",        // nowhere
                         "24 1 \\A.MP3",          // no hour
                         "",                      // nothing
                         "4 1 D:\\OUTSIDE.WAV"},  // a whole path on disk
                        questions);
    // Positions count from 1 and row numbers from 0, so "02 05" gives 2/4. Two lines for one place
    // are both kept, in input order. A whole path inside the music folder is shortened to \B.MP3,
    // one outside it stays whole. GONE.MP3 leaves an empty row, while hour 24 and the blank line
    // leave none.
    EXPECT_EQ(Rows(result),
              (std::vector<std::string>{"2/4/\\A.MP3", "2/4/\\B.MP3", "3/0/\\DISK.WAV", "3/1/-",
                                        "4/0/D:\\OUTSIDE.WAV"}));
    EXPECT_EQ(result.Count, 4);
    EXPECT_EQ(result.Rows[0].Element.Title.str(), "Alpha");
    EXPECT_EQ(result.Rows[0].Element.Category.str(), "pop");  // as stored
    EXPECT_GT(result.Rows[2].Element.Mix.Length, 0);
    ASSERT_EQ(result.Problems.size(), 2u);
    // The number is the line's place in the input counted from 1: GONE.MP3 is on the fourth line
    // and hour 24 on the fifth.
    EXPECT_EQ(result.Problems[0].Where, "Строка 4");
    EXPECT_NE(result.Problems[0].Reason.find("GONE.MP3"), std::string::npos);
    EXPECT_EQ(result.Problems[1].Where, "Строка 5");
    // DISK.WAV is accepted without a question and the faulty hour is just listed, which leaves
    // GONE.MP3 and OUTSIDE.WAV to ask about.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].starts_with("Час 3 Позиция 2\rФайл D:\\MUSIC\\GONE.MP3 не найден."));
    EXPECT_TRUE(
        asked[1].starts_with("Час 4 Позиция 1\rЗапись о файле D:\\OUTSIDE.WAV в базе не найдена"));

    WriteImportedDay(kDay, result.Rows);
    EXPECT_EQ(DayEditStation::DayRows(kEditListTable, kDay),
              (std::vector<std::string>{"2/4/\\A.MP3", "2/4/\\B.MP3", "3/0/\\DISK.WAV", "3/1/",
                                        "4/0/D:\\OUTSIDE.WAV"}));
    EXPECT_EQ(DayEditStation::RowCount(kEditListTable), 5u);  // the old day is gone
}

// One "no" clears `On` in the caller's questions object, and the two later files are then not
// asked about. Each of the three still gets an empty row and a problem.
TEST_F(ImportTest, AnsweringNoOnceAsksNoMoreButStillWritesEmptyRows)
{
    TImportQuestions questions = Questions(mrNo);
    const TPlaylistImportResult result =
        ImportTextLines({"1 1 \\X.MP3", "1 2 \\Y.MP3", "1 3 \\Z.MP3"}, questions);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(questions.On);
    EXPECT_EQ(Rows(result), (std::vector<std::string>{"1/0/-", "1/1/-", "1/2/-"}));
    EXPECT_EQ(result.Count, 0);
    EXPECT_EQ(result.Problems.size(), 3u);
}

TEST_F(ImportTest, AFileInTheEightBitCodePageIsReadAsText)
{
    const fs::path file = station.home.path() / "day.txt";
    // Binary mode keeps the code-page bytes and the \r\n as given. The temporary stream closes at
    // the end of the statement, so the file is complete before it is read.
    std::ofstream(file, std::ios::binary) << Utf8ToCp1251("10 01 \\Русское\\Новый трек.mp3\r\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadImportLines(file, lines));
    TImportQuestions questions = Questions(mrYes);
    const TPlaylistImportResult result = ImportTextLines(lines, questions);
    EXPECT_EQ(Rows(result), (std::vector<std::string>{"10/0/\\РУССКОЕ\\НОВЫЙ ТРЕК.MP3"}));
    EXPECT_EQ(result.Count, 1);
    EXPECT_FALSE(ReadImportLines(station.home.path() / "none.txt", lines));
}

TEST_F(ImportTest, SchedulerPathsJoinAsItsLocationAndNameSay)
{
    // The first case depends on this folder: for a location that exists on disk one backslash
    // joins the parts, for D:\NOWHERE two stay in the result.
    fs::create_directories(station.home.path() / "SONGS");
    struct Case {
        const char* location;
        const char* name;
        const char* path;
    };
    // The results come out in upper case. With a blank name the location alone is used and gets a
    // leading backslash unless it has one, is a drive such as "C:", or is blank itself.
    const Case cases[] = {
        {"D:\\SONGS", "\\a.mp3", "D:\\SONGS\\A.MP3"},  // an existing folder: one backslash
        {"D:\\NOWHERE", "\\a.mp3", "D:\\NOWHERE\\\\A.MP3"},
        {"d:\\music\\", "b.mp3", "D:\\MUSIC\\B.MP3"},
        {"Rock", "", "\\ROCK"},
        {"\\Rock", "", "\\ROCK"},
        {"C:", "", "C:"},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPGPath(c.location, c.name), c.path) << c.location << " " << c.name;
}

// Adds a folder with the scheduler's two tables: songs by number, and the plays that name a song
// by that number.
class SchedulerDayTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        pg = station.home.path() / "PG";
        fs::create_directories(pg);
        // PGSong inserts without a column list, so its values rely on this column order: number,
        // title, artist, file, location.
        Exec("CREATE TABLE " + T("Song.db") +
             " (SongID INTEGER, SongTitle CHAR(64), SongArtistDisplayText CHAR(64), SongFileName "
             "CHAR(64),"
             " SongHDLocation CHAR(128))");
        Exec("CREATE TABLE " + T("SongHistory.db") +
             " (SongDatePlayed INTEGER, Hour SMALLINT, OrderInHour SMALLINT, SongID INTEGER)");
        PGSong(1, "Alpha", "D:\\MUSIC\\", "A.MP3");
        PGSong(2, "Id", "D:\\JINGLES\\", "ID.WAV");
        PGSong(3, "Lost id", "D:\\JINGLES\\", "LOST.WAV");
        PGSong(4, "Gone", "D:\\MUSIC\\", "GONE.MP3");
        PGSong(5, "Disk", "D:\\MUSIC\\", "DISK.WAV");
        PGSong(6, "Stranger", "E:\\ELSE\\", "S.MP3");
        // Hour 8: Alpha, a missing song, the disk file, a jingle, a jingle not in the base,
        // a file that is nowhere, Alpha again.
        const int hour8[] = {1, 4, 5, 2, 3, 6, 1};
        for (int k = 0; k < 7; ++k)
            Played(kDay, 8, k, hour8[k]);
        Played(kDay, 24, 0, 1);
        Played(kDay - 1, 3, 0, 1);
    }

    static void Exec(const std::string& statement)
    {
        TQuery q;
        q.SQL.Add(statement);
        q.ExecSQL();
    }
    std::string T(const char* name) const { return Quoted((pg / name).string()); }
    void PGSong(int id, const std::string& title, const std::string& location,
                const std::string& file)
    {
        TQuery q;
        q.SQL.Add("INSERT INTO " + T("Song.db") +
                  " VALUES (:id, :title, \"PG artist\", :file, :loc)");
        q.ParamByName("id").SetAsInteger(id);
        q.ParamByName("title").SetAsString(title);
        q.ParamByName("file").SetAsString(file);
        q.ParamByName("loc").SetAsString(location);
        q.ExecSQL();
    }
    void Played(TDateTime day, int hour, int order, int song)
    {
        TQuery q;
        q.SQL.Add("INSERT INTO " + T("SongHistory.db") + " VALUES (:d, :h, :o, :s)");
        q.ParamByName("d").SetAsInteger(static_cast<int64_t>(day));
        q.ParamByName("h").SetAsInteger(hour);
        q.ParamByName("o").SetAsInteger(order);
        q.ParamByName("s").SetAsInteger(song);
        q.ExecSQL();
    }

    fs::path pg;
};

TEST_F(SchedulerDayTest, TheDayIsReadTypedAndNumberedAsTheSchedulerPlacedIt)
{
    EXPECT_EQ(MissingPGPlaylistTable(pg), "");
    EXPECT_EQ(MissingPGPlaylistTable(station.home.path()), "Song.db");
    // The dates come newest first, and `kDay` appears once although it has eight plays.
    EXPECT_EQ(ReadPGDates(pg), (std::vector<TDateTime>{kDay, kDay - 1}));

    const TImportBases bases(true);
    const TPGTypes types(bases);
    const TPGDay day = ReadPGDay(pg, kDay, types, {});
    for (int h = 0; h < 24; ++h)
        if (h != 8) {
            EXPECT_TRUE(day[static_cast<size_t>(h)].empty()) << h;  // hour 24 is left out
        }
    const std::vector<TPGEntry>& hour = day[8];
    ASSERT_EQ(hour.size(), 7u);
    EXPECT_EQ(hour[0].Path, "\\A.MP3");
    EXPECT_EQ(hour[0].Type, 0);
    EXPECT_EQ(hour[3].Path, "\\ID.WAV");
    EXPECT_EQ(hour[3].Type, etJingle);
    EXPECT_EQ(hour[3].Artist, "Джингл");
    EXPECT_EQ(hour[5].Type, -1);

    TImportQuestions questions = Questions(mrYes);
    // Traced over hour 8: Alpha takes 0, GONE.MP3 no number, DISK.WAV 1 and ID.WAV 2; LOST.WAV and
    // S.MP3 use up 3 and 4 without a row, so the second Alpha lands at 5.
    const TPlaylistImportResult result = ImportPGDay(day, bases, questions, {});
    // The missing song leaves no gap; the jingle not in the base and the stranger do.
    EXPECT_EQ(Rows(result), (std::vector<std::string>{"8/0/\\A.MP3", "8/1/\\DISK.WAV",
                                                      "8/2/\\ID.WAV", "8/5/\\A.MP3"}));
    EXPECT_EQ(result.Count, 4);
    const TMediaFileRec& jingle = result.Rows[2].Element;
    EXPECT_EQ(jingle.Kind, etJingle);
    EXPECT_EQ(jingle.Artist.str(), "Джингл");
    EXPECT_EQ(jingle.Category.str(), "Ids");
    EXPECT_EQ(jingle.Title.str(), "Station id");
    EXPECT_EQ(result.Rows[0].Element.Category.str(), "POP");  // upper case from this import
    // GONE.MP3, LOST.WAV and S.MP3 are all listed, but the user is asked about the first alone.
    EXPECT_EQ(result.Problems.size(), 3u);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].starts_with("Файл D:\\MUSIC\\GONE.MP3 не найден."));

    WriteImportedDay(kDay, result.Rows);
    EXPECT_EQ(
        DayEditStation::DayRows(kEditListTable, kDay),
        (std::vector<std::string>{"8/0/\\A.MP3", "8/1/\\DISK.WAV", "8/2/\\ID.WAV", "8/5/\\A.MP3"}));
}

// An import without rows still clears the table, including the row SetUp stored for another date.
TEST_F(SchedulerDayTest, AnEmptyDayWritesNothingAndEmptiesTheWorkingDay)
{
    const TImportBases bases(true);
    TImportQuestions questions = Questions(mrYes);
    const TPlaylistImportResult result = ImportPGDay(TPGDay{}, bases, questions, {});
    EXPECT_TRUE(result.Rows.empty());
    WriteImportedDay(kDay, result.Rows);
    EXPECT_EQ(DayEditStation::RowCount(kEditListTable), 0u);
}

}  // namespace
