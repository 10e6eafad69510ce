/*
 * Checks the analysis and the arrangement on a test station with six spots. A case sets what the
 * loaded spots advertise and who voices them, fills a block either through the table before the
 * plan is opened or straight into the plan's lists, then runs the call and compares spot numbers.
 * Where saving matters, the table is read back or a second plan is opened. Analyze leaves its
 * result in the global AdvConflictList, which the resolving tests hand on to IntellectModeAll.
 */
#include "office/mediaplan/BlockAnalysis.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "office/mediaplan/MediaPlanTestStation.h"

namespace {

// Spots "С1" .. "С6" of the order's client; what they advertise and their announcers are
// set per case.
class BlockAnalysisTest : public ::testing::Test {
protected:
    BlockAnalysisTest()
    {
        // The rolls have to be in the tables before Load, since Spot and Out look them up in the
        // loaded lists.
        for (int i = 1; i <= 6; ++i)
            AdvTestStation::AddRoll("Клиент", Name(i));
        s.Load();
    }
    static std::string Name(int i) { return "С" + std::to_string(i); }
    // Changes the loaded record only, not the table. The placement rows carry no type, so a test
    // that loads a block from the table sets the type before it opens the plan.
    void Spot(int i, const std::string& mode, const std::string& announcer, int type = 0)
    {
        TAdvRollRec* roll = s.lists.FindRoll(Name(i));
        roll->Mode = mode;
        roll->Announcer = announcer;
        roll->Type = type;
    }
    TAdvOutput Out(int i, int8_t pos = ppAny)
    {
        return {s.lists.RollIndex(Name(i)), 1, 2026, 1, pos};
    }
    // The spots of a type list as their numbers.
    std::vector<int> Numbers(const std::vector<TAdvOutput>& list)
    {
        std::vector<int> numbers;
        // The Cyrillic letter of a name takes two bytes in UTF-8, so substr(2) turns "С3" into
        // "3".
        for (const TAdvOutput& o : list)
            numbers.push_back(
                std::stoi(s.lists.Rolls[static_cast<size_t>(o.Roll)]->Name.substr(2)));
        return numbers;
    }
    // The block's rows as the table holds them: name and number, in the order of play.
    static std::vector<std::vector<SqlValue>> Stored()
    {
        return AdvTestStation::Rows(kAdvBlockTable, "FName, FNumber", "FNumber");
    }
    void Place(int i, int number)
    {
        AdvTestStation::AddPlacement(kAdvBlockTable, Name(i), s.station.Today() + 1, 1, 2026,
                                     number, MediaPlanTestStation::TenOClock);
    }

    // Spots 1 and 2 advertise the same thing, spot 3 another; placed in this order on the
    // first day of the plan.
    void TwoAlikeAndOtherPlaced()
    {
        Spot(1, "a", "");
        Spot(2, "a", "");
        Spot(3, "b", "");
        for (int i = 1; i <= 3; ++i)
            Place(i, i);
    }

