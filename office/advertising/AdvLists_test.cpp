/*
 * Checks how the advertising catalogue reads clients, spots, orders and agents from the station's
 * tables, links them by pointers and keeps them sorted. A typical test writes rows through the
 * test station, calls LoadAll() and then compares the lists or the pointers between their records.
 * The sorting and merging tests build records in memory instead and need no tables. The records
 * refer to each other by address, so several tests compare addresses, or count what is still there
 * at the moment a watch is told.
 */
#include "office/advertising/AdvLists.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>

#include "office/advertising/AdvAgentOps.h"
#include "office/advertising/AdvTestStation.h"
#include "office/shell/OfficeLockWaitInForce.h"
#include "platform/db/paradox/LockWaitStopwatch.h"
#include "platform/db/sql/DB.h"
#include "platform/rtl/Text.h"
#include "platform/testing/LockingChild.h"

namespace {

// Members are built in the order they are declared and destroyed in reverse: the lock wait is in
// force before the station exists, and the catalogue goes before the station whose tables it
// reads.
class AdvListsTest : public ::testing::Test {
protected:
    // The body runs after all members are built, so the station's folder already exists when the
    // catalogue is given its path.
    AdvListsTest() { lists.AdvFolder = station.AdvFolder(); }

    // Marks every list as out of date and lets Updater() read them again in one pass, so rows
    // added since the last call are seen. The result is Updater()'s own; the statistics test
    // relies on it being true.
    bool LoadAll()
    {
        lists.SetAllFlags();
        return lists.Updater();
    }

