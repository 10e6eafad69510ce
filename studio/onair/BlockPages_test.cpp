/*
 * Tables of cases check the functions that build rows, choose an insertion index and share out
 * column widths, while a fixture drives the information blocks panel against station tables. In
 * the panel tests Minilist and Roll write the rows, Select loads them, MeasureNext replaces the
 * lengths one element at a time, and ContentRows or TakeToPlayList shows the result. File lengths
 * come from a stub, so no sound files are needed.
 */
#include "studio/onair/BlockPages.h"

#include <gtest/gtest.h>

#include "shared/station/StationTables.h"
#include "shared/station/StationTestRows.h"
#include "shared/station/TheQuery.h"
#include "studio/onair/BlockFillUp.h"
#include "studio/onair/HourPlaylistView.h"
#include "studio/onair/OnAirTestStation.h"

namespace {

// Times and lengths in the tables are fractions of a day, so 5 * kSec is five seconds; element
// lengths in Mix.Length are plain seconds instead.
constexpr double kSec = 1.0 / 86400;
const double kToday = EncodeDate(2026, 12, 14);

TMediaFileRec Element(uint16_t kind, const std::string& title, double seconds = 10)
{
    TMediaFileRec element;
    element.Kind = kind;
    element.Title = title;
    element.Mix.Length = float(seconds);
    return element;
}

// Comparing the titles in order shows both which elements a block holds and where an inserted one
// landed.
std::vector<std::string> Titles(const TAirBlock& block)
{
    std::vector<std::string> titles;
    for (const TMediaFileRec& element : block.Elements)
        titles.emplace_back(element.Title.view());
    return titles;
}

// The index is the position the first inserted element takes. In the second case the last addition
// is at 1, so the minilist goes to 2, before the finishing element. When the addition closes the
// block the index is the addition's own, 1 and not 2, so the addition stays last.
TEST(BlockPages, MinilistInsertIndexByMethod)
{
    struct TCase {
        const char* What;
        std::vector<uint16_t> Kinds;
        int Method;
        size_t Expected;
    } cases[] = {
        {"at the start", {etAdvRoll, etAddition}, imAtStart, 0},
        {"addition, sting, spot: between the addition and the sting",
         {etAdvRoll, etAddition, etFinishBlock, etAdvRoll},
         imAtEnd,
         2},
        {"the last element is an addition: in front of it", {etAdvRoll, etAddition}, imAtEnd, 1},
        {"a song as addition counts too", {etAdvRoll, etAddSong, etAdvRoll}, imAtEnd, 2},
        {"no addition: at the head", {etAdvRoll, etFinishBlock}, imAtEnd, 0},
        {"an empty block: at the head", {}, imAtEnd, 0},
    };
    for (const TCase& c : cases) {
        TAirBlock block;
        for (uint16_t kind : c.Kinds)
            block.Elements.push_back(Element(kind, "x"));
        EXPECT_EQ(MinilistInsertIndex(block, c.Method), c.Expected) << c.What;
    }
}

// An empty block gives the header and the text row with no total. With two elements there are four
// rows, and the total is 30 + 20 = 50 seconds, shown as "00:50.0".
TEST(BlockPages, BlockRowsWithTotalAndEmptyText)
{
    TAirBlockPtr block = NewAirBlock(abAdvert, "", "");
    TGridRows empty = BlockGridRows(block.get(), "Наименование", "Блок пуст");
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[1][0], "Блок пуст");

    TMediaFileRec song = Element(etAddSong, "Song", 20);
    song.Artist = "Artist";
    block->Elements = {Element(etAdvRoll, "Spot", 30), song};
    const TGridRows rows = BlockGridRows(block.get(), "Наименование", "Блок пуст");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][0], "Spot");
    EXPECT_EQ(rows[2][0], "Artist - Song");
    EXPECT_EQ(rows[1][2], "00:30.0");
    EXPECT_EQ(rows[3][0], "ИТОГО");
    EXPECT_EQ(rows[3][2], "00:50.0");
}

TEST(BlockPages, PlayedRowsEndTwoHoursBack)
{
    const double now = kToday + 12.0 / 24;
    std::deque<TPlayedEntry> history;
    // The last entry is only half an hour old but stands behind one of 2.1 hours. It must not be
    // listed, because reading stops at the first entry that is too old instead of filtering them
    // all.
    for (double hoursAgo : {0.1, 1.9, 2.1, 0.5}) {
        TPlayedEntry entry;
        entry.Element = Element(etMusic, "T");
        entry.Start = now - hoursAgo / 24;
        history.push_back(entry);
    }
    const TGridRows rows = RecentPlayedRows(history, now);
    ASSERT_EQ(rows.size(), 3u) << "the list ends at the first entry older than two hours";
    // A tenth of an hour is six minutes, so the newest entry started at 12:00 - 0:06 = 11:54.
    EXPECT_EQ(rows[1][0], "11:54:00");
}

