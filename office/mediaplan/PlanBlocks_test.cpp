/*
 * Runs the block plan against a test station with a few placed spots and compares the rows, the
 * summary, the period check and finally the whole path through the options window. The station's
 * data must be in place before Open loads the plan, so a test that needs its own template writes
 * it first. The loaded week runs from Day(1), Tuesday 17.03.2026, to Day(7), so Day(0) lies just
 * outside it. Thursday, Day(3), has a block without spots.
 */
#include "office/mediaplan/PlanBlocks.h"

#include <fstream>

#include <gtest/gtest.h>
#include <QDate>
#include <QDateEdit>

#include "office/mediaplan/FAdvSetExp.h"
#include "office/mediaplan/MediaPlanTestStation.h"
#include "office/reports/ZMHTML.h"
#include "shared/ZMSetIni.h"
#include "shared/station/AdvFollow.h"

namespace {

using Lines = std::vector<std::vector<std::string>>;

// "Ролик А" (30 s) at 10:00 on Tuesday and Wednesday, "Ролик Б" (30 s) on Tuesday too; the
// block's template lasts three minutes.
class PlanBlocksTest : public ::testing::Test {
protected:
    PlanBlocksTest()
    {
        for (int day = 1; day <= 2; ++day)
            AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик А", s.station.Today() + day, 1,
                                         2026, 1, MediaPlanTestStation::TenOClock);
        AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик Б", s.station.Today() + 1, 1, 2026, 2,
                                     MediaPlanTestStation::TenOClock);
    }
    // Kept out of the constructor so that a test can still change the stored data before the plan
    // is loaded.
    void Open() { s.Open(plan); }
    TDateTime Day(int day) const { return s.station.Today() + day; }
    // Kind, caption, main, extra and length of every row.
    static Lines RowsOf(const TPlanBlocks& blocks)
    {
        // Leaves out the colour, which the tests check on the rows themselves.
        Lines lines;
        for (const TPlanRow& row : blocks.Rows)
            lines.push_back(
                {std::to_string(row.Kind), row.Caption, row.Main, row.Extra, row.Length});
        return lines;
    }
    // The kind in the same text form that RowsOf gives it.
    static std::string K(TPlanRowKind kind) { return std::to_string(kind); }

    MediaPlanTestStation s;
    // Takes s.lists, so it must stay declared after s: members are built in the order of
    // declaration.
    TAdvMediaPlan plan{s.lists};
};

TEST_F(PlanBlocksTest, OneDayListsTheBlockItsSpotsTheirTotalAndTheTimeLeft)
{
    Open();
    TPlanBlocksOptions options;
    options.ShowTotal = true;
    options.ShowFree = true;
    const TPlanBlocks blocks = BuildPlanBlocks(plan, Day(1), Day(1), options);
    const std::string type = GetAdvTypeFullName(0);
    // The time left is the template's three minutes less two spots of 30 s, that is 02:00.0.
    EXPECT_EQ(RowsOf(blocks), (Lines{{K(prBlock), "Блок", "Вт, 17.03.26", "10:00", "03:00"},
                                     {K(prSpot), type, "Клиент", "Ролик А", "00:30.0"},
                                     {K(prSpot), type, "Клиент", "Ролик Б", "00:30.0"},
                                     {K(prTotal), "Всего", "Роликов в блоке", "2", "01:00.0"},
                                     {K(prRemain), "Остаток", "Свободно", "", "02:00.0"}}))
        << "one day: no day row, and no trailing empty row";
    EXPECT_EQ(blocks.Rows[0].Color, RGB(255, 204, 153));
    // Two spots and the total, which comes last.
    ASSERT_EQ(blocks.Summary.size(), 3u);
    EXPECT_EQ(blocks.Summary[0].Name, "Ролик А");
    EXPECT_EQ(blocks.Summary[2].Name, "Итого");
    EXPECT_EQ(blocks.Summary[2].Count, 2);
    EXPECT_DOUBLE_EQ(blocks.Summary[2].Sum, 60);
}

TEST_F(PlanBlocksTest, DaysAreSeparatedAndTheSameSpotIsSummedOnce)
{
    Open();
    const TPlanBlocks blocks = BuildPlanBlocks(plan, Day(1), Day(3), {});
    const Lines rows = RowsOf(blocks);
    // Tuesday gives a block, two spots and an empty row (0 to 3). Wednesday gives a heading, an
    // empty row, a block, a spot and an empty row (4 to 8). Thursday leaves its heading (9), as
    // the empty row after it is removed.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[3], (std::vector<std::string>{K(prEmpty), "", "", "", ""}));
    EXPECT_EQ(rows[4][0], K(prDay));
    EXPECT_EQ(rows[4][2], "Ср, 18.03.26");
    EXPECT_EQ(rows[5][0], K(prEmpty));
    EXPECT_EQ(rows[7][3], "Ролик А");
    EXPECT_EQ(rows[9][0], K(prDay)) << "Thursday's empty block is left out, and the last empty row";
    ASSERT_EQ(blocks.Summary.size(), 3u);
    // "Ролик А" runs on both days: one entry with two airings, a sum of 60 s and the single length
    // of 30 s.
    EXPECT_EQ(blocks.Summary[0].Count, 2);
    EXPECT_DOUBLE_EQ(blocks.Summary[0].Sum, 60);
    EXPECT_DOUBLE_EQ(blocks.Summary[0].Length, 30);

    TPlanBlocksOptions free;
    free.ShowFreeBlocks = true;
    // The same Thursday block is listed once free blocks are asked for, and it is the first row
    // because a single day has no heading.
    EXPECT_EQ(RowsOf(BuildPlanBlocks(plan, Day(3), Day(3), free)).front()[0], K(prBlock));
}

