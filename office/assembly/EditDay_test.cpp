/*
 * Checks the text file of an assembly day: its name, the lines written for hours, blocks and
 * elements, reading them back, and what is refused. Some tests work on lines in memory, others
 * write and read a real file in a temporary folder. The open day and its hours are global, so the
 * fixture prepares them before each test and clears them after it. Lines are UTF-8 in memory,
 * while the file holds code page 1251.
 */
#include "office/assembly/EditDay.h"

#include <gtest/gtest.h>

#include "office/assembly/EditDayTiming.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/Text.h"
#include "platform/testing/TempFolder.h"

namespace {

// Opens 5 March 2024 by hand, without reading a file, so a test can fill EditDayHours itself. The
// stamp of -1 is what a day without a file has.
class EditDayFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        OfficeSettings.EditDays = folder.path().string();
        Prepare_DayBuffer();
        OpenEditDay = {static_cast<int32_t>(EncodeDate(2024, 3, 5)), "24-03-05", -1};
    }
    void TearDown() override
    {
        OfficeSettings.EditDays.clear();
        EditDay_Close(true);
        OpenEditDay = {};
    }

    // Reads the lines into fresh hours.
    static TEditDayHours Read(const std::vector<std::string>& lines)
    {
        // Local hours, so that nothing left in the global EditDayHours can pass for something read
        // from the lines.
        TEditDayHours hours(24);
        ReadEditDayLines(lines, hours);
        return hours;
    }

    // The lengths are in seconds; the file's time fields count thousandths, as a later test shows
    // with 1000 read as 1.0.
    static TMediaFileRec Element(uint16_t kind, const std::string& artist, const std::string& title,
                                 const std::string& path)
    {
        TMediaFileRec e;
        e.Kind = kind;
        e.Artist = artist;
        e.Title = title;
        e.Path = path;
        e.Mix.Length = 180.5f;
        e.Mix.MixOut = 2.5f;
        e.Category = "Рок";
        return e;
    }

    TempFolder folder;
};

TEST_F(EditDayFiles, NamedAfterTheDateInTheFolder)
{
    EXPECT_EQ(EditDayStem(EncodeDate(2024, 3, 5)), "24-03-05");
    EXPECT_EQ(EditDayFile().filename(), "24-03-05.Air");
}

TEST_F(EditDayFiles, EmptyHoursWriteCommentsAndHeadersAndReadBack)
{
    for (int h = 0; h < 24; ++h) {
        EditDayHours[h].NameHour = "Час " + std::to_string(h);
        EditDayHours[h].MeetBefore = 30;
        EditDayHours[h].MeetWait = 60;
        EditDayHours[h].ClockType = 1;
    }
    const std::vector<std::string> lines = EditDayFileLines(EditDayHours);
    // An hour without blocks takes two lines, a comment and a header, which makes 48 for the 24
    // hours.
    ASSERT_EQ(lines.size(), 48u);
    EXPECT_EQ(lines[0], ";--- 0 ---");
    EXPECT_EQ(lines[1], ":AP\xd0\xa7\xd0\xb0\xd1\x81 0\t30\t60");
    const TEditDayHours back = Read(lines);
    for (int h = 0; h < 24; ++h) {
        EXPECT_EQ(back[h].NameHour.str(), "Час " + std::to_string(h));
        EXPECT_EQ(back[h].ClockType, 1);
        EXPECT_TRUE(back[h].Blocks.empty());
        // Hour 23 meets the day's end: its meeting values never count.
        EXPECT_EQ(back[h].MeetBefore, h == 23 ? 0 : 30);
        EXPECT_EQ(back[h].MeetWait, h == 23 ? 0 : 60);
    }
}

TEST_F(EditDayFiles, FlagCharacterCarriesTypeAndFlags)
{
    TEditDayHours hours(24);
    hours[2].NameHour = "H";
    hours[2].ClockType = 1;
    hours[2].DropIn = true;
    hours[2].AutoSNH = true;
    const std::vector<std::string> lines = EditDayFileLines(hours);
    EXPECT_EQ(lines[5], ":CYH\t0\t0");
    const TEditDayHours back = Read(lines);
    EXPECT_EQ(back[2].ClockType, 1);
    EXPECT_TRUE(back[2].DropIn);
    EXPECT_TRUE(back[2].AutoSNH);
    EXPECT_FALSE(back[2].GetDuty);
    EXPECT_FALSE(back[2].SRegion);
}

