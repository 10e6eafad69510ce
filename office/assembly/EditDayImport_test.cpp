/*
 * Runs imports against a test station with its own tables and a clock that can be set, and checks
 * the hours left in EditDayHours. A test adds table rows, opens a day with OpenDay and may put
 * blocks into its hours before calling EditDay_Import or one of its helpers. OpenEditDay,
 * EditDayHours and OfficeSettings are global, so the fixture sets them up before each test and
 * resets them after it. Each test covers one part of the import: hour parameters with a playlist,
 * the first hour rebuilt, advertising blocks, grid minilists and the template of a date.
 */
#include "office/assembly/EditDayImport.h"

#include <gtest/gtest.h>

#include <set>

#include "office/assembly/EditDayTiming.h"
#include "office/dayedit/DayEditTestStation.h"
#include "office/shell/OfficeSettings.h"

namespace {

// A station with the day tables, the minilist tables and the jingles, and a folder of
// assembly days; the clock stands at 15 March 2026, noon.
class EditDayImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tables are created and then emptied, so each test sees only the minilist rows it
        // adds itself.
        for (int table :
             {kBlockParmTable, kSetBlockTable, kBlocksTable, kBlocksTimeTable, kBlockShedTable}) {
            CreateTable(GetTablePath(table), table);
            station.Exec("DELETE FROM \"" + GetTablePath(table) + "\"");
        }
        // Day files are written into the station's own home folder, which lets EditDay_Import
        // finish with a real write.
        OfficeSettings.EditDays = station.home.path().string();
        Prepare_DayBuffer();
    }
    void TearDown() override
    {
        OfficeSettings.EditDays.clear();
        EditDay_Close(true);
        OpenEditDay = {};
    }

    // Opens a day by setting the globals directly, without reading a day file, so a test begins
    // with a prepared buffer and fills in just what it needs.
    void OpenDay(TDateTime date)
    {
        OpenEditDay = {static_cast<int32_t>(date), EditDayStem(date), -1};
        Prepare_DayBuffer();
    }
    TEditDayHour& Hour(int h) { return EditDayHours[static_cast<size_t>(h)]; }

    static void AddJingle(const std::string& group, const std::string& name, double seconds = 10)
    {
        // The length is stored as a fraction of a day, so 10 seconds become 10 / 86400. Three such
        // jingles give the block length of 30 expected further down.
        DayEditStation::AddRow(kJinglesTable, {{"FGroup", SqlValue(group)},
                                               {"FName", SqlValue(name)},
                                               {"FPath", SqlValue("\\" + name + ".WAV")},
                                               {"FTime", SqlValue(seconds / 86400)}});
    }

    DayEditStation station;
    const TDateTime tomorrow = EncodeDate(2026, 3, 16);  // a Monday
};

TEST_F(EditDayImportTest, HourParametersAndAnAcceptedPlaylistWithTheSkipList)
{
    station.AddRow(kPatternsTable, {{"FName", SqlValue("Будни")},
                                    {"FHour", SqlValue(int64_t{7})},
                                    {"FNameHour", SqlValue("Утро")}});
    // Clock type 0 differs from the 1 that the import sets as default, so the check on hour 7
    // proves that the format row was read.
    station.AddRow(kHourTable, {{"FName", SqlValue("Утро")},
                                {"FType", SqlValue(int64_t{0})},
                                {"FDropIn", SqlValue(int64_t{1})},
                                {"FMeetBefore", SqlValue(int64_t{30})},
                                {"FMeetWait", SqlValue(int64_t{60})}});
    DayEditStation::AddMarker(kPlayListTable, tomorrow);
    // Five rows, of which two survive: the jingle falls to the skip list, the command has no block
    // type, and the fourth row has an empty title.
    DayEditStation::AddHour(kPlayListTable, tomorrow, 7,
                            {{"\\A.MP3", "Artist", 200, etMusic, 0, 0, "Song"},
                             {"\\J.WAV", "", 10, etJingle, 0, 0, "Jingle"},
                             {"CMD", "", 0, etCommand, 0, 0, "Command"},
                             {"\\B.MP3", "Artist", 200, etMusic, 0, 0, ""},
                             {"\\C.MP3", "Other", 180, etMusic, 0, 0, "Third"}});
    OpenDay(tomorrow);
    Hour(9).Blocks.push_back({});  // an hour the playlist does not cover keeps its blocks
    Hour(9).Blocks.back().Elements.resize(1);
    Hour(9).Blocks.back().Elements[0].Path = "\\KEEP.MP3";

    TEditDayImportChoice choice{"Будни", TEditDaySource::Accepted, static_cast<int32_t>(tomorrow),
                                edsJingles};
    // The minilist part is left out, so this import does not consult the grid.
    ASSERT_TRUE(EditDay_Import(eipHourParams | eipPlaylist, choice));
    EXPECT_EQ(Hour(7).NameHour.str(), "Утро");
    EXPECT_EQ(Hour(7).ClockType, 0);
    EXPECT_TRUE(Hour(7).DropIn);
    EXPECT_EQ(Hour(7).MeetBefore, 30);
    // Hour 5 is reset all the same: choosing a template clears every coming hour before names are
    // given out.
    EXPECT_EQ(Hour(5).NameHour.str(), "");  // no format named for hour 5
    EXPECT_EQ(Hour(5).ClockType, 1);
    ASSERT_EQ(Hour(7).Blocks.size(),
              2u);  // the jingle skipped, the command and the nameless row left out
    EXPECT_EQ(Hour(7).Blocks[0].Elements[0].Title.str(), "Song");
    EXPECT_EQ(Hour(7).Blocks[1].Elements[0].Title.str(), "Third");
    ASSERT_EQ(Hour(9).Blocks.size(), 1u);

    // What was written reads back the same.
    ASSERT_TRUE(EditDay_Create());
    // EditDay_Create must bring back both the blocks and the hour parameters that the import
    // wrote.
    EXPECT_EQ(Hour(7).Blocks.size(), 2u);
    EXPECT_EQ(Hour(7).NameHour.str(), "Утро");
}

