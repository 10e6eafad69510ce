/*
 * Exercises TAdvMediaPlan from loading a period to placing, removing, ordering and measuring
 * spots, with scripted answers in place of a user. Spots get in either as table rows added before
 * the plan is opened, or straight into a block's Outputs, which leaves the table alone. Results
 * are read back from the plan's rows and blocks, from the stored placements and from the dialogs
 * asked. An answer has to be scripted before the call that asks for it. Blocks are addressed by
 * row and day, both counted from 0.
 */
#include "office/mediaplan/MediaPlan.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "office/mediaplan/MediaPlanTestStation.h"

namespace {

// GoogleTest builds a new fixture for each test, so placements, changed lists and scripted answers
// do not carry over from one test to the next.
class MediaPlanTest : public ::testing::Test {
protected:
    MediaPlanTestStation s;
    ScriptedDialogService& dialogs() { return s.station.dialogs; }
};

TEST_F(MediaPlanTest, LoadsTheBlocksOfThePeriodWithTheirPlacements)
{
    // The opened period starts tomorrow, so Today() + 2 is day 1, checked below as Blocks[1], and
    // Today() + 3 is day 2.
    AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик А", s.station.Today() + 2, 1, 2026, 1,
                                 MediaPlanTestStation::TenOClock);
    AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик А", s.station.Today() + 3, 1, 2026, -1,
                                 MediaPlanTestStation::TenOClock);
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    ASSERT_EQ(plan.Plan.Days(), 7);
    ASSERT_EQ(plan.Plan.Rows.size(), 1u);
    for (const TAdvBlock& block : plan.Plan.Rows[0].Blocks)
        EXPECT_TRUE(block.Exists);
    EXPECT_TRUE(plan.Plan.Rows[0].Blocks[1].Outputs[0].size() == 1);
    EXPECT_EQ(plan.Plan.Rows[0].Blocks[1].Outputs[0][0].Accepted, 1);
    EXPECT_TRUE(plan.Plan.Rows[0].Blocks[2].Outputs[0].empty());  // negative number: not loaded
    // Lengths in Times are tenths of a second: 300 is a 30 s spot, 1800 a block of 180 s.
    EXPECT_EQ(plan.Plan.Rows[0].Blocks[1].Times.Spots, 300);
    EXPECT_EQ(plan.Plan.Rows[0].Blocks[1].Times.Block, 1800);
}

TEST_F(MediaPlanTest, ThePeriodIsClampedAsTheApplyButtonTakesIt)
{
    TAdvMediaPlan plan(s.lists);
    plan.UpdateShapeAndConnect();
    // An end before the start gives a period of one day, not an empty or negative one.
    plan.SetPeriod(s.station.Today() + 10, s.station.Today() + 5);
    EXPECT_EQ(plan.Plan.Days(), 1);
    plan.SetPeriod(s.station.Today(), s.station.Today() + 1000);
    EXPECT_EQ(plan.Plan.Days(), MaxPeriodDays);
}

TEST_F(MediaPlanTest, AWeekOfSpotsIsPlacedInOneRunAndRemovedAgain)
{
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    // Row 0 from day 0, running on to the period's end in steps of one day: 7 placements. With the
    // third value false, only the one block is changed.
    ASSERT_TRUE(plan.SetDeSetRun({0, 0, true, 1, false}));
    EXPECT_EQ(MediaPlanTestStation::Placements().size(), 7u);
    TAdvMediaPlan again(s.lists);
    s.Open(again, "Ролик Б");
    // The current spot here is the other one, so HasCurrent is false although the order already
    // has one output in the block. Selecting spot 0 makes the same block count as holding it.
    EXPECT_FALSE(again.HasCurrent(0, 6));
    EXPECT_EQ(again.OrderOutputs(0, 6), 1);
    again.CurrentRoll = 0;
    EXPECT_TRUE(again.HasCurrent(0, 6));
    // The run starts on a block that holds the current spot, so it removes instead of placing: 7 -
    // 3 = 4 remain.
    ASSERT_TRUE(again.SetDeSetRun({0, 2, true, 2, false}));
    EXPECT_EQ(MediaPlanTestStation::Placements().size(), 4u);  // days 2, 4, 6 removed
}

TEST_F(MediaPlanTest, ABrokenWriteLeavesTheTableAndThePlanAsTheyWere)
{
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    // The throw comes before the commit. SetDeSetRun catches it, returns false and reports it in
    // an error dialog, so callers must test the result.
    plan.FaultBeforeCommit = [](size_t) { throw std::runtime_error("disk full"); };
    EXPECT_FALSE(plan.SetDeSetRun({0, 0, true, 1, false}));
    EXPECT_TRUE(MediaPlanTestStation::Placements().empty());
    EXPECT_FALSE(plan.HasCurrent(0, 0));  // reloaded from the table
    ASSERT_FALSE(dialogs().asked().empty());
    EXPECT_EQ(dialogs().asked().back().message.type, mtError);
}