    OfficeLockWaitInForce wait;  // as in the office, before any table is opened
    AdvTestStation station;
    TAdvCatalogue lists;
};

TEST_F(AdvListsTest, ClientsAreSortedWithCaseFoldedOnlyForLatinLetters)
{
    // Added out of order on purpose, so that a list left in table order would fail.
    for (const char* name : {"beta", "Alpha", "Яблоко", "Гамма"})
        AdvTestStation::AddClient(name);
    LoadAll();
    std::vector<std::string> names;
    for (const auto& client : lists.Clients)
        names.push_back(client->ShortName);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Гамма", "Яблоко"}));
    // The lookup folds A-Z, so "ALPHA" meets the stored "Alpha"; "гамма" and "Гамма" differ in the
    // code of their first letter and stay two names.
    EXPECT_NE(lists.FindClient("ALPHA"), nullptr);
    EXPECT_EQ(lists.FindClient("гамма"), nullptr) << "Cyrillic letters compare by their codes";
}

// Another workplace's save holds the orders and the clients (a client renamed): reading either
// again gives up after the office's one wait, the orders read by a statement made before as
// well as the clients read by a table object.
TEST_F(AdvListsTest, ReadingsOfTablesASaveHoldsGiveUpAfterTheOfficesWait)
{
    AdvTestStation::AddClient("Acme");
    AdvTestStation::AddOrder("Acme", 1, 2026, true, station.Today());
    // The first reading happens while nothing is locked, so that the orders' statement has already
    // been used once when the locks come.
    LoadAll();
    ASSERT_EQ(lists.Orders.size(), 1u);
    // A process is not stopped by fcntl locks of its own, so the write locks have to be held by
    // children.
    LockingChild savingOrders(AdvTablePath(kAdvOrderTable), F_WRLCK);
    LockingChild savingClients(AdvTablePath(kAdvClientTable), F_WRLCK);
    EXPECT_TRUE(savingOrders.locked() && savingClients.locked());
    LockWaitStopwatch stopwatch;
    EXPECT_THROW(lists.ReadOrders(), EDatabaseError);
    // Exactly one wait is expected here and again after the clients: taking the time also starts
    // the count afresh, otherwise the second figure would be double.
    EXPECT_EQ(stopwatch.TakeWaitedMs(), OfficeLockWaitMs) << "the orders";
    EXPECT_THROW(lists.ReadClients(), EDatabaseError);
    EXPECT_EQ(stopwatch.TakeWaitedMs(), OfficeLockWaitMs) << "the clients";
}

// Works on a catalogue filled by hand, without station or tables. The same names go to clients and
// spots, and a std::stable_sort by CompareText gives the order both sorts have to match, ties
// included.
TEST(AdvListsSort, ClientsAndSpotsSortAsCompareTextKeepingEqualNamesInTheirOrder)
{
    // Mixes case variants, an empty name, punctuation, a trailing space, a control character and
    // letters beyond a-z. "Ab" stands here twice, so a sort that swaps equal names shows up as two
    // exchanged records.
    const std::vector<std::string> names{
        "ab", "AB", "Ab", "a",  "a b", "ä",   "?",     "Ё",   "ё", "ж",  "Z",  "z",  "_x", "-y",
        "1",  "",   "€",  "€a", "абв", "АБВ", "a\x7f", "ab ", "ü", "Ab", "zz", "ZZ", "Яя", "я"};
    TAdvCatalogue lists;
    std::vector<const TAdvClientRec*> expected;
    std::vector<const TAdvRollRec*> expectedRolls;
    for (const std::string& name : names) {
        auto client = std::make_unique<TAdvClientRec>();
        client->ShortName = name;
        // The address is taken before the move; moving the unique_ptr leaves the record where it
        // is, so the pointer still identifies it after sorting.
        expected.push_back(client.get());
        lists.Clients.push_back(std::move(client));
        auto roll = std::make_unique<TAdvRollRec>();
        roll->Name = name;
        expectedRolls.push_back(roll.get());
        lists.Rolls.push_back(std::move(roll));
    }
    // The stable sort keeps equal names as they were added: "ab", "AB", "Ab" and the later "Ab"
    // have to come out in that order.
    std::stable_sort(expected.begin(), expected.end(), [](const auto* a, const auto* b) {
        return CompareText(a->ShortName, b->ShortName) < 0;
    });
    std::stable_sort(expectedRolls.begin(), expectedRolls.end(), [](const auto* a, const auto* b) {
        return CompareText(a->Name, b->Name) < 0;
    });
    lists.SortClients();
    lists.SortRolls();
    for (size_t i = 0; i < names.size(); ++i) {
        // Compares addresses, not texts, since the two records named "Ab" could not be told apart
        // by name.
        EXPECT_EQ(lists.Clients[i].get(), expected[i]) << i << " " << expected[i]->ShortName;
        EXPECT_EQ(lists.Rolls[i].get(), expectedRolls[i]) << i << " " << expectedRolls[i]->Name;
    }
}

// A spot or order is taken into the lists when its client is found among those read. "Gone" has no
// client row, so its spot and its order 2 are left out, while the order stored under "ACME" is
// tied to "Acme".
TEST_F(AdvListsTest, RowsOfUnknownClientsAreNotLoaded)
{
    AdvTestStation::AddClient("Acme");
    AdvTestStation::AddRoll("Acme", "Spring");
    AdvTestStation::AddRoll("Gone", "Orphan");
    AdvTestStation::AddOrder("ACME", 1, 2026, true, station.Today());
    AdvTestStation::AddOrder("Gone", 2, 2026, true, station.Today());
    LoadAll();
    ASSERT_EQ(lists.Rolls.size(), 1u);
    EXPECT_EQ(lists.Rolls[0]->Name, "Spring");
    ASSERT_EQ(lists.Orders.size(), 1u);
    EXPECT_EQ(lists.Orders[0]->Client, lists.FindClient("Acme")) << "a-z differ only in case";
    // Both order rows are still stored: leaving a row out of the lists does not delete it.
    EXPECT_EQ(AdvTestStation::Rows(kAdvOrderTable, "FOrder").size(), 2u)
        << "the tables stay untouched";
}

// The year decides first, then the number, both falling. 12/2024 comes before 3/2024 because
// numbers are compared as numbers; as texts "12" would sort below "3".
TEST_F(AdvListsTest, OrdersListNewestFirst)
{
    AdvTestStation::AddClient("Acme");
    AdvTestStation::AddOrder("Acme", 3, 2024, true, 1);
    AdvTestStation::AddOrder("Acme", 5, 2025, true, 1);
    AdvTestStation::AddOrder("Acme", 12, 2024, true, 1);
    LoadAll();
    std::vector<std::pair<int, int>> order;
    for (const TAdvOrderRec* o : lists.Orders)
        order.emplace_back(o->Order, o->Year);
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{5, 2025}, {12, 2024}, {3, 2024}}));
}

