// The import from the outside scheduler on tables made like its own: songs placed under the
// music or jingles folder, refused with their reasons, mapped sound codes, the mapping file,
// writing the songs and the new names, and a base left whole when writing fails.
#include <gtest/gtest.h>

#include <fstream>

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "office/archive/FRPgSynhro.h"
#include "office/archive/PGImport.h"
#include "office/shell/ShellTestStation.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/StoredPath.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

namespace fs = std::filesystem;

// For statements with their values written in; Song uses parameters, because its texts vary.
void Exec(const std::string& statement)
{
    TQuery q;
    q.SQL.Add(statement);
    q.ExecSQL();
}

// Builds a small scheduler database beside the station's own tables. Its four songs take different
// ways through the import: one song, one jingle, one file outside both folders and one file that
// does not exist.
class PGImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path bases = station.home.path() / "Bases";
        fs::create_directories(bases);
        OfficeSettings.Bases = bases.string();
        SetTableFolders({bases.string(), bases.string()});
        for (const int table : {kBaseSongTable, kJinglesTable, kUseStyleTable})
            ASSERT_TRUE(CreateTable(GetTablePath(table), table));
        pg = station.home.path() / "PG";
        // Drive D leads to the station's home, so the stored path "D:\MUSIC" reaches the Music
        // folder made below.
        SetDriveTable({{'D', station.home.path()}});
        fs::create_directories(pg);
        fs::create_directories(station.home.path() / "Music");
        fs::create_directories(station.home.path() / "Jingles");
        // The name on disk is lower case while the song row says ONE.MP3, so the test also needs
        // the path lookup to ignore letter case.
        station.home.write("Music/one.mp3", "x");
        station.home.write("Jingles/J.MP3", "x");
        station.home.write("X.MP3", "x");
        // Holds the columns that the import's query and field reads use; a column newly read by
        // the import has to be added here too.
        Exec("CREATE TABLE " + T("Song.db") +
             " (SongID INTEGER, MoodID INTEGER, SongTitle CHAR(64), SongArtistDisplayText CHAR(64),"
             " SongFileName CHAR(64), SongHDLocation CHAR(128), SongRunTimeMins SMALLINT,"
             " SongRunTimeSecs SMALLINT, SongCueTimeSeconds SMALLINT, SongCueTimeMS SMALLINT,"
             " SongEndSeconds SMALLINT, SongEndMS SMALLINT, SongIntro1Seconds SMALLINT,"
             " SongIntro1MS SMALLINT, SongIntro2Seconds SMALLINT, SongIntro2MS SMALLINT,"
             " SongIntro3Seconds SMALLINT, SongIntro3MS SMALLINT)");
        Exec("CREATE TABLE " + T("SongCategoryFolderPacket.DB") +
             " (SongID INTEGER, CategoryID INTEGER, FolderID INTEGER)");
        Exec("CREATE TABLE " + T("Category.DB") + " (CategoryID INTEGER, CatName CHAR(40))");
        Exec("CREATE TABLE " + T("Mood.DB") + " (MoodID INTEGER, Mood CHAR(40))");
        Exec("CREATE TABLE " + T("Folder.DB") + " (FolderID INTEGER, FolderName CHAR(40))");
        Exec("CREATE TABLE " + T("SoundCodeFamily.db") +
             " (SCFamilyID INTEGER, SCFamily CHAR(40))");
        Exec("CREATE TABLE " + T("SongSongSoundCode.DB") +
             " (SongID INTEGER, SCFamilyID INTEGER, SoundCodeID INTEGER)");
        Exec("CREATE TABLE " + T("SoundCode.DB") + " (SoundCodeID INTEGER, SCName CHAR(40))");
        Exec("INSERT INTO " + T("Category.DB") + " VALUES (1, \"Hits\")");
        Exec("INSERT INTO " + T("Mood.DB") + " VALUES (1, \"Calm\")");
        Exec("INSERT INTO " + T("Folder.DB") + " VALUES (1, \"Gold\")");
        // Family 20 goes in before family 10, so a list in insertion order would fail the tests
        // that expect Gender first.
        Exec("INSERT INTO " + T("SoundCodeFamily.db") + " VALUES (20, \"Language\")");
        Exec("INSERT INTO " + T("SoundCodeFamily.db") + " VALUES (10, \"Gender\")");
        Exec("INSERT INTO " + T("SoundCode.DB") + " VALUES (5, \"Русский\")");
        Exec("INSERT INTO " + T("SoundCode.DB") + " VALUES (6, \"Male\")");
        // The first intro is 0 and the second 12.5 seconds, which makes the import fall through to
        // the second one.
        Song(1, "One", music, "ONE.MP3", 0, 12, 500);
        Song(2, "Jingle", jingles, "J.MP3", 0, 0, 0);
        // The file exists, so the place is what gets this song refused.
        Song(3, "Elsewhere", "D:", "X.MP3", 0, 0, 0);
        Song(4, "Missing", music, "GONE.MP3", 0, 0, 0);
        // Song 1 carries a language code and a gender code; which of them reaches the candidate
        // depends on the mapping of each test.
        Exec("INSERT INTO " + T("SongSongSoundCode.DB") + " VALUES (1, 20, 5)");
        Exec("INSERT INTO " + T("SongSongSoundCode.DB") + " VALUES (1, 10, 6)");
    }

    // The drive table is set through a free function and not held by the fixture, so it is emptied
    // for the tests that follow.
    void TearDown() override { SetDriveTable({}); }

    std::string T(const char* name) const { return Quoted((pg / name).string()); }

    // The fixed values are a length of 3:30, a cue at 1.250 seconds and an end at 200 seconds. The
    // second insert puts the song in category 1 and folder 1; without it the join would not return
    // the song.
    void Song(int id, const std::string& title, const std::string& location,
              const std::string& file, int intro1, int intro2, int intro2ms)
    {
        TQuery q;
        q.SQL.Add("INSERT INTO " + T("Song.db") +
                  " VALUES (:id, 1, :title, \"Artist\", :file, :loc, 3, 30, 1, 250, 200, 0, :i1, 0,"
                  " :i2, :i2ms, 0, 0)");
        q.ParamByName("id").SetAsInteger(id);
        q.ParamByName("title").SetAsString(title);
        q.ParamByName("file").SetAsString(file);
        q.ParamByName("loc").SetAsString(location + "\\");
        q.ParamByName("i1").SetAsInteger(intro1);
        q.ParamByName("i2").SetAsInteger(intro2);
        q.ParamByName("i2ms").SetAsInteger(intro2ms);
        q.ExecSQL();
        Exec("INSERT INTO " + T("SongCategoryFolderPacket.DB") + " VALUES (" + std::to_string(id) +
             ", 1, 1)");
    }

    // Gender goes to the album slot alone, so with this input the sex stays empty although song 1
    // has a gender code.
    TPGImportInput Input(bool checkFiles)
    {
        TPGImportInput input{pg, {}, LoadPGFamilies(pg), checkFiles, music, jingles};
        input.Mapping[1] = {1};  // Language is the second family by id
        input.Mapping[3] = {0};  // the album changes nothing
        return input;
    }

    int Count(int table)
    {
        TQuery q;
        q.SQL.Add("SELECT COUNT(*) FROM " + Quoted(table));
        q.Open();
        return q.Fields(0).AsInteger();
    }

    ShellTestStation station;
    fs::path pg;
    const std::string music = "D:\\MUSIC";
    // Mixed case on purpose: the folder setting has to match the upper-case paths of the import.
    const std::string jingles = "d:\\Jingles";
    // The import calls its progress function without testing it, and an empty std::function would
    // throw.
    const std::function<void(const std::string&, int)> quiet = [](const std::string&, int) {};
};

