/*
 * Checks the day-file export shared by two writers, the minilist and the advert blocks: how the
 * file's name is built, how a line is laid out, how lines are kept, sorted and written, and how
 * the settings are stored. Both exports write into one file per day, so each must find its own
 * lines by a mark and leave all the others alone. The tests go through real files in a temporary
 * folder where a file is involved, and compare lines in code page 1251.
 */
#include "shared/ExpTxtPG.h"

#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Every moment falls on 15 March 2026, which is why the expected texts hold 260315, 20260315 and
// 26.03.15.
TDateTime At(int hour, int minute, int second = 0)
{
    return EncodeDate(2026, 3, 15) + EncodeTime(hour, minute, second, 0);
}

// The literals here are UTF-8 while the exported lines are in code page 1251, so expected Cyrillic
// text must be converted before comparing.
std::string Cp(std::string_view utf8)
{
    return Utf8ToCp1251(utf8);
}

}  // namespace

TEST(ExpTxtPGTest, FileNameFollowsTheSettings)
{
    TExpTxtPGSettings s;
    EXPECT_EQ(ExpTxtPGFileName(s, At(0, 0)), "C:\\260315.txt");
    // The padded values show that spaces are trimmed from every part: " m", "YYYYMMDD " and "_a "
    // join to m20260315_a, and the blank extension adds nothing.
    s.OutDir = "/srv/pg";
    s.Prefix = " m";
    s.Root = "YYYYMMDD ";
    s.Ends = "_a ";
    s.Ext = " ";
    EXPECT_EQ(ExpTxtPGFileName(s, At(0, 0)), "/srv/pg/m20260315_a");
    // The separator follows the folder's own style: a slash after /srv/pg, a backslash after
    // D:\PG.
    s.OutDir = "D:\\PG";
    EXPECT_EQ(ExpTxtPGFileName(s, At(0, 0)), "D:\\PG\\m20260315_a");
}

TEST(ExpTxtPGTest, LinesOfBothExportsWithTheDefaults)
{
    TExpTxtPGSettings minilist;
    minilist.Title = "";
    minilist.Type = "";
    // 30.5 s rounds to the even 30, 31.5 s to 32.
    EXPECT_EQ(
        ExpTxtPGLine(minilist, kMinilistExpTxtPG, At(12, 0), At(12, 0), 30.5, "Новости", At(12, 5)),
        Cp("12\t0\tМинилист\t:26.03.15-12:00:00\t30\tНовости (12:00:00 ждет до 12:05:00)"));
    // The second column counts seconds within the hour, not minutes: 09:07:30 gives hour 9 and 7 *
    // 60 + 30 = 450.
    EXPECT_EQ(ExpTxtPGLine(minilist, kMinilistExpTxtPG, At(9, 7, 30), At(9, 7, 30), 31.5, "N",
                           At(9, 8, 30)),
              Cp("9\t450\tМинилист\t:26.03.15-09:07:30\t32\tN (09:07:30 ждет до 09:08:30)"));

    // A block at 12:00 with two minutes of preload and five of waiting.
    TExpTxtPGSettings advert;
    advert.Title = "";
    advert.Type = "";
    const TDateTime start = At(11, 58);
    // Hour and seconds come from the start of the preload, 11:58, so 11 and 58 * 60 = 3480, while
    // the marked column shows the block's own time, 12:00:00. The wait is counted from the start
    // as well: 11:58 plus five minutes is 12:03.
    EXPECT_EQ(
        ExpTxtPGLine(advert, kAdvertExpTxtPG, start, At(12, 0), 90, ExpTxtPGTime(advert, At(12, 0)),
                     start + EncodeTime(0, 5, 0, 0)),
        Cp("11\t3480\tРекламный блок\t.26.03.15-12:00:00\t90\t(с 11:58:00 ждет до 12:03:00)"));
}