// Placements come from two tables, the archive for past days and the blocks for current ones, and
// are summed per order and, within an order, per spot.
TEST_F(AdvListsTest, StatisticsSumTheArchiveAndTheCurrentPlacements)
{
    AdvTestStation::AddClient("Acme");
    AdvTestStation::AddRoll("Acme", "Spring");
    AdvTestStation::AddRoll("Acme", "Summer");
    AdvTestStation::AddOrder("Acme", 1, 2026, true, station.Today() - 30);
    AdvTestStation::AddOrder("Acme", 2, 2026, true, station.Today() - 30);
    AdvTestStation::AddOrder("Acme", 3, 2026, true, station.Today() - 30);
    const TDateTime today = station.Today();
    // Order 1 gets Spring on days -5, -3 and +4 and Summer on +1, counted from today: 4 outputs in
    // all, 3 of them Spring, running from -5 to +4.
    AdvTestStation::AddPlacement(kAdvStoreTable, "Spring", today - 5, 1, 2026);
    AdvTestStation::AddPlacement(kAdvStoreTable, "Spring", today - 3, 1, 2026);
    AdvTestStation::AddPlacement(kAdvBlockTable, "Spring", today + 4, 1, 2026);
    AdvTestStation::AddPlacement(kAdvBlockTable, "Summer", today + 1, 1, 2026);
    AdvTestStation::AddPlacement(kAdvBlockTable, "Spring", today + 2, 2, 2026);
    // This row and the two after it must add nothing: a spot that is not in the list, an order
    // 9/2026 that does not exist, and a placement without a spot name. Order 1 therefore stays at
    // 4 outputs and order 2 at 1.
    AdvTestStation::AddPlacement(kAdvBlockTable, "Unknown", today + 2, 2, 2026);
    AdvTestStation::AddPlacement(kAdvBlockTable, "Spring", today + 2, 9, 2026);
    AdvTestStation::AddPlacement(kAdvBlockTable, "", today + 2, 1, 2026);
    EXPECT_TRUE(LoadAll()) << "the statistics ask to show the clients again";

    const TAdvOrderRec* first = lists.FindOrder(1, 2026);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Outputs, 4);
    EXPECT_EQ(first->First, today - 5);
    EXPECT_EQ(first->Last, today + 4);
    ASSERT_EQ(first->UsedRolls.size(), 2u) << "one entry a spot across both tables";
    EXPECT_EQ(first->UsedRolls[0]->Roll->Name, "Spring");
    EXPECT_EQ(first->UsedRolls[0]->Outputs, 3);
    EXPECT_EQ(first->UsedRolls[0]->First, today - 5);
    EXPECT_EQ(first->UsedRolls[0]->Last, today + 4);
    // The second entry is Summer, with its single placement on day +1.
    EXPECT_EQ(first->UsedRolls[1]->Outputs, 1);

    const TAdvOrderRec* second = lists.FindOrder(2, 2026);
    EXPECT_EQ(second->Outputs, 1) << "an unknown spot is not counted";
    ASSERT_EQ(second->UsedRolls.size(), 1u);

    const TAdvOrderRec* none = lists.FindOrder(3, 2026);
    EXPECT_EQ(none->Outputs, 0);
    // An order without placements keeps 0 as its date, which stands for no date.
    EXPECT_EQ(none->First, 0);
    EXPECT_TRUE(none->UsedRolls.empty());
}