TEST_F(EditDayFiles, BlocksAndElementsRoundTripThroughTheFile)
{
    // Covers the two ways a block is stored. A block of one file becomes a single '>' line, while
    // a minilist gets a '*' line with its name and text, followed by one '<' line for each
    // element.
    TEditDayHour& hour = EditDayHours[10];
    hour.NameHour = "Утро";
    hour.RunInfo = "Новости";
    TEditDayBlock single;
    single.Type = edbMusic;
    single.Name = "Песня";
    single.Text = "Артист";
    single.Elements.push_back(Element(etMusic, "Артист", "Песня", "\\ROCK\\SONG.MP3"));
    TEditDayBlock minilist;
    minilist.Type = edbMinilist;
    minilist.Name = "Погода";
    minilist.Text = "Минилист";
    minilist.Elements.push_back(Element(etJingle, "", "Заставка", "\\J1.WAV"));
    minilist.Elements.push_back(Element(etInfoRoll, "Инфо", "Прогноз", "\\P.WAV"));
    // This block has no name or text of its own. After reading, it carries the title and artist of
    // its element, because a '>' line has no other place for them.
    TEditDayBlock jingle;
    jingle.Type = edbJingle;
    jingle.Elements.push_back(Element(etJingle, "Джингл", "ID", "\\ID.WAV"));
    hour.Blocks = {single, minilist, jingle};

    ASSERT_TRUE(EditDay_WriteFile());
    const std::string bytes = ReadWholeFile(EditDayFile());
    EXPECT_NE(bytes.find(Utf8ToCp1251(">0\tАртист\tПесня\t\\ROCK\\SONG.MP3\r\n")),
              std::string::npos);
    EXPECT_NE(bytes.find(Utf8ToCp1251("*2\tПогода\tМинилист\r\n<5\t\tЗаставка\t\\J1.WAV\r\n")),
              std::string::npos);
    // A successful write leaves no temporary file beside the day file.
    EXPECT_FALSE(std::filesystem::exists(folder.file("24-03-05.Air.tmp")));

    // Reads the file just written back into the global hours, so the checks below see the file's
    // content and not the blocks built above.
    ASSERT_TRUE(EditDay_Create());
    EXPECT_GT(OpenEditDay.FileStamp, 0);
    const TEditDayHour& back = EditDayHours[10];
    EXPECT_EQ(back.NameHour.str(), "Утро");
    EXPECT_EQ(back.RunInfo.str(), "Новости");
    ASSERT_EQ(back.Blocks.size(), 3u);
    EXPECT_EQ(back.Blocks[0].Type, edbMusic);
    EXPECT_EQ(back.Blocks[0].Name.str(), "Песня");
    // The '>' line ends with the path, so the category and the mix values prove that the lines
    // continuing an element are read too.
    EXPECT_EQ(back.Blocks[0].Elements[0].Category.str(), "Рок");
    EXPECT_FLOAT_EQ(back.Blocks[0].Elements[0].Mix.Length, 180.5f);
    EXPECT_FLOAT_EQ(back.Blocks[0].Elements[0].Mix.MixOut, 2.5f);
    EXPECT_EQ(back.Blocks[1].Type, edbMinilist);
    ASSERT_EQ(back.Blocks[1].Elements.size(), 2u);
    EXPECT_EQ(back.Blocks[1].Elements[0].Artist.str(), "");  // an empty artist keeps its place
    EXPECT_EQ(back.Blocks[1].Elements[0].Title.str(), "Заставка");
    EXPECT_EQ(back.Blocks[1].Elements[1].Kind, etInfoRoll);
    EXPECT_EQ(back.Blocks[2].Type, edbJingle);
    EXPECT_EQ(back.Blocks[2].Name.str(), "ID");
    EXPECT_EQ(back.Blocks[2].Text.str(), "Джингл");
}

