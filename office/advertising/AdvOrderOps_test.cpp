#include "office/advertising/AdvOrderOps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "office/advertising/AdvTestStation.h"
#include "platform/db/paradox/CrashingFiles.h"
#include "platform/db/paradox/FileLayer.h"

namespace {

// Three orders of one client placed in the same blocks: a block numbered across (A), one
// numbered per spot type with a gap (B), one without order 1 (C), and a past block in the
// archive (D). Order 1/2025 shares the number, not the year.
class OrderDelete : public ::testing::Test {
protected:
    static constexpr double Ten = 10.0 / 24;
    static constexpr double Eleven = 11.0 / 24;

    OrderDelete() { Fill(); }

    void Fill()
    {
        for (TStationTable table :
             {kAdvClientTable, kAdvOrderTable, kAdvRollTable, kAdvBlockTable, kAdvStoreTable})
            AdvTestStation::Exec("DELETE FROM " + AdvTable(table));
        AdvTestStation::AddClient("Acme");
        AdvTestStation::AddRoll("Acme", "Spot");
        for (const auto& [order, year] : {std::pair{1, 2026}, {2, 2026}, {3, 2026}, {1, 2025}})
            AdvTestStation::AddOrder("Acme", order, year, true, station.Today());
        const TDateTime day = station.Today() + 1;
        struct Row {
            const char* name;
            int order;
            int year;
            int number;
        };
        auto place = [](TStationTable table, TDateTime date, double time,
                        std::initializer_list<Row> rows) {
            for (const Row& row : rows)
                AdvTestStation::AddPlacement(table, row.name, date, row.order, row.year, row.number,
                                             time);
        };
        place(kAdvBlockTable, day, Ten,
              {{"a1", 1, 2026, 1},
               {"b1", 2, 2026, 2},
               {"a2", 1, 2026, 3},
               {"c1", 3, 2026, 4},
               {"b2", 2, 2026, 5},
               {"a3", 1, 2026, 6},
               {"x1", 1, 2025, 7}});
        place(kAdvBlockTable, day, Eleven,
              {{"a4", 1, 2026, 1},
               {"b3", 2, 2026, 2},
               {"a5", 1, 2026, 3},
               {"a6", 1, 2026, 1},
               {"c2", 3, 2026, 2},
               {"b4", 2, 2026, 3},
               {"c3", 3, 2026, 7}});
        place(kAdvBlockTable, day + 1, Ten, {{"b5", 2, 2026, 1}, {"c4", 3, 2026, 2}});
        place(kAdvStoreTable, day - 3, Ten,
              {{"s1", 1, 2026, 1}, {"s2", 3, 2026, 2}, {"s3", 1, 2026, 3}, {"s4", 3, 2026, 4}});
        lists = std::make_unique<TAdvCatalogue>();
        lists->SetAllFlags();
        lists->Updater();
    }

    static std::vector<std::vector<SqlValue>> Placements(TStationTable table)
    {
        return AdvTestStation::Rows(table, "FName, FNumber", "FDate, FTime, FName");
    }
    static std::vector<SqlValue> Row(const char* name, int number)
    {
        return {std::string(name), int64_t{number}};
    }

    AdvTestStation station;
    std::unique_ptr<TAdvCatalogue> lists;
};

// The rows an order leaves in a block move up as if, from its highest number down, each of its
// rows moved the rows numbered above it up by one: a block numbered across ends numbered 1..n-k
// with the other orders' rows in their order; in a block numbered per spot type the lists move
// by the rows that leave below them, and the archive's blocks alike.
TEST_F(OrderDelete, TheRowsLeftInABlockMoveUpOverTheRowsThatLeave)
{
    DeleteOrder(*lists, *lists->FindOrder(1, 2026), true);
    EXPECT_EQ(Placements(kAdvBlockTable),
              (std::vector<std::vector<SqlValue>>{
                  Row("b1", 1), Row("b2", 3), Row("c1", 2), Row("x1", 4), Row("b3", 1),
                  Row("b4", 1), Row("c2", 1), Row("c3", 4), Row("b5", 1), Row("c4", 2)}));
    EXPECT_EQ(Placements(kAdvStoreTable),
              (std::vector<std::vector<SqlValue>>{Row("s2", 1), Row("s4", 2)}));
    EXPECT_EQ(AdvTestStation::Rows(kAdvOrderTable, "FOrder, FYear", "FYear, FOrder").size(), 3u);
    EXPECT_EQ(lists->FindOrder(1, 2026), nullptr);
}

// The delete stopped at any change of the files (a kill) leaves each placement table as it
// was before the delete or as after it: never a block half renumbered.
TEST_F(OrderDelete, AStopAtAnyStepLeavesEachPlacementTableBeforeOrAfter)
{
    const auto blocksBefore = Placements(kAdvBlockTable);
    const auto storeBefore = Placements(kAdvStoreTable);
    DeleteOrder(*lists, *lists->FindOrder(1, 2026), true);
    const auto blocksAfter = Placements(kAdvBlockTable);
    const auto storeAfter = Placements(kAdvStoreTable);
    bool crashed = true;
    for (int allowed = 0; crashed; ++allowed) {
        SCOPED_TRACE(allowed);
        Fill();
        paradox::testing::CrashingFiles files(allowed, true);
        paradox::SetDefaultFiles(&files);
        try {
            DeleteOrder(*lists, *lists->FindOrder(1, 2026), true);
        } catch (const std::exception&) {}
        paradox::SetDefaultFiles(nullptr);
        crashed = files.crashed();
        const auto blocks = Placements(kAdvBlockTable);
        EXPECT_TRUE(blocks == blocksBefore || blocks == blocksAfter);
        const auto store = Placements(kAdvStoreTable);
        EXPECT_TRUE(store == storeBefore || store == storeAfter);
    }
}

}  // namespace
