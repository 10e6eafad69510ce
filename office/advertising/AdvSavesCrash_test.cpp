// The advertising saves that write several tables, cut off at every change of files as if the
// office was killed there: the next process reads every table of the save as before it, or
// every one as after it, never a mix (a client renamed without its orders, placements without
// their order, a placement both in the archive and in the plan).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "office/advertising/AdvCleanup.h"
#include "office/advertising/AdvClientCard.h"
#include "office/advertising/AdvImportOps.h"
#include "office/advertising/AdvLists.h"
#include "office/advertising/AdvOrderOps.h"
#include "office/advertising/AdvRollOps.h"
#include "office/advertising/AdvTestStation.h"
#include "platform/db/paradox/SaveCrashLoop.h"
#include "shared/ZMSetIni.h"

namespace {

// A client with an order whose spots are placed ahead (the plan) and were placed before (the
// archive); one placement of the plan is past already, one of the archive still ahead.
class AdvSavesCrashTest : public ::testing::Test {
protected:
    AdvSavesCrashTest()
    {
        ZMIni.IniFileName = (station.home.path() / "station.ini").string();
        const TDateTime today = station.Today();
        AdvTestStation::AddClient("Acme");
        AdvTestStation::AddClient("Bolt");
        AdvTestStation::AddOrder("Acme", 1, 2026, true, today - 10);
        AdvTestStation::AddOrder("Bolt", 2, 2026, true, today - 10);
        AdvTestStation::AddRoll("Acme", "Spring", "", 30);
        AdvTestStation::AddRoll("Acme", "Summer", "", 20);
        AdvTestStation::AddRoll("Bolt", "Winter", "", 15);
        AdvTestStation::AddPlacement(kAdvBlockTable, "Spring", today + 1, 1, 2026, 1);
        AdvTestStation::AddPlacement(kAdvBlockTable, "Winter", today + 1, 2, 2026, 2);
        AdvTestStation::AddPlacement(kAdvBlockTable, "Summer", today + 1, 1, 2026, 3);
        AdvTestStation::AddPlacement(kAdvBlockTable, "Spring", today - 1, 1, 2026, 1);
        AdvTestStation::AddPlacement(kAdvStoreTable, "Spring", today - 2, 1, 2026, 1);
        AdvTestStation::AddPlacement(kAdvStoreTable, "Winter", today + 2, 2, 2026, 1);
    }
    ~AdvSavesCrashTest() override { ZMIni.IniFileName.clear(); }

    // The lists as the advertising manager reads them.
    TAdvCatalogue Lists() const
    {
        TAdvCatalogue lists;
        lists.AdvFolder = station.AdvFolder();
        lists.SetAllFlags();
        lists.Updater();
        return lists;
    }

    AdvTestStation station;
};

TEST_F(AdvSavesCrashTest, EverySaveCutOffAnywhereLeavesItsTablesAllBeforeOrAllAfter)
{
    struct Case {
        const char* name;
        std::vector<TStationTable> tables;
        std::function<void()> save;
    };
    const Case cases[] = {
        {"a client renamed with its orders and spots",
         {kAdvClientTable, kAdvOrderTable, kAdvRollTable},
         [this] {
             TAdvCatalogue lists = Lists();
             TClientCardInput input;
             input.ShortName = "Apex";
             input.Name = "Apex Ltd";
             SaveClientCard(*lists.FindClient("Acme"), input, false, station.AdvFolder());
         }},
        {"a spot renamed with its placements",
         {kAdvRollTable, kAdvBlockTable, kAdvStoreTable},
         [this] {
             TAdvCatalogue lists = Lists();
             RenameRoll(lists, *lists.FindRoll("Spring"), "Autumn");
         }},
        {"an order deleted with its placements",
         {kAdvOrderTable, kAdvBlockTable, kAdvStoreTable},
         [this] {
             TAdvCatalogue lists = Lists();
             DeleteOrder(lists, *lists.FindOrder(1, 2026), true);
         }},
        {"placements imported with their order, client and spots",
         {kAdvBlockTable, kAdvOrderTable, kAdvClientTable, kAdvRollTable},
         [this] {
             TImportBlock block;
             block.Date = station.Today() + 1;
             block.Time = 0.5;
             block.Importable = true;
             block.Lines = {"Spring", "Jingle"};
             ExecAdvImport({block}, station.AdvFolder(), station.Today());
         }},
        {"past placements moved to the archive and back",
         {kAdvBlockTable, kAdvStoreTable},
         [this] { ClearOldBlocks(station.AdvFolder(), station.Today(), {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::filesystem::path> tables;
        for (TStationTable table : c.tables)
            tables.emplace_back(AdvTablePath(table));
        const paradox::testing::StopsSeen seen =
            paradox::testing::CheckEveryStopOfASave(station.home.path(), tables, c.save);
        EXPECT_GT(seen.before, 0);
        EXPECT_GT(seen.after, 0);
    }
}

}  // namespace