// A bad line is skipped without ending the reading, but what depends on it goes too: blocks after
// a refused header must not land in the hour before it, nor elements in an earlier block.
TEST_F(EditDayFiles, LinesThatDoNotParseAreDroppedOneByOne)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        size_t blocks;    // in hour 1
        size_t elements;  // in its first block
    };
    const std::string hour = ":B@Name\t0\t0";
    // B is hour 1, the hour looked at below. Y would be hour 24, one past the last. The backquote
    // is '@' plus 32, which gives clock type 2 where 0 and 1 are valid.
    const Case cases[] = {
        {"a valid block", {hour, "*1\tAds\tText", "<10\tA\tT\t\\P"}, 1, 1},
        {"hour Y is no hour", {hour, ":Y@Name\t0\t0", "*1\tAds\tT", "<10\tA\tT\t\\P"}, 0, 0},
        {"clock type 2", {hour, ":B`Name\t0\t0", "*1\tAds\tT"}, 0, 0},
        {"header without meeting fields", {hour, ":B@Name\t0", "*1\tAds\tT"}, 0, 0},
        {"blank hour name", {":B@ \t0\t0", "*1\tAds\tT"}, 0, 0},
        {"element before any block", {hour, "<10\tA\tT\t\\P"}, 0, 0},
        {"block type not a number", {hour, "*x\tAds\tT", "<10\tA\tT\t\\P"}, 0, 0},
        {"element without a path", {hour, "*1\tAds\tT", "<10\tA\tT\t "}, 1, 0},
        {"element kind out of range", {hour, "*1\tAds\tT", "<513\tA\tT\t\\P"}, 1, 0},
        {"command as a single file", {hour, ">9\tA\tT\tCMD"}, 0, 0},
        {"hook as a single file", {hour, ">12\tA\tT\t\\H.WAV"}, 1, 1},
    };
    for (const Case& c : cases) {
        const TEditDayHours hours = Read(c.lines);
        // This has to stop the test on a mismatch, as the next check indexes the first block.
        ASSERT_EQ(hours[1].Blocks.size(), c.blocks) << c.what;
        if (c.blocks > 0) {
            EXPECT_EQ(hours[1].Blocks[0].Elements.size(), c.elements) << c.what;
        }
    }
    EXPECT_EQ(Read({":B@Name\t0\t0", ">12\tA\tT\t\\H.WAV"})[1].Blocks[0].Type, edbHook);
}

TEST_F(EditDayFiles, ContinuationAfterADroppedElementTouchesNothing)
{
    // The second element has an empty path and is dropped. Its continuation line must not fall
    // back to the first element, which would change the length from 1.0 to 5.0 and the path to
    // another one.
    const TEditDayHours hours = Read(
        {":B@Name\t0\t0", "*1\tAds\tT", "<10\tA\tT\t\\P", "=t1000", "<10\tA\tT\t", "=t5000\tP\\X"});
    ASSERT_EQ(hours[1].Blocks[0].Elements.size(), 1u);
    EXPECT_FLOAT_EQ(hours[1].Blocks[0].Elements[0].Mix.Length, 1.0f);
    EXPECT_EQ(hours[1].Blocks[0].Elements[0].Path.str(), "\\P");
}

TEST_F(EditDayFiles, MissingFileReadsNothing)
{
    // The temporary folder has no file for this day. Opening reports false, yet the day stays open
    // with its name, 24 empty hours and a stamp of -1, which is the state a newly created day
    // starts from.
    EXPECT_FALSE(EditDay_Open(EncodeDate(2024, 3, 6)));
    EXPECT_EQ(OpenEditDay.Name, "24-03-06");
    EXPECT_EQ(OpenEditDay.FileStamp, -1);
    EXPECT_EQ(EditDayHours.size(), 24u);
    // Date 0 stands for no open day.
    EditDay_Open(0);
    EXPECT_EQ(OpenEditDay.Date, 0);
    EXPECT_EQ(OpenEditDay.Name, "");
}

TEST_F(EditDayFiles, AFailedWriteKeepsThePreviousFile)
{
    EditDayHours[0].NameHour = "Old";
    ASSERT_TRUE(EditDay_WriteFile());
    const std::string before = ReadWholeFile(EditDayFile());
    EditDayHours[0].NameHour = "New";
    TEditDayBlock block;
    block.Elements.push_back(Element(etMusic, "A", "T", "\\P"));
    block.Elements[0].Mix.Amplification = 400;  // beyond what the file holds
    EditDayHours[0].Blocks.push_back(block);
    // The write has to fail before the previous file is touched; the comparison of the whole
    // content would show even a changed hour name.
    EXPECT_FALSE(EditDay_WriteFile());
    EXPECT_EQ(ReadWholeFile(EditDayFile()), before);
}

}  // namespace
