/*
 * Runs MakeDemoAdvertising against tables in temporary folders and reads the result back with
 * StationRows. The fixture points the process-wide table folders at a temporary place and resets
 * them afterwards, so each test starts with no tables. The three tests cover a fresh station,
 * stations that already have one kind of advertising row, and a repeated run. As the function
 * returns an empty string both when it works and when it declines, the tests judge by rows and
 * files.
 */
#include "shared/station/DemoAdvertising.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/testing/TempFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/StationTestRows.h"

namespace {

// 16.12.2026 is a Wednesday.
const double kToday = EncodeDate(2026, 12, 16);

// `folder` holds both the tables, under "bases", and the three element folders, which SetUp leaves
// uncreated so that a test can see whether the code made them.
class DemoAdvertisingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder.path() / "bases");
        SetTableFolders({(folder.path() / "bases").string(), (folder.path() / "bases").string()});
    }
    // The table folders are global state, so they are reset before `folder` goes away, or later
    // tests would look into a removed place.
    void TearDown() override { SetTableFolders({}); }

    TDemoAdvertisingFolders Folders() const
    {
        return {folder.path() / "adv", folder.path() / "beats", folder.path() / "empty"};
    }
    // The file of a stored path ("\A\B.WAV") below a folder.
    static std::filesystem::path FileOf(const std::filesystem::path& root, std::string stored)
    {
        // "\A\B.WAV" becomes "/A/B.WAV" and then "A/B.WAV". The first character has to go, because
        // appending an absolute path to `root` would discard `root`.
        for (char& c : stored)
            if (c == '\\')
                c = '/';
        return root / stored.substr(1);
    }
    // A value that is not a string reads as empty, so a wrong column type shows up as a failed
    // comparison and not as an exception.
    static std::string Text(const SqlValue& value)
    {
        return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "";
    }
    // Accepts whole numbers and doubles, rounding the latter to the nearest. Anything else reads
    // as 0, so an expected 0 does not prove that the column was filled.
    static int64_t Int(const SqlValue& value)
    {
        if (std::holds_alternative<int64_t>(value))
            return std::get<int64_t>(value);
        return std::holds_alternative<double>(value) ? std::llround(std::get<double>(value)) : 0;
    }
    // Placements of one date and time of day.
    static size_t PlacedAt(double date, int hour, int minute)
    {
        // Times are compared in milliseconds since midnight, so 10:20 is 37200000. Only rows of
        // order 1 of 2026 count, which also checks the link from the placement to its order.
        size_t count = 0;
        for (const auto& row : StationRows(kAdvBlockTable, "FDate, FTime, FOrder, FYearOrder"))
            if (Int(row[0]) == int64_t(date) && Int(row[1]) == (hour * 60 + minute) * 60000 &&
                Int(row[2]) == 1 && Int(row[3]) == 2026)
                ++count;
        return count;
    }

    TempFolder folder;
};

