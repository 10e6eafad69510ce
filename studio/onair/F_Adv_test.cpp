#include "studio/onair/F_Adv.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "platform/ui/Grids.h"
#include "shared/station/AdvFollow.h"
#include "shared/station/StationTables.h"
#include "shared/station/StationTestRows.h"
#include "shared/station/TheQuery.h"
#include "studio/onair/AdvScheduler.h"
#include "studio/onair/BlockFillUp.h"
#include "studio/onair/BlockPages.h"
#include "studio/onair/F_InfoBlk.h"
#include "studio/onair/OnAirTestStation.h"
#include "studio/shell/StudioTableWaits.h"

namespace {

constexpr double kSec = 1.0 / 86400;
const double kNow = EncodeDate(2026, 12, 14) + 0.5;

TMediaFileRec Spot(const std::string& title, double seconds)
{
    TMediaFileRec element;
    element.Kind = etAdvRoll;
    element.Title = title;
    element.Mix.Length = float(seconds);
    return element;
}

class BlockPagesWindowTest : public ::testing::Test {
protected:
    BlockPagesWindowTest() : station(kNow)
    {
        for (int table : {kBlockParmTable, kSetBlockTable, kInfoRollsTable, kBlocksTable,
                          kBlockShedTable, kAdvAddShapeTable, kAdvAddsTable})
            CreateTable(GetTablePath(table), table);
        SetElementMediaFolders([](uint16_t kind) { return "D:\\K" + std::to_string(kind); });
        scheduler.Init();
    }
    ~BlockPagesWindowTest() override
    {
        if (TF_RunShow* window = PlayedFilesWindow())
            window->close();
        SetElementMediaFolders({});
    }

