#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractScrollArea>
#include <QImage>

#include "platform/ui/Graphics.h"

// A selected block of cells, inclusive on all sides.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TGridRect&) const = default;
};

using TGridDrawState = uint8_t;
inline constexpr TGridDrawState gdSelected = 1;
inline constexpr TGridDrawState gdFocused = 2;
inline constexpr TGridDrawState gdFixed = 4;

using TGridOptions = uint16_t;
inline constexpr TGridOptions goFixedVertLine = 1;
inline constexpr TGridOptions goFixedHorzLine = 2;
inline constexpr TGridOptions goVertLine = 4;
inline constexpr TGridOptions goHorzLine = 8;
inline constexpr TGridOptions goRangeSelect = 16;
inline constexpr TGridOptions goRowSelect = 32;

// The string grid the windows lean on: a table of text cells whose first rows and columns
// are fixed (headings that do not scroll), a current cell (Col, Row) with a selection, a
// top row and left column for scrolling, per-column widths and per-row heights, and
// owner drawing: OnDrawCell paints a cell through Canvas() while the grid paints.
// Rows and columns count from 0; the fixed ones come first.
class TStringGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    using DrawCellHandler = std::function<void(int col, int row, const TRect& rect, TGridDrawState state)>;

    explicit TStringGrid(QWidget* parent = nullptr);
    ~TStringGrid() override;

    int ColCount() const { return colCount_; }
    void SetColCount(int count);
    int RowCount() const { return rowCount_; }
    void SetRowCount(int count);
    // At most one less than the column / row count.
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int count);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int count);

    // Empty text outside the grid; writes outside the grid are ignored.
    std::string Cells(int col, int row) const;
    void SetCells(int col, int row, std::string_view text);

    int DefaultColWidth() const { return defaultColWidth_; }
    // Gives every column this width.
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    // Gives every row this height.
    void SetDefaultRowHeight(int height);
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int height);
    int GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int width);
    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions options);

    // The current cell. Setting Row or Col selects that cell alone and scrolls it into view.
    int Col() const { return current_.x; }
    void SetCol(int col);
    int Row() const { return current_.y; }
    void SetRow(int row);
    // The selection spans from the anchor to the current cell (whole rows with goRowSelect).
    // Setting it makes its top-left the anchor and its bottom-right the current cell; it
    // does not scroll.
    TGridRect Selection() const;
    void SetSelection(const TGridRect& selection);

    // The first non-fixed row / column shown.
    int TopRow() const { return topRow_; }
    void SetTopRow(int row);
    int LeftCol() const { return leftCol_; }
    void SetLeftCol(int col);
    // Non-fixed rows / columns wholly visible from TopRow / LeftCol.
    int VisibleRowCount() const;
    int VisibleColCount() const;

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor color);
    // When off, the grid leaves cell painting wholly to OnDrawCell.
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool on);
    DrawCellHandler OnDrawCell;

    // While the grid paints: the canvas of the paint. Otherwise a canvas with the grid's
    // font for measuring text (what it draws is not shown).
    TCanvas& Canvas();

    int ClientWidth() const;
    int ClientHeight() const;
    // The cell's rectangle in the grid's client area; empty when it is not visible.
    TRect CellRect(int col, int row) const;
    // The cell under a point of the client area; -1, -1 outside every cell.
    void MouseToCell(int x, int y, int& col, int& row) const;

signals:
    // The current cell or the selection changed.
    void SelectionChanged();
    void CellDoubleClicked(int col, int row);
    void TopLeftChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Cell {
        int x = 0;
        int y = 0;
    };

    int ColExtent(int col) const;   // width plus its grid line
    int RowExtent(int row) const;
    int FixedWidth() const;
    int FixedHeight() const;
    int MaxTopRow() const;
    int MaxLeftCol() const;
    void ResizeCells();
    void ClampPositions();
    void MoveCurrent(int col, int row, bool keepAnchor);
    void ScrollIntoView(int col, int row);
    void UpdateScrollBars();
    void PaintCell(TCanvas& canvas, int col, int row, const TRect& rect);

    int colCount_ = 5;
    int rowCount_ = 5;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    int gridLineWidth_ = 1;
    TGridOptions options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
    std::vector<std::vector<std::string>> cells_;   // [row][col]
    Cell anchor_{1, 1};
    Cell current_{1, 1};
    int topRow_ = 1;
    int leftCol_ = 1;
    TColor color_ = clWindow;
    TColor fixedColor_ = clBtnFace;
    bool defaultDrawing_ = true;
    bool updatingScrollBars_ = false;
    TCanvas* paintCanvas_ = nullptr;
    QImage measureImage_;
    std::unique_ptr<TCanvas> measureCanvas_;
};
