/*
 * Checks the spot operations against a test station whose tables hold a few clients, spots, orders
 * and placements. Rows are written to the tables first and then read into the catalogue, so a test
 * can compare the record in memory with its row afterwards. Both sides matter: a refused or failed
 * operation has to leave the record as well as the table as they were. Cases on markup values and
 * chosen files work without the catalogue and go straight to the spot's row or the disk.
 */
#include "office/advertising/AdvRollOps.h"

#include <fstream>

#include <gtest/gtest.h>

#include "office/advertising/AdvTestStation.h"

namespace {

// The spot names mix letter cases on purpose: by character code "Spring" would come before
// "autumn", so a list starting with "autumn" shows sorting without regard to case.
class AdvRollOpsTest : public ::testing::Test {
protected:
    // Only the tables are filled here. The catalogue stays unread until Load(), which leaves a
    // test free to add its own orders and placements first.
    AdvRollOpsTest()
    {
        AdvTestStation::AddClient("Acme");
        AdvTestStation::AddClient("Bolt");
        AdvTestStation::AddRoll("Acme", "Spring", "\\ACME\\SPRING.MP3", 30);
        AdvTestStation::AddRoll("Acme", "autumn", "", 12);
        AdvTestStation::AddRoll("Bolt", "Winter", "", 20);
        lists.AdvFolder = station.AdvFolder();
    }

    // Call it after the last row a test adds through AdvTestStation that the catalogue should
    // know; rows added later would not be in the records.
    void Load()
    {
        lists.SetAllFlags();
        lists.Updater();
    }
    // The name must be among the loaded spots, since the search result is dereferenced at once.
    // Where a spot may be absent, the tests compare lists.FindRoll with nullptr instead.
    TAdvRollRec& Roll(const std::string& name) { return *lists.FindRoll(name); }