TEST(ExpTxtPGTest, EachExportKeepsTheOtherLines)
{
    // Both exported lines contain dots and colons in their date and time, yet each is dropped only
    // for its own mark. The mark therefore counts by its place at the head of the fourth column,
    // and the advert line's leading tab does not shift that place.
    TempFolder folder;
    const std::string foreign = "10\t0\tSong\tX\t200\tmusic";
    const std::string minilist = "10\t30\tМинилист\t:26.03.15-10:00:30\t40\tnews";
    const std::string advert = "\t11\t0\tРекламный блок\t.26.03.15-11:00:00\t60\tadv";
    const auto file =
        folder.write("day.txt", foreign + "\r\n" + minilist + "\r\n" + advert + "\r\n");
    EXPECT_EQ(ReadExpTxtPGKeptLines(file, ':').Lines, (std::vector<std::string>{foreign, advert}));
    EXPECT_EQ(ReadExpTxtPGKeptLines(file, '.').Lines,
              (std::vector<std::string>{foreign, minilist}));
    // A day file that does not exist yet is no error: there are simply no lines to keep.
    EXPECT_TRUE(ReadExpTxtPGKeptLines(folder.file("none.txt"), ':').Lines.empty());
    EXPECT_TRUE(ReadExpTxtPGKeptLines(folder.file("none.txt"), ':').Error.empty());
}

TEST(ExpTxtPGTest, SortIsASelectionSortOnHourAndSeconds)
{
    // The order of equal keys is part of what is checked: a and b share hour 3 and second 0 but
    // come out reversed. A stable sort put in its place would leave a before b and fail here.
    std::vector<std::string> lines{"3\t0\ta", "3\t0\tb", "1\t3599\tc", " 2x\t5\td", "\t0\t1\te"};
    SortExpTxtPGLines(lines);
    // " 2x" reads as 2; the leading tab does not make an empty first field; a and b swap
    // places because c is exchanged with the first of them.
    EXPECT_EQ(lines, (std::vector<std::string>{"\t0\t1\te", "1\t3599\tc", " 2x\t5\td", "3\t0\tb",
                                               "3\t0\ta"}));
}

TEST(ExpTxtPGTest, WritingIsWholeOrNotAtAll)
{
    TempFolder folder;
    const auto file = folder.file("day.txt");
    // The result is an error text, empty on success. Each line gets its own CR LF, the last one
    // too, and an empty list makes an empty file.
    ASSERT_EQ(WriteExpTxtPGFile(file, {"a", Cp("б")}), "");
    EXPECT_EQ(ReadWholeFile(file), "a\r\n" + Cp("б") + "\r\n");
    ASSERT_EQ(WriteExpTxtPGFile(file, {}), "");
    EXPECT_EQ(ReadWholeFile(file), "");

    // A failure half-way (here the new file cannot be made) leaves the day file as it was.
    ASSERT_EQ(WriteExpTxtPGFile(file, {"old"}), "");
    // A directory holding the name day.txt.new blocks the file that is written first. The case
    // depends on that suffix.
    std::filesystem::create_directory(file.string() + ".new");
    const std::string error = WriteExpTxtPGFile(file, {"new"});
    EXPECT_NE(error.find(file.string()), std::string::npos);
    EXPECT_EQ(ReadWholeFile(file), "old\r\n");
    EXPECT_NE(WriteExpTxtPGFile(folder.file("missing") / "day.txt", {"a"}), "");
}

TEST(ExpTxtPGTest, SettingsAreStoredOnlyWhereTheyChanged)
{
    TempFolder folder;
    const auto ini = folder.file("ExportTxt2PG.ini");
    const TExpTxtPGSettings defaults = ReadExpTxtPGSettings(ini, kMinilistExpTxtPG);
    EXPECT_EQ(defaults.Title, "Минилист");
    EXPECT_EQ(defaults.Type, "%s (%s ждет до %s)");
    EXPECT_EQ(defaults.OutDir, "C:\\");
    // Writing back what was just read must leave the section empty, so values equal to the
    // defaults are not stored.
    WriteExpTxtPGSettings(ini, kMinilistExpTxtPG, defaults);
    EXPECT_TRUE(TIniFile(ini).ReadSection("Settings").empty());

    TExpTxtPGSettings changed = defaults;
    changed.Prefix = "pg";
    changed.Title = " Инфо ";
    WriteExpTxtPGSettings(ini, kMinilistExpTxtPG, changed);
    // Prefix is one key for both exports, while the title has a key of its own per export. That is
    // why the advert below reads the prefix "pg" but keeps its default title.
    EXPECT_EQ(TIniFile(ini).ReadSection("Settings"),
              (std::vector<std::string>{"Prefix", "I_Title"}));
    const TExpTxtPGSettings advert = ReadExpTxtPGSettings(ini, kAdvertExpTxtPG);
    EXPECT_EQ(advert.Prefix, "pg");
    EXPECT_EQ(advert.Title, "Рекламный блок");
    // The title was given with spaces around it and comes back trimmed.
    EXPECT_EQ(ReadExpTxtPGSettings(ini, kMinilistExpTxtPG).Title, "Инфо");
}
