/*
 * Tests reading artist and title from file names, and renaming a song on disk and in the tables.
 * The name cases are a plain list run through ReadNameFromFile. The rename tests share a fixture
 * that builds a real file and three small tables in a temporary folder, then compare files,
 * messages and row counts after each call.
 */
#include "shared/media/SongFileOps.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/db/sql/Query.h"
#include "platform/rtl/StoredPath.h"
#include "platform/testing/TempFolder.h"

namespace fs = std::filesystem;

namespace {

TEST(SongFileOps, TitleAndArtistFromFileNames)
{
    struct Case {
        const char* path;
        int artistMode, titleMode;
        const char* artist;
        const char* title;
    };
    // The first two cases lose their track number: "01 - Кино" drops "01 ", then the "-", and the
    // blank is trimmed. The third keeps "0" as the artist, because a number has to be above 0 to
    // be stripped. The last splits at the first hyphen only, leaving "b-c" as the title.
    const Case cases[] = {
        {"\\A\\01 - Кино - Группа крови.mp3", 2, 2, "Кино", "Группа крови"},
        {"\\A\\07. Кино - Кукушка.mp3", 2, 2, "Кино", "Кукушка"},
        {"\\A\\0 - Кино.mp3", 2, 2, "0", "Кино"},
        {"\\A\\Без разделителя.mp3", 2, 2, "старый", "Без разделителя"},
        {"\\A\\ДДТ_и_друзья=Осень_пришла.mp3", 2, 2, "ДДТ и друзья", "Осень пришла"},
        {"\\A\\кино - группа крови.mp3", 0, 1, "Кино", "ГРУППА КРОВИ"},
        {"\\A\\a-b-c.mp3", 2, 2, "a", "b-c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The artist is preset to show that a name without a separator leaves the caller's value
        // in place.
        std::string artist = "старый", title;
        ReadNameFromFile(c.path, c.artistMode, c.titleMode, artist, title);
        EXPECT_EQ(artist, c.artist);
        EXPECT_EQ(title, c.title);
    }
    EXPECT_EQ(StripPathChars("C:\\A\\Who? \"Me\"/*|'.MP3"), "C:\\A\\Who Me.MP3");
}

class SongFileRename : public ::testing::Test {
protected:
    // Each table gets the song's row and an unrelated one, so a test can see both that the right
    // row changes and that the other stays. The path cache outlives a single test, while the
    // folder is new each time, so it is cleared first.
    SongFileRename()
    {
        ClearStoredPathCache();
        fs::create_directories(folder.path() / "old");
        folder.write("old/song.mp3", "audio");
        for (const char* table : {"BaseSong", "PlayList", "EditList"}) {
            const std::string path = folder.file(std::string(table) + ".db").string();
            tables.push_back(path);
            TQuery query;
            query.SQL.Add("CREATE TABLE \"" + path + "\" (FPath Char(192), FName Char(64))");
            query.ExecSQL();
            for (const char* row : {"\\OLD\\SONG.MP3", "\\OTHER.MP3"}) {
                TQuery insert;
                insert.SQL.Add("INSERT INTO \"" + path + "\" (FPath) VALUES (:P)");
                insert.ParamByName("P").SetAsString(row);
                insert.ExecSQL();
            }
        }
    }

    // Joins the real folder path and a backslash path. RenameSongFile upper-cases the whole of it,
    // temporary folder included, so the lookup on disk has to find existing folders whatever their
    // letter case.
    std::string Stored(const std::string& relative) const { return folder.path().string() + relative; }

    int Rows(const std::string& table, const std::string& path)
    {
        TQuery query;
        query.SQL.Add("SELECT * FROM \"" + table + "\" WHERE FPath = :P");
        query.ParamByName("P").SetAsString(path);
        query.Open();
        return query.RecordCount();
    }

    TempFolder folder;
    std::vector<std::string> tables;
};

TEST_F(SongFileRename, MovesIntoNewFoldersAndRewritesEveryTable)
{
    std::string from = Stored("\\old\\song.mp3");
    std::string to = Stored("\\К\\Кино\\Кукушка.mp3");
    std::string error;
    ASSERT_TRUE(RenameSongFile(from, to, error)) << error;
    // Folders and file that did not exist before are created with the upper-case names of the
    // stored path.
    EXPECT_TRUE(fs::exists(folder.path() / "К/КИНО/КУКУШКА.MP3"));
    EXPECT_FALSE(fs::exists(folder.path() / "old/song.mp3"));

    // The rows hold short paths without the temporary folder, so this step is independent of the
    // rename above.
    ReplacePathInTables("\\OLD\\SONG.MP3", "\\К\\КИНО\\КУКУШКА.MP3", tables);
    for (const std::string& table : tables) {
        EXPECT_EQ(Rows(table, "\\К\\КИНО\\КУКУШКА.MP3"), 1);
        EXPECT_EQ(Rows(table, "\\OTHER.MP3"), 1);
    }
}

TEST_F(SongFileRename, RefusalsLeaveEverythingAsItWas)
{
    folder.write("old/taken.mp3", "other");
    std::string error;
    std::string from = Stored("\\old\\song.mp3"), to = Stored("\\OLD\\TAKEN.MP3");
    EXPECT_FALSE(RenameSongFile(from, to, error));
    // The call has upper-cased "to" in place, and the message quotes that form, so the expected
    // text is built after the call.
    EXPECT_EQ(error, "Файл с именем " + to + " уже существует");

    from = Stored("\\old\\none.mp3");
    to = Stored("\\old\\new.mp3");
    EXPECT_FALSE(RenameSongFile(from, to, error));
    EXPECT_EQ(error, "Файл " + from + " не существует");

    from = Stored("\\old\\song.mp3");
    to = Stored("\\OLD\\SONG.MP3");
    EXPECT_FALSE(RenameSongFile(from, to, error));
    // The message of the refusal before it must be gone, as equal paths are not reported as an
    // error.
    EXPECT_EQ(error, "");
    // Comparing contents shows that neither file was replaced by the other.
    EXPECT_EQ(ReadWholeFile(folder.path() / "old/song.mp3"), "audio");
    EXPECT_EQ(ReadWholeFile(folder.path() / "old/taken.mp3"), "other");
}

} // namespace
