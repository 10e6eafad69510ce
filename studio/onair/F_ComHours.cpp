/*
 * Shows the head station's playlists for the current and the next hour side by side in a small
 * tool window. The rows come from two global lists, which are read anew on every show or refresh.
 * At most one window is kept: showing creates it when needed, refreshing touches only an existing
 * one, and closing lets Qt delete it.
 */
#include "studio/onair/F_ComHours.h"

#include <QPointer>
#include <QResizeEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/ui/Grids.h"

std::vector<TComHourEntry> ComCurrentHour;
std::vector<TComHourEntry> ComNextHour;

namespace {

// Becomes null by itself when Qt deletes the window, so the functions below can test it instead of
// tracking the window's life.
QPointer<TF_ComHours> comHoursWindow;

std::string EntryText(const TComHourEntry& entry) { return entry.First.str() + " - " + entry.Second.str(); }

}  // namespace

std::vector<std::vector<std::string>> ComHoursRows(const std::vector<TComHourEntry>& current,
                                                   const std::vector<TComHourEntry>& next)
{
    // The longer list sets the row count and the shorter one leaves blank cells: 3 and 1 entries
    // give 3 rows. Two empty lists still give one blank row, so the grid has a row under its
    // heading.
    const size_t count = std::max<size_t>({current.size(), next.size(), 1});
    std::vector<std::vector<std::string>> rows(count, std::vector<std::string>(2));
    for (size_t i = 0; i < current.size(); ++i)
        rows[i][0] = EntryText(current[i]);
    for (size_t i = 0; i < next.size(); ++i)
        rows[i][1] = EntryText(next[i]);
    return rows;
}

TF_ComHours::TF_ComHours(QWidget* parent) : QWidget(parent, Qt::Tool), Grid(new TStringGrid(this))
{
    setWindowTitle(QStringLiteral("Плейлист головной станции"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid);
    Grid->SetColCount(2);
    Grid->SetFixedCols(0);
    Grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    resize(560, 300);
}

void TF_ComHours::Com_Show()
{
    const auto rows = ComHoursRows(ComCurrentHour, ComNextHour);
    Grid->SetRowCount(int(rows.size()) + 1);
    Grid->SetFixedRows(1);
    Grid->SetCells(0, 0, "В плейлисте текущего часа");
    Grid->SetCells(1, 0, "Следующий час");
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < 2; ++c)
            Grid->SetCells(int(c), int(r) + 1, rows[r][c]);
    FitColumns();
}

void TF_ComHours::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitColumns();
}

void TF_ComHours::FitColumns()
{
    // The window's width, less room for a vertical scroll bar: the grid's viewport is laid
    // out only after the window's resize.
    const int free = width() - Grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 4;
    // With a 16-pixel scroll bar and 1-pixel lines, a width of 560 leaves 540, so each column gets
    // 269. The floor of 40 keeps a very narrow window from producing tiny or negative widths.
    const int half = std::max(40, free / 2 - Grid->GridLineWidth());
    Grid->SetColWidths(0, half);
    Grid->SetColWidths(1, half);
}

void ShowComHours()
{
    if (!comHoursWindow)
        comHoursWindow = new TF_ComHours();
    comHoursWindow->Com_Show();
    comHoursWindow->show();
}

void RefreshComHours()
{
    // Does nothing without a window, so it can be called on every tick.
    if (comHoursWindow)
        comHoursWindow->Com_Show();
}

void CloseComHours()
{
    if (comHoursWindow)
        comHoursWindow->close();
}

TF_ComHours* ComHoursWindow() { return comHoursWindow; }
