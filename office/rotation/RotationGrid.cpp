/*
 * Builds and fills list grids whose row 0 is the header, so text n of a vector sits in grid row n
 * + 1 and an empty list still shows one blank data row. Filling, selecting and painting rest on
 * that layout. Column widths are set either by a single fit to the caption or by an event filter
 * that redoes the shares when the viewport is resized or shown, with CaptionWidth as the lower
 * limit.
 */
#include "office/rotation/RotationGrid.h"

#include <QColorDialog>
#include <QFontMetrics>
#include <QEvent>
#include <QPushButton>

#include <algorithm>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

TStringGrid* MakeListGrid(QWidget* owner, const char* objectName, std::initializer_list<const char*> header)
{
    auto* grid = new TStringGrid(owner);
    grid->setObjectName(objectName);
    grid->SetColCount(static_cast<int>(header.size()));
    grid->SetRowCount(2);
    grid->SetFixedRows(1);
    grid->SetFixedCols(0);
    grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    int col = 0;
    for (const char* caption : header)
        grid->SetCells(col++, 0, caption);
    return grid;
}

QPushButton* MakeRuleButton(QWidget* owner, const char* objectName, const char* caption, const char* hint)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), owner);
    button->setObjectName(objectName);
    button->setToolTip(QString::fromUtf8(hint));
    return button;
}

void FillGridColumn(TStringGrid& grid, int col, const std::vector<std::string>& texts)
{
    // Two rows at least, so the fixed header is not left alone. Three texts give four rows, with
    // texts[0] in row 1; the bounds test below matters for an empty vector, where row 1 has no
    // text.
    grid.SetRowCount(std::max<int>(2, static_cast<int>(texts.size()) + 1));
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
            grid.SetCells(c, r, c == col && r - 1 < static_cast<int>(texts.size()) ? texts[size_t(r - 1)] : "");
}

std::string SelectedCell(const TStringGrid& grid, int col)
{
    return grid.Row() >= grid.FixedRows() ? grid.Cells(col, grid.Row()) : std::string();
}

bool SelectGridText(TStringGrid& grid, int col, const std::string& text)
{
    // Empty text is refused because it would match the blank row of an empty list. The first of
    // several equal cells wins; without a match the selection stays as it was.
    for (int r = 1; r < grid.RowCount(); ++r)
        if (grid.Cells(col, r) == text && !text.empty()) {
            grid.SetRow(r);
            return true;
        }
    return false;
}

void PaintColorColumn(TStringGrid& grid, int col, std::function<TColor(int row)> color)
{
    // Setting the handler replaces the previous one, so one column per grid can be painted this
    // way. The grid holds the handler, which is why capturing the grid by reference works.
    grid.OnDrawCell = [&grid, col, color = std::move(color)](int c, int row, const TRect& rect, TGridDrawState) {
        if (c != col || row < 1)
            return;
        const TColor fill = color(row);
        if (fill < 0)
            return;
        grid.Canvas().Brush.Color = fill;
        grid.Canvas().FillRect(rect);
        const std::string text = grid.Cells(c, row);
        if (!text.empty()) {
            grid.Canvas().Font.Color = ContrastTextColor(fill);
            grid.Canvas().TextRect(rect, rect.Left + 2, rect.Top + 2, text);
        }
    };
}

namespace {

class TColPercents : public QObject {
public:
    TColPercents(TStringGrid& grid, std::vector<int16_t> percents)
        : QObject(&grid), grid_(grid), viewport_(grid.viewport()), percents_(std::move(percents))
    {
        // The viewport takes its new size after the grid's own resize: its size is the one to use.
        viewport_->installEventFilter(this);
        Apply();
    }
    // Compared with the viewport kept at the start: while the grid is being destroyed its
    // viewport still sends events, and the grid can no longer be asked for it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == viewport_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            Apply();
        return false;
    }

private:
    // A share never makes a column narrower than its caption: such a column keeps its caption's
    // width and the others share what is left by their per cents. When the grid is too narrow
    // for every caption it scrolls sideways instead of cutting them.
    void Apply()
    {
        const int count = std::min<int>(int(percents_.size()), grid_.ColCount());
        int width = grid_.ClientWidth();
        std::vector<int> sharing;
        for (int i = 0; i < count; ++i) {
            // A column with 0 keeps its width; that width and 1 for its line come off before the
            // rest is shared.
            if (percents_[size_t(i)] == 0)
                width -= grid_.ColWidths(i) + 1;
            else
                sharing.push_back(i);
        }
        std::vector<int> widths(size_t(count), 0);
        // Shares are relative to the total of the columns still sharing. One that falls below its
        // caption is fixed and removed, and the pass starts over, since the others now have less
        // and the iterator is no longer valid. With width 200, shares 80 and 20 and a floor of 60
        // for the second, 200 * 20 / 100 - 1 = 39 is too small: it gets 60, 139 remain and the
        // first gets 138.
        for (bool settled = false; !settled;) {
            settled = true;
            int total = 0;
            for (int i : sharing)
                total += percents_[size_t(i)];
            for (auto it = sharing.begin(); it != sharing.end(); ++it) {
                const int floor = CaptionWidth(grid_, *it);
                if (total > 0 && width * percents_[size_t(*it)] / total - 1 < floor) {
                    widths[size_t(*it)] = floor;
                    width -= floor + 1;
                    sharing.erase(it);
                    settled = false;
                    break;
                }
            }
            if (settled)
                for (int i : sharing)
                    widths[size_t(i)] = std::max(8, width * percents_[size_t(i)] / total - 1);
        }
        for (int i = 0; i < count; ++i)
            if (percents_[size_t(i)] != 0)
                grid_.SetColWidths(i, widths[size_t(i)]);
    }
    TStringGrid& grid_;
    QObject* viewport_;
    std::vector<int16_t> percents_;
};

}  // namespace

// The grid is the object's parent and deletes it, so no pointer is kept. Call this once per grid:
// a second call adds another filter beside the first.
void KeepColPercents(TStringGrid& grid, std::vector<int16_t> percents) { new TColPercents(grid, std::move(percents)); }

int CaptionWidth(const TStringGrid& grid, int col, std::string_view sample)
{
    const QFontMetrics metrics(grid.font());
    const int caption = metrics.horizontalAdvance(QString::fromStdString(grid.Cells(col, 0)));
    const int text = metrics.horizontalAdvance(QString::fromUtf8(sample.data(), qsizetype(sample.size())));
    return std::max(caption, text) + 12;
}

// A single fit that does not follow later resizes. For a column given 0 in KeepColPercents, call
// this first so that the shares count the fitted width.
void FitColToCaption(TStringGrid& grid, int col, std::string_view sample)
{
    grid.SetColWidths(col, CaptionWidth(grid, col, sample));
}

bool ChooseRuleColor(TColor& color)
{
    QColorDialog dialog(ToQColor(color));
    dialog.setObjectName("ColorDialog");
    if (Dialogs().RunModal(dialog) != mrOk)
        return false;
    color = FromQColor(dialog.currentColor());
    return true;
}