TEST_F(EditDayImportTest, TodayRebuildsOnlyTheHoursToCome)
{
    // At 14:20 the hour 14 is on air, so the rebuild starts with 15, while a later day starts with
    // 0.
    station.clock().SetNow(EncodeDate(2026, 3, 15) + EncodeTime(14, 20, 0, 0));
    EXPECT_EQ(EditDayImportFirstHour(static_cast<int32_t>(EncodeDate(2026, 3, 15)), Now()), 15);
    EXPECT_EQ(EditDayImportFirstHour(static_cast<int32_t>(tomorrow), Now()), 0);
    // The template names both hours. Hour 14 can therefore keep its old name only because the
    // import does not reach it.
    station.AddRow(kPatternsTable, {{"FName", SqlValue("P")},
                                    {"FHour", SqlValue(int64_t{14})},
                                    {"FNameHour", SqlValue("New")}});
    station.AddRow(kPatternsTable, {{"FName", SqlValue("P")},
                                    {"FHour", SqlValue(int64_t{15})},
                                    {"FNameHour", SqlValue("New")}});
    OpenDay(EncodeDate(2026, 3, 15));
    Hour(14).NameHour = "Old";
    Hour(15).NameHour = "Old";
    ASSERT_TRUE(EditDay_Import(eipHourParams, {"P", TEditDaySource::None, 0, 0}));
    EXPECT_EQ(Hour(14).NameHour.str(), "Old");
    EXPECT_EQ(Hour(15).NameHour.str(), "New");

    OpenDay(EncodeDate(2026, 3, 14));  // a past day: nothing at all
    // The clock stands at 15 March, so 14 March is refused even with all parts asked for.
    EXPECT_FALSE(EditDay_Import(eipAll, {"P", TEditDaySource::None, 0, 0}));
}

TEST_F(EditDayImportTest, AdvertisingBlocksReturnToTheHourOfTheirStart)
{
    OpenDay(tomorrow);
    // The two starts, 43199 and 43200, lie on either side of the boundary between hours 11 and 12.
    // Both blocks are put into hour 3 on purpose, to show that the start decides and not the hour
    // they were found in.
    for (double start : {11 * 3600.0 + 3599, 12 * 3600.0}) {
        TEditDayBlock advert;
        advert.Type = edbAdvBlock;
        advert.Name = "Реклама";
        advert.Start = start;
        advert.Elements.resize(1);
        advert.Elements[0].Path = "\\AD.WAV";
        advert.Elements[0].Mix.Length = 30;
        Hour(3).Blocks.push_back(advert);
    }
    // Even with no parts chosen the hours are taken apart and merged again, which is enough to
    // move the blocks.
    ASSERT_TRUE(EditDay_Import(0, {}));
    EXPECT_TRUE(Hour(3).Blocks.empty());
    ASSERT_EQ(Hour(11).Blocks.size(), 1u);
    ASSERT_EQ(Hour(12).Blocks.size(), 1u);
}

