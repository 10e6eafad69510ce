#include "office/rotation/RotationGrid.h"

#include <QColorDialog>
#include <QEvent>
#include <QPushButton>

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
    for (int r = 1; r < grid.RowCount(); ++r)
        if (grid.Cells(col, r) == text && !text.empty()) {
            grid.SetRow(r);
            return true;
        }
    return false;
}

void PaintColorColumn(TStringGrid& grid, int col, std::function<TColor(int row)> color)
{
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
    void Apply()
    {
        int width = grid_.ClientWidth();
        for (size_t i = 0; i < percents_.size() && int(i) < grid_.ColCount(); ++i)
            if (percents_[i] == 0)
                width -= grid_.ColWidths(int(i)) + 1;
        for (size_t i = 0; i < percents_.size() && int(i) < grid_.ColCount(); ++i)
            if (percents_[i] != 0)
                grid_.SetColWidths(int(i), std::max(8, width * percents_[i] / 100 - 1));
    }
    TStringGrid& grid_;
    QObject* viewport_;
    std::vector<int16_t> percents_;
};

}  // namespace

void KeepColPercents(TStringGrid& grid, std::vector<int16_t> percents) { new TColPercents(grid, std::move(percents)); }

bool ChooseRuleColor(TColor& color)
{
    QColorDialog dialog(ToQColor(color));
    dialog.setObjectName("ColorDialog");
    if (Dialogs().RunModal(dialog) != mrOk)
        return false;
    color = FromQColor(dialog.currentColor());
    return true;
}
