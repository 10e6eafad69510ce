/*
 * Builds, fills, searches and paints string grids whose row 0 is the heading, so data index i sits
 * in grid row i + 1. The sort state belongs to the caller: the click filter changes it, the
 * painter reads it for the heading mark, and the `changed` callback is expected to reorder the
 * data and fill the grid again. Both keep a reference or pointer to that state, so it must outlive
 * their use.
 */
#include "office/advertising/AdvGrid.h"

#include <algorithm>

#include <QMouseEvent>
#include <QObject>
#include <QWidget>

#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ZM_Grids.h"

TStringGrid* NewAdvGrid(QWidget* parent, const char* name, const std::vector<std::string>& headings)
{
    auto* grid = new TStringGrid(parent);
    grid->setObjectName(name);
    grid->SetFixedCols(0);
    grid->SetColCount(static_cast<int>(headings.size()));
    // The heading and one empty data row exist before the first row is made fixed.
    grid->SetRowCount(2);
    grid->SetFixedRows(1);
    grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    for (size_t c = 0; c < headings.size(); ++c)
        grid->SetCells(static_cast<int>(c), 0, headings[c]);
    return grid;
}

void FillAdvGrid(TStringGrid& grid, const TGridRows& rows)
{
    const int count = static_cast<int>(rows.size());
    // An empty list still gives two rows; three records give four.
    grid.SetRowCount(1 + std::max(count, 1));
    // With no records the loop below does not run, so old text in the first data row has to be
    // blanked here.
    for (int c = 0; c < grid.ColCount(); ++c)
        grid.SetCells(c, 1, "");
    // Records shorter than the grid are padded with empty cells; surplus values are ignored.
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
            grid.SetCells(c, r + 1,
                          c < static_cast<int>(rows[static_cast<size_t>(r)].size())
                              ? rows[static_cast<size_t>(r)][static_cast<size_t>(c)]
                              : "");
    if (grid.Row() >= grid.RowCount())
        grid.SetRow(grid.RowCount() - 1);
    // The grey rows depend on the caller's data and not on the cell texts, so a repaint is asked
    // for in any case.
    grid.viewport()->update();
}

// A grid without records still has its blank row and can return 0 for it, so callers must check
// the index against their own list.
int SelectedDataRow(const TStringGrid& grid)
{
    return grid.Row() >= 1 ? grid.Row() - 1 : -1;
}

// An index outside the grid's data rows leaves the selection as it is.
void SelectDataRow(TStringGrid& grid, int index)
{
    if (index >= 0 && index + 1 < grid.RowCount())
        grid.SetRow(index + 1);
}

namespace {

// Sits on the viewport, where Qt delivers the mouse events of a scrolling view, and is a child of
// the grid, which deletes it.
class THeaderClickFilter : public QObject {
public:
    THeaderClickFilter(TStringGrid& grid, TGridSortState& sort, std::function<void()> changed)
        : QObject(&grid), grid_(grid), sort_(sort), changed_(std::move(changed))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return QObject::eventFilter(watched, event);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        int col = -1;
        int row = -1;
        const QPoint at = mouse->position().toPoint();
        grid_.MouseToCell(at.x(), at.y(), col, row);
        // Other buttons and clicks below the heading go on to the grid's usual handling.
        if (mouse->button() != Qt::LeftButton || row != 0 || col < 0)
            return QObject::eventFilter(watched, event);
        // The state changes before the callback, which sorts by it.
        ToggleSort(sort_, col);
        changed_();
        grid_.viewport()->update();
        // Consumes the press, so the grid does not handle it as well.
        return true;
    }

private:
    TStringGrid& grid_;
    TGridSortState& sort_;
    std::function<void()> changed_;
};

// Replaces the grid's OnDrawCell handler, so the last call wins. `grey` must be callable, and it
// may be asked about index 0 when there are no records, for the blank row.
void PaintRows(TStringGrid& grid, const TGridSortState* sort, std::function<bool(int)> grey)
{
    grid.OnDrawCell = [&grid, sort, grey = std::move(grey)](int col, int row, const TRect& rect,
                                                            TGridDrawState state) {
        if (row == 0) {
            if (sort)
                GridDrawSortHeader(grid, col, rect, *sort, 0.8, 0, 2);
            else
                GridDrawCellDefault(grid, col, row, rect, 0.8, 0, 2);
            return;
        }
        const bool selected = (state & gdSelected) != 0 || row == grid.Row();
        if (grey(row - 1)) {
            if (selected)
                GridDrawCellText(grid, col, row, rect, TColor(0x808080), clWhite, 0.9, 0, 2);
            else
                GridDrawCellText(grid, col, row, rect, TColor(0xE0E0E0), clBlack, 0.9, 0, 2);
        } else if (selected) {
            GridDrawCellText(grid, col, row, rect, clHighlight, clDefault, 0, 0, 2);
        } else {
            GridDrawCellText(grid, col, row, rect, clDefault, clDefault, 0, 0, 2);
        }
    };
}

}  // namespace

void PaintGreyRows(TStringGrid& grid, std::function<bool(int dataRow)> grey)
{
    PaintRows(grid, nullptr, std::move(grey));
}

void PaintSortedGreyRows(TStringGrid& grid, const TGridSortState& sort,
                         std::function<bool(int dataRow)> grey)
{
    PaintRows(grid, &sort, std::move(grey));
}

// Clicks on columns 1, 1, 0 give 1 ascending, 1 descending, 0 ascending, if the sort began on
// another column.
void ToggleSort(TGridSortState& sort, int col)
{
    if (sort.Column == col) {
        sort.Descending = sort.Descending ? 0 : 1;
    } else {
        sort.Column = col;
        sort.Descending = 0;
    }
}

void SortOnHeaderClick(TStringGrid& grid, TGridSortState& sort, std::function<void()> changed)
{
    grid.viewport()->installEventFilter(new THeaderClickFilter(grid, sort, std::move(changed)));
}

// The selected row is tried first, so typing further letters does not move the selection while it
// still matches.
bool FindRowByPrefix(TStringGrid& grid, int col, const std::string& text)
{
    const int row = grid.Selection().Top;
    if (row >= grid.FixedRows() && row < grid.RowCount() &&
        AnsiUpperCase(grid.Cells(col, row)).starts_with(AnsiUpperCase(text)))
        return true;
    return GridFindPrefix(text, grid, col);
}
