/*
 * Drives the grid through its public methods and compares cells, scroll positions and rectangles
 * with hand-computed values. Shape gives each test the same geometry, on which the expected
 * numbers depend. The last test renders the grid into an image to exercise owner drawing.
 */
#include "platform/ui/Grids.h"

#include <gtest/gtest.h>

#include <QImage>

#include <set>
#include <utility>

namespace {

// 3 columns of 50, rows of 20 with 1-pixel lines: 21 pixels a row.
void Shape(TStringGrid& grid, int rows)
{
    grid.SetColCount(3);
    // The count comes before the fixed rows, which are limited to one less than it.
    grid.SetRowCount(rows);
    grid.SetFixedRows(1);
    grid.SetFixedCols(0);
    grid.SetDefaultColWidth(50);
    grid.SetDefaultRowHeight(20);
    // Room for five rows, one fixed and four scrolling; the frame is added on both sides because
    // it lies outside the viewport.
    grid.resize(200, 21 * 5 + 2 * grid.frameWidth());
    grid.show();   // the viewport gets its size when the grid is shown
}

} // namespace

TEST(Grids, CellsAndCounts)
{
    TStringGrid grid;
    Shape(grid, 4);
    grid.SetCells(2, 3, "x");
    EXPECT_EQ(grid.Cells(2, 3), "x");
    EXPECT_EQ(grid.Cells(3, 3), "");   // outside
    grid.SetCells(9, 9, "ignored");
    grid.SetRowCount(2);
    grid.SetRowCount(4);
    EXPECT_EQ(grid.Cells(2, 3), "");   // dropped rows come back empty
    grid.SetRowCount(1);
    EXPECT_EQ(grid.FixedRows(), 0);    // fixed rows stay below the row count
}

TEST(Grids, RowMovesTheSelectionAndScrolls)
{
    TStringGrid grid;
    Shape(grid, 20);
    grid.SetOptions(grid.Options() | goRowSelect);
    EXPECT_EQ(grid.TopRow(), 1);
    EXPECT_EQ(grid.VisibleRowCount(), 4);
    grid.SetRow(10);
    EXPECT_EQ(grid.Row(), 10);
    // The current column is still 1, but goRowSelect reports columns 0 to 2.
    EXPECT_EQ(grid.Selection(), (TGridRect{0, 10, 2, 10}));
    EXPECT_EQ(grid.TopRow(), 7);       // scrolled just far enough to show it
    grid.SetRow(0);                    // fixed rows cannot be current
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.TopRow(), 1);
}

TEST(Grids, TopRowStopsAtTheLastFullPage)
{
    TStringGrid grid;
    Shape(grid, 20);
    grid.SetTopRow(19);
    // Rows 16 to 19 are the last four that fit.
    EXPECT_EQ(grid.TopRow(), 16);
    grid.SetTopRow(-5);
    EXPECT_EQ(grid.TopRow(), 1);
}

TEST(Grids, SelectionSetsAnchorAndCurrent)
{
    TStringGrid grid;
    Shape(grid, 10);
    grid.SetSelection(TGridRect{0, 5, 2, 5});
    EXPECT_EQ(grid.Row(), 5);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Selection(), (TGridRect{0, 5, 2, 5}));
}

TEST(Grids, CellRectAndMouseToCell)
{
    TStringGrid grid;
    Shape(grid, 20);
    EXPECT_EQ(grid.CellRect(1, 0), (TRect{51, 0, 101, 20}));
    // Two rows of 21 pixels lie above, which gives 42; the rectangle leaves out the grid line.
    EXPECT_EQ(grid.CellRect(1, 2), (TRect{51, 42, 101, 62}));
    grid.SetTopRow(5);
    EXPECT_EQ(grid.CellRect(1, 2), TRect{});   // scrolled away
    // Row 5 is now the top row and sits right below the 21-pixel fixed row.
    EXPECT_EQ(grid.CellRect(1, 5), (TRect{51, 21, 101, 41}));
    int col = 0;
    int row = 0;
    grid.MouseToCell(60, 25, col, row);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 5);
    // The three columns end at 3 * 51 = 153, so 190 is past them.
    grid.MouseToCell(190, 25, col, row);
    EXPECT_EQ(col, -1);
}

TEST(Grids, OwnerDrawingSeesFixedAndSelectedCells)
{
    TStringGrid grid;
    Shape(grid, 3);
    grid.SetRow(2);
    std::set<std::pair<int, int>> fixed;
    std::set<std::pair<int, int>> selected;
    grid.OnDrawCell = [&](int col, int row, const TRect& rect, TGridDrawState state) {
        if (state & gdFixed)
            fixed.insert({col, row});
        if (state & gdSelected)
            selected.insert({col, row});
        // Canvas() returns the canvas of the running paint here, so the fill reaches the image.
        grid.Canvas().Brush.Color = clRed;
        grid.Canvas().FillRect(rect);
    };
    QImage image(grid.size(), QImage::Format_RGB32);
    grid.render(&image);
    EXPECT_EQ(fixed, (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(selected, (std::set<std::pair<int, int>>{{1, 2}}));
    const TRect cell = grid.CellRect(1, 1);
    // The image includes the frame, while CellRect counts from the viewport's corner, so the point
    // has to be mapped.
    const QPoint inside = grid.viewport()->mapTo(&grid, QPoint(cell.Left + 3, cell.Top + 3));
    EXPECT_EQ(image.pixelColor(inside), QColor(255, 0, 0));
}