    MediaPlanTestStation s;
    ScriptedDialogService& dialogs() { return s.station.dialogs; }
};

TEST_F(BlockAnalysisTest, TheAnalysisListsNeighboursThatRepeatAcrossTypeLists)
{
    Spot(1, "Хлеб", "Иванов");
    Spot(2, "Хлеб", "Петров");
    Spot(3, "Молоко", "Петров");
    Spot(4, "", "Сидоров");
    Spot(5, "", "Сидоров", 1);
    Spot(6, "Молоко", "", 1);
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    auto& block = plan.Plan.Rows[0].Blocks[2];
    // Spots 1 and 2 share what they advertise, 2 and 3 the announcer; 3 and 4 share nothing, and 4
    // and 5 share the announcer across the list border.
    block.Outputs[0] = {Out(1), Out(2), Out(3), Out(4)};
    // The last spot of list 0 is the first one's neighbour in list 1.
    block.Outputs[1] = {Out(5), Out(6)};
    // Spot 3 advertises the same as spot 6, the last of the block before, and spot 2 below has
    // spot 3's announcer, so a comparison carried over from block to block would add entries.
    plan.Plan.Rows[0].Blocks[3].Outputs[0] = {Out(3)};  // a new block starts afresh
    plan.Plan.Rows[0].Blocks[4].Outputs[0] = {Out(2)};
    ASSERT_EQ(Analyze(plan), 3u);
    const TDateTime date = s.station.Today() + 3;
    const TDateTime time = plan.Plan.Rows[0].Time;
    // An entry points at the later spot of the pair: spots 1 and 2 are listed as list 0, place 1,
    // with spot 2's announcer. Spots 4 and 5 count although neither advertises anything, unlike in
    // the arrangement, which does not compare announcers then.
    const TAdvConflict expected[] = {
        {0, 2, 0, 1, time, date, "Петров", "Хлеб", ckMode},
        {0, 2, 0, 2, time, date, "Петров", "Молоко", ckAnnouncer},
        {0, 2, 1, 0, time, date, "Сидоров", "", ckAnnouncer},
    };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(AdvConflictList[i], expected[i]) << i;
    plan.Plan.Rows[0].Blocks[2] = TAdvBlock{};
    EXPECT_EQ(Analyze(plan), 0u);  // the list is rebuilt, not added to
}

TEST_F(BlockAnalysisTest, ArrangementOfOneTypeList)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> spots;  // advertises, announcer
        std::vector<int8_t> positions;
        bool arranged;
        std::vector<int> expected;  // spot numbers in the order of play
    };
    // The expected orders follow the present order as far as conflicts allow: with 1 and 2 alike
    // and 3 different, 1 stays, 2 cannot follow it, 3 can, and 2 comes last, giving 1, 3, 2. A
    // pinned pair alone is accepted even in conflict, but once a free spot has to be placed the
    // same pair makes the list fail.
    const Case cases[] = {
        {"no conflict keeps the order",
         {{"a", "x"}, {"b", "y"}, {"c", "z"}},
         {0, 0, 0},
         true,
         {1, 2, 3}},
        {"one spot", {{"a", "x"}}, {0}, true, {1}},
        {"A, B alike, C other", {{"a", ""}, {"a", ""}, {"c", ""}}, {0, 0, 0}, true, {1, 3, 2}},
        {"two alike and nothing else", {{"a", ""}, {"a", ""}}, {0, 0}, false, {1, 2}},
        {"a pinned pair stays as it is", {{"a", ""}, {"a", ""}}, {1, 2}, true, {1, 2}},
        {"a pinned pair in conflict fails every place",
         {{"a", ""}, {"a", ""}, {"c", ""}},
         {1, 2, 0},
         false,
         {1, 2, 3}},
        {"the same announcer", {{"a", "x"}, {"b", "x"}, {"c", "y"}}, {0, 0, 0}, true, {1, 3, 2}},
        {"nothing advertised: announcers not compared",
         {{"", "x"}, {"", "x"}},
         {0, 0},
         true,
         {1, 2}},
        {"a pinned third place is kept",
         {{"a", ""}, {"b", ""}, {"a", ""}, {"c", ""}},
         {0, 0, 3, 0},
         true,
         {1, 2, 3, 4}},
        {"positions 5 and 6 are searched, then ordered",
         {{"a", ""}, {"a", ""}, {"b", ""}},
         {6, 0, 0},
         true,
         {3, 2, 1}},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.spots.size(); ++i)
            Spot(static_cast<int>(i) + 1, c.spots[i].first, c.spots[i].second);
        TAdvMediaPlan plan(s.lists);
        s.Open(plan);
        auto& list = plan.Plan.Rows[0].Blocks[0].Outputs[0];
        list.clear();  // what an earlier case wrote
        for (size_t i = 0; i < c.spots.size(); ++i)
            list.push_back(Out(static_cast<int>(i) + 1, c.positions[i]));
        // The dialog record grows over all cases, so only the difference counts: one message for a
        // failed list, none for an arranged one.
        const size_t asked = dialogs().asked().size();
        EXPECT_EQ(IntellectMode(plan, 0, 0), c.arranged) << c.what;
        EXPECT_EQ(Numbers(list), c.expected) << c.what;
        EXPECT_EQ(dialogs().asked().size(), asked + (c.arranged ? 0 : 1)) << c.what;
    }
}

TEST_F(BlockAnalysisTest, TheArrangedBlockIsWrittenInItsNewOrder)
{
    TwoAlikeAndOtherPlaced();
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    ASSERT_TRUE(IntellectMode(plan, 0, 0));
    const std::vector<std::vector<SqlValue>> expected = {{SqlValue(Name(1)), SqlValue(int64_t{1})},
                                                         {SqlValue(Name(3)), SqlValue(int64_t{2})},
                                                         {SqlValue(Name(2)), SqlValue(int64_t{3})}};
    EXPECT_EQ(Stored(), expected);
}

