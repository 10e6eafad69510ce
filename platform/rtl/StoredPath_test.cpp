/*
 * Checks the way from stored Windows-style paths to files on disk and back, the loading of the
 * drive table, and the test for a file lying inside a folder. The fixture builds a small tree in a
 * temporary folder and maps drive D to it. The drive table and the folder listings are shared by
 * the whole process, so the fixture resets both after each test.
 */
#include "platform/rtl/StoredPath.h"

#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class StoredPathTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder_.write("Music/Rock/Song One.MP3", "a");
        folder_.write("Music/Rock/song two.mp3", "b");
        folder_.write("Музыка/Песня.mp3", "c");
        folder_.write("Exact/A.mp3", "upper");
        // Two names differing only in case need a case-sensitive file system. They show that an
        // exact name is tried before the case-blind listing, which keeps just one of the two.
        folder_.write("Exact/a.mp3", "lower");
        // The lower-case letter is deliberate: the table stores it as 'D'.
        SetDriveTable({{'d', folder_.path()}});
    }
    void TearDown() override
    {
        // An empty table still holds Z as the root.
        SetDriveTable({});
        ClearStoredPathCache();
    }
    fs::path Disk(const std::string& relative) const { return folder_.path() / relative; }

    TempFolder folder_;
};

} // namespace

