#include "office/mediaplan/MediaPlanBatch.h"

#include <gtest/gtest.h>

#include "office/advertising/FSelect_ExecReplace.h"
#include "office/mediaplan/MediaPlanTestStation.h"

namespace {

constexpr const char* AllColumns = "FDate, FTime, FName, FNumber, FOrder, FYearOrder, FPlanPos";

// "Ролик А" of order 1 at 10:00 on the first four days of the plan (Tuesday to Friday), and
// "Ролик Б" second in Tuesday's block.
class MediaPlanBatchTest : public ::testing::Test {
protected:
    MediaPlanBatchTest()
    {
        for (int day = 1; day <= 4; ++day)
            AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик А", s.station.Today() + day, 1,
                                         2026, 1, MediaPlanTestStation::TenOClock);
        AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик Б", s.station.Today() + 1, 1, 2026, 2,
                                     MediaPlanTestStation::TenOClock);
        s.Open(plan);
    }
    ScriptedDialogService& dialogs() { return s.station.dialogs; }
    static std::vector<std::vector<SqlValue>> TableRows()
    {
        return AdvTestStation::Rows(kAdvBlockTable, AllColumns);
    }
    static std::vector<std::vector<SqlValue>> Placed(const std::string& roll)
    {
        std::vector<std::vector<SqlValue>> placed;
        for (auto& row : AdvTestStation::Rows(kAdvBlockTable, AllColumns, "FDate, FName"))
            if (row[2] == SqlValue(roll))
                placed.push_back(row);
        return placed;
    }
    static int64_t Day(const std::vector<SqlValue>& row) { return std::get<int64_t>(row[0]); }
    void SelectRoll(const std::string& name)
    {
        for (size_t i = 0; i < plan.OrderRolls().size(); ++i)
            if (plan.OrderRolls()[i]->Name == name)
                plan.CurrentRoll = static_cast<int>(i);
    }
    // Rolls the batch back and checks that AdvBlock holds exactly the rows before it.
    void RollBackTo(const std::vector<std::vector<SqlValue>>& before)
    {
        ASSERT_TRUE(TMediaPlanBatch::HasBackup());
        dialogs().Answer(mrYes);
        ASSERT_TRUE(batch.RollBack());
        EXPECT_EQ(TableRows(), before);
        EXPECT_FALSE(TMediaPlanBatch::HasBackup());
        EXPECT_TRUE(batch.Marks.empty());
        EXPECT_EQ(plan.Plan.Rows[0].Blocks[0].Outputs[0].size(), 2u) << "the plan was reloaded";
    }

    // The (day, row) cells of the loaded plan that hold the spot.
    std::vector<std::pair<int, int>> Cells(const std::string& roll)
    {
        std::vector<std::pair<int, int>> cells;
        for (int day = 0; day < plan.Plan.Days(); ++day)
            for (int row = 0; row < static_cast<int>(plan.Plan.Rows.size()); ++row)
                for (const auto& list : plan.Block(row, day)->Outputs)
                    for (const TAdvOutput& output : list)
                        if (batch.RollName(output.Roll) == roll)
                            cells.emplace_back(day, row);
        return cells;
    }
    // A second block at noon on the weekdays given (Monday 0), the plan opened again.
    void AddNoonBlocks(const std::vector<int>& weekdays)
    {
        for (int weekday : weekdays)
            MediaPlanTestStation::AddBlock(weekday, 12.0 / 24);
        s.Load();
        s.Open(plan);
    }

    MediaPlanTestStation s;
    TAdvMediaPlan plan{s.lists};
    TMediaPlanBatch batch{plan};
};