    TOnAirTestStation station;
    TAirBlockQueue queue;
    TBlockFillUp fill;
    TGroupQueues groups{1};
    TAdvScheduler scheduler{station.host, queue, fill, groups};
};

TEST_F(BlockPagesWindowTest, TheAdvertisingPageShowsThePreparedBlockAndThePlayedOnes)
{
    TF_Adv page;
    page.Scheduler = [this] { return &scheduler; };
    page.Queue = [this] { return &queue; };
    scheduler.Adv.Block->Elements = {Spot("First", 30), Spot("Second", 15)};
    scheduler.Adv.View = true;
    scheduler.AdvLabel = "Рекламный блок 14.12 12:30";
    TMediaFileRec song;
    song.Artist = "Artist";
    song.Title = "Song";
    queue.AddToPlayedHistory(song, kNow - 60 * kSec);
    page.TimerTimer();
    EXPECT_EQ(page.LabAdv->text().toStdString(), "Рекламный блок 14.12 12:30");
    EXPECT_FALSE(scheduler.Adv.View);
    EXPECT_EQ(page.SGAdv->Cells(0, 1), "First");
    EXPECT_EQ(page.SGAdv->Cells(0, 3), "ИТОГО");
    EXPECT_EQ(page.SGAdv->Cells(2, 3), "00:45.0");
    EXPECT_EQ(page.SGPlayed->Cells(1, 1), "Artist");
    EXPECT_FALSE(queue.HistoryChanged);
    // A click on the block asks for a search now; the button opens the played-files window.
    scheduler.Adv.Recheck = kNow + 1;
    page.BlockGridMouseDown(false, 1, Qt::LeftButton);
    EXPECT_NEAR(scheduler.Adv.Recheck, kNow, 1e-9);
    page.SBShow->click();
    ASSERT_NE(PlayedFilesWindow(), nullptr);
    EXPECT_TRUE(PlayedFilesWindow()->isVisible());
}

TEST_F(BlockPagesWindowTest, TheInformationBlocksPageListsMeasuresAndSetsTheInsertionMethod)
{
    AddStationRow(kBlockParmTable, {{"FName", "News"},
                                    {"FCategory", "Info"},
                                    {"FTypeBlock", int64_t{2}},
                                    {"FSize", 30 * kSec}});
    AddStationRow(
        kInfoRollsTable,
        {{"FGroup", "G"}, {"FName", "Roll"}, {"FPath", "\\ROLL.WAV"}, {"FTime", 5 * kSec}});
    AddStationRow(kSetBlockTable, {{"FName", "News"},
                                   {"FNumber", int64_t{0}},
                                   {"FRoll", "Roll"},
                                   {"FKey", int64_t{etInfoRoll}}});
    TInfoBlocksPanel panel(groups, nullptr);
    panel.FileDuration = [](const std::string&) { return 8.0; };
    TF_InfoBlk page;
    page.Panel = [&panel] { return &panel; };
    page.Tick(1000);
    ASSERT_EQ(page.SGCategory->count(), 2);
    EXPECT_EQ(page.SGCategory->item(1)->text().toStdString(), "Info");
    ASSERT_EQ(page.SGLists->count(), 1);
    EXPECT_EQ(panel.Loaded(), "News");
    EXPECT_TRUE(panel.Ready()) << "one element a tick, the last first";
    EXPECT_EQ(page.SGRolls->Cells(0, 1), "Roll");
    EXPECT_EQ(page.SGRolls->Cells(3, 2), "00:08.0");
    page.SB_Set2->click();
    EXPECT_EQ(panel.InsertMethod, imAtEnd);
    EXPECT_TRUE(page.SB_Set2->isChecked());
    EXPECT_FALSE(page.SB_Set0->isChecked());
    // The filter hides what does not match and says so; the list is read again a second later.
    page.EFilter->setText("zzz");
    page.Tick(1500);
    EXPECT_EQ(page.SGLists->count(), 1);
    page.Tick(2200);
    EXPECT_EQ(page.SGLists->count(), 0);
    EXPECT_NE(page.EFilter->styleSheet().toStdString().find("yellow"), std::string::npos);
}

// Both pages' tables in a station at Monday 9:00: the manual minilist "News" of one roll, the
// minilist "Timed" by time at 9:30 with the same roll, and the advertising block at 10:00 of a
// start sting and one spot.
class BlockPagesStation {
public:
    BlockPagesStation() : station(EncodeDate(2026, 12, 14) + 9.0 / 24)
    {
        for (int table : {kAdvNetTable,     kAdvShapeTable,    kAdvBlockTable,   kAdvRollTable,
                          kAdvOrderTable,   kAdvStartsTable,   kAdvEndsTable,    kAdvFreesTable,
                          kAdvAddsTable,    kAdvAddShapeTable, kAdvAddHardTable, kDefaultFaderTable,
                          kBaseSongTable,   kCatCombyTable,    kBlocksTable,     kBlockParmTable,
                          kBlocksTimeTable, kSetBlockTable,    kJinglesTable,    kInfoRollsTable,
                          kBlockShedTable})
            EXPECT_TRUE(CreateTable(GetTablePath(table), table));
        SetElementMediaFolders([](uint16_t kind) { return "D:\\K" + std::to_string(kind); });
        const double monday = EncodeDate(2026, 12, 14);
        AddStationRow(
            kInfoRollsTable,
            {{"FGroup", "G"}, {"FName", "Roll"}, {"FPath", "\\ROLL.WAV"}, {"FTime", 5 * kSec}});
        for (const auto& [name, type] : {std::pair{"News", 2}, std::pair{"Timed", 1}}) {
            AddStationRow(kBlockParmTable, {{"FName", std::string(name)},
                                            {"FCategory", "Info"},
                                            {"FTypeBlock", int64_t{type}},
                                            {"FSize", 30 * kSec}});
            AddStationRow(kSetBlockTable, {{"FName", std::string(name)},
                                           {"FNumber", int64_t{0}},
                                           {"FRoll", "Roll"},
                                           {"FKey", int64_t{etInfoRoll}}});
        }
        AddStationRow(kBlocksTable,
                      {{"FDayOfWeek", int64_t{0}}, {"FTime", 9.5 / 24}, {"FName", "Timed"}});
        AddStationRow(kAdvShapeTable, {{"FName", "Std"},
                                       {"FSize", 60 * kSec},
                                       {"FPreload", 60 * kSec},
                                       {"FWaitTime", 30 * kSec},
                                       {"FStartG", "In"}});
        AddStationRow(
            kAdvStartsTable,
            {{"FGroup", "In"}, {"FName", "Start"}, {"FPath", "\\Start.WAV"}, {"FTime", 3 * kSec}});
        AddStationRow(kAdvOrderTable,
                      {{"FYear", int64_t{2026}}, {"FOrder", int64_t{1}}, {"FExec", true}});
        AddStationRow(kAdvRollTable, {{"FName", "Spot"},
                                      {"FType", int64_t{artCommercial}},
                                      {"FClient", "Client"},
                                      {"FPath", "\\Spot.WAV"},
                                      {"FSize", 30 * kSec},
                                      {"FStartVol", int64_t{100}},
                                      {"FEndVol", int64_t{100}}});
        AddStationRow(kAdvNetTable,
                      {{"FDayOfWeek", int64_t{0}}, {"FTime", 10.0 / 24}, {"FAdvShape", "Std"}});
        AddStationRow(kAdvBlockTable, {{"FDate", monday},
                                       {"FTime", 10.0 / 24},
                                       {"FNumber", int64_t{0}},
                                       {"FName", "Spot"},
                                       {"FOrder", int64_t{1}},
                                       {"FYearOrder", int64_t{2026}},
                                       {"FPlanPos", int64_t{0}}});
    }
    ~BlockPagesStation() { SetElementMediaFolders({}); }