TEST_F(StoredPathTest, StoredPathsFindTheirFilesWithoutRegardToCase)
{
    const std::string media = Disk("Music").string();
    // Missing parts end the matching: in D:\MUSIC\NEW\FILE.MP3, MUSIC is found as Music, NEW is
    // not found, and from there on NEW/FILE.MP3 is appended as written.
    const struct {
        std::string stored;
        std::string mediaFolder;
        fs::path expected;
    } cases[] = {
        {"D:\\MUSIC\\ROCK\\SONG ONE.MP3", "", Disk("Music/Rock/Song One.MP3")},
        {"d:\\music\\rock\\Song Two.MP3", "", Disk("Music/Rock/song two.mp3")},
        {"D:/Music/Rock/Song One.MP3", "", Disk("Music/Rock/Song One.MP3")},
        {"D:\\\\MUSIC\\\\ROCK\\SONG ONE.MP3", "", Disk("Music/Rock/Song One.MP3")},
        {"D:\\МУЗЫКА\\ПЕСНЯ.MP3", "", Disk("Музыка/Песня.mp3")},
        {"\\ROCK\\SONG ONE.MP3", media, Disk("Music/Rock/Song One.MP3")},
        {"\\ROCK\\SONG ONE.MP3", media + "/", Disk("Music/Rock/Song One.MP3")},
        {"ROCK\\SONG TWO.MP3", media, Disk("Music/Rock/song two.mp3")},
        {"D:\\EXACT\\a.mp3", "", Disk("Exact/a.mp3")},                // an exact name wins
        {"D:\\EXACT\\A.mp3", "", Disk("Exact/A.mp3")},
        // What does not exist keeps the case it was written in, from the first missing part.
        {"D:\\MUSIC\\NEW\\FILE.MP3", "", Disk("Music/NEW/FILE.MP3")},
        {"\\NEW\\X.MP3", media, Disk("Music/NEW/X.MP3")},
        {"Q:\\X\\Y.MP3", "", fs::path("/Q/X/Y.MP3")},                   // letter not in the table
        {"", media, fs::path()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveStoredPath(c.stored, c.mediaFolder), c.expected) << c.stored;
}

TEST_F(StoredPathTest, DriveZIsTheRootUnlessTheTableSaysOtherwise)
{
    // Nothing follows the drive, so the drive's folder itself is the answer.
    EXPECT_EQ(ResolveStoredPath("Z:\\"), fs::path("/"));
    SetDriveTable({{'Z', Disk("Music")}});
    EXPECT_EQ(ResolveStoredPath("z:\\rock\\song one.mp3"), Disk("Music/Rock/Song One.MP3"));
}

TEST_F(StoredPathTest, NewFilesAreFoundAfterTheFolderWasCached)
{
    // This look-up lists Rock, finds no match and leaves the listing in the cache.
    EXPECT_EQ(ResolveStoredPath("D:\\MUSIC\\ROCK\\LATER.MP3"), Disk("Music/Rock/LATER.MP3"));
    folder_.write("Music/Rock/Later.mp3", "d");
    // The cached listing lacks the new file. It is taken again because the folder's modification
    // time moved, or because the listing was made within two seconds of the folder's last change
    // and so was not trusted to be final.
    EXPECT_EQ(ResolveStoredPath("D:\\MUSIC\\ROCK\\LATER.MP3"), Disk("Music/Rock/Later.mp3"));
}

TEST_F(StoredPathTest, PathsOnDiskGetTheirStoredForm)
{
    // Both D and Z contain the files of the temporary folder, and D wins by its longer path.
    // /etc/hosts lies under Z alone. The dots in the second case are removed by text before drives
    // are compared.
    const struct {
        fs::path onDisk;
        std::string expected;
    } cases[] = {
        {Disk("Music/Rock/Song One.MP3"), "D:\\Music\\Rock\\Song One.MP3"},
        {Disk("Music/./Rock/../Rock/x.mp3"), "D:\\Music\\Rock\\x.mp3"},
        {folder_.path(), "D:\\"},
        {fs::path("/etc/hosts"), "Z:\\etc\\hosts"},
        {fs::path(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToStoredPath(c.onDisk), c.expected) << c.onDisk;

    // The longest matching drive folder wins, and the way back leads to the same file.
    SetDriveTable({{'D', folder_.path()}, {'M', Disk("Music")}});
    const fs::path song = Disk("Music/Rock/Song One.MP3");
    // D would give D:\Music\Rock\Song One.MP3, but the folder of M is longer by "/Music".
    EXPECT_EQ(ToStoredPath(song), "M:\\Rock\\Song One.MP3");
    EXPECT_EQ(ResolveStoredPath(ToStoredPath(song)), song);
}

TEST_F(StoredPathTest, TheDriveTableComesFromTheProductSettings)
{
    // Covers a bare letter, a letter with a colon, a key too long for a drive and an empty value.
    const fs::path ini = folder_.write("Zelmora.ini",
                                       "[Drives]\n"
                                       "M=" + Disk("Music").string() + "\n"
                                       "e:=Музыка\n"          // relative to the ini's folder
                                       "Long=/nowhere\n"      // not a drive letter: ignored
                                       "F=\n");
    LoadDriveTable(ini);
    EXPECT_EQ(ResolveStoredPath("m:\\ROCK\\SONG ONE.MP3"), Disk("Music/Rock/Song One.MP3"));
    EXPECT_EQ(ResolveStoredPath("E:\\песня.MP3"), Disk("Музыка/Песня.mp3"));
    // SetUp mapped D, but loading starts from a fresh table, so D falls back to /D.
    EXPECT_EQ(ResolveStoredPath("D:\\X"), fs::path("/D/X"));   // the old table is replaced
    // An empty value is skipped as if the key were absent.
    EXPECT_EQ(ResolveStoredPath("F:\\X"), fs::path("/F/X"));
}

TEST_F(StoredPathTest, DefaultDrivesApplyWhereTheSettingsNameNone)
{
    const fs::path ini = folder_.write("Zelmora.ini", "[Drives]\nM=" + Disk("Music").string() + "\n");
    // M stands in both places: the default is entered first and the ini's folder then overwrites
    // it.
    LoadDriveTable(ini, {{'C', Disk("data")}, {'M', Disk("elsewhere")}});
    // The folder "data" is never created; a drive may point to a missing folder, and the rest is
    // kept as written.
    EXPECT_EQ(ResolveStoredPath("C:\\Zelmora\\Bases"), Disk("data/Zelmora/Bases"));
    EXPECT_EQ(ResolveStoredPath("M:\\X"), Disk("Music/X")) << "the settings win over a default";
    EXPECT_EQ(ToStoredPath(Disk("data/Zelmora")), "C:\\Zelmora");
}

TEST(StoredPath, APathIsInsideAFolderOnlyWhereItsLinksLead)
{
    TempFolder root;
    const fs::path music = root.path() / "music";
    const fs::path outside = root.path() / "private";
    fs::create_directories(music / "rock");
    fs::create_directories(outside);
    root.write("private/secret.wav", "x");
    root.write("music/rock/song.wav", "x");
    // Two links lead out of the music folder, one to a file and one to a folder; "alias" stays
    // within it.
    fs::create_symlink(outside / "secret.wav", music / "link.wav");
    fs::create_symlink(outside, music / "away");
    fs::create_symlink(music / "rock", music / "alias");
    // Shares its first letters with "music", so comparing paths as plain text would wrongly count
    // it as inside.
    fs::create_directories(root.path() / "music-old");
    // A media folder that is itself a link to where the files are.
    fs::create_symlink(music, root.path() / "current");
    const std::vector<fs::path> folders{music};
    // The folder itself is not inside itself. link.wav is refused for music alone but accepted
    // once `outside`, where the link leads, is in the list; the empty folder before them is
    // skipped and does not end the search.
    const struct {
        fs::path file;
        std::vector<fs::path> folders;
        bool inside;
    } cases[] = {
        {music / "rock" / "song.wav", folders, true},
        {music / "rock" / "not-yet.wav", folders, true},
        {music / "alias" / "song.wav", folders, true},
        {music / "link.wav", folders, false},
        {music / "away" / "secret.wav", folders, false},
        {music / "rock" / ".." / ".." / "private" / "secret.wav", folders, false},
        {root.path() / "music-old" / "a.wav", folders, false},
        {music, folders, false},
        {root.path() / "current" / "rock" / "song.wav", folders, true},
        {music / "rock" / "song.wav", {root.path() / "current"}, true},
        {music / "link.wav", {fs::path(), music, outside}, true},
        {fs::path(), folders, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RealPathInside(c.file, c.folders), c.inside) << c.file;
}