// One row of the table below: whether the client's single order is accepted, where its last
// placement falls, and whether the client then counts as active. The name is printed when the case
// fails.
struct ActiveCase {
    const char* name;
    bool exec;
    int lastPlacementFromToday;  // 0 means today; a large negative value: no placement
    bool active;
};

class ClientActiveTest : public AdvListsTest, public ::testing::WithParamInterface<ActiveCase> {};

TEST_P(ClientActiveTest, ActiveByAcceptedOrdersStillRunning)
{
    const ActiveCase& c = GetParam();
    AdvTestStation::AddClient("Acme");
    AdvTestStation::AddRoll("Acme", "Spring");
    AdvTestStation::AddOrder("Acme", 1, 2026, c.exec, station.Today() - 40);
    // Offsets of -1000 and below mean that no placement is written, as with -5000. Otherwise a day
    // before today goes to the archive and today or later to the current blocks, so -1 lands in
    // the archive and 0 in the blocks.
    if (c.lastPlacementFromToday > -1000)
        AdvTestStation::AddPlacement(c.lastPlacementFromToday < 0 ? kAdvStoreTable : kAdvBlockTable,
                                     "Spring", station.Today() + c.lastPlacementFromToday, 1, 2026);
    LoadAll();
    TAdvClientRec& client = *lists.FindClient("Acme");
    // The moment passed is 0.7 of a day after midnight, 16:48. A placement dated today must still
    // count as running then, so the comparison has to go by whole days.
    TAdvCatalogue::ClientCalcActive(client, station.Today() + 0.7);
    EXPECT_EQ(client.Active, c.active) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ClientActiveTest,
                         ::testing::Values(ActiveCase{"placed today", true, 0, true},
                                           ActiveCase{"placed later", true, 3, true},
                                           ActiveCase{"ended yesterday", true, -1, false},
                                           ActiveCase{"not accepted", false, 3, false},
                                           ActiveCase{"no placement", true, -5000, false}));

// Orders point straight at the agent's name held by the catalogue. Reading the agents again
// therefore has to leave surviving names where they are and clear the pointer in orders whose
// agent is gone.
TEST_F(AdvListsTest, AgentItemsKeepTheirAddressesAndRemovedOnesLeaveTheOrders)
{
    AdvTestStation::AddRow(kAdvAgentTable, {{"FName", SqlValue(std::string("Petrov"))}});
    AdvTestStation::AddRow(kAdvAgentTable, {{"FName", SqlValue(std::string("Ivanov"))}});
    AdvTestStation::AddClient("Acme");
    AdvTestStation::AddOrder("Acme", 1, 2026, true, 1, "Petrov");
    AdvTestStation::AddOrder("Acme", 2, 2026, true, 1, "Ivanov");
    LoadAll();
    const std::string* ivanov = lists.AgentFind("ivanov");
    ASSERT_NE(ivanov, nullptr);
    EXPECT_EQ(lists.FindOrder(2, 2026)->Agent, ivanov);

    DeleteAgent("Petrov");
    // Asks for the agents alone, with the orders read before still holding their pointers.
    lists.SetFlag(arAgents);
    lists.Updater();
    EXPECT_EQ(lists.AgentFind("Ivanov"), ivanov);
    EXPECT_EQ(lists.FindOrder(1, 2026)->Agent, nullptr);
    // Sorted by order number, the first row is order 1: the table still names Petrov although the
    // order in memory has no agent any more.
    EXPECT_EQ(AdvTestStation::Rows(kAdvOrderTable, "FAgent", "FOrder")[0][0],
              SqlValue(std::string("Petrov")));
}

