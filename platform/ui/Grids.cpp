/*
 * Stores text cells with their sizes and turns keyboard, mouse and scroll bar input into a current
 * cell, an anchor and a scroll position. Setters that change counts or cell sizes store the value,
 * clamp the positions, then refresh the scroll bars and request a repaint. Arrow keys, clicks,
 * SetRow and SetCol meet in MoveCurrent, which scrolls the cell into view and signals. Painting,
 * hit testing and scroll limits agree because they share ColExtent and RowExtent. OnDrawCell
 * borrows the painting canvas through paintCanvas_ for the length of one paintEvent.
 */
#include "platform/ui/Grids.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

TStringGrid::TStringGrid(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The size vectors must be filled first, because the scroll ranges are computed from them.
    ResizeCells();
    UpdateScrollBars();
}

TStringGrid::~TStringGrid() = default;

void TStringGrid::ResizeCells()
{
    // The default goes only to added columns, so existing widths survive. Cells cut off by a
    // smaller count lose their text, and growing again brings back empty ones.
    colWidths_.resize(static_cast<size_t>(colCount_), defaultColWidth_);
    rowHeights_.resize(static_cast<size_t>(rowCount_), defaultRowHeight_);
    cells_.resize(static_cast<size_t>(rowCount_));
    for (auto& row : cells_)
        row.resize(static_cast<size_t>(colCount_));
}

void TStringGrid::ClampPositions()
{
    const auto clamp = [](int value, int low, int high) { return std::max(low, std::min(value, high)); };
    // Pulls the current cell and the anchor out of the fixed cells, since the fixed count may just
    // have grown over them.
    current_.x = clamp(current_.x, fixedCols_, colCount_ - 1);
    current_.y = clamp(current_.y, fixedRows_, rowCount_ - 1);
    anchor_.x = clamp(anchor_.x, fixedCols_, colCount_ - 1);
    anchor_.y = clamp(anchor_.y, fixedRows_, rowCount_ - 1);
    // The limit depends on row heights and viewport size, so it has to be worked out again after
    // either changes.
    topRow_ = clamp(topRow_, fixedRows_, MaxTopRow());
    leftCol_ = clamp(leftCol_, fixedCols_, MaxLeftCol());
}