TEST_F(MediaPlanTest, TheLaterWorkplaceIsAskedBeforeItOverwritesABlock)
{
    TAdvMediaPlan first(s.lists);
    TAdvMediaPlan second(s.lists);
    s.Open(first);
    // Both plans have to be opened before either writes; otherwise the second would already have
    // loaded the first one's spot and there would be no conflict to ask about.
    s.Open(second, "Ролик Б");
    ASSERT_TRUE(first.SetDeSetRun({0, 0, false, 1, false}));
    dialogs().Answer(mrNo);  // the block was changed elsewhere: keep it
    EXPECT_FALSE(second.SetDeSetRun({0, 0, false, 1, false}));
    EXPECT_EQ(MediaPlanTestStation::Placements().size(), 1u);
    // Reloaded: the second workplace now sees the first one's spot and may add its own.
    EXPECT_EQ(second.Plan.Rows[0].Blocks[0].Outputs[0].size(), 1u);
    dialogs().Answer(mrYes);  // same client twice in the block
    EXPECT_TRUE(second.SetDeSetRun({0, 0, false, 1, false}));
    EXPECT_EQ(MediaPlanTestStation::Placements().size(), 2u);
}

TEST_F(MediaPlanTest, OrderingByPlannedPosition)
{
    struct Case {
        std::vector<int8_t> positions;
        std::vector<int> expected;  // indexes into positions, in the resulting order
    };
    // In the first case the output wanting place 2 moves between the two without a wish, giving 0,
    // 2, 1. Two equal wishes, as in {5, 5}, come out in reverse order.
    const Case cases[] = {
        {{0, 0, 2}, {0, 2, 1}}, {{5, 5}, {1, 0}}, {{6, 4, 0, 1}, {3, 2, 1, 0}},
        {{3, 0}, {1, 0}},  // not enough outputs for third place: appended
        {{9, 0}, {0, 1}},  // out of range counts as any
    };
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    for (const Case& c : cases) {
        auto& list = plan.Plan.Rows[0].Blocks[0].Outputs[0];
        list.clear();
        // Roll holds the output's starting index, so reading Roll back after OrderBlock gives the
        // permutation itself.
        for (size_t i = 0; i < c.positions.size(); ++i)
            list.push_back({static_cast<int32_t>(i), 1, 2026, 1, c.positions[i]});
        plan.OrderBlock(0, 0);
        std::vector<int> got;
        for (const TAdvOutput& o : list)
            got.push_back(o.Roll);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(MediaPlanTest, ASpotLongerThanTheFreeTimeIsPlacedOnlyWhenConfirmed)
{
    AdvTestStation::AddRoll("Клиент", "Длинный", "", 200);
    // Loaded again so that the lists know the spot just added before the plan is opened on it.
    s.Load();
    TAdvMediaPlan plan(s.lists);
    s.Open(plan, "Длинный");
    dialogs().Answer(mrNo);
    EXPECT_FALSE(plan.SetDeSetRun({0, 0, false, 1, false}));
    EXPECT_TRUE(MediaPlanTestStation::Placements().empty());
    dialogs().Answer(mrYes);
    EXPECT_TRUE(plan.SetDeSetRun({0, 0, false, 1, false}));
    EXPECT_EQ(MediaPlanTestStation::Placements().size(), 1u);
}

TEST_F(MediaPlanTest, TheSameSpotOfAnotherOrderIsRefusedAndNotRemoved)
{
    AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик А", s.station.Today() + 1, 2, 2026, 1,
                                 MediaPlanTestStation::TenOClock);
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    EXPECT_FALSE(plan.CheckSet(0, 0));
    EXPECT_EQ(dialogs().asked().back().message.type, mtError);
    // Adds the current order's own placement behind that of order 2, in memory only. Removal is
    // still refused, because the first match decides.
    plan.Plan.Rows[0].Blocks[0].Outputs[0].push_back({s.lists.RollIndex("Ролик А"), 1, 2026, 1, 0});
    EXPECT_FALSE(plan.CheckDeSet(0, 0));  // the first placement belongs to order 2
}

TEST_F(MediaPlanTest, PastBlocksAreSkippedWithOneWarning)
{
    TAdvMediaPlan plan(s.lists);
    plan.UpdateShapeAndConnect();
    plan.GoToOrder(s.lists.FindOrder(1, 2026));
    // Three days are asked for and today's block is skipped, so two placements are written and the
    // run still counts as successful.
    plan.SetPeriod(s.station.Today(), s.station.Today() + 2);  // today's 10:00 has passed
    EXPECT_TRUE(plan.SetDeSetRun({0, 0, true, 1, false}));
    EXPECT_EQ(MediaPlanTestStation::Placements().size(), 2u);
    EXPECT_EQ(dialogs().asked().back().message.type, mtWarning);
}

TEST_F(MediaPlanTest, APlannedPositionAlreadyHeldFallsBackAfterTheQuestion)
{
    s.lists.FindRoll("Ролик А")->InBlock = ppFirst;
    s.lists.FindRoll("Ролик Б")->InBlock = ppFirst;
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    // Keeps the same-client question from being asked, so the single answer scripted below goes to
    // the question about the position.
    plan.Confirm = 2;  // same client: not asked
    ASSERT_TRUE(plan.SetRoll(0, 0));
    plan.CurrentRoll = 1;
    dialogs().Answer(mrYes);
    ASSERT_TRUE(plan.SetRoll(0, 0));
    const auto& list = plan.Plan.Rows[0].Blocks[0].Outputs[0];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].PlanPos, ppSecond);
}