// Every step that frees records tells the watches first, with the kinds that go and those
// that refer to them, while the records are still there; a sort of the spots (after one was
// added or renamed) tells that their places moved; a step that frees nothing tells nothing,
// and a watch that ended (or outlives the catalogue) is told no more.
TEST_F(AdvListsTest, WatchesAreToldWhatGoesBeforeItIsFreed)
{
    AdvTestStation::AddRow(kAdvAgentTable, {{"FName", SqlValue(std::string("Petrov"))}});
    AdvTestStation::AddClient("Acme");
    AdvTestStation::AddClient("Bolt");
    AdvTestStation::AddRoll("Acme", "Spring");
    AdvTestStation::AddRoll("Acme", "Summer");
    AdvTestStation::AddOrder("Acme", 1, 2026, true, station.Today(), "Petrov");
    AdvTestStation::AddOrder("Acme", 2, 2026, true, station.Today());
    // Each case names a step and the kinds a watch must hear of. Clients stand at the top: reading
    // or removing them also takes orders, spots and used spots, whereas removing an order takes
    // just the order and its used spots.
    const struct {
        const char* step;
        std::function<void(TAdvCatalogue&)> run;
        std::optional<TAdvRecordKinds> told;  // none: not told
    } cases[] = {
        {"clients read", [](TAdvCatalogue& l) { l.ReadClients(); },
         akClients | akOrders | akRolls | akUsedRolls},
        {"spots read", [](TAdvCatalogue& l) { l.ReadRolls(); }, akRolls | akUsedRolls},
        {"orders read", [](TAdvCatalogue& l) { l.ReadOrders(); }, akOrders | akUsedRolls},
        {"statistics read", [](TAdvCatalogue& l) { l.ReadUsedRolls(); }, akUsedRolls},
        {"order removed", [](TAdvCatalogue& l) { l.RemoveOrder(*l.FindOrder(1, 2026)); },
         akOrders | akUsedRolls},
        {"spot removed", [](TAdvCatalogue& l) { l.RemoveRoll(*l.FindRoll("Summer")); },
         akRolls | akUsedRolls},
        {"client removed", [](TAdvCatalogue& l) { l.RemoveClient(*l.FindClient("Bolt")); },
         akClients | akOrders | akRolls | akUsedRolls},
        {"spot renamed and sorted again",
         [](TAdvCatalogue& l) {
             // Renamed in memory, "Autumn" now belongs before "Spring", where "Summer" stood after
             // it. The records move but none is freed, so the places alone are told.
             l.FindRoll("Summer")->Name = "Autumn";
             l.SortRolls();
         },
         akRollPlaces},
        {"agents read, none gone", [](TAdvCatalogue& l) { l.UpdateAgents(); }, std::nullopt},
        {"agents read, one gone",
         [](TAdvCatalogue& l) {
             // Deletes from the table itself, which a later LoadAll() would not bring back, so
             // this case has to stay last and after the one where no agent is gone.
             AdvTestStation::Exec("DELETE FROM " + AdvTable(kAdvAgentTable));
             l.UpdateAgents();
         },
         akAgents},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // Loads before the watch is set, so the notices of this reload do not count for the step
        // under test.
        LoadAll();
        std::optional<TAdvRecordKinds> told;
        size_t ordersWhenTold = 0;
        // The watch lasts as long as this object, to the end of the pass. Each notice overwrites
        // the one before, and an empty `told` means that none came.
        const TAdvCatalogue::TWatch watch = lists.Watch([&](TAdvRecordKinds going) {
            told = going;
            ordersWhenTold = lists.Orders.size();
        });
        // Counted before the step; the same number seen inside the notice shows that the orders
        // were still in place when it came.
        const size_t orders = lists.Orders.size();
        c.run(lists);
        EXPECT_EQ(told, c.told);
        if (told) {
            EXPECT_EQ(ordersWhenTold, orders) << "told before anything went";
        }
    }
    bool told = false;
    {
        // The inner block ends the watch before the clients are read, so its callback must stay
        // silent.
        const TAdvCatalogue::TWatch ended = lists.Watch([&](TAdvRecordKinds) { told = true; });
    }
    lists.ReadClients();
    EXPECT_FALSE(told);
    auto gone = std::make_unique<TAdvCatalogue>();
    // The catalogue is destroyed first and the watch at the end of the test, so the watch's
    // destructor must not reach into the catalogue that is gone.
    const TAdvCatalogue::TWatch outliving = gone->Watch([](TAdvRecordKinds) {});
    gone.reset();
}