TEST_F(BlockAnalysisTest, AFailedListKeepsTheListsBeforeItArrangedAndTheRestAsTheyWere)
{
    Spot(1, "a", "");
    Spot(2, "a", "");
    Spot(3, "b", "");
    Spot(4, "c", "", 2);
    Spot(5, "c", "", 2);
    // Numbering starts afresh in each type list: spots 4 and 5 get 1 and 2 in list 2.
    for (int i = 1; i <= 5; ++i)
        Place(i, i <= 3 ? i : i - 3);
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    EXPECT_FALSE(IntellectMode(plan, 0, 0));
    EXPECT_EQ(dialogs().asked().back().message.type, mtWarning);
    TAdvMediaPlan again(s.lists);
    s.Open(again);
    EXPECT_EQ(Numbers(again.Plan.Rows[0].Blocks[0].Outputs[0]), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(Numbers(again.Plan.Rows[0].Blocks[0].Outputs[2]), (std::vector<int>{4, 5}));
    // The conflict in list 2 is still there for the analysis.
    ASSERT_EQ(Analyze(again), 1u);
    EXPECT_EQ(AdvConflictList[0].List, 2);
}

TEST_F(BlockAnalysisTest, ABrokenWriteLeavesTheBlockAsTheTableHadIt)
{
    TwoAlikeAndOtherPlaced();
    const auto before = Stored();
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    // The hook throws before the commit, so the new order must not stay in the table; the plan's
    // own list has to go back as well, and the user gets an error, not the warning of a failed
    // search.
    plan.FaultBeforeCommit = [](size_t) { throw std::runtime_error("disk full"); };
    EXPECT_FALSE(IntellectMode(plan, 0, 0));
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(Numbers(plan.Plan.Rows[0].Blocks[0].Outputs[0]), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(dialogs().asked().back().message.type, mtError);
}

TEST_F(BlockAnalysisTest, APastBlockIsNotRearranged)
{
    Spot(1, "a", "");
    Spot(2, "a", "");
    Spot(3, "b", "");
    TAdvMediaPlan plan(s.lists);
    plan.UpdateShapeAndConnect();
    plan.GoToOrder(s.lists.FindOrder(1, 2026));
    plan.SetPeriod(s.station.Today(), s.station.Today());  // today's 10:00 has passed
    auto& list = plan.Plan.Rows[0].Blocks[0].Outputs[0];
    // Spots 1 and 2 conflict here and 1, 3, 2 would resolve them, so an unchanged order shows that
    // the refusal came from the time.
    list = {Out(1), Out(2), Out(3)};
    EXPECT_FALSE(IntellectMode(plan, 0, 0));
    EXPECT_EQ(Numbers(list), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(Stored().empty());
}

TEST_F(BlockAnalysisTest, AnEndlessSearchGivesUp)
{
    // Twelve spots advertising one thing: the plain search would try 12! placements.
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    for (int i = 1; i <= 6; ++i)
        Spot(i, "a", "");
    auto& list = plan.Plan.Rows[0].Blocks[0].Outputs[0];
    // Each of the six spots goes in twice. Any two of them conflict, so false is the only right
    // answer; a search without a bound would show up as a test that hardly ends.
    for (int i = 0; i < 12; ++i)
        list.push_back(Out(i % 6 + 1));
    EXPECT_FALSE(IntellectMode(plan, 0, 0));
}

TEST_F(BlockAnalysisTest, ResolvingAllWritesEveryArrangedBlockAsOneChange)
{
    Spot(1, "a", "");
    Spot(2, "a", "");
    Spot(3, "b", "");
    Spot(4, "c", "");
    Spot(5, "c", "");
    const auto place = [&](int day, const std::vector<int>& spots) {
        for (size_t n = 0; n < spots.size(); ++n)
            AdvTestStation::AddPlacement(kAdvBlockTable, Name(spots[n]),
                                         s.station.Today() + 1 + day, 1, 2026,
                                         static_cast<int>(n + 1), MediaPlanTestStation::TenOClock);
    };
    place(0, {1, 2, 3});
    place(1, {4, 5});  // no arrangement
    // The same spots as on day 0 but with 2 first, so the result is 2, 3, 1: it depends on the
    // stored order, not on the names.
    place(2, {2, 1, 3});
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    ASSERT_EQ(Analyze(plan), 3u);
    int writes = 0;
    // The hook counts commits without throwing; the two arranged blocks have to share one.
    plan.FaultBeforeCommit = [&writes](size_t) { ++writes; };
    EXPECT_EQ(IntellectModeAll(plan, AdvConflictList), 2u);
    EXPECT_EQ(writes, 1);
    ASSERT_EQ(AdvConflictList.size(), 1u);
    // Day 1 could not be arranged and keeps its entry, yet the work went on to day 2 after it.
    EXPECT_EQ(AdvConflictList[0].Day, 1);
    EXPECT_EQ(dialogs().asked().back().message.type, mtWarning);
    TAdvMediaPlan again(s.lists);
    s.Open(again);
    const auto& blocks = again.Plan.Rows[0].Blocks;
    EXPECT_EQ(Numbers(blocks[0].Outputs[0]), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(Numbers(blocks[1].Outputs[0]), (std::vector<int>{4, 5}));
    EXPECT_EQ(Numbers(blocks[2].Outputs[0]), (std::vector<int>{2, 3, 1}));
}

TEST_F(BlockAnalysisTest, ABrokenWriteOfAllArrangedBlocksKeepsTheTableAndTheList)
{
    TwoAlikeAndOtherPlaced();
    const auto before = Stored();
    TAdvMediaPlan plan(s.lists);
    s.Open(plan);
    ASSERT_EQ(Analyze(plan), 1u);
    // A copy, because the call gets the global list itself and may take entries out of it.
    const TAdvConflictList listed = AdvConflictList;
    plan.FaultBeforeCommit = [](size_t) { throw std::runtime_error("disk full"); };
    EXPECT_EQ(IntellectModeAll(plan, AdvConflictList), 0u);
    EXPECT_EQ(AdvConflictList, listed);
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(Numbers(plan.Plan.Rows[0].Blocks[0].Outputs[0]), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(dialogs().asked().back().message.type, mtError);
}

}  // namespace
