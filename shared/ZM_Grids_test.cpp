/*
 * Checks the cell painters by their pixels. A helper builds a small grid, runs the painter under
 * test from the grid's draw handler and returns a picture of one cell, which the cases search for
 * colours or compare in lightness. Each picture comes from a new grid, so no canvas state passes
 * from one to the next. The grid is a Qt widget, so an application object has to exist before the
 * tests run.
 */
#include "shared/ZM_Grids.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "platform/ui/Grids.h"

namespace {

// Paints cell (1, 1) of a 2 × 2 grid through `draw` and returns the cell's pixels.
QImage PaintCell(const std::function<void(TStringGrid&, const TRect&)>& draw, TColor fixed = clBtnFace,
                 const std::string& text = "Текст")
{
    TStringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetDefaultColWidth(80);
    grid.SetDefaultRowHeight(24);
    grid.SetColor(clWhite);
    grid.SetFixedColor(fixed);
    grid.SetCells(1, 1, text);
    // Two columns of 80 and two rows of 24 fit inside 200 by 80, so the cell is neither cut off
    // nor scrolled away.
    grid.resize(200, 80);
    grid.OnDrawCell = [&](int col, int row, const TRect& rect, TGridDrawState) {
        if (col == 1 && row == 1)
            draw(grid, rect);
    };
    const TRect cell = grid.CellRect(1, 1);
    // grab paints the viewport at once, so the handler runs inside this call, while the references
    // it captured are still valid.
    const QImage shot = grid.viewport()->grab().toImage();
    // Cut to the cell, so that a colour in a neighbouring cell cannot satisfy a search.
    return shot.copy(cell.Left, cell.Top, cell.Width(), cell.Height());
}

// Whether any pixel has the colour.
bool Has(const QImage& image, QColor colour)
{
    // The match is exact: a blended edge pixel does not count, so a text must leave at least one
    // pixel in its full colour.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

TEST(GridCellPainter, TextTakesAReadableColourOnItsBackground)
{
    struct Case {
        TColor background;
        bool useFixed;
        QColor text;
    };
    // The first case takes the grid's white through clDefault and expects black text; the second
    // takes navy as the fixed colour and expects white.
    for (const Case& c : {Case{clDefault, false, Qt::black}, Case{clNavy, true, Qt::white}}) {
        const QImage cell = PaintCell(
            [&](TStringGrid& grid, const TRect& rect) {
                if (c.useFixed)
                    GridDrawCellDefault(grid, 1, 1, rect, 0, 2, 2);
                else
                    GridDrawCellText(grid, 1, 1, rect, c.background, clDefault, 0, 0, 0);
            },
            c.useFixed ? clNavy : clBtnFace);
        EXPECT_EQ(cell.pixelColor(0, 0), c.useFixed ? QColor(0, 0, 0x80) : QColor(Qt::white));
        EXPECT_TRUE(Has(cell, c.text)) << c.useFixed;
    }
}

TEST(GridCellPainter, GradientsDarkenDownwardsAndTextIsClipped)
{
    const QImage cell = PaintCell([](TStringGrid& grid, const TRect& rect) {
        // The text is empty, so the compared pixels hold nothing but the gradient.
        GridDrawCellText(grid, 1, 1, rect, clSilver, clBlack, 0.8, 0, 0);
    }, clBtnFace, "");
    EXPECT_GT(cell.pixelColor(1, 0).lightness(), cell.pixelColor(1, cell.height() - 1).lightness());

    // A text wider than the cell, centred, starts at the cell's left edge.
    const QImage wide = PaintCell([](TStringGrid& grid, const TRect& rect) {
        // The centred offset of forty letters is negative and gets raised to 0, which puts the
        // first letter at the edge.
        GridDrawCellText(grid, 1, 1, rect, clWhite, clBlack, 0, 2, 2);
    }, clBtnFace, std::string(40, 'W'));
    // Two columns are looked at, because a letter may begin with a little blank space of its own.
    bool leftInk = false;
    for (int y = 0; y < wide.height(); ++y)
        leftInk = leftInk || wide.pixelColor(0, y).lightness() < 128 || wide.pixelColor(1, y).lightness() < 128;
    EXPECT_TRUE(leftInk);
}

TEST(GridCellPainter, HeadersCheckBoxesAndRectangles)
{
    // Not the sorted column: the header cell alone, no arrow in the button colours.
    const QImage plain = PaintCell([](TStringGrid& grid, const TRect& rect) {
        // The painted cell is column 1 while the state names column 0. Navy and an empty text keep
        // the button colours out of the rest of the cell.
        GridDrawSortHeader(grid, 1, rect, TGridSortState{0, 0}, 0, 0, 0);
    }, clNavy, "");
    const QImage sorted = PaintCell([](TStringGrid& grid, const TRect& rect) {
        GridDrawSortHeader(grid, 1, rect, TGridSortState{1, 1}, 0, 0, 0);
    }, clNavy, "");
    EXPECT_FALSE(Has(plain, ToQColor(clBtnShadow)));
    EXPECT_TRUE(Has(sorted, ToQColor(clBtnShadow)));

    // Nothing in the box itself is red, so red can only come from the image.
    QPixmap mark(6, 6);
    mark.fill(Qt::red);
    const QImage unmarked = PaintCell([&](TStringGrid& grid, const TRect& rect) { GridDrawCheckBox(grid, rect, false, mark); });
    const QImage marked = PaintCell([&](TStringGrid& grid, const TRect& rect) { GridDrawCheckBox(grid, rect, true, mark); });
    EXPECT_TRUE(Has(unmarked, Qt::black));
    EXPECT_FALSE(Has(unmarked, Qt::red));
    EXPECT_TRUE(Has(marked, Qt::red));

    const QImage nothing = PaintCell([](TStringGrid& grid, const TRect& rect) {
        // Filled with white beforehand, so that any black found would be an outline the painter
        // should have left out.
        grid.Canvas().Brush.Color = clWhite;
        grid.Canvas().FillRect(rect);
        GridDrawCellRect(grid, rect, clDefault, clDefault);
    }, clBtnFace, "");
    EXPECT_FALSE(Has(nothing, Qt::black));
    const QImage framed = PaintCell([](TStringGrid& grid, const TRect& rect) {
        // Drawn smaller than the cell, so that the whole outline lies within the picture.
        GridDrawCellRect(grid, TRect{rect.Left + 2, rect.Top + 2, rect.Right - 3, rect.Bottom - 3}, clLime, clRed);
    });
    EXPECT_TRUE(Has(framed, Qt::red));
    // clLime is full green, the same colour as Qt::green.
    EXPECT_TRUE(Has(framed, Qt::green));
}

}  // namespace
