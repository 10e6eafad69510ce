#include "office/mediaplan/PriceGridEditor.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "office/advertising/AdvTestStation.h"
#include "office/rotation/RuleTables.h"

namespace {

void AddCell(const std::string& grid, int type, int bound, int day, int hour, double cost)
{
    AdvTestStation::AddRow(kAdvCostTable, {{"FName", SqlValue(grid)},
                                           {"FType", SqlValue(int64_t{type})},
                                           {"FFSize", SqlValue(int64_t{bound})},
                                           {"FDayOfWeek", SqlValue(int64_t{day})},
                                           {"FHour", SqlValue(int64_t{hour})},
                                           {"FCost", SqlValue(cost)},
                                           {"FMode", SqlValue(int64_t{0})}});
}

size_t CostRows()
{
    return AdvTestStation::Rows(kAdvCostTable, "FName").size();
}

TEST(PriceGridEditorTest, RangesRunUpwardsAndAlwaysEndAt5959)
{
    AdvTestStation station;
    // Rows out of order, a bound twice, a second type that must not mix in.
    AddCell("Сетка", 0, 120, 0, 8, 10);
    AddCell("Сетка", 0, 60, 0, 8, 10);
    AddCell("Сетка", 0, 120, 1, 8, 10);
    AddCell("Сетка", 1, 30, 0, 8, 10);
    TPriceGridEditor editor;
    editor.Grid = "Сетка";
    EXPECT_EQ(editor.Ranges(), (std::vector<int>{60, 120, 3599}));
    editor.Type = 1;
    EXPECT_EQ(editor.Ranges(), (std::vector<int>{30, 3599}));
    editor.Type = 2;
    EXPECT_EQ(editor.Ranges(), (std::vector<int>{3599}));
    EXPECT_EQ(TPriceGridEditor::RangeText(0, 60, true), "00:00 - 01:00");
    EXPECT_EQ(TPriceGridEditor::RangeText(60, 3599, false), "01:01 - 59:59");
    EXPECT_EQ(TPriceGridEditor::GridNames(), std::vector<std::string>{"Сетка"});
}

TEST(PriceGridEditorTest, WritingARectangleCreatesOrUpdatesOneRowACell)
{
    AdvTestStation station;
    AddCell("Сетка", 0, 3599, 1, 9, 5);
    TPriceGridEditor editor;
    editor.Grid = "Сетка";
    const TPriceCellValues values{300, {10, 5, 0, 20}, 2};
    std::vector<TPriceCellPlace> cells;
    for (int day = 0; day < 3; ++day)
        for (int hour = 9; hour < 11; ++hour)
            cells.push_back({day, hour});
    ASSERT_TRUE(editor.WriteCells(cells, values));
    EXPECT_EQ(CostRows(), 6u);
    EXPECT_EQ(editor.Cell(1, 9), values);
    EXPECT_EQ(editor.Cell(2, 10), values);
    EXPECT_FALSE(editor.Cell(3, 9).has_value());
    const TRangePrices prices = editor.Prices();
    EXPECT_EQ(prices[0][9], 300.0);
    EXPECT_FALSE(prices[0][8].has_value());
    // Written again: still one row a cell.
    ASSERT_TRUE(editor.WriteCells(cells, {250, {}, 0}));
    EXPECT_EQ(CostRows(), 6u);
    EXPECT_EQ(editor.Cell(0, 10)->Cost, 250);
}

TEST(PriceGridEditorTest, AFailedWriteLeavesTheTableAsItWas)
{
    AdvTestStation station;
    AddCell("Сетка", 0, 3599, 0, 9, 5);
    TPriceGridEditor editor;
    editor.Grid = "Сетка";
    RuleChangeFault = [](size_t) { throw std::runtime_error("disk full"); };
    const bool written = editor.WriteCells({{0, 9}, {0, 10}, {0, 11}}, {100, {}, 0});
    RuleChangeFault = {};
    EXPECT_FALSE(written);
    EXPECT_EQ(CostRows(), 1u);
    EXPECT_EQ(editor.Cell(0, 9)->Cost, 5);
    EXPECT_FALSE(station.dialogs.asked().empty());  // the user was told
}

TEST(PriceGridEditorTest, DeletingARangeOrAGridTakesOnlyItsRows)
{
    AdvTestStation station;
    AddCell("Сетка", 0, 60, 0, 8, 10);
    AddCell("Сетка", 0, 3599, 0, 8, 10);
    AddCell("Сетка", 1, 60, 0, 8, 10);
    AddCell("Другая", 0, 60, 0, 8, 10);
    TPriceGridEditor editor;
    editor.Grid = "Сетка";
    editor.Bound = 60;
    ASSERT_TRUE(editor.DeleteRange());
    EXPECT_EQ(CostRows(), 3u);
    EXPECT_EQ(editor.Ranges(), std::vector<int>{3599});
    ASSERT_TRUE(editor.DeleteGrid("Сетка"));
    EXPECT_EQ(TPriceGridEditor::GridNames(), std::vector<std::string>{"Другая"});
}

TEST(PriceGridEditorTest, BoundsAndLightColours)
{
    EXPECT_FALSE(TPriceGridEditor::BoundAccepted(0));
    EXPECT_TRUE(TPriceGridEditor::BoundAccepted(1));
    EXPECT_TRUE(TPriceGridEditor::BoundAccepted(3599));
    EXPECT_FALSE(TPriceGridEditor::BoundAccepted(3600));
    // 0 -> 0 + 85 * 2 = 170; 254 -> 254 + 0 = 254; 255 stays.
    EXPECT_EQ(TPriceGridEditor::LightColor(RGB(0, 254, 255)), RGB(170, 254, 255));
}

}  // namespace