// Each test gets its own station, tables and panel, with no fill-up object given to the panel. The
// member order matters: the panel keeps a reference to `groups`, so `groups` has to be built
// before it and destroyed after it.
class InfoBlocksPanelTest : public ::testing::Test {
protected:
    InfoBlocksPanelTest() : station(kToday + 0.5)
    {
        for (int table : {kBlockParmTable, kSetBlockTable, kInfoRollsTable, kBlocksTable,
                          kBlockShedTable, kAdvAddShapeTable, kAdvAddsTable})
            CreateTable(GetTablePath(table), table);
        // The mapping is set through a free function and so outlives the fixture; the destructor
        // puts an empty one back to keep it out of other tests.
        SetElementMediaFolders([](uint16_t kind) { return "D:\\K" + std::to_string(kind); });
        // The measured 12 seconds differ on purpose from the 5 seconds Roll stores, so a test can
        // tell a measured length from one read out of the table. A negative result stands for a
        // file that cannot be read.
        panel.FileDuration = [this](const std::string& path) {
            ++measured;
            return path.find("MISSING") != std::string::npos ? -1.0 : 12.0;
        };
    }
    ~InfoBlocksPanelTest() override { SetElementMediaFolders({}); }

    // Type 2 makes a manual minilist, the kind the panel lists. Zero dates set no limit, and the
    // size of 30 seconds comes back as a block's TargetLength of 30000 ms.
    static void Minilist(const std::string& name, const std::string& category, int type = 2,
                         double start = 0, double end = 0)
    {
        AddStationRow(kBlockParmTable, {{"FName", name},
                                        {"FCategory", category},
                                        {"FTypeBlock", int64_t{type}},
                                        {"FSize", 30 * kSec},
                                        {"FStartDate", start},
                                        {"FEndDate", end}});
    }
    // An element needs two rows: the roll itself, and the entry that ties it to the minilist by
    // name. `number` is its place in the list, counted from 0.
    static void Roll(const std::string& list, int number, const std::string& roll)
    {
        AddStationRow(kInfoRollsTable, {{"FGroup", "G"},
                                        {"FName", roll},
                                        {"FPath", "\\" + roll + ".WAV"},
                                        {"FTime", 5 * kSec}});
        AddStationRow(kSetBlockTable, {{"FName", list},
                                       {"FNumber", int64_t{number}},
                                       {"FRoll", roll},
                                       {"FKey", int64_t{etInfoRoll}}});
    }

    TOnAirTestStation station;
    TGroupQueues groups{1};
    TInfoBlocksPanel panel{groups, nullptr};
    int measured = 0;
};

TEST_F(InfoBlocksPanelTest, CategoriesAndFilteredNames)
{
    Minilist("Weather", "Info");
    Minilist("News", "Info");
    Minilist("Sport", "Sport");
    // A minilist of type 1 must add neither its category "Clock" nor its name to the lists below.
    Minilist("Timed", "Clock", 1);
    EXPECT_EQ(panel.Categories(), (std::vector<std::string>{kAllCategories, "Info", "Sport"}));
    // Starts as true so that the check for false proves Names writes the flag even when the filter
    // is empty.
    bool leftOut = true;
    EXPECT_EQ(panel.Names(kAllCategories, "", leftOut),
              (std::vector<std::string>{"News", "Sport", "Weather"}));
    EXPECT_FALSE(leftOut);
    EXPECT_EQ(panel.Names("Info", "", leftOut), (std::vector<std::string>{"News", "Weather"}));
    // The filter matches inside a name: "ea" is found in "Weather", while "News" and "Sport" are
    // hidden, which sets `leftOut`.
    EXPECT_EQ(panel.Names("", "ea", leftOut), (std::vector<std::string>{"Weather"}));
    EXPECT_TRUE(leftOut);
    // A category typed with a quote travels as a parameter.
    EXPECT_TRUE(panel.Names("x' OR '1'='1", "", leftOut).empty());
}