TEST_F(EditDayImportTest, GridMinilistsDrawEachJingleOnceAndMergeAtTheirTimes)
{
    for (const char* name : {"J1", "J2", "J3"})
        AddJingle("Ids", name);
    const TDateTime ten = EncodeTime(10, 0, 0, 0);
    station.AddRow(kBlocksTimeTable,
                   {{"FTime", SqlValue(ten)}, {"FWaitTime", SqlValue(EncodeTime(0, 5, 0, 0))}});
    // Day 0 is Monday, which is the weekday of the open day, and the next row places the same
    // minilist at the same time by date. Both count, so two blocks come out.
    station.AddRow(kBlocksTable, {{"FName", SqlValue("Ids")},
                                  {"FTime", SqlValue(ten)},
                                  {"FDayOfWeek", SqlValue(int64_t{0})}});
    station.AddRow(kBlocksTable, {{"FName", SqlValue("Ids")},
                                  {"FTime", SqlValue(ten)},
                                  {"FDayOfWeek", SqlValue(int64_t{7})},
                                  {"FDate", SqlValue(int64_t(tomorrow))}});
    station.AddRow(kBlocksTable, {{"FName", SqlValue("Ids")},
                                  {"FTime", SqlValue(EncodeTime(10, 15, 0, 0))},
                                  {"FDayOfWeek", SqlValue(int64_t{0})}});  // no such air time
    station.AddRow(kBlockParmTable,
                   {{"FName", SqlValue("Ids")}, {"FCategory", SqlValue("Позывные")}});
    for (int i = 0; i < 3; ++i)
        station.AddRow(kSetBlockTable, {{"FName", SqlValue("Ids")},
                                        {"FNumber", SqlValue(int64_t{i})},
                                        {"FRoll", SqlValue("Ids")},
                                        {"FKey", SqlValue(int64_t{64 + etJingle})}});
    // By the time this reference is reached the three draws before it have emptied the bag. The
    // refill looks for "ids" letter for letter, finds no jingle, and the reference drops out. The
    // second block then refills the bag under "Ids".
    station.AddRow(kSetBlockTable, {{"FName", SqlValue("Ids")},
                                    {"FNumber", SqlValue(int64_t{3})},
                                    {"FRoll", SqlValue("ids")},
                                    {"FKey", SqlValue(int64_t{64 + etJingle})}});
    OpenDay(tomorrow);
    const std::vector<TEditDayBlock> blocks = EditDay_Import_Info();
    ASSERT_EQ(blocks.size(), 2u);  // weekly and dated at the same time
    EXPECT_DOUBLE_EQ(blocks[0].Start, 36000);
    // The start of 36000 plus the five minutes of wait, 300 seconds.
    EXPECT_DOUBLE_EQ(blocks[0].LatestStart, 36300);
    EXPECT_EQ(blocks[0].Category.str(), "Позывные");
    ASSERT_EQ(blocks[0].Elements.size(), 3u);  // the group named in other letter case gives nothing
    // A set drops repeats, so three titles in it prove that no jingle was drawn twice within the
    // block.
    std::set<std::string> drawn;
    for (const TMediaFileRec& e : blocks[0].Elements)
        drawn.insert(e.Title.str());
    EXPECT_EQ(drawn.size(), 3u);
    EXPECT_DOUBLE_EQ(blocks[0].Length, 30);

    // In the day: hour 9 runs over into 10 with a song; the minilist follows in hour 10 by time.
    TEditDayBlock song;
    song.Elements.resize(1);
    song.Elements[0].Mix.Length = 3500;
    song.Elements[0].Path = "\\S.MP3";
    Hour(10).Blocks = {song};
    ASSERT_TRUE(EditDay_Import(eipMinilists, {}));
    // Both minilists start at 36000, which is not later than the song, so each is inserted ahead
    // of it and the song ends up third.
    ASSERT_EQ(Hour(10).Blocks.size(), 3u);
    EXPECT_EQ(Hour(10).Blocks[0].Type, edbMinilist);
    EXPECT_EQ(Hour(10).Blocks[2].Type, edbMusic);
}

}  // namespace

namespace {

TEST_F(EditDayImportTest, TheDatesTemplateComesFromTheAirWeek)
{
    // Two rows for two hours of one template, which the list of names must show once.
    station.AddRow(kPatternsTable, {{"FName", SqlValue("Будни")}, {"FHour", SqlValue(int64_t{0})}});
    station.AddRow(kPatternsTable, {{"FName", SqlValue("Будни")}, {"FHour", SqlValue(int64_t{1})}});
    station.AddRow(kPatternsTable,
                   {{"FName", SqlValue("Выходные")}, {"FHour", SqlValue(int64_t{0})}});
    EXPECT_EQ(EditDayPatternNames(), (std::vector<std::string>{"Будни", "Выходные"}));
    const TDateTime sunday = EncodeDate(2026, 3, 22);
    // Day 6 is Sunday when counting from Monday as 0.
    station.AddRow(kWeekAirTable,
                   {{"FDayOfWeek", SqlValue(int64_t{6})}, {"FPattern", SqlValue("Выходные")}});
    EXPECT_EQ(EditDayPatternOfDate(sunday), "Выходные");
    station.AddRow(kWeekAirTable, {{"FDayOfWeek", SqlValue(int64_t{7})},
                                   {"FDate", SqlValue(int64_t(sunday))},
                                   {"FPattern", SqlValue("Будни")}});
    // The weekday row is still there, but the row dated 22 March takes precedence.
    EXPECT_EQ(EditDayPatternOfDate(sunday), "Будни");
    // The next day is a Monday, with neither a weekday row nor a dated one, so the result is
    // empty.
    EXPECT_EQ(EditDayPatternOfDate(sunday + 1), "");
}

}  // namespace