    TOnAirTestStation station;
    TAirBlockQueue queue;
    TBlockFillUp fill;
    TGroupQueues groups{1};
};

// A page as the test drives it: its window, a tick of its timer at the clock's tick, and
// whether it shows what its tables hold.
struct PageRig {
    std::shared_ptr<QWidget> Window;
    std::function<void()> Tick;
    std::function<bool()> Shows;
};

PageRig InfoBlocksPage(BlockPagesStation& station)
{
    auto panel = std::make_shared<TInfoBlocksPanel>(station.groups, nullptr);
    auto page = std::make_shared<TF_InfoBlk>();
    page->Timer->stop();
    page->Panel = [panel] { return panel.get(); };
    return {page, [page] { page->Tick(CurrentClock().TickMs()); },
            [page] { return page->SGLists->count() == 1 && page->SGRolls->Cells(0, 1) == "Roll"; }};
}

PageRig AdvertisingPage(BlockPagesStation& station)
{
    auto scheduler = std::make_shared<TAdvScheduler>(station.station.host, station.queue,
                                                     station.fill, station.groups);
    scheduler->Init();
    auto page = std::make_shared<TF_Adv>();
    page->Timer->stop();
    page->Scheduler = [scheduler] { return scheduler.get(); };
    page->Queue = [&station] { return &station.queue; };
    return {page,
            [page, scheduler] {
                // As the main tick runs it.
                const TTickTableWaits tableWaits;
                scheduler->Tick();
                page->TimerTimer();
            },
            [page] {
                return page->SGAdv->Cells(0, 2) == "Spot" && page->SGInfo->Cells(0, 0) == "Timed" &&
                       page->SGInfo->Cells(0, 1) == "Roll";
            }};
}

struct PageCase {
    const char* Name;
    int Table;           // the table made unreadable
    const char* Note;    // the page's note that says why
    std::string Unread;  // what the note says, the cause after it
    std::string Page;    // the reading's name in the work monitor
    PageRig (*Open)(BlockPagesStation&);
};

const PageCase kPageCases[] = {
    {"information blocks, lists", kBlockParmTable, "LabUnread", "Минилисты не читаются",
     "Страница минилистов", InfoBlocksPage},
    {"information blocks, the selected minilist", kSetBlockTable, "LabUnread",
     "Минилист не читается", "Страница минилистов", InfoBlocksPage},
    {"advertising block, the search", kAdvNetTable, "LabAdvUnread", "Рекламный блок не читается",
     "Рекламный блок", AdvertisingPage},
    {"advertising block, the composition", kAdvBlockTable, "LabAdvUnread",
     "Рекламный блок не читается", "Рекламный блок", AdvertisingPage},
    {"information block by time", kBlocksTable, "LabInfoUnread",
     "Миниплейлист по времени не читается", "Миниплейлист по времени", AdvertisingPage},
};

// The page opened with its table unreadable, then the fault mended.
void CheckPage(const PageCase& page, bool damaged)
{
    // Long: the page's own bound on the wait is what keeps a tick short.
    const TableLockWait lockWait(60000);
    BlockPagesStation station;
    ClearStudioMonitor();
    auto fault =
        std::make_optional<UnreadableTable>(ResolveStoredPath(GetTablePath(page.Table)), damaged);
    const PageRig rig = page.Open(station);
    const auto ticks = [&station, &rig](int count) {
        for (int i = 0; i < count; ++i) {
            station.station.clock.Advance(100);
            rig.Tick();
        }
    };
    const auto started = std::chrono::steady_clock::now();
    ticks(30);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60))
        << "no reading waited for the lock";
    const UnreadablePage unreadable{rig.Window->findChild<QLabel*>(page.Note), page.Unread,
                                    page.Page, rig.Shows};
    ExpectPageSaysWhy(unreadable, page.Table, damaged);
    fault.reset();
    ticks(20);
    ExpectPageFilled(unreadable);
}

}  // namespace