// The first step measures index 1 and the second index 0; only then is the panel ready, and a
// third step finds nothing to do. The total is 12 + 12 = 24 seconds, in row 3 after the header and
// two elements.
TEST_F(InfoBlocksPanelTest, SelectedMinilistIsMeasuredFromTheLastElementAndThenDraggable)
{
    Minilist("News", "Info");
    Roll("News", 0, "First");
    Roll("News", 1, "Second");
    panel.Select("News", kToday);
    ASSERT_EQ(panel.Block()->Elements.size(), 2u);
    EXPECT_FALSE(panel.Ready());
    EXPECT_TRUE(panel.MeasureNext());
    EXPECT_FALSE(panel.Ready());
    EXPECT_EQ(panel.Block()->Elements[1].Mix.Length, 12.0f);
    EXPECT_TRUE(panel.MeasureNext());
    EXPECT_TRUE(panel.Ready());
    EXPECT_FALSE(panel.MeasureNext());
    const TGridRows rows = panel.ContentRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3][3], "00:24.0");
    // Selecting the loaded one again does not reload it.
    panel.Select("News", kToday);
    EXPECT_TRUE(panel.Ready());
}

// A minilist that starts tomorrow leaves a block without elements rather than no block at all. Its
// content is the header row alone, without a total, and a drop yields nothing.
TEST_F(InfoBlocksPanelTest, MinilistsOutsideTheirDatesLoadAsNothing)
{
    Minilist("Tomorrow", "Info", 2, kToday + 1);
    Roll("Tomorrow", 0, "A");
    Minilist("Forever", "Info", 2, 0, 0);
    Roll("Forever", 0, "B");
    panel.Select("Tomorrow", kToday);
    EXPECT_TRUE(panel.Block()->Elements.empty());
    EXPECT_TRUE(panel.ContentRows().size() == 1u);
    EXPECT_FALSE(panel.TakeToPlayList(nullptr, kToday));
    panel.Select("Forever", kToday);
    EXPECT_EQ(panel.Block()->Elements.size(), 1u) << "an empty end date never expires";
}

// The first drop has no target and hands over the loaded block. The second goes into an
// advertising block and returns none, since the elements now belong to that block.
TEST_F(InfoBlocksPanelTest, DropGivesTheBlockOrGoesIntoTheTarget)
{
    Minilist("News", "Info");
    Roll("News", 0, "First");
    panel.Select("News", kToday);
    // Dropped before measuring: the rest is measured at once.
    TAirBlockPtr block = panel.TakeToPlayList(nullptr, kToday);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Kind, abInfo);
    EXPECT_EQ(block->Name.str(), "News");
    EXPECT_EQ(block->TargetLength, 30000);
    EXPECT_EQ(block->Elements[0].Mix.Length, 12.0f);
    EXPECT_EQ(panel.Block()->Elements.size(), 1u) << "a fresh copy for the next drop";

    // The addition is at index 1, so "First" goes to index 2 and the finishing element moves to 3.
    // The target's kind gains the kBlockOtherImage bit.
    TAirBlockPtr advert = NewAirBlock(abAdvert, "10:00", "");
    advert->Elements = {Element(etAdvRoll, "Spot"), Element(etAddition, "Add"),
                        Element(etFinishBlock, "End")};
    panel.InsertMethod = imAtEnd;
    EXPECT_FALSE(panel.TakeToPlayList(advert.get(), kToday));
    EXPECT_EQ(Titles(*advert), (std::vector<std::string>{"Spot", "Add", "First", "End"}));
    EXPECT_EQ(advert->Kind, abAdvert | kBlockOtherImage);
    // A block that took a minilist this way takes the next one as a block of its own.
    EXPECT_TRUE(panel.TakeToPlayList(advert.get(), kToday));
}

}  // namespace

// In the first case 243 - 40 - 58 leaves 145 pixels, shared as 87 and 58. With 290 pixels 192 are
// left, and 40 percent would give the artist about 77; its caption needs 91, so the title gets
// 101, still above its own 70.
TEST(BlockPages, ContentColumnsGiveTitleAndArtistWhatKindAndLengthLeave)
{
    struct Case {
        // Caption widths of 0 make no demand, which leaves the plain 60 to 40 split to be checked.
        int grid, kind, length, title, artist;
        std::array<int, 4> widths;
    } cases[] = {
        {243, 40, 58, 0, 0, {87, 58, 40, 58}},   // narrow panel: the kind column only as wide as
                                                 // "Тип"
        {243, 130, 58, 0, 0, {63, 42, 80, 58}},  // a long kind caption is cut at the old width
        {100, 40, 58, 0, 0, {48, 32, 40, 58}},   // no room left: title and artist keep 80 together
        {290, 40, 58, 70, 91, {101, 91, 40, 58}},  // "Исполнитель" read whole, "Название" still
                                                   // fits
        {243, 40, 58, 70, 91, {70, 75, 40, 58}},  // too narrow for both: the title's caption first
        {400, 40, 58, 70, 91, {181, 121, 40, 58}},  // wide: the shares hold both
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContentColumnWidths(c.grid, c.kind, c.length, c.title, c.artist), c.widths)
            << c.grid << " " << c.kind << " " << c.artist;
}
