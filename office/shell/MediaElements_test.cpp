/*
 * Checks the lookups by element kind, the completion of library paths and the making of command
 * elements. The fixture fills the global settings with known folders and a path for each table
 * number, and puts the saved record back after each test.
 */
#include "office/shell/MediaElements.h"

#include "office/shell/OfficeSettings.h"
#include "shared/station/DataBase.h"
#include "shared/station/ZMCommands.h"

#include <gtest/gtest.h>

namespace {

class MediaElementsTest : public testing::Test {
protected:
    void SetUp() override
    {
        saved_ = OfficeSettings;
        OfficeSettings.Music = "D:\\Music\\";
        OfficeSettings.Jingles = "D:\\Jingles";
        OfficeSettings.Beats = "E:\\Beats\\";
        // File names come from the table descriptors, so the expected names below also check which
        // table a kind is tied to.
        for (int number = 0; number < kTableCount; ++number)
            OfficeSettings.TablePaths[static_cast<size_t>(number)] =
                "D:\\Bases\\" + GetTableDescriptor(number)->name + ".db";
    }
    void TearDown() override { OfficeSettings = saved_; }

private:
    TOfficeSettings saved_;
};

TEST_F(MediaElementsTest, TablePathByKind)
{
    struct Case {
        uint16_t kind;
        const char* expected;
    };
    const Case cases[] = {
        {etMusic, "D:\\Bases\\BaseSong.db"},   {etBaseMusic, "D:\\Bases\\BaseSong.db"},
        {etJingle, "D:\\Bases\\Jingles.db"},   {etBeginBlock, "D:\\Bases\\AdvStarts.db"},
        {etFreeBlock, "D:\\Bases\\AdvFrees.db"}, {etVoiceTrack, "untouched"},
        {etCommand, "untouched"},              {etError, "untouched"},
        {99, "untouched"},
    };
    // The path starts as "untouched", which shows that kinds without a table, and the unknown kind
    // 99, leave it alone.
    for (const Case& c : cases) {
        std::string path = "untouched";
        GetTablePathByType(c.kind, path);
        EXPECT_EQ(path, c.expected) << "kind " << c.kind;
    }
}

TEST_F(MediaElementsTest, MediaFolderByKindWithoutTrailingBackslash)
{
    std::string folder = "x";
    GetMediaFolderByType(etMusic, folder);
    EXPECT_EQ(folder, "D:\\Music");
    GetMediaFolderByType(etJingle, folder);
    EXPECT_EQ(folder, "D:\\Jingles");
    // Beats was set with a trailing backslash, so this checks both the folder chosen and the cut.
    GetMediaFolderByType(etFinishBlock, folder);
    EXPECT_EQ(folder, "E:\\Beats");
    GetMediaFolderByType(etCommand, folder);
    EXPECT_EQ(folder, "");
}

TEST_F(MediaElementsTest, ExpandMusicPath)
{
    EXPECT_EQ(ExpandMusicPath("\\ARTIST\\SONG.MP3"), "D:\\Music\\ARTIST\\SONG.MP3");
    EXPECT_EQ(ExpandMusicPath("C:\\Other\\Song.mp3"), "C:\\Other\\Song.mp3");
    // Two characters, one below the shortest length accepted.
    EXPECT_EQ(ExpandMusicPath("\\A"), "");
}

TEST_F(MediaElementsTest, CommandItems)
{
    TMediaFileRec element;
    element.Title = "keep";
    element.Artist = "kept";
    // A refused text must leave the element as it was, including its initial kind.
    EXPECT_FALSE(MakeCommandItem("not a command", element));
    EXPECT_EQ(element.Title, "keep");
    EXPECT_EQ(element.Kind, etMusic);

    ASSERT_TRUE(MakeCommandItem(":Stop", element));
    EXPECT_EQ(element.Kind, etCommand);
    EXPECT_EQ(element.Path, ":Stop");
    // Compared with the caption routine, so a reworded caption does not break the test.
    EXPECT_EQ(element.Title, GetCommandCaption(2));
    EXPECT_EQ(element.Artist, "kept");
}

} // namespace