    // Declared before the catalogue, so the station is set up first and outlives it.
    AdvTestStation station;
    TAdvCatalogue lists;
};

// Keeps the order of the list, so one comparison covers both the selection and the sorting.
std::vector<std::string> Names(const std::vector<TAdvRollRec*>& rolls)
{
    std::vector<std::string> names;
    for (const TAdvRollRec* roll : rolls)
        names.push_back(roll->Name);
    return names;
}

TEST_F(AdvRollOpsTest, TheClientsSpotsByViewAndSortColumn)
{
    Load();
    // Set in the record alone: ClientRolls selects from the catalogue, so the row need not change.
    Roll("Spring").Recycle = true;
    const TAdvClientRec* acme = lists.FindClient("Acme");
    struct Case {
        int view;
        TGridSortState sort;
        std::vector<std::string> names;
    };
    // The second number of the sort state reverses the order: {0, 0} gives autumn, Spring and {0,
    // 1} gives Spring, autumn.
    const Case cases[] = {
        {rvAll, {0, 0}, {"autumn", "Spring"}}, {rvAll, {0, 1}, {"Spring", "autumn"}},
        {rvAll, {5, 0}, {"autumn", "Spring"}}, {rvAll, {5, 1}, {"Spring", "autumn"}},
        {rvActive, {0, 0}, {"autumn"}},        {rvArchive, {0, 0}, {"Spring"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(ClientRolls(lists, acme, c.view, c.sort)), c.names)
            << c.view << " " << c.sort.Column;
    EXPECT_TRUE(ClientRolls(lists, nullptr, rvAll, {}).empty());
}

TEST_F(AdvRollOpsTest, ArchivingIsRefusedByTodaysPlacementAndDeletingByAnyPlacement)
{
    AdvTestStation::AddOrder("Acme", 1, 2026, true, station.Today() - 5);
    AdvTestStation::AddOrder("Acme", 2, 2026, true, station.Today() - 5);
    // Spring is placed today by order 1 and yesterday by order 2. Today still counts as airing, so
    // archiving is refused for order 1 alone, while deleting is refused for both.
    AdvTestStation::AddPlacement(kAdvBlockTable, "Spring", station.Today(), 1, 2026);
    AdvTestStation::AddPlacement(kAdvStoreTable, "Spring", station.Today() - 1, 2, 2026);
    AdvTestStation::AddPlacement(kAdvStoreTable, "autumn", station.Today() - 1, 2, 2026);
    Load();
    const TAdvClientRec& acme = *lists.FindClient("Acme");
    EXPECT_EQ(OrdersRefusingArchive(acme, Roll("Spring"), station.Today()),
              (std::vector<TOrderKey>{{1, 2026}}));
    EXPECT_TRUE(OrdersRefusingArchive(acme, Roll("autumn"), station.Today()).empty())
        << "its last placement was yesterday";
    EXPECT_EQ(OrdersRefusingDelete(acme, Roll("Spring")),
              (std::vector<TOrderKey>{{1, 2026}, {2, 2026}}));
    EXPECT_EQ(TypeChangeRefusal("Spring"), std::optional<std::string>("1/2026"));
    // autumn is placed only in AdvStore, and the type change looks at AdvBlock, so nothing holds
    // it back.
    EXPECT_EQ(TypeChangeRefusal("autumn"), std::nullopt);
}

TEST_F(AdvRollOpsTest, ArchivingAndDeletingAGoneRowChangeNothing)
{
    Load();
    TAdvRollRec& spring = Roll("Spring");
    EXPECT_TRUE(SetRollRecycle(spring, true));
    // Spring's row comes first because by character code capital S precedes both W and lower-case
    // a.
    EXPECT_EQ(AdvTestStation::Rows(kAdvRollTable, "FRecycle", "FName")[0][0], SqlValue(int64_t{1}));
    // Removes the row behind the catalogue's back, as another workplace could, while the record
    // stays loaded.
    AdvTestStation::Exec("DELETE FROM " + AdvTable(kAdvRollTable) + " WHERE FName = 'Spring'");
    EXPECT_FALSE(SetRollRecycle(spring, false));
    // Still archived from the successful call above: the failed restore must not touch the record.
    EXPECT_TRUE(spring.Recycle);
    EXPECT_FALSE(DeleteRollRow(lists, spring));
    EXPECT_NE(lists.FindRoll("Spring"), nullptr);
    EXPECT_TRUE(DeleteRollRow(lists, Roll("Winter")));
    EXPECT_EQ(lists.FindRoll("Winter"), nullptr);
    // Of the three rows Spring went by the direct DELETE and Winter by DeleteRollRow, which leaves
    // autumn.
    EXPECT_EQ(AdvTestStation::Rows(kAdvRollTable, "FName").size(), 1u);
}

TEST_F(AdvRollOpsTest, ApplyingKeepsTheLimitsOfTheFields)
{
    AdvTestStation::AddOrder("Acme", 1, 2009, true, 40000);
    AdvTestStation::AddOrder("Acme", 2, 2009, true, 40000);
    Load();
    TAdvRollRec& spring = Roll("Spring");
    TRollEdit edit;
    edit.Path = "\"\\ACME\\NEW.MP3\"";
    edit.Type = 2;
    edit.CalcSeconds = 0.4;
    edit.Mode = "  Soda  ";
    edit.Date = EncodeDate(1999, 5, 1);
    edit.MakeOrder = TOrderKey{2, 2009};
    // Money counts in hundredths: 12345 is stored in the row as 123.45.
    edit.MakeCost = {12345};
    // Bit 0 stands for the normal mode. It was clear before, so setting it reports the mode as
    // newly denied.
    edit.Denied = 0b11;
    const TRollApplyResult result = ApplyRollEdit(spring, edit);
    EXPECT_TRUE(result.saved);
    EXPECT_TRUE(result.normalModeNewlyDenied);
    const auto row = AdvTestStation::Rows(
        kAdvRollTable,
        "FPath, FType, FCalcSize, FMode, FDate, FMakeOrder, FMakeYear, FMakeCost, FDenied",
        "FName")[0];
    EXPECT_EQ(row[0], SqlValue(std::string("\\ACME\\NEW.MP3")));
    EXPECT_EQ(row[1], SqlValue(int64_t{2}));
    // 0.4 s is raised to 1 s, which the row keeps as 1000 milliseconds and the record as 1.0
    // seconds.
    EXPECT_EQ(row[2], SqlValue(int64_t{1000})) << "a calculated length below 1 s is 1 s";
    EXPECT_EQ(row[3], SqlValue(std::string("Soda")));
    EXPECT_EQ(row[4], SqlValue(static_cast<int64_t>(EncodeDate(2000, 1, 1))));
    EXPECT_EQ(row[5], SqlValue(int64_t{2}));
    EXPECT_EQ(row[6], SqlValue(int64_t{2009}));
    EXPECT_EQ(row[7], SqlValue(123.45));
    EXPECT_EQ(row[8], SqlValue(int64_t{3}));
    EXPECT_EQ(spring.CalcSize, 1.0);

    // The edit still carries the cost of 12345, yet without a production order the cost is stored
    // as 0. Bit 0 is already set in the record from the first call, so it is not reported again.
    edit.MakeOrder.reset();
    EXPECT_FALSE(ApplyRollEdit(spring, edit).normalModeNewlyDenied) << "mode 0 was denied before";
    EXPECT_EQ(spring.MakeOrder, -1);
    EXPECT_EQ(spring.MakeYear, -1);
    EXPECT_EQ(spring.MakeCost, TMoney{});
}

TEST_F(AdvRollOpsTest, RenamingCarriesThePlacementsAlong)
{
    AdvTestStation::AddPlacement(kAdvBlockTable, "Spring", station.Today() + 1, 1, 2026);
    AdvTestStation::AddPlacement(kAdvBlockTable, "Spring", station.Today() + 2, 1, 2026);
    AdvTestStation::AddPlacement(kAdvStoreTable, "Spring", station.Today() - 1, 1, 2026);
    AdvTestStation::AddPlacement(kAdvStoreTable, "Other", station.Today() - 1, 1, 2026);
    Load();
    TAdvRollRec& spring = Roll("Spring");
    EXPECT_EQ(RenameRoll(lists, spring, "Winter"), TRenameResult::Duplicate);
    EXPECT_EQ(RenameRoll(lists, spring, "  "), TRenameResult::Unchanged);
    EXPECT_EQ(RenameRoll(lists, spring, "Spring"), TRenameResult::Unchanged);
    // Trimming and turning double quotes into apostrophes make this "Say 'Yes'", the name the row
    // and the placements then take.
    EXPECT_EQ(RenameRoll(lists, spring, " Say \"Yes\" "), TRenameResult::Renamed);
    EXPECT_EQ(spring.Name, "Say 'Yes'");
    EXPECT_EQ(lists.FindRoll("Say 'Yes'"), &spring) << "sorted again";
    // One distinct name proves that both placements in AdvBlock were renamed.
    EXPECT_EQ(AdvTestStation::Rows(kAdvBlockTable, "DISTINCT FName"),
              (std::vector<std::vector<SqlValue>>{{std::string("Say 'Yes'")}}));
    EXPECT_EQ(
        AdvTestStation::Rows(kAdvStoreTable, "FName", "FName"),
        (std::vector<std::vector<SqlValue>>{{std::string("Other")}, {std::string("Say 'Yes'")}}));
}

TEST_F(AdvRollOpsTest, ARenameToAnotherSpotsNameInAnyLetterCaseIsRefused)
{
    // A Cyrillic name makes the comparison fold letters beyond ASCII: "зима" and "ЗИМА" must both
    // meet it.
    AdvTestStation::AddRoll("Bolt", "Зима", "", 20);
    Load();
    TAdvRollRec& spring = Roll("Spring");
    // Editing finds a spot's row in any letter case: two names that differ only in case would
    // let an edit of one land in the other.
    for (const char* typed : {"WINTER", "winter", "зима", "ЗИМА", "AUTUMN"})
        EXPECT_EQ(RenameRoll(lists, spring, typed), TRenameResult::Duplicate) << typed;
    EXPECT_EQ(spring.Name, "Spring");
    // Three spots of the fixture and the added one: the refusals neither added nor removed a row.
    EXPECT_EQ(AdvTestStation::Rows(kAdvRollTable, "FName", "FName").size(), 4u);
    // The spot itself may change the case of its own name.
    EXPECT_EQ(RenameRoll(lists, spring, "SPRING"), TRenameResult::Renamed);
    EXPECT_EQ(spring.Name, "SPRING");
}

TEST_F(AdvRollOpsTest, MarkupValuesGoBackAndTheAirLengthFollows)
{
    TMediaFileRec item;
    EXPECT_FALSE(LoadRollItem(station.AdvFolder(), "None", item));
    ASSERT_TRUE(LoadRollItem(station.AdvFolder(), "Spring", item));
    EXPECT_EQ(item.Kind, etAdvRoll);
    EXPECT_EQ(item.Mix.Length, 30.0F);
    // A copy taken before the changes; saving compares against it to find which values the user
    // altered.
    const TMixParams read = item.Mix;
    item.Mix.Start = 1.5F;
    item.Mix.MixOut = 2.0F;
    item.Mix.Amplification = -3.25F;
    EXPECT_TRUE(SaveRollItem("SPRING", read, item.Mix).saved) << "located without regard to case";
    TMediaFileRec again;
    ASSERT_TRUE(LoadRollItem(station.AdvFolder(), "Spring", again));
    // Values such as 1.5 and -3.25 are exact in binary, so they can be compared for equality after
    // the round trip.
    EXPECT_EQ(again.Mix.Start, 1.5F);
    EXPECT_EQ(again.Mix.Amplification, -3.25F);
    // 30 less 1.5 of start and 2 of mix-out, with no mix-in, gives 26.5.
    EXPECT_DOUBLE_EQ(AirLength(again.Mix), 26.5);
}

TEST_F(AdvRollOpsTest, AChosenFileOutsideTheAdvertisingFolderHasNoSpotPath)
{
    std::filesystem::create_directories(station.AdvFolder() + "/Acme");
    // The temporary stream closes at the end of the statement, so the file is on disk before it is
    // looked up.
    std::ofstream(station.AdvFolder() + "/Acme/new spot.mp3") << "x";
    std::ofstream((station.home.path() / "elsewhere.mp3").string()) << "x";
    EXPECT_EQ(SpotPathOfFile(station.AdvFolder(), station.AdvFolder() + "/Acme/new spot.mp3"),
              std::optional<std::string>("\\ACME\\NEW SPOT.MP3"));
    EXPECT_EQ(SpotPathOfFile(station.AdvFolder(), (station.home.path() / "elsewhere.mp3").string()),
              std::nullopt);
    EXPECT_EQ(SpotPathOfFile(station.AdvFolder(), station.AdvFolder() + "/Acme/missing.mp3"),
              std::nullopt);
    // This path begins with the same characters as the advertising folder but lies in a sibling
    // folder, not inside it.
    EXPECT_EQ(SpotPathOfFile(station.AdvFolder(), station.AdvFolder() + "x/a.mp3"), std::nullopt);
}

TEST_F(AdvRollOpsTest, ValueBoxesAndProductionOrders)
{
    AdvTestStation::AddOrder("Acme", 1, 2009, true, 40000);
    AdvTestStation::AddOrder("Acme", 2, 2009, true, 40000);
    AdvTestStation::AddOrder("Acme", 1, 2010, true, 40000);
    Load();
    // Set in memory after Load(), which is enough because RollValues collects from the records.
    // The two "soda" values must come out once.
    Roll("Spring").Mode = "soda";
    Roll("autumn").Mode = "Beer";
    Roll("Winter").Mode = "soda";
    EXPECT_EQ(RollValues(lists, &TAdvRollRec::Mode), (std::vector<std::string>{"Beer", "soda"}));
    std::vector<std::string> texts;
    for (const TAdvOrderRec* order : MakeOrderChoices(lists.FindClient("Acme")))
        texts.push_back(OrderNumberText(order->Order, order->Year));
    // The year decides first, so 1/2010 precedes 2/2009 despite its lower number; within 2009 the
    // higher number leads.
    EXPECT_EQ(texts, (std::vector<std::string>{"1/2010", "2/2009", "1/2009"}));
}

}  // namespace