TEST(AcceptSpot, RefusesOrLowersBySpotAndPlannedPosition)
{
    struct Case {
        std::vector<int8_t> held;  // planned positions of the list's other spots
        int8_t wanted;
        bool lower;
        int expected;  // the position given, -1 refused
    };
    const std::vector<Case> cases = {
        {{}, ppFirst, false, ppFirst},
        {{ppSecond}, ppFirst, false, ppFirst},
        {{ppFirst}, ppFirst, false, -1},
        {{ppFirst}, ppFirst, true, ppSecond},
        {{ppFirst, ppSecond}, ppFirst, true, ppThird},
        {{ppFirst, ppSecond, ppThird}, ppFirst, true, ppAny},
        {{ppSecond, ppThird}, ppSecond, true, ppAny},
        {{ppLast}, ppLast, true, ppAny},
        {{ppBeforeStart}, ppBeforeStart, true, -1},
        {{ppAfterEnd}, ppAfterEnd, true, -1},
        {{ppAny, ppAny}, ppAny, false, ppAny},
        {{9}, 9, false, ppAny},  // out of range counts as any place
    };
    for (const Case& c : cases) {
        std::vector<TAdvOutput> list;
        for (size_t i = 0; i < c.held.size(); ++i)
            list.push_back({static_cast<int32_t>(i + 1), 1, 2026, 1, c.held[i]});
        TAdvOutput output{0, 1, 2026, 1, c.wanted};
        const bool accepted = AcceptSpot(list, output, c.lower);
        EXPECT_EQ(accepted ? output.PlanPos : -1, c.expected)
            << "wanted " << int{c.wanted} << ", lower " << c.lower << ", held " << c.held.size();
    }
    std::vector<TAdvOutput> holding = {{0, 2, 2026, 1, ppAny}};
    TAdvOutput same{0, 1, 2026, 1, ppAny};
    EXPECT_FALSE(AcceptSpot(holding, same, true)) << "a block never takes a spot twice";
}

TEST_F(MediaPlanBatchTest, TogglingTwiceLeavesTheMarksAsTheyWere)
{
    batch.ClickInSelect(-1, 0);
    ASSERT_EQ(batch.Marks.size(), 4u) << "the current spot of the order in the whole row";
    EXPECT_TRUE(batch.IsMarked(0, 0));
    EXPECT_FALSE(batch.IsMarked(0, 5));
    batch.SetDeSet(0, 0, 1, 0, 6);
    EXPECT_EQ(batch.Marks.size(), 4u) << "marking again adds nothing";
    batch.ClickInSelect(0, 0);
    EXPECT_EQ(batch.Marks.size(), 3u);
    batch.ClickInSelect(0, 0);
    EXPECT_EQ(batch.Marks.size(), 4u);
    batch.View = mvAll;
    batch.ClickInSelect(0, 0);  // "Ролик А" unmarked, "Ролик Б" marked
    ASSERT_EQ(batch.Marks.size(), 4u);
    EXPECT_EQ(batch.Marks[0].Number, 2);
    plan.CurrentRoll = -1;
    batch.View = mvRollInOrder;
    EXPECT_TRUE(batch.BlockMarks(1, 0).empty()) << "no spot chosen";
}

TEST_F(MediaPlanBatchTest, AnEmptyMarkSetIsExplained)
{
    EXPECT_FALSE(batch.Run(boDelete, 0, 0));
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_NE(dialogs().asked()[0].message.text.find("Нет отмеченных роликов"), std::string::npos);
    EXPECT_FALSE(TMediaPlanBatch::HasBackup());
}

TEST_F(MediaPlanBatchTest, DeletionRenumbersAndRollsBackToEveryRow)
{
    const auto before = TableRows();
    batch.ClickInSelect(-1, 0);
    dialogs().Answer(mrYes);  // delete?
    ASSERT_TRUE(batch.Run(boDelete, 0, 0));
    EXPECT_TRUE(Placed("Ролик А").empty());
    const auto left = Placed("Ролик Б");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0][3], SqlValue(int64_t{1})) << "renumbered in its block";
    EXPECT_TRUE(batch.Marks.empty()) << "executed marks leave the list";
    RollBackTo(before);
}

TEST_F(MediaPlanBatchTest, MoveShiftsTheMarkedSpotsAndRollsBack)
{
    const auto before = TableRows();
    batch.SetDeSet(0, 0, 1, 0, 1);  // Tuesday and Wednesday
    dialogs().Answer(mrYes);
    ASSERT_TRUE(batch.Run(boMove, 4, 0));  // to Saturday and Sunday
    std::vector<int64_t> days;
    for (const auto& row : Placed("Ролик А"))
        days.push_back(Day(row) - static_cast<int64_t>(s.station.Today()));
    EXPECT_EQ(days, (std::vector<int64_t>{3, 4, 5, 6}));
    RollBackTo(before);
}

