#pragma once

// Painting of single string-grid cells for the grids' owner-draw handlers: text on a plain
// or gradient background with its alignment and a readable colour, a check box, an image, a
// header cell with a sort arrow, and a framed rectangle. Each paints on the grid's canvas
// while the grid paints.

#include <cstdint>

#include "platform/ui/Graphics.h"

class QPixmap;
class TStringGrid;

// Alignments: horizontal 0 left, 1 right, 2 centred; vertical 0 top, 1 bottom, 2 centred.
// A gradient factor of 0 is a plain background; any other runs from the background at the
// top to the background scaled by the factor at the bottom.

// A sortable grid's header state: the sorted column and whether the order is reversed.
struct TGridSortState {
    int32_t Column = 0;
    uint8_t Descending = 0;
};

// The cell's text; background clDefault is the grid's colour, text colour clDefault the
// colour that reads on the background.
void GridDrawCellText(TStringGrid& grid, int col, int row, const TRect& rect, TColor background, TColor textColor,
                      double gradient, uint8_t hAlign, uint8_t vAlign);
// The text on the grid's fixed colour: header cells.
void GridDrawCellDefault(TStringGrid& grid, int col, int row, const TRect& rect, double gradient, uint8_t hAlign,
                         uint8_t vAlign);
// A sunken square of about 12 pixels around the centre, with the image in it when marked.
void GridDrawCheckBox(TStringGrid& grid, const TRect& rect, bool marked, const QPixmap& image);
// The image centred on the fixed colour.
void GridDrawCellImage(TStringGrid& grid, const TRect& rect, const QPixmap& image, double gradient);
// Row 0 of the column, with a raised triangle when it is the sorted column (pointing up when
// the order is reversed).
void GridDrawSortHeader(TStringGrid& grid, int col, const TRect& rect, const TGridSortState& sort, double gradient,
                        uint8_t hAlign, uint8_t vAlign);
// A rectangle; clDefault leaves out the fill or the outline.
void GridDrawCellRect(TStringGrid& grid, const TRect& rect, TColor fill, TColor outline);
