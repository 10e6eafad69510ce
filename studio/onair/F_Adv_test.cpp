#include "studio/onair/F_Adv.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/ui/Grids.h"
#include "shared/station/StationTables.h"
#include "shared/station/StationTestRows.h"
#include "shared/station/TheQuery.h"
#include "studio/onair/AdvScheduler.h"
#include "studio/onair/BlockFillUp.h"
#include "studio/onair/BlockPages.h"
#include "studio/onair/F_InfoBlk.h"
#include "studio/onair/OnAirTestStation.h"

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

}  // namespace