TEST_F(MediaPlanBatchTest, CopyKeepsTheSourcesAndSkipsBlocksThatHoldTheSpot)
{
    batch.SetDeSet(0, 0, 1, 0, 1);
    dialogs().Answer(mrYes);
    EXPECT_FALSE(batch.Run(boCopy, 1, 0));  // Wednesday already holds it; Thursday too
    EXPECT_EQ(Placed("Ролик А").size(), 4u);
    EXPECT_EQ(batch.Marks.size(), 2u) << "both skipped, both still marked";
}

TEST_F(MediaPlanBatchTest, AShiftPastThePeriodIsRefusedWithTheReason)
{
    const auto before = TableRows();
    batch.ClickInSelect(-1, 0);
    EXPECT_FALSE(batch.Run(boCopy, 5, 0));  // Friday's spot would land two days past the end
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_NE(dialogs().asked()[0].message.text.find("за пределы загруженного периода"),
              std::string::npos);
    EXPECT_EQ(TableRows(), before);
    EXPECT_FALSE(TMediaPlanBatch::HasBackup());
}

TEST_F(MediaPlanBatchTest, ReplacementKeepsTheMarksWhoseBlockHoldsTheNewSpot)
{
    batch.ClickInSelect(-1, 0);
    SelectRoll("Ролик Б");
    dialogs().Answer(mrYes);  // replace?
    ASSERT_TRUE(batch.Run(boReplace, 0, 0, pmSkip, rmCurrent));
    EXPECT_EQ(Placed("Ролик А").size(), 1u) << "Tuesday already holds the new spot";
    EXPECT_EQ(Placed("Ролик Б").size(), 4u);
    ASSERT_EQ(batch.Marks.size(), 1u);
    EXPECT_EQ(dialogs().asked().back().message.type, mtInformation);
}