void TStringGrid::SetColCount(int count)
{
    colCount_ = std::max(1, count);
    // At least one column stays non-fixed: with 3 fixed columns, a new count of 2 leaves 1 fixed.
    // Code that clamps between fixedCols_ and colCount_ - 1 relies on that range not being empty.
    if (fixedCols_ >= colCount_)
        fixedCols_ = colCount_ - 1;
    // ColWidths checks its index against colCount_, which is already the new value, so the vectors
    // must match it before ClampPositions measures columns.
    ResizeCells();
    ClampPositions();
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::SetRowCount(int count)
{
    rowCount_ = std::max(1, count);
    if (fixedRows_ >= rowCount_)
        fixedRows_ = rowCount_ - 1;
    ResizeCells();
    ClampPositions();
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::SetFixedCols(int count)
{
    // The upper bound cannot be negative because the column count is at least 1.
    fixedCols_ = std::max(0, std::min(count, colCount_ - 1));
    ClampPositions();
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::SetFixedRows(int count)
{
    fixedRows_ = std::max(0, std::min(count, rowCount_ - 1));
    ClampPositions();
    UpdateScrollBars();
    viewport()->update();
}

std::string TStringGrid::Cells(int col, int row) const
{
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
        return {};
    return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TStringGrid::SetCells(int col, int row, std::string_view text)
{
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
        return;
    cells_[static_cast<size_t>(row)][static_cast<size_t>(col)] = std::string(text);
    viewport()->update();
}

void TStringGrid::SetDefaultColWidth(int width)
{
    defaultColWidth_ = std::max(0, width);
    // Widths set for single columns are overwritten; the stored default also serves columns that
    // ResizeCells adds later.
    std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
    ClampPositions();
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::SetDefaultRowHeight(int height)
{
    defaultRowHeight_ = std::max(0, height);
    std::fill(rowHeights_.begin(), rowHeights_.end(), defaultRowHeight_);
    ClampPositions();
    UpdateScrollBars();
    viewport()->update();
}

int TStringGrid::ColWidths(int col) const
{
    return col >= 0 && col < colCount_ ? colWidths_[static_cast<size_t>(col)] : 0;
}

void TStringGrid::SetColWidths(int col, int width)
{
    if (col < 0 || col >= colCount_)
        return;
    colWidths_[static_cast<size_t>(col)] = std::max(0, width);
    // A changed width alters how many columns fit, which can move the furthest allowed left
    // column.
    ClampPositions();
    UpdateScrollBars();
    viewport()->update();
}

int TStringGrid::RowHeights(int row) const
{
    return row >= 0 && row < rowCount_ ? rowHeights_[static_cast<size_t>(row)] : 0;
}

void TStringGrid::SetRowHeights(int row, int height)
{
    if (row < 0 || row >= rowCount_)
        return;
    rowHeights_[static_cast<size_t>(row)] = std::max(0, height);
    ClampPositions();
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::SetGridLineWidth(int width)
{
    gridLineWidth_ = std::max(0, width);
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::SetOptions(TGridOptions options)
{
    options_ = options;
    UpdateScrollBars();
    viewport()->update();
}

int TStringGrid::ColExtent(int col) const
{
    // The column alone decides: fixed ones follow goFixedVertLine, the rest goVertLine. A 64-pixel
    // column with a 1-pixel line takes 65 pixels, or 64 with the option off.
    const bool line = col < fixedCols_ ? (options_ & goFixedVertLine) : (options_ & goVertLine);
    return ColWidths(col) + (line ? gridLineWidth_ : 0);
}

int TStringGrid::RowExtent(int row) const
{
    const bool line = row < fixedRows_ ? (options_ & goFixedHorzLine) : (options_ & goHorzLine);
    return RowHeights(row) + (line ? gridLineWidth_ : 0);
}

int TStringGrid::FixedWidth() const
{
    int width = 0;
    for (int c = 0; c < fixedCols_; ++c)
        width += ColExtent(c);
    return width;
}

int TStringGrid::FixedHeight() const
{
    int height = 0;
    for (int r = 0; r < fixedRows_; ++r)
        height += RowExtent(r);
    return height;
}

int TStringGrid::ClientWidth() const
{
    return viewport()->width();
}

int TStringGrid::ClientHeight() const
{
    return viewport()->height();
}

int TStringGrid::MaxTopRow() const
{
    // Walks up from the last row while another whole row fits, which finds the smallest top row
    // that still shows the end of the grid. With 84 pixels of room and 20 rows of 21 pixels, rows
    // 19 to 16 fill it, so the answer is 16. The last row counts even if it alone is too tall.
    const int room = ClientHeight() - FixedHeight();
    int top = rowCount_ - 1;
    int used = RowExtent(top);
    while (top > fixedRows_ && used + RowExtent(top - 1) <= room) {
        --top;
        used += RowExtent(top);
    }
    return std::max(fixedRows_, top);
}

int TStringGrid::MaxLeftCol() const
{
    const int room = ClientWidth() - FixedWidth();
    int left = colCount_ - 1;
    int used = ColExtent(left);
    while (left > fixedCols_ && used + ColExtent(left - 1) <= room) {
        --left;
        used += ColExtent(left);
    }
    return std::max(fixedCols_, left);
}

int TStringGrid::VisibleRowCount() const
{
    const int room = ClientHeight() - FixedHeight();
    // Only rows that fit whole are counted, so the result is 0 when the first one is taller than
    // the room. Callers that need a page or a step raise it to 1.
    int used = 0;
    int count = 0;
    for (int r = topRow_; r < rowCount_; ++r) {
        used += RowExtent(r);
        if (used > room)
            break;
        ++count;
    }
    return count;
}

int TStringGrid::VisibleColCount() const
{
    const int room = ClientWidth() - FixedWidth();
    int used = 0;
    int count = 0;
    for (int c = leftCol_; c < colCount_; ++c) {
        used += ColExtent(c);
        if (used > room)
            break;
        ++count;
    }
    return count;
}

TGridRect TStringGrid::Selection() const
{
    // The current cell can lie above or left of the anchor after extending backwards, so the
    // corners are put in order here.
    TGridRect rect{std::min(anchor_.x, current_.x), std::min(anchor_.y, current_.y),
                   std::max(anchor_.x, current_.x), std::max(anchor_.y, current_.y)};
    if (options_ & goRowSelect) {
        // Only the reported columns widen, and the fixed ones stay out; anchor_ and current_ keep
        // their own columns.
        rect.Left = fixedCols_;
        rect.Right = colCount_ - 1;
    }
    return rect;
}

void TStringGrid::SetSelection(const TGridRect& selection)
{
    anchor_ = {selection.Left, selection.Top};
    current_ = {selection.Right, selection.Bottom};
    // The selection may take in fixed cells (a row selected from column 0); only keep it
    // inside the grid.
    const auto clamp = [](int value, int high) { return std::max(0, std::min(value, high)); };
    anchor_.x = clamp(anchor_.x, colCount_ - 1);
    anchor_.y = clamp(anchor_.y, rowCount_ - 1);
    current_.x = clamp(current_.x, colCount_ - 1);
    current_.y = clamp(current_.y, rowCount_ - 1);
    viewport()->update();
    emit SelectionChanged();
}

void TStringGrid::MoveCurrent(int col, int row, bool keepAnchor)
{
    // The target may lie outside the range, as when an arrow key steps past the edge: with one
    // fixed row, going up from row 1 asks for row 0 and gets 1 again. SelectionChanged is sent
    // even then.
    col = std::max(fixedCols_, std::min(col, colCount_ - 1));
    row = std::max(fixedRows_, std::min(row, rowCount_ - 1));
    current_ = {col, row};
    // Without goRangeSelect, Shift has no effect: the anchor follows and the selection shrinks to
    // the current cell, or to its row with goRowSelect.
    if (!keepAnchor || !(options_ & goRangeSelect))
        anchor_ = current_;
    ScrollIntoView(col, row);
    viewport()->update();
    emit SelectionChanged();
}

void TStringGrid::SetCol(int col)
{
    MoveCurrent(col, current_.y, false);
}

void TStringGrid::SetRow(int row)
{
    MoveCurrent(current_.x, row, false);
}

void TStringGrid::ScrollIntoView(int col, int row)
{
    // A row above the view becomes the top row; one below it is brought to the bottom, so the grid
    // scrolls no further than needed. A row already in view moves nothing.
    if (row < topRow_)
        SetTopRow(row);
    else if (const int visible = std::max(1, VisibleRowCount()); row >= topRow_ + visible) {
        // Collects rows upwards from the target until the room is used up. With 84 pixels and
        // 21-pixel rows, row 10 gives top row 7, as rows 7 to 10 take exactly 84.
        int top = row;
        int used = RowExtent(row);
        const int room = ClientHeight() - FixedHeight();
        while (top > fixedRows_ && used + RowExtent(top - 1) <= room) {
            --top;
            used += RowExtent(top);
        }
        SetTopRow(top);
    }
    if (col < leftCol_)
        SetLeftCol(col);
    else if (const int visible = std::max(1, VisibleColCount()); col >= leftCol_ + visible) {
        int left = col;
        int used = ColExtent(col);
        const int room = ClientWidth() - FixedWidth();
        while (left > fixedCols_ && used + ColExtent(left - 1) <= room) {
            --left;
            used += ColExtent(left);
        }
        SetLeftCol(left);
    }
}

void TStringGrid::SetTopRow(int row)
{
    const int top = std::max(fixedRows_, std::min(row, MaxTopRow()));
    // Stopping here keeps TopLeftChanged for real moves and avoids needless repaints.
    if (top == topRow_)
        return;
    topRow_ = top;
    UpdateScrollBars();
    viewport()->update();
    emit TopLeftChanged();
}

void TStringGrid::SetLeftCol(int col)
{
    const int left = std::max(fixedCols_, std::min(col, MaxLeftCol()));
    if (left == leftCol_)
        return;
    leftCol_ = left;
    UpdateScrollBars();
    viewport()->update();
    emit TopLeftChanged();
}

void TStringGrid::SetColor(TColor color)
{
    color_ = color;
    viewport()->update();
}

void TStringGrid::SetFixedColor(TColor color)
{
    fixedColor_ = color;
    viewport()->update();
}

void TStringGrid::SetDefaultDrawing(bool on)
{
    defaultDrawing_ = on;
    viewport()->update();
}

TCanvas& TStringGrid::Canvas()
{
    if (paintCanvas_)
        return *paintCanvas_;
    // Made on first use and then kept. It draws on measureImage_, which therefore has to exist
    // before it and outlive it.
    if (!measureCanvas_) {
        measureImage_ = QImage(1, 1, QImage::Format_RGB32);
        measureCanvas_ = std::make_unique<TCanvas>(measureImage_);
    }
    // Set on each call, because the widget's font may have changed since the last measurement.
    measureCanvas_->Font.Base = font();
    return *measureCanvas_;
}

TRect TStringGrid::CellRect(int col, int row) const
{
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
        return {};
    // Cells between the fixed ones and the scroll position are scrolled out of sight.
    if ((col >= fixedCols_ && col < leftCol_) || (row >= fixedRows_ && row < topRow_))
        return {};
    int x = 0;
    for (int c = 0; c < fixedCols_ && c < col; ++c)
        x += ColExtent(c);
    // This loop does nothing for a fixed column, because leftCol_ is at least fixedCols_. With
    // 51-pixel columns, one fixed and leftCol_ at 2, column 3 starts at 51 + 51 = 102.
    for (int c = leftCol_; c < col; ++c)
        x += ColExtent(c);
    int y = 0;
    for (int r = 0; r < fixedRows_ && r < row; ++r)
        y += RowExtent(r);
    for (int r = topRow_; r < row; ++r)
        y += RowExtent(r);
    // Only a cell that starts beyond the edge counts as hidden. One cut by the edge still gets its
    // full rectangle, which then reaches past the client area.
    if (x >= ClientWidth() || y >= ClientHeight())
        return {};
    return TRect{x, y, x + ColWidths(col), y + RowHeights(row)};
}

void TStringGrid::MouseToCell(int x, int y, int& col, int& row) const
{
    col = -1;
    row = -1;
    // Adds up extents in screen order, fixed cells first and then those from the scroll position,
    // and takes the first whose far edge lies beyond the point. A grid line thus belongs to the
    // cell before it: with 51-pixel columns, position 50 is still in column 0 and 51 is in column
    // 1.
    const auto find = [](int pos, int fixedCount, int first, int count, auto extent) {
        int edge = 0;
        for (int i = 0; i < fixedCount; ++i) {
            edge += extent(i);
            if (pos < edge)
                return i;
        }
        for (int i = first; i < count; ++i) {
            edge += extent(i);
            if (pos < edge)
                return i;
        }
        return -1;
    };
    if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight())
        return;
    col = find(x, fixedCols_, leftCol_, colCount_, [this](int c) { return ColExtent(c); });
    row = find(y, fixedRows_, topRow_, rowCount_, [this](int r) { return RowExtent(r); });
    // A point beside the last column or below the last row may match on one axis only; both
    // results are then reset so that callers never see half a cell.
    if (col < 0 || row < 0)
        col = row = -1;
}

void TStringGrid::UpdateScrollBars()
{
    // Changing a bar can call scrollContentsBy at once. The flag makes it ignore those calls,
    // which would otherwise read bars that are only partly updated.
    updatingScrollBars_ = true;
    // Bar value 0 means the first non-fixed row; scrollContentsBy adds the offset back.
    verticalScrollBar()->setRange(0, MaxTopRow() - fixedRows_);
    verticalScrollBar()->setPageStep(std::max(1, VisibleRowCount()));
    verticalScrollBar()->setValue(topRow_ - fixedRows_);
    horizontalScrollBar()->setRange(0, MaxLeftCol() - fixedCols_);
    horizontalScrollBar()->setPageStep(std::max(1, VisibleColCount()));
    horizontalScrollBar()->setValue(leftCol_ - fixedCols_);
    updatingScrollBars_ = false;
}

void TStringGrid::scrollContentsBy(int, int)
{
    if (updatingScrollBars_)
        return;
    // For a bar that did not move, the setter finds the same position and returns.
    SetTopRow(fixedRows_ + verticalScrollBar()->value());
    SetLeftCol(fixedCols_ + horizontalScrollBar()->value());
}

void TStringGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A taller or wider viewport lowers the furthest scroll position, so the old one may now leave
    // blank space after the last cell.
    ClampPositions();
    UpdateScrollBars();
}

void TStringGrid::PaintCell(TCanvas& canvas, int col, int row, const TRect& rect)
{
    const bool fixed = col < fixedCols_ || row < fixedRows_;
    const TGridRect selection = Selection();
    TGridDrawState state = 0;
    // A fixed cell is not marked selected, even when SetSelection included it.
    if (fixed)
        state |= gdFixed;
    else if (col >= selection.Left && col <= selection.Right && row >= selection.Top && row <= selection.Bottom)
        state |= gdSelected;
    if (col == current_.x && row == current_.y && hasFocus())
        state |= gdFocused;

    // All cells of a paint share this canvas and OnDrawCell may change it, so font and brush are
    // set afresh for each cell.
    canvas.Font.Base = font();
    canvas.Font.Style = 0;
    canvas.Font.Color = clWindowText;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = fixed ? fixedColor_ : color_;
    if (defaultDrawing_) {
        if (state & gdSelected) {
            canvas.Brush.Color = clHighlight;
            canvas.Font.Color = clHighlightText;
        }
        canvas.TextRect(rect, rect.Left + 2, rect.Top + 2, Cells(col, row));
    }
    // Runs after the default drawing, so whatever the handler paints lies on top of the text.
    if (OnDrawCell)
        OnDrawCell(col, row, rect, state);
}

void TStringGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    TCanvas canvas(painter);
    // Canvas() hands this out while cells are painted. It points to a local object, so it is
    // cleared before the function ends.
    paintCanvas_ = &canvas;
    // Also covers the space beyond the last row and column, which belongs to no cell.
    painter.fillRect(viewport()->rect(), ToQColor(color_));
    const QColor fixedLine = ToQColor(clBlack);
    const QColor line = ToQColor(clSilver);

    std::vector<int> rows;
    for (int r = 0; r < fixedRows_; ++r)
        rows.push_back(r);
    // Rows scrolled out of sight are left out, so the fixed rows are followed directly by topRow_.
    for (int r = topRow_; r < rowCount_; ++r)
        rows.push_back(r);
    std::vector<int> cols;
    for (int c = 0; c < fixedCols_; ++c)
        cols.push_back(c);
    for (int c = leftCol_; c < colCount_; ++c)
        cols.push_back(c);

    int y = 0;
    for (int r : rows) {
        if (y >= ClientHeight())
            break;
        int x = 0;
        for (int c : cols) {
            // Tests where the cell starts, so a column cut by the edge is still painted.
            if (x >= ClientWidth())
                break;
            const TRect rect{x, y, x + ColWidths(c), y + RowHeights(r)};
            PaintCell(canvas, c, r, rect);
            const bool fixedCell = c < fixedCols_ || r < fixedRows_;
            if (gridLineWidth_ > 0) {
                // The extent exceeds the width only when this column has a line. The line runs the
                // full row extent and so fills the corner where both lines cross: a 64 by 24 cell
                // at the origin gets a line at x 64 that is 25 high.
                if (ColExtent(c) > ColWidths(c))
                    painter.fillRect(QRect(rect.Right, rect.Top, gridLineWidth_, RowExtent(r)),
                                     fixedCell ? fixedLine : line);
                if (RowExtent(r) > RowHeights(r))
                    painter.fillRect(QRect(rect.Left, rect.Bottom, ColExtent(c), gridLineWidth_),
                                     fixedCell ? fixedLine : line);
            }
            x += ColExtent(c);
        }
        y += RowExtent(r);
    }
    paintCanvas_ = nullptr;
}

void TStringGrid::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    int col = -1;
    int row = -1;
    const QPoint at = event->position().toPoint();
    MouseToCell(at.x(), at.y(), col, row);
    // Also catches clicks outside the cells, where both values are -1. Fixed cells cannot become
    // current by mouse.
    if (col < fixedCols_ || row < fixedRows_)
        return;
    MoveCurrent(col, row, (event->modifiers() & Qt::ShiftModifier) != 0);
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    int col = -1;
    int row = -1;
    const QPoint at = event->position().toPoint();
    MouseToCell(at.x(), at.y(), col, row);
    // Unlike a single press, a double click on a fixed cell is reported, so receivers can get
    // heading rows and columns.
    if (col >= 0 && row >= 0)
        emit CellDoubleClicked(col, row);
}

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    // At least 1, so the page keys still move when no row fits whole.
    const int page = std::max(1, VisibleRowCount());
    switch (event->key()) {
    case Qt::Key_Up: MoveCurrent(current_.x, current_.y - 1, extend); break;
    case Qt::Key_Down: MoveCurrent(current_.x, current_.y + 1, extend); break;
    case Qt::Key_Left: MoveCurrent(current_.x - 1, current_.y, extend); break;
    case Qt::Key_Right: MoveCurrent(current_.x + 1, current_.y, extend); break;
    case Qt::Key_PageUp: MoveCurrent(current_.x, current_.y - page, extend); break;
    case Qt::Key_PageDown: MoveCurrent(current_.x, current_.y + page, extend); break;
    // Home and End move along the row, or with Ctrl along the column; both stop at the first
    // non-fixed cell. Targets past the edge in the other cases are clamped by MoveCurrent.
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier)
            MoveCurrent(current_.x, fixedRows_, extend);
        else
            MoveCurrent(fixedCols_, current_.y, extend);
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier)
            MoveCurrent(current_.x, rowCount_ - 1, extend);
        else
            MoveCurrent(colCount_ - 1, current_.y, extend);
        break;
    default: QAbstractScrollArea::keyPressEvent(event); break;
    }
}

void TStringGrid::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 for one notch of a common wheel. Turning it away from the user is positive
    // and scrolls up: 240 gives 2 steps, so the top row drops by 6 before SetTopRow clamps it.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        SetTopRow(topRow_ - steps * 3);
    event->accept();
}