TEST_F(PlanBlocksTest, WithoutSpotsTheTotalStillCarriesTheSpotsLength)
{
    Open();
    TPlanBlocksOptions options;
    options.ShowRolls = false;
    options.ShowTotal = true;
    const TPlanBlocks blocks = BuildPlanBlocks(plan, Day(1), Day(1), options);
    // The count follows the listed rows and is 0, while the length comes from the block's times
    // and still holds both spots.
    EXPECT_EQ(RowsOf(blocks), (Lines{{K(prBlock), "Блок", "Вт, 17.03.26", "10:00", "03:00"},
                                     {K(prTotal), "Всего", "Роликов в блоке", "0", "01:00.0"}}));
    // No spot was counted, so the total stands alone.
    ASSERT_EQ(blocks.Summary.size(), 1u);
    EXPECT_EQ(blocks.Summary[0].Count, 0);
}

TEST_F(PlanBlocksTest, StingsFollowTheFillOrderAndACommonEndComesLast)
{
    // Written before Open, so the plan is loaded with this template.
    TAdvShapeRec shape = NewAdvShape("Блок");
    // 45 s against two spots of 30 s, to force an overrun of 15 s.
    shape.FSize = 45000;
    shape.FStart[0] = "Влет";
    shape.FEnd[0] = "Вылет";
    shape.FEnd[1] = "Вылет П";
    shape.FCommonOut = true;
    shape.FEnd2G = "Финал";
    shape.FAddShape = "Добивка";
    WriteAdvShape(shape);
    Open();
    // Tuesday's "Ролик Б" after the end sting.
    plan.Block(0, 0)->Outputs[0][1].PlanPos = ppAfterEnd;
    TPlanBlocksOptions options;
    options.ShowBeats = true;
    options.ShowFree = true;
    const Lines rows = RowsOf(BuildPlanBlocks(plan, Day(1), Day(1), options));
    std::vector<std::string> names;
    // A spot's own name is in the fourth column, as the third holds the client; the other kinds
    // have their name in the third.
    for (const auto& row : rows)
        names.push_back(row[0] == K(prSpot) ? row[3] : row[2]);
    // "Ролик Б" is placed after the end and still comes before "Вылет", because the common end
    // sting is written after the spots of all types.
    EXPECT_EQ(names, (std::vector<std::string>{"Вт, 17.03.26", "Влет", "Ролик А", "Ролик Б",
                                               "Вылет", "Добивка", "Финал", "Превышение"}))
        << "no sting of the empty political list; the common end after every type";
    EXPECT_EQ(rows.back()[4], "-00:15.0");
    // Built again because the colour isn't in the lines from RowsOf.
    const TPlanBlocks blocks = BuildPlanBlocks(plan, Day(1), Day(1), options);
    EXPECT_EQ(blocks.Rows.back().Color, RGB(255, 0, 0));
}

TEST_F(PlanBlocksTest, ThePeriodMustLieInTheLoadedOne)
{
    Open();
    // The end lies before the start.
    EXPECT_FALSE(CheckPlanBlocksPeriod(plan, Day(3), Day(2)));
    // The start is one day before the loaded week.
    EXPECT_FALSE(CheckPlanBlocksPeriod(plan, Day(0), Day(2)));
    // One message for each refusal; the second must name the start of the loaded period.
    ASSERT_EQ(s.station.dialogs.asked().size(), 2u);
    EXPECT_NE(s.station.dialogs.asked()[1].message.text.find("17.03.2026"), std::string::npos);
    EXPECT_TRUE(CheckPlanBlocksPeriod(plan, Day(1), Day(7)));
}

TEST_F(PlanBlocksTest, TheWindowWritesThePageAndKeepsItsOptions)
{
    Open();
    // Without a settings file name the options wouldn't be stored, and the check of ShowTotal at
    // the end would see the default.
    ZMIni.IniFileName = (s.station.home.path() / "station.ini").string();
    std::ofstream(s.station.home.path() / "HTML.ini") << "[PlanBlocks]\nPlanBlocks=План блоков\n";
    std::vector<std::string> period;
    std::string table;
    // The answers are queued in the order the forms open: first the options window, then the one
    // that follows the finished report.
    s.station.dialogs.AnswerForm([](QDialog& form) {
        auto& window = static_cast<TFAdvSetExp&>(form);
        EXPECT_EQ(window.DateEnd->date(), QDate(2026, 3, 23)) << "the loaded week";
        // Narrowed to one day, so the period is written as a single date.
        window.DateEnd->setDate(QDate(2026, 3, 17));
        window.CBShowTotal->setChecked(true);
        window.BtnSaveClick();
        return static_cast<TModalResult>(form.result());
    });
    // Reads the page's variables while the second form is open and keeps them for the checks after
    // the call.
    s.station.dialogs.AnswerForm([&](QDialog&) {
        if (const auto* lines = HTMLVariable("Date_Out"))
            period = *lines;
        if (const auto* lines = HTMLVariable("Table"))
            for (const std::string& line : *lines)
                table += line;
        return mrCancel;
    });
    ShowPlanBlocks(plan);
    EXPECT_EQ(period, std::vector<std::string>{"17.03.2026"});
    EXPECT_NE(table.find("Ролик Б"), std::string::npos);
    EXPECT_NE(table.find("Роликов в блоке"), std::string::npos);
    // Must come before the name is cleared: with an empty name the defaults come back, and there
    // ShowTotal is false.
    EXPECT_TRUE(ReadPlanBlocksOptions().ShowTotal);
    // ZMIni is global, so the path must not stay set for the tests that follow.
    ZMIni.IniFileName.clear();
}

}  // namespace