TEST_F(MediaPlanBatchTest, ChosenSpotsReplaceTheMarksInTheirTurnOrderAndRollBack)
{
    AdvTestStation::AddRoll("Клиент", "Ролик В");
    s.Load();
    s.Open(plan);
    const auto before = TableRows();
    batch.ClickInSelect(-1, 0);  // "Ролик А" from Tuesday to Friday
    dialogs().Answer(mrYes);     // replace?
    dialogs().AnswerForm([](QDialog& form) {
        auto& chooser = static_cast<TSelect_ExecReplace&>(form);
        EXPECT_EQ(chooser.SGRoll->rowCount(), 3) << "the order's spots of the type";
        chooser.CellClick(0, rcChosen);  // not "Ролик А"
        chooser.SBRotate->click();
        chooser.HighlightRows(1, 1);
        chooser.SBUp->click();  // "Ролик В" takes the first turn
        chooser.BtnSave->click();
        return static_cast<TModalResult>(form.result());
    });
    ASSERT_TRUE(batch.Run(boReplace, 0, 0, pmSkip, rmChoose));
    const auto days = [this](const std::string& roll) {
        std::vector<int64_t> found;
        for (const auto& row : Placed(roll))
            found.push_back(Day(row) - static_cast<int64_t>(s.station.Today()));
        return found;
    };
    EXPECT_TRUE(days("Ролик А").empty());
    EXPECT_EQ(days("Ролик В"), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(days("Ролик Б"), (std::vector<int64_t>{1, 2, 4}));
    EXPECT_TRUE(batch.Marks.empty());
    EXPECT_EQ(dialogs().unansweredCount(), 0u);
    RollBackTo(before);
}

TEST_F(MediaPlanBatchTest, ClosingTheChooserChangesNothingAndKeepsTheMarks)
{
    const auto before = TableRows();
    batch.ClickInSelect(-1, 0);
    dialogs().Answer(mrYes);
    dialogs().AnswerForm([](QDialog& form) {
        static_cast<TSelect_ExecReplace&>(form).BtnClose->click();
        return static_cast<TModalResult>(form.result());
    });
    EXPECT_FALSE(batch.Run(boReplace, 0, 0, pmSkip, rmChoose));
    EXPECT_EQ(TableRows(), before);
    EXPECT_EQ(batch.Marks.size(), 4u);
}

TEST_F(MediaPlanBatchTest, AMoveTowardsLaterEmptiesEachBlockBeforeFillingIt)
{
    batch.ClickInSelect(-1, 0);  // "Ролик А" from Tuesday to Friday
    dialogs().Answer(mrYes);
    ASSERT_TRUE(batch.Run(boMove, 1, 0));
    EXPECT_EQ(Cells("Ролик А"), (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    EXPECT_TRUE(batch.Marks.empty());
}

TEST_F(MediaPlanBatchTest, TheNextBlockModesGiveARefusedSpotToTheBlockAfterTheTarget)
{
    AddNoonBlocks({0, 1, 2, 3, 4, 5, 6});
    struct Case {
        TPasteMode paste;
        std::vector<std::pair<int, int>> cells;
    };
    // Tuesday's spot copied to Wednesday 10:00, which holds it already.
    const std::vector<Case> cases = {
        {pmSkip, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {pmLower, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {pmNextSkip, {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {3, 0}}},
        {pmNextLower, {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {3, 0}}},
    };
    for (const Case& c : cases) {
        const auto before = TableRows();
        batch.ClickInSelect(0, 0);
        dialogs().Answer(mrYes);
        batch.Run(boCopy, 1, 0, c.paste);
        EXPECT_EQ(Cells("Ролик А"), c.cells) << "mode " << int{c.paste};
        EXPECT_EQ(batch.Marks.size(), c.cells.size() == 4 ? 1u : 0u) << "mode " << int{c.paste};
        RollBackTo(before);
        s.Open(plan);
    }
}

TEST_F(MediaPlanBatchTest, ATargetPastTheLastRowWrapsIntoTheNextDayAndStepsOverMissingBlocks)
{
    AddNoonBlocks({0, 1, 3, 4, 5, 6});  // none on Wednesday
    AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик Б", s.station.Today() + 1, 1, 2026, 1,
                                 12.0 / 24);
    s.Open(plan, "Ролик Б");
    batch.ClickInSelect(0, -1);  // Tuesday 10:00 and noon
    ASSERT_EQ(batch.Marks.size(), 2u);
    dialogs().Answer(mrYes);
    // One row later: the noon spot goes past Tuesday's last row, to Wednesday 10:00.
    ASSERT_TRUE(batch.Run(boMove, 0, 1));
    EXPECT_EQ(Cells("Ролик Б"), (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}}));
    EXPECT_TRUE(batch.Marks.empty());
    batch.ClickInSelect(1, 0);
    dialogs().Answer(mrYes);
    ASSERT_TRUE(batch.Run(boMove, 1, 1));  // Wednesday noon has no block: Thursday 10:00
    EXPECT_EQ(Cells("Ролик Б"), (std::vector<std::pair<int, int>>{{0, 1}, {2, 0}}));
}

TEST_F(MediaPlanBatchTest, AMoveCopiesASpotThatWentOnAir)
{
    AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик А", s.station.Today(), 1, 2026, 1,
                                 MediaPlanTestStation::TenOClock);  // this morning
    plan.SetPeriod(s.station.Today(), s.station.Today() + 7);
    batch.SetDeSet(0, 0, 1, 0, 1);  // Monday (on air already) and Tuesday
    ASSERT_EQ(batch.Marks.size(), 2u);
    dialogs().Answer(mrYes);
    ASSERT_TRUE(batch.Run(boMove, 5, 0));  // to Saturday and Sunday
    EXPECT_NE(dialogs().asked().back().message.text.find("будут скопированы"), std::string::npos);
    std::vector<int64_t> days;
    for (const auto& row : Placed("Ролик А"))
        days.push_back(Day(row) - static_cast<int64_t>(s.station.Today()));
    EXPECT_EQ(days, (std::vector<int64_t>{0, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(batch.Marks.empty());
}

TEST_F(MediaPlanBatchTest, AConfirmedBatchCannotBeRolledBack)
{
    batch.ClickInSelect(-1, 0);
    dialogs().Answer(mrYes);
    ASSERT_TRUE(batch.Run(boDelete, 0, 0));
    EXPECT_TRUE(batch.ConfirmBatch());
    EXPECT_FALSE(TMediaPlanBatch::HasBackup());
    EXPECT_FALSE(batch.RollBack());
    EXPECT_TRUE(Placed("Ролик А").empty());
}

}  // namespace
