/*
 * Paints one grid cell at a time on the grid's own canvas, which keeps its pen, brush and font
 * between cells, so the functions set the colours and styles they draw with. The text and image
 * painters lay down the background first and draw over it. The sort header goes through the
 * default cell painter, and that through the text painter, before the arrow is added on top. In
 * colour arguments clDefault stands for a colour that was not given.
 */
#include "shared/ZM_Grids.h"

#include <algorithm>

#include <QPainter>
#include <QPixmap>
#include <QPolygon>

#include "platform/ui/Grids.h"
#include "shared/Engine.h"

namespace {

// Exactly 0 takes the plain fill. Any other factor makes the scaled colour the far end of the
// gradient, so 0.8 on clSilver runs from silver to silver times 0.8.
void FillBackground(TCanvas& canvas, const TRect& rect, TColor colour, double gradient)
{
    canvas.Brush.Style = bsSolid;
    if (gradient == 0) {
        canvas.Brush.Color = colour;
        canvas.FillRect(rect);
    } else {
        FillGradient(canvas, rect, colour, ScaleColor(colour, gradient));
    }
}

// Draws from the canvas's current point and leaves that point at x, y, so successive calls form a
// connected outline with a colour for each side. A MoveTo has to come first.
void Line(TCanvas& canvas, TColor colour, int x, int y)
{
    canvas.Pen.Color = colour;
    canvas.LineTo(x, y);
}

}  // namespace

void GridDrawCellText(TStringGrid& grid, int col, int row, const TRect& rect, TColor background, TColor textColor,
                      double gradient, uint8_t hAlign, uint8_t vAlign)
{
    TCanvas& canvas = grid.Canvas();
    // Resolved before anything is drawn, since both the fill and the contrast colour further down
    // need a real colour.
    if (background == clDefault)
        background = grid.Color();
    FillBackground(canvas, rect, background, gradient);
    const std::string text = grid.Cells(col, row);
    const int width = canvas.TextWidth(text);
    const int height = canvas.TextHeight(text);
    // Values other than 1 and 2 fall to left alignment. In an 80-pixel cell a 30-pixel text gets
    // the offset 48 on the right, 25 centred and 2 on the left.
    int dx = hAlign == 1 ? rect.Width() - width - 2 : hAlign == 2 ? (rect.Width() - width) / 2 : 2;
    int dy = vAlign == 1 ? rect.Height() - height - 1 : vAlign == 2 ? (rect.Height() - height) / 2 : 1;
    // A text of 100 pixels centred in 80 would start at -10. Raised to 0, it shows its beginning
    // and is cut only at its end.
    dx = std::max(dx, 0);
    dy = std::max(dy, 0);
    // The contrast is measured against the unscaled background, which is the colour at the top of
    // a gradient.
    canvas.Font.Color = textColor == clDefault ? ContrastTextColor(background) : textColor;
    // A clear brush lets the gradient show between the letters; the former style is put back for
    // whatever is painted next.
    const TBrushStyle style = canvas.Brush.Style;
    canvas.Brush.Style = bsClear;
    canvas.TextRect(rect, rect.Left + dx, rect.Top + dy, text);
    canvas.Brush.Style = style;
}

void GridDrawCellDefault(TStringGrid& grid, int col, int row, const TRect& rect, double gradient, uint8_t hAlign,
                         uint8_t vAlign)
{
    GridDrawCellText(grid, col, row, rect, grid.FixedColor(), clDefault, gradient, hAlign, vAlign);
}

void GridDrawCheckBox(TStringGrid& grid, const TRect& rect, bool marked, const QPixmap& image)
{
    TCanvas& canvas = grid.Canvas();
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = grid.Color();
    canvas.FillRect(rect);
    const int cx = rect.Left + rect.Width() / 2;
    const int cy = rect.Top + rect.Height() / 2;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = clSilver;
    // Silver goes to the right and below, grey and black to the left and above, which makes the
    // square look sunken.
    canvas.MoveTo(cx + 3, cy - 5);
    Line(canvas, clSilver, cx + 3, cy + 5);
    Line(canvas, clSilver, cx - 7, cy + 5);
    Line(canvas, clGray, cx - 7, cy - 5);
    Line(canvas, clGray, cx + 5, cy - 5);
    canvas.Pen.Color = clBlack;
    canvas.MoveTo(cx - 6, cy + 4);
    Line(canvas, clBlack, cx - 6, cy - 4);
    Line(canvas, clBlack, cx + 4, cy - 4);
    if (marked && !image.isNull())
        canvas.Painter().drawPixmap(cx - image.width() / 2, cy - image.height() / 2, image);
}

void GridDrawCellImage(TStringGrid& grid, const TRect& rect, const QPixmap& image, double gradient)
{
    TCanvas& canvas = grid.Canvas();
    FillBackground(canvas, rect, grid.FixedColor(), gradient);
    // The image is not scaled: one larger than the cell gets a negative offset and reaches equally
    // past both sides.
    if (!image.isNull())
        canvas.Painter().drawPixmap(rect.Left + (rect.Width() - image.width()) / 2,
                                    rect.Top + (rect.Height() - image.height()) / 2, image);
}

void GridDrawSortHeader(TStringGrid& grid, int col, const TRect& rect, const TGridSortState& sort, double gradient,
                        uint8_t hAlign, uint8_t vAlign)
{
    GridDrawCellDefault(grid, col, 0, rect, gradient, hAlign, vAlign);
    if (col != sort.Column)
        return;
    TCanvas& canvas = grid.Canvas();
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    const int y = rect.Top + rect.Height() / 2;
    const int r = rect.Right;
    // With the right edge at 80 and the middle at 12, the base runs from 68 to 76 at height 16 and
    // the tip is at 72, 9.
    if (sort.Descending) {
        canvas.MoveTo(r - 12, y + 4);
        Line(canvas, clBtnHighlight, r - 4, y + 4);
        Line(canvas, clBtnHighlight, r - 8, y - 3);
        Line(canvas, clBtnShadow, r - 12, y + 4);
    } else {
        canvas.MoveTo(r - 4, y - 4);
        Line(canvas, clBtnShadow, r - 12, y - 4);
        Line(canvas, clBtnShadow, r - 8, y + 3);
        Line(canvas, clBtnHighlight, r - 4, y - 4);
    }
}

void GridDrawCellRect(TStringGrid& grid, const TRect& rect, TColor fill, TColor outline)
{
    TCanvas& canvas = grid.Canvas();
    if (outline == clDefault) {
        canvas.Pen.Style = psClear;
    } else {
        canvas.Pen.Style = psSolid;
        canvas.Pen.Width = 1;
        canvas.Pen.Color = outline;
    }
    if (fill == clDefault) {
        canvas.Brush.Style = bsClear;
    } else {
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = fill;
    }
    QPainter& painter = canvas.Painter();
    // The polygon is drawn with the painter's own pen and brush; save and restore keep these from
    // outlasting the call.
    painter.save();
    painter.setPen(outline == clDefault ? QPen(Qt::NoPen) : QPen(ToQColor(outline), 1));
    painter.setBrush(fill == clDefault ? QBrush(Qt::NoBrush) : QBrush(ToQColor(fill)));
    painter.drawPolygon(QPolygon({QPoint(rect.Left, rect.Top), QPoint(rect.Right, rect.Top),
                                  QPoint(rect.Right, rect.Bottom), QPoint(rect.Left, rect.Bottom)}));
    painter.restore();
}