TEST_F(MediaPlanTest, TheBlockComposesItsStingsAndFillUpReserve)
{
    // FTime is a fraction of a day, so the two stings last 4 s and 6 s, with a mean of 5 s, or 50
    // tenths.
    AdvTestStation::AddRow(kAdvStartsTable, {{"FGroup", SqlValue(std::string("Влёт"))},
                                             {"FName", SqlValue(std::string("в1"))},
                                             {"FTime", SqlValue(4.0 / 86400)}});
    AdvTestStation::AddRow(kAdvStartsTable, {{"FGroup", SqlValue(std::string("Влёт"))},
                                             {"FName", SqlValue(std::string("в2"))},
                                             {"FTime", SqlValue(6.0 / 86400)}});
    TAdvShapeRec shape = NewAdvShape("Блок");
    shape.FStart[0] = "Влёт";
    shape.FStart[1] = "Влёт";
    shape.FAddShape = "Добивка";
    shape.FAddReserv = 10000;
    WriteAdvShape(shape);
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    TAdvBlock& block = plan.Plan.Rows[0].Blocks[0];
    EXPECT_EQ(block.Times.Other, 0);  // not always played and empty: only its length
    block.Outputs[0].push_back({s.lists.RollIndex("Ролик А"), 1, 2026, 0, 0});
    // Adding to Outputs does not change Times; the block has to be composed again first.
    plan.Block_Content(0, 0);
    EXPECT_EQ(block.Times.Other, 50 + 100);  // the type-0 start sting's mean and the reserve
    EXPECT_EQ(block.Times.AcceptedSpots, 0);
    // Of 180 s, 15 s go to the sting and reserve and 30 s to the spot. The spot takes up time
    // although it is not accepted and AcceptedSpots stays 0.
    EXPECT_NEAR(plan.Block_FreeTime(block) * 86400, 180 - 15 - 30, 1e-6);
}

TEST_F(MediaPlanTest, RepeatsOfNeighboursWithinOneTypeList)
{
    struct Spot {
        const char* name;
        const char* mode;
        const char* announcer;
    };
    const Spot spots[] = {{"Ролик А", "Хлеб", "Иванов"},
                          {"Ролик Б", "Хлеб", "Петров"},
                          {"Чужой", "Молоко", "Петров"}};
    for (const Spot& spot : spots) {
        s.lists.FindRoll(spot.name)->Mode = spot.mode;
        s.lists.FindRoll(spot.name)->Announcer = spot.announcer;
    }
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    const auto out = [&](const char* name) {
        return TAdvOutput{s.lists.RollIndex(name), 1, 2026, 1, 0};
    };
    TAdvBlock& block = plan.Plan.Rows[0].Blocks[2];
    block.Outputs[0] = {out("Ролик А"), out("Ролик Б"), out("Чужой")};
    block.Outputs[1] = {out("Ролик А")};  // another type list: no neighbour of the first
    plan.Plan.Rows[0].Blocks[3].Outputs[0] = {out("Ролик А"), {-1, 1, 2026, 1, 0}, out("Ролик Б")};
    const TDateTime when = plan.BlockDateTime(0, 2);
    // An unknown spot between two of the same thing is counted and never compared.
    const std::vector<TRepeatEntry> expected = {
        {when, 2, "Хлеб", 0}, {when, 3, "Петров", 1}, {plan.BlockDateTime(0, 3), 3, "Хлеб", 0}};
    // An entry names the later spot of a pair by its place counted from 1, then the shared value,
    // then 0 for a mode or 1 for an announcer. In the first list spots 1 and 2 share a mode, and 2
    // and 3 an announcer. The comparison covers the order of entries too.
    EXPECT_EQ(plan.CheckRepeats(), expected);
}

}  // namespace