// Each reading of the information blocks page and the advertising page, started with its
// table held by another workplace's process or with a damaged header: no reading waits for the
// lock, the page says why in the error report's words instead of the rows, the work monitor is
// told once, and the page reads the table again every second until it can, then fills by
// itself and the monitor is told so.
TEST(BlockPagesReading, APageThatCannotReadItsTableSaysWhyAndFillsOnceItCan)
{
    for (const PageCase& page : kPageCases)
        for (const bool damaged : {false, true}) {
            SCOPED_TRACE(std::string(page.Name) + (damaged ? ", damaged" : ", locked"));
            CheckPage(page, damaged);
        }
}

// The selected minilist cannot be read, and then no minilist is selected (the filter hides
// them all) while its table still cannot be: nothing the page shows is unread, so its note
// goes and the work monitor is told the reading ended.
TEST(BlockPagesReading, NoMinilistSelectedLeavesNothingUnread)
{
    const TableLockWait lockWait(50);
    BlockPagesStation station;
    ClearStudioMonitor();
    auto fault =
        std::make_optional<UnreadableTable>(ResolveStoredPath(GetTablePath(kSetBlockTable)), false);
    TInfoBlocksPanel panel(station.groups, nullptr);
    TF_InfoBlk page;
    page.Timer->stop();
    page.Panel = [&panel] { return &panel; };
    const auto ticks = [&station, &page](int count) {
        for (int i = 0; i < count; ++i) {
            station.station.clock.Advance(100);
            page.Tick(CurrentClock().TickMs());
        }
    };
    ticks(2);
    const QLabel* note = page.findChild<QLabel*>("LabUnread");
    ASSERT_NE(note, nullptr);
    ASSERT_FALSE(note->isHidden());

    page.EFilter->setText("zzz");
    ticks(30);
    EXPECT_EQ(page.SGLists->count(), 0);
    EXPECT_TRUE(note->isHidden()) << note->text().toStdString();
    EXPECT_TRUE(MonitorSaid("Страница минилистов: выполнено"));
}

// A minilist dragged into the hour playlist while its elements' table is held by another
// workplace: the block loaded before goes on air whole; the page has no copy for the next drop
// and says why, until the table can be read again.
TEST(BlockPagesReading, ADroppedMinilistGoesWholeAndThePageSaysWhyItHasNoCopy)
{
    const TableLockWait lockWait(50);
    BlockPagesStation station;
    ClearStudioMonitor();
    TInfoBlocksPanel panel(station.groups, nullptr);
    TF_InfoBlk page;
    page.Timer->stop();
    page.Panel = [&panel] { return &panel; };
    const auto tick = [&station, &page] {
        station.station.clock.Advance(100);
        page.Tick(CurrentClock().TickMs());
    };
    tick();
    tick();
    ASSERT_TRUE(panel.Ready());
    auto fault =
        std::make_optional<UnreadableTable>(ResolveStoredPath(GetTablePath(kSetBlockTable)), false);
    const TAirBlockPtr block = panel.TakeToPlayList(nullptr, station.station.clock.NowDateTime());
    ASSERT_TRUE(block);
    ASSERT_EQ(block->Elements.size(), 1u);
    EXPECT_EQ(block->Elements[0].Title.str(), "Roll");
    tick();
    const QLabel* note = page.findChild<QLabel*>("LabUnread");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text().toStdString(),
              "Минилист не читается: " + UnreadableTableCause(kSetBlockTable, false));
    EXPECT_EQ(page.SGRolls->Cells(0, 1), "");
    EXPECT_FALSE(page.StartDrag());

    fault.reset();
    for (int i = 0; i < 12; ++i)
        tick();
    EXPECT_TRUE(note->isHidden());
    EXPECT_EQ(page.SGRolls->Cells(0, 1), "Roll");
    EXPECT_TRUE(panel.TakeToPlayList(nullptr, station.station.clock.NowDateTime()));
}
