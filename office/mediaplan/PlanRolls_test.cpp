#include "office/mediaplan/PlanRolls.h"

#include <gtest/gtest.h>

#include "office/mediaplan/MediaPlanTestStation.h"

namespace {

std::vector<std::string> Names(const std::vector<TAdvRollRec*>& rolls)
{
    std::vector<std::string> names;
    for (const TAdvRollRec* roll : rolls)
        names.push_back(roll->Name);
    return names;
}

TEST(PlanRollsTest, UsedSpotsComeFromTheTablesThePeriodTouches)
{
    MediaPlanTestStation s;
    const TDateTime today = s.station.Today();
    MediaPlanTestStation::Place(kAdvStoreTable, today - 3, "Ролик Б");
    MediaPlanTestStation::Place(kAdvBlockTable, today + 3, "Ролик А");
    const TAdvOrderRec& order = *s.lists.FindOrder(1, 2026);
    // A period wholly past reads the archive only, one wholly to come the blocks only.
    EXPECT_EQ(Names(UsedPlanRolls(s.lists, order, today - 10, today - 1, today)),
              std::vector<std::string>{"Ролик Б"});
    EXPECT_EQ(Names(UsedPlanRolls(s.lists, order, today + 1, today + 10, today)),
              std::vector<std::string>{"Ролик А"});
    EXPECT_EQ(Names(UsedPlanRolls(s.lists, order, today - 10, today + 10, today)),
              (std::vector<std::string>{"Ролик А", "Ролик Б"}));
    s.lists.FindRoll("Ролик А")->Recycle = true;  // archived: not listed
    EXPECT_EQ(Names(UsedPlanRolls(s.lists, order, today - 10, today + 10, today)),
              std::vector<std::string>{"Ролик Б"});
    EXPECT_EQ(Names(ClientPlanRolls(s.lists, order)), std::vector<std::string>{"Ролик Б"});
}

TEST(PlanRollsTest, ArchivedSpotsOfThePeriodTakenOutInTableAndCatalogue)
{
    MediaPlanTestStation s;
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    const int a = s.lists.RollIndex("Ролик А");
    plan.Plan.Rows[0].Blocks[1].Outputs[0] = {{a, 1, 2026, 1, 0}};
    plan.Plan.Rows[0].Blocks[2].Outputs[0] = {{a, 1, 2026, 1, 0}};
    TAdvRollRec* roll = s.lists.FindRoll("Ролик А");
    roll->Recycle = true;
    ASSERT_EQ(ArchivedPlanRolls(plan), std::vector<int>{a});
    AdvTestStation::Exec("UPDATE " + AdvTable(kAdvRollTable) + " SET FRecycle=TRUE");
    ASSERT_TRUE(TakeOutOfArchive({roll}));
    EXPECT_FALSE(roll->Recycle);
    const auto rows = AdvTestStation::Rows(kAdvRollTable, "FName, FRecycle", "FName");
    for (const auto& row : rows)
        EXPECT_EQ(row[1], SqlValue(int64_t{row[0] == SqlValue(std::string("Ролик А")) ? 0 : 1}));
}

TEST(PlanRollsTest, PositionThresholdAndConfirmBits)
{
    MediaPlanTestStation s;
    TAdvRollRec* roll = s.lists.FindRoll("Ролик А");
    ASSERT_TRUE(SetRollPos(*roll, ppAfterEnd));
    EXPECT_EQ(roll->InBlock, ppAfterEnd);
    EXPECT_EQ(AdvTestStation::Rows(kAdvRollTable, "FInBlock", "FName")[0][0],
              SqlValue(int64_t{ppAfterEnd}));
    TAdvRollRec gone;
    gone.Name = "Нет такого";
    EXPECT_FALSE(SetRollPos(gone, 1));
    EXPECT_EQ(gone.InBlock, 0);
    roll->Size = 25.4;
    roll->CalcSize = 30.9;
    EXPECT_EQ(RollThreshold(*roll, false), 25);
    EXPECT_EQ(RollThreshold(*roll, true), 30);
    EXPECT_EQ(ToggleConfirmBit(ToggleConfirmBit(0x11, 1), 1), 0x11);
    EXPECT_EQ(ToggleConfirmBit(0x11, 1), 0x13);
}

}  // namespace
