/*
 * Checks the hard filler functions against tables of a test station. The fixture fills the grid
 * with two blocks of one weekday and the base with three songs, then loads shapes and songs once
 * for the tests to pass around. The first test walks one block through assigning, saving,
 * rereading and clearing, so its steps depend on each other. The others cover the song description
 * and the text reader, which needs only a temporary folder.
 */
#include "office/advertising/HardFillers.h"

#include <gtest/gtest.h>

#include "office/advertising/AdvTestStation.h"
#include "platform/rtl/Text.h"
#include "platform/testing/TempFolder.h"

namespace {

constexpr int32_t Hour = 3600000;

// The station member is built before the constructor body runs, so the tables exist when rows are
// added. Songs are loaded last, since LoadHardSongs takes a copy and would miss later rows.
class HardFillersTest : public ::testing::Test {
protected:
    HardFillersTest()
    {
        WriteAdvShape(NewAdvShape("Три"));
        LoadAdvShapes(shapes);
        // The table keeps times as fractions of a day: 10 * Hour / 86400000 is about 0.4167, which
        // the blocks give back in milliseconds.
        for (int32_t time : {10 * Hour, 12 * Hour})
            AdvTestStation::AddRow(kAdvNetTable, {{"FDayOfWeek", SqlValue(int64_t{1})},
                                                  {"FTime", SqlValue(time / 86400000.0)},
                                                  {"FColor", SqlValue(int64_t{0xFF})},
                                                  {"FAdvShape", SqlValue(std::string("Три"))}});
        // The first two songs differ only in path, so they tie in the sort and stay in the order
        // added. The sorted list is Другая, then ONE.MP3 at index 1 and TWO.MP3 at index 2.
        AddSong("Песня", "Певец", "\\A\\ONE.MP3");
        AddSong("Песня", "Певец", "\\A\\TWO.MP3");
        AddSong("Другая", "Певец", "\\A\\THREE.MP3");
        songs = LoadHardSongs();
    }
    static void AddSong(const std::string& title, const std::string& artist,
                        const std::string& path)
    {
        // 200 s less the 1 s start offset gives the 199 s expected below.
        AdvTestStation::AddRow(kBaseSongTable, {{"FName", SqlValue(title)},
                                                {"FArtist", SqlValue(artist)},
                                                {"FPath", SqlValue(path)},
                                                {"FTime", SqlValue(200.0 / 86400)},
                                                {"FStartTime", SqlValue(1.0 / 86400)}});
    }
    // Must fall on the weekday of the grid rows (FDayOfWeek 1), or ReadHardBlocks finds no blocks.
    int64_t Tuesday() const { return static_cast<int64_t>(station.Today()) + 1; }

    AdvTestStation station;
    TAdvShapeList shapes;
    std::vector<THardSongRec> songs;
};

TEST_F(HardFillersTest, AssignmentsOfADay)
{
    ASSERT_EQ(songs.size(), 3U);
    EXPECT_EQ(songs[0].Title, "Другая");
    EXPECT_DOUBLE_EQ(songs[0].Length, 199);
    std::vector<THardBlockRec> blocks = ReadHardBlocks(Tuesday(), shapes, songs);
    ASSERT_EQ(blocks.size(), 2U);
    EXPECT_EQ(blocks[0].Length, 180000);

    AssignHardSong(blocks[0], songs[1], false, songs);
    EXPECT_EQ(blocks[0].Path, "");
    EXPECT_EQ(blocks[0].Count, 2) << "two songs of that title and artist";
    SaveHardBlock(Tuesday(), blocks[0]);
    // The second save for the same day and time has to edit the stored row, not append another.
    AssignHardSong(blocks[0], songs[2], true, songs);
    EXPECT_EQ(blocks[0].Count, 1);
    SaveHardBlock(Tuesday(), blocks[0]);
    EXPECT_EQ(AdvTestStation::Rows(kAdvAddHardTable, "FPath").size(), 1U)
        << "one row a block and day";
    EXPECT_TRUE(CarriesSong(blocks[0], songs[2]));
    EXPECT_FALSE(CarriesSong(blocks[0], songs[1]));

    // 11.0 / 24 is 11:00, between the blocks at 10:00 and 12:00.
    AdvTestStation::AddRow(kAdvAddHardTable, {{"FDate", SqlValue(Tuesday())},
                                              {"FTime", SqlValue(11.0 / 24)},
                                              {"FName", SqlValue(std::string("Ничья"))}});
    blocks = ReadHardBlocks(Tuesday(), shapes, songs);
    EXPECT_EQ(blocks[0].Path, "\\A\\TWO.MP3");
    EXPECT_EQ(blocks[1].Title, "") << "a row at a time without a block is not shown";

    // This block has no title and no stored row, so the save must leave the table as it is.
    blocks[1].Title.clear();
    SaveHardBlock(Tuesday(), blocks[1]);
    blocks[0].Title.clear();
    blocks[0].Artist.clear();
    blocks[0].Path.clear();
    SaveHardBlock(Tuesday(), blocks[0]);
    const auto rows = AdvTestStation::Rows(kAdvAddHardTable, "FName");
    ASSERT_EQ(rows.size(), 1U) << "the cleared block's row is gone, the stray row stays";
    EXPECT_EQ(std::get<std::string>(rows[0][0]), "Ничья");

    // The title exists in the base but the artist does not, and the artist is compared first.
    THardBlockRec gone;
    gone.Artist = "Никто";
    gone.Title = "Песня";
    EXPECT_EQ(MatchCount(gone, songs), 0);
}

TEST_F(HardFillersTest, TheSongInformationNamesTheBlockThatCarriesIt)
{
    std::vector<THardBlockRec> blocks = ReadHardBlocks(Tuesday(), shapes, songs);
    ASSERT_EQ(blocks.size(), 2U);
    EXPECT_EQ(HardSongInfo(songs[1], blocks),
              (std::array<std::string, 4>{"Путь к файлу: \\A\\ONE.MP3", "Наименование: Песня",
                                          "Исполнитель: Певец",
                                          "В текущих сутках: не используется"}));
    // The block takes ONE.MP3 and the question is about TWO.MP3: without a path both count as
    // carried.
    AssignHardSong(blocks[1], songs[1], false, songs);
    EXPECT_EQ(HardSongInfo(songs[2], blocks)[3], "В текущих сутках: 12:00")
        << "by title and artist, any file of them";
    AssignHardSong(blocks[1], songs[1], true, songs);
    EXPECT_EQ(HardSongInfo(songs[2], blocks)[3], "В текущих сутках: не используется")
        << "with its path, only that file";
}

TEST(HardFillerText, ReadsUtf8And1251AndReportsAFileThatCannotBeRead)
{
    TempFolder folder;
    std::string problem;
    EXPECT_EQ(ReadShownText(folder.write("u.txt", "Песня\nВторая"), problem), "Песня\nВторая");
    EXPECT_EQ(problem, "");
    EXPECT_EQ(ReadShownText(folder.write("c.txt", Utf8ToCp1251("Песня")), problem), "Песня");
    EXPECT_EQ(problem, "");
    EXPECT_EQ(ReadShownText(folder.file("missing.txt"), problem), "");
    EXPECT_NE(problem.find("missing.txt"), std::string::npos) << problem;
    // Only the message matters here, so the returned text is dropped.
    ReadShownText(folder.path(), problem);
    EXPECT_FALSE(problem.empty()) << "a folder is no text file";
}

}  // namespace