// The air length is the file's length less the start offset and the mix times, rounded to tenths
// of a second and not below 0.
TEST_F(AdvListsTest, SpotLengthsAndAnEmptyArrivalDateFromTheFile)
{
    AdvTestStation::AddClient("Acme");
    // The path is stored with a backslash and in capitals while the file is created as spring.mp3,
    // so finding it has to bridge both. 30.25 - 0.1 - 0.1 gives 30.05, and rounding to the even
    // tenth gives 30.0.
    AdvTestStation::AddRow(kAdvRollTable, {{"FClient", SqlValue(std::string("Acme"))},
                                           {"FName", SqlValue(std::string("Spring"))},
                                           {"FPath", SqlValue(std::string("\\SPRING.MP3"))},
                                           {"FSize", SqlValue(SecondsToTime(30.25))},
                                           {"FStartTime", SqlValue(SecondsToTime(0.1))},
                                           {"FMixOut", SqlValue(SecondsToTime(0.1))},
                                           {"FCalcSize", SqlValue(SecondsToTime(29.5))}});
    // 1 s less a mix-in of 3 s would be -2 s, hence the expected 0. No file is made for this spot,
    // so its date stays 0.
    AdvTestStation::AddRow(kAdvRollTable, {{"FClient", SqlValue(std::string("Acme"))},
                                           {"FName", SqlValue(std::string("Missing"))},
                                           {"FPath", SqlValue(std::string("\\MISSING.MP3"))},
                                           {"FSize", SqlValue(SecondsToTime(1))},
                                           {"FMixIn", SqlValue(SecondsToTime(3))}});
    // The temporary stream closes at the end of this statement, so the file is complete before
    // LoadAll() looks for it.
    std::ofstream(station.AdvFolder() + "/spring.mp3") << "x";
    LoadAll();
    const TAdvRollRec* spring = lists.FindRoll("Spring");
    EXPECT_DOUBLE_EQ(spring->Size, 30.0) << "30.05 s: the half goes to the even tenth";
    EXPECT_DOUBLE_EQ(spring->CalcSize, 29.5);
    // Dates are day numbers; 40000 falls in July 2009, so a file made during the test lies above
    // it.
    EXPECT_GT(spring->Date, 40000);
    // Ordered by name, row 0 is "Missing" and row 1 is "Spring".
    EXPECT_GT(std::get<int64_t>(AdvTestStation::Rows(kAdvRollTable, "FDate", "FName")[1][0]), 40000)
        << "the file's date is written back";
    const TAdvRollRec* missing = lists.FindRoll("Missing");
    EXPECT_EQ(missing->Size, 0) << "a negative air length counts as 0";
    EXPECT_EQ(missing->Date, 0);
}

// Entries of one spot become one: the outputs are added, the earliest first day and the latest
// last day are kept, and the result is ordered by spot name.
TEST_F(AdvListsTest, OrderSortingMergesEntriesOfOneSpot)
{
    TAdvRollRec a;
    a.Name = "A";
    TAdvRollRec b;
    b.Name = "B";
    std::vector<std::unique_ptr<TAdvUsedRoll>> used;
    // B appears twice, with days 10 to 12 and 2 outputs, then days 3 to 20 and 4 outputs. Merged
    // it runs from 3 to 20 with 6 outputs and follows A.
    used.push_back(std::make_unique<TAdvUsedRoll>(TAdvUsedRoll{&b, 10, 12, 2}));
    used.push_back(std::make_unique<TAdvUsedRoll>(TAdvUsedRoll{&a, 5, 6, 1}));
    used.push_back(std::make_unique<TAdvUsedRoll>(TAdvUsedRoll{&b, 3, 20, 4}));
    TAdvCatalogue::OrderSorting(used);
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[0]->Roll, &a);
    EXPECT_EQ(used[1]->Outputs, 6);
    EXPECT_EQ(used[1]->First, 3);
    EXPECT_EQ(used[1]->Last, 20);
}

}  // namespace