TEST_F(PGImportTest, SongsArePlacedRefusedAndMapped)
{
    EXPECT_EQ(MissingPGTable(pg), "");
    // The home folder holds none of the tables, so the first name of the list is reported.
    EXPECT_EQ(MissingPGTable(station.home.path()), "Song.db");
    const TPGImport read = ReadPGSongs(Input(true), quiet);
    // The rows come sorted by title within the one category: Elsewhere, Jingle, Missing, One. That
    // makes the jingle candidate 0 and the song candidate 1, and it orders the two refusals as
    // well.
    ASSERT_EQ(read.Candidates.size(), 2U);
    ASSERT_EQ(read.Refused.size(), 2U);
    EXPECT_EQ(read.Refused[0].Title, "Elsewhere");
    EXPECT_EQ(read.Refused[0].Reason, "Не в папке музыки/джинглов");
    EXPECT_EQ(read.Refused[1].Reason, "Файл отсутствует");
    const TPGCandidate& jingle = read.Candidates[0];
    EXPECT_TRUE(jingle.Jingle);
    EXPECT_EQ(jingle.Path, "\\J.MP3");
    // Category and folder are joined in the second pass; "Hits" alone would mean that pass did not
    // reach the candidate.
    EXPECT_EQ(jingle.Category, "Hits_Gold");
    const TPGCandidate& song = read.Candidates[1];
    EXPECT_FALSE(song.Jingle);
    EXPECT_EQ(song.Path, "\\ONE.MP3");
    EXPECT_EQ(song.Mood, "Calm");
    EXPECT_EQ(song.Language, "Русский");
    EXPECT_EQ(song.Sex, "");
    // 3 * 60 + 30 seconds.
    EXPECT_FLOAT_EQ(song.Mix.Length, 210);
    EXPECT_FLOAT_EQ(song.Mix.Start, 1.25F);
    EXPECT_FLOAT_EQ(song.Mix.MixOut, 200);
    // Taken from the second intro pair, 12 seconds and 500 milliseconds.
    EXPECT_FLOAT_EQ(song.Mix.Intro, 12.5F);
    EXPECT_FLOAT_EQ(song.Mix.Abort, 2);
    EXPECT_TRUE(song.Mix.NoAutoMix);

    // Unticked, a missing file under the music folder is taken.
    EXPECT_EQ(ReadPGSongs(Input(false), quiet).Candidates.size(), 3U);
}