TEST_F(DemoAdvertisingTest, AFreshStationGetsAClientItsOrderSpotsAndBlocksOnEveryQuarterHour)
{
    // The added 0.4 is a time of day that must be dropped: the order's date and the first
    // placements are expected on the whole day.
    ASSERT_EQ(MakeDemoAdvertising(Folders(), kToday + 0.4), "");

    // A set, so the order of the rows does not matter.
    std::set<std::string> clients;
    for (const auto& row : StationRows(kAdvClientTable, "FShortName"))
        clients.insert(Text(row[0]));
    EXPECT_EQ(clients, (std::set<std::string>{"Своя реклама", kDemoAdvClient}))
        << "the catalogue's own client and the demo's";
    const auto orders = StationRows(kAdvOrderTable, "FYear, FOrder, FClient, FExec, FDate, FAgent");
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(Int(orders[0][0]), 2026);
    EXPECT_EQ(Int(orders[0][1]), 1);
    EXPECT_EQ(Text(orders[0][2]), kDemoAdvClient);
    EXPECT_EQ(Int(orders[0][3]), 1) << "the order is on air";
    EXPECT_EQ(Int(orders[0][4]), int64_t(kToday));
    EXPECT_EQ(Text(orders[0][5]), kDemoAdvAgent) << "the order names its agent";
    const auto agents = StationRows(kAdvAgentTable, "FName");
    ASSERT_EQ(agents.size(), 1u);
    EXPECT_EQ(Text(agents[0][0]), kDemoAdvAgent);

    std::set<std::string> spots;
    for (const auto& row : StationRows(kAdvRollTable, "FName, FClient, FPath, FSize")) {
        spots.insert(Text(row[0]));
        EXPECT_EQ(Text(row[1]), kDemoAdvClient);
        EXPECT_TRUE(std::filesystem::is_regular_file(FileOf(folder.path() / "adv", Text(row[2]))))
            << Text(row[2]);
        EXPECT_GT(Int(row[3]), 0) << "a length in the spot's row";
    }
    // Without this check an empty spot table would pass, since the loop above would have nothing
    // to test.
    EXPECT_FALSE(spots.empty());
    // Pairs each table with the folder its files belong to: both kinds of sting share "beats",
    // while the fillers have their own.
    for (const auto& [table, root] : {std::pair{kAdvStartsTable, folder.path() / "beats"},
                                      std::pair{kAdvEndsTable, folder.path() / "beats"},
                                      std::pair{kAdvAddsTable, folder.path() / "empty"}}) {
        const auto rows = StationRows(table, "FGroup, FPath");
        ASSERT_FALSE(rows.empty()) << table;
        for (const auto& row : rows) {
            EXPECT_EQ(Text(row[0]), kDemoAdvGroup);
            EXPECT_TRUE(std::filesystem::is_regular_file(FileOf(root, Text(row[1]))))
                << Text(row[1]);
        }
    }
    const auto shapes = StationRows(kAdvShapeTable, "FName, FStartG, FEndG, FAddShape");
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(Text(shapes[0][0]), kDemoAdvShape);
    EXPECT_EQ(Text(shapes[0][1]), kDemoAdvGroup);
    EXPECT_EQ(Text(shapes[0][2]), kDemoAdvGroup);
    EXPECT_EQ(Text(shapes[0][3]), kDemoAdvFillShape);
    EXPECT_EQ(StationRows(kAdvAddShapeTable, "FName").size(), 1u);

    // Collects weekday and time pairs, and the loops then look up each of the 672 expected slots.
    // Extra or repeated rows would not be noticed here.
    std::set<std::pair<int64_t, int64_t>> grid;
    for (const auto& row : StationRows(kAdvNetTable, "FDayOfWeek, FTime, FAdvShape")) {
        grid.insert({Int(row[0]), Int(row[1])});
        EXPECT_EQ(Text(row[2]), kDemoAdvShape);
    }
    for (int day = 0; day < 7; ++day)
        for (int hour = 0; hour < 24; ++hour)
            for (int minute : kDemoAdvMinutes)
                EXPECT_TRUE(grid.count({day, (hour * 60 + minute) * 60000}))
                    << day << " " << hour << ":" << minute;

    // Two spots in each block from today for the whole period, none after it.
    EXPECT_EQ(PlacedAt(kToday, 0, 5), 2u);
    EXPECT_EQ(PlacedAt(kToday, 10, 20), 2u);
    // The last day is kToday + 30, 15 January 2027. PlacedAt still asks for order year 2026, so
    // this also shows that placements keep the order's year after New Year. Day 31 is the first
    // one without any.
    EXPECT_EQ(PlacedAt(kToday + kDemoAdvDays - 1, 23, 50), 2u);
    EXPECT_EQ(PlacedAt(kToday + kDemoAdvDays, 0, 5), 0u);
    for (const auto& row : StationRows(kAdvBlockTable, "FName"))
        EXPECT_TRUE(spots.count(Text(row[0]))) << "placed spots exist: " << Text(row[0]);
}

TEST_F(DemoAdvertisingTest, AStationWithAdvertisingOfItsOwnKeepsIt)
{
    // One foreign row in one table, each of which alone must be enough to stop the demo.
    struct Case {
        const char* what;
        int table;
        TStationRowValues row;
    };
    const Case cases[] = {
        {"a client", kAdvClientTable, {{"FShortName", std::string("Свой")}}},
        {"a spot", kAdvRollTable, {{"FName", std::string("Свой ролик")}}},
        {"a block template", kAdvShapeTable, {{"FName", std::string("Свой шаблон")}}},
        {"a grid block", kAdvNetTable, {{"FDayOfWeek", int64_t{0}}, {"FTime", 0.5}}},
    };
    for (const Case& c : cases) {
        // Each case has its own station folder, so the row of one case cannot be what stops the
        // next.
        TempFolder station;
        SetTableFolders({station.path().string(), station.path().string()});
        ASSERT_TRUE(CreateTable(GetTablePath(c.table), c.table));
        AddStationRow(c.table, c.row);
        // Counted after the row is added and not assumed to be 1, because a newly created table
        // may already hold catalogue rows.
        const size_t rows = StationRows(c.table, "*").size();
        EXPECT_EQ(MakeDemoAdvertising(Folders(), kToday), "") << c.what;
        // These tables can be read although the case did not create them: MakeDemoAdvertising
        // creates the missing ones before it decides to stop.
        EXPECT_TRUE(StationRows(kAdvOrderTable, "FOrder").empty()) << c.what;
        EXPECT_TRUE(StationRows(kAdvBlockTable, "FName").empty()) << c.what;
        EXPECT_EQ(StationRows(c.table, "*").size(), rows) << c.what;
    }
    // Folders() lies under the fixture's folder and not under `station`, so one check after the
    // loop covers all four cases.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "adv")) << "no files written";
}

TEST_F(DemoAdvertisingTest, ASecondRunAddsNothing)
{
    ASSERT_EQ(MakeDemoAdvertising(Folders(), kToday), "");
    const size_t placed = StationRows(kAdvBlockTable, "FName").size();
    // The second run is a day later, so a run that did not stop would add placements and raise the
    // count.
    ASSERT_EQ(MakeDemoAdvertising(Folders(), kToday + 1), "");
    EXPECT_EQ(StationRows(kAdvBlockTable, "FName").size(), placed);
    // The catalogue's own client and the demo's, still one of each.
    EXPECT_EQ(StationRows(kAdvClientTable, "FName").size(), 2u);
}

}  // namespace