TEST_F(PGImportTest, WritingAddsSongsJinglesAndNewNamesOnce)
{
    // Differs from the imported "Hits_Gold" in letter case alone, so the name has to be added as a
    // second row.
    Exec("INSERT INTO " + Quoted(kUseStyleTable) + " (FName, FType) VALUES (\"hits_gold\", 0)");
    StorePGSongs(ReadPGSongs(Input(true), quiet).Candidates, quiet);
    // Runs after the songs are stored, because it reads the names from the song table.
    StorePGCategories(quiet);
    EXPECT_EQ(Count(kBaseSongTable), 1);
    EXPECT_EQ(Count(kJinglesTable), 1);
    TQuery song;
    song.SQL.Add("SELECT FName, FStyle, FSex, FLanguage, FPath FROM " + Quoted(kBaseSongTable));
    song.Open();
    // No family is mapped to the style, so the empty text was replaced on writing.
    EXPECT_EQ(song.Fields(1).AsString(), "-?UNKNOWN?-");
    EXPECT_EQ(song.Fields(3).AsString(), "Русский");
    EXPECT_EQ(song.Fields(4).AsString(), "\\ONE.MP3");
    TQuery names;
    names.SQL.Add("SELECT FType, FName, FSlipping, FProtectName FROM " + Quoted(kUseStyleTable) +
                  " WHERE FName = \"Hits_Gold\"");
    names.Open();
    ASSERT_FALSE(names.Eof()) << "a name differing only in letter case is new";
    EXPECT_EQ(names.Fields(0).AsInteger(), 0);
    // 100 and "Default" are values that only a category row receives, so they show that the row
    // was added as type 0.
    EXPECT_EQ(names.Fields(2).AsInteger(), 100);
    EXPECT_EQ(names.Fields(3).AsString(), "Default");

    // A second run finds everything in the base already.
    EXPECT_TRUE(ReadPGSongs(Input(true), quiet).Candidates.empty());
}

TEST_F(PGImportTest, AFailedWriteLeavesTheBaseAsItWas)
{
    auto candidates = ReadPGSongs(Input(true), quiet).Candidates;
    int calls = 0;
    // The exception comes from the progress call that opens the jingle stage. By then the song row
    // is written and no jingle is, so the zero count of songs proves the undo and not merely an
    // early stop.
    EXPECT_THROW(
        StorePGSongs(candidates,
                     [&](const std::string& text, int) {
                         if (text == "Запись обновлений в базу джинглов Zelmora" && ++calls)
                             throw std::runtime_error("disk full");
                     }),
        std::runtime_error);
    EXPECT_EQ(Count(kBaseSongTable), 0);
    EXPECT_EQ(Count(kJinglesTable), 0);
}

TEST_F(PGImportTest, TheMappingFileKeepsTheSlots)
{
    TPGMapping mapping;
    // Order and repeats must survive the round trip, so the list is neither sorted nor free of
    // duplicates.
    mapping[0] = {1, 0, 1};
    mapping[4] = {12};
    const fs::path file = pg / "ZMImport.Dat";
    ASSERT_TRUE(WritePGMapping(file, mapping));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The header is followed by six lines, one per slot, with the empty ones kept; that is how 12
    // stays on the line of slot 4. The stream is binary so that the \r\n endings are compared as
    // written.
    EXPECT_EQ(bytes, "[Don''t change this file!]\r\n1 0 1 \r\n\r\n\r\n\r\n12 \r\n\r\n");
    EXPECT_EQ(ReadPGMapping(file), mapping);
    // A foreign header is accepted, the leading blank is trimmed, the comma and the x each end a
    // number, and a line without digits gives an empty slot. The four slots with no line stay
    // empty.
    std::ofstream(file, std::ios::binary) << "[x]\r\n 3,4x\r\nabc\r\n";
    const TPGMapping damaged = ReadPGMapping(file);
    EXPECT_EQ(damaged[0], (std::vector<int>{3, 4}));
    EXPECT_TRUE(damaged[1].empty());
    EXPECT_TRUE(ReadPGMapping(pg / "none.dat")[0].empty());
}

TEST_F(PGImportTest, TheWindowMapsListsAndWrites)
{
    // The window is given just the scheduler's folder; the station's folders come from the
    // settings.
    OfficeSettings.Music = music;
    OfficeSettings.Jingles = jingles;
    TFRPgSynhroForm form(pg);
    ASSERT_EQ(form.SGFam->rowCount(), 2);
    EXPECT_EQ(form.SGFam->item(0, 0)->text().toStdString(), "Gender");
    // The first argument is the family's row and the second the slot: Gender goes to slot 2, sex,
    // and Language to slot 1.
    form.Assign(0, 2);
    form.Assign(1, 1);
    EXPECT_EQ(form.SGOur->item(2, 1)->text().toStdString(), "Gender");
    form.CBCheckFiles->setChecked(true);
    form.SBRunImport->click();
    // Starting the import also saves the mapping, as position 0 in slot 2.
    EXPECT_EQ(ReadPGMapping(pg / "ZMImport.Dat")[2], std::vector<int>{0});
    // The mapping page is gone once the import has run, so the assignments cannot be changed under
    // a finished result.
    EXPECT_EQ(form.Pages->indexOf(form.PageMap), -1);
    EXPECT_EQ(form.Pages->currentWidget(), form.PageErrors);
    // Two songs are refused and two accepted, so both lists have two rows.
    EXPECT_EQ(form.SGS->rowCount(), 2);
    EXPECT_EQ(form.SGO->rowCount(), 2);
    EXPECT_EQ(form.SGO->item(0, 0)->background().color(), QColor(160, 255, 255));
    form.SBNext->click();
    EXPECT_EQ(form.Pages->currentWidget(), form.PageAdd);
    form.SBRecord->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Count(kBaseSongTable), 1);
    TQuery song;
    song.SQL.Add("SELECT FSex FROM " + Quoted(kBaseSongTable));
    song.Open();
    // Here Gender is mapped to the sex, unlike in Input, so the code "Male" reaches the song
    // table.
    EXPECT_EQ(song.Fields(0).AsString(), "Male");
    EXPECT_TRUE(station.dialogs.asked().empty());
}

TEST_F(PGImportTest, ADamagedSchedulerTableIsToldAndNothingIsWritten)
{
    OfficeSettings.Music = music;
    OfficeSettings.Jingles = jingles;
    // The file is still there, so a test for missing tables would pass; the damage shows when the
    // table is opened.
    std::ofstream(pg / "Song.db", std::ios::binary | std::ios::trunc) << "not a table at all";
    TFRPgSynhroForm form(pg);
    form.SBRunImport->click();
    // One message that names the table is expected, not an exception leaving the click.
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("Song.db"), std::string::npos)
        << station.dialogs.asked()[0].message.text;
    EXPECT_EQ(form.SGO->rowCount(), 0);
    EXPECT_EQ(Count(kBaseSongTable), 0);
    EXPECT_EQ(Count(kJinglesTable), 0);
}

}  // namespace
