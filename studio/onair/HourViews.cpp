#include "studio/onair/HourViews.h"

#include <cmath>

#include <QPointer>
#include <QStyle>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/Grids.h"
#include "platform/rtl/Clock.h"
#include "shared/Engine.h"

namespace {

QPointer<TF_RunShow> playedWindow;
QPointer<TFrmNextHour> elementWindow;
QPointer<TF_NoHour> noHourWindow;
double noHourDeadline = 0;

void FillGrid(TStringGrid& grid, const std::vector<std::string>& header, const TGridRows& rows)
{
    grid.SetColCount(int(header.size()));
    // An empty list keeps one empty row under the header.
    grid.SetRowCount(int(std::max<size_t>(rows.size(), 1)) + 1);
    grid.SetFixedRows(1);
    grid.SetFixedCols(0);
    for (size_t c = 0; c < header.size(); ++c)
        grid.SetCells(int(c), 0, header[c]);
    for (size_t c = 0; c < header.size(); ++c)
        grid.SetCells(int(c), 1, "");
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            grid.SetCells(int(c), int(r) + 1, rows[r][c]);
}

// The columns without a fixed width share what the fixed ones leave.
void ShareWidths(TStringGrid& grid, int windowWidth, const std::vector<int>& fixed)
{
    // The window's width, less room for a vertical scroll bar: the grid's own viewport is
    // laid out only after the window's resize.
    int free = windowWidth - grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 4;
    int shared = 0;
    for (int width : fixed) {
        if (width > 0)
            free -= width + grid.GridLineWidth();
        else
            ++shared;
    }
    for (size_t c = 0; c < fixed.size(); ++c)
        grid.SetColWidths(int(c), fixed[c] > 0 ? fixed[c] : std::max(20, free / std::max(shared, 1) - grid.GridLineWidth()));
}

}  // namespace

TGridRows PlayedFilesRows(const std::deque<TPlayedEntry>& history)
{
    TGridRows rows;
    for (const TPlayedEntry& entry : history)
        rows.push_back({DayTimeToText(1, entry.Start - std::floor(entry.Start)), entry.Element.Artist.str(), entry.Element.Title.str(),
                        DurationToText(6, std::max(0.0, entry.PlayedLength * 86400.0))});
    return rows;
}

TGridRows ElementListRows(const std::vector<TMediaFileRec>& elements)
{
    TGridRows rows;
    int number = 1;
    for (const TMediaFileRec& element : elements) {
        const std::string intro = element.Kind == etMusic ? DurationToText(3, element.Mix.Intro) : std::string();
        rows.push_back({std::to_string(number++), element.Title.str(), element.Artist.str(),
                        DurationToText(6, std::max(0.0, PlayLength(element, true))), intro});
    }
    return rows;
}

TF_RunShow::TF_RunShow(QWidget* parent) : QWidget(parent), Grid(new TStringGrid(this))
{
    setWindowTitle(QStringLiteral("Список воспроизведенных файлов"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid);
    Grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    resize(520, 400);
}

void TF_RunShow::Fill(const std::deque<TPlayedEntry>& history)
{
    FillGrid(*Grid, {"Время", "Исполнитель", "Название", "Длина"}, PlayedFilesRows(history));
    ShareWidths(*Grid, width(), {56, 0, 0, 50});
}

void TF_RunShow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ShareWidths(*Grid, width(), {56, 0, 0, 50});
}

TFrmNextHour::TFrmNextHour(QWidget* parent) : QWidget(parent, Qt::Tool), Grid(new TStringGrid(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid);
    Grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine);
    resize(500, 400);
}

void TFrmNextHour::Fill(const std::vector<TMediaFileRec>& elements)
{
    FillGrid(*Grid, {"№№", "Наименование", "Исполнитель", "Длина", "Intro"}, ElementListRows(elements));
    ShareWidths(*Grid, width(), {36, 0, 0, 64, 48});
}

void TFrmNextHour::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ShareWidths(*Grid, width(), {36, 0, 0, 64, 48});
}

void ShowPlayedFiles(const TAirBlockQueue& queue)
{
    if (!playedWindow)
        playedWindow = new TF_RunShow();
    playedWindow->Fill(queue.History);
    playedWindow->show();
}

void RefreshPlayedFiles(const TAirBlockQueue& queue)
{
    if (playedWindow)
        playedWindow->Fill(queue.History);
}

TF_RunShow* PlayedFilesWindow() { return playedWindow; }
TFrmNextHour* ElementListWindow() { return elementWindow; }

void ShowElementList(const std::vector<TMediaFileRec>* elements, const std::string& caption)
{
    if (!elements)
        return;
    if (!elementWindow)
        elementWindow = new TFrmNextHour();
    elementWindow->setWindowTitle(QString::fromStdString(caption));
    elementWindow->Fill(*elements);
    elementWindow->show();
}

void CloseElementList()
{
    if (elementWindow)
        elementWindow->close();
}

TF_NoHour::TF_NoHour(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), CloseButton(new QPushButton("x", this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(451, 112);
    auto* layout = new QVBoxLayout(this);
    auto* first = new QLabel(QStringLiteral("На текущее время не назначен музыкальный час."), this);
    auto* second = new QLabel(
        QStringLiteral("Это означает, что Студии не указано что \nделать: вещать или ретранслировать."), this);
    QFont bold = first->font();
    bold.setBold(true);
    first->setFont(bold);
    layout->addWidget(first);
    layout->addWidget(second);
    CloseButton->setFixedSize(20, 20);
    CloseButton->move(width() - 24, 4);
    // Closing ends the warning's period: it does not come back in this hour.
    connect(CloseButton, &QPushButton::clicked, this, [] {
        noHourDeadline = CurrentClock().NowDateTime();
        CloseNoHourWarning();
    });
}

void ArmNoHourWarning() { noHourDeadline = CurrentClock().NowDateTime() + 5.0 / 1440; }

void CheckNoHourWarning()
{
    if (CurrentClock().NowDateTime() > noHourDeadline) {
        CloseNoHourWarning();
        return;
    }
    if (!noHourWindow) {
        noHourWindow = new TF_NoHour();
        noHourWindow->show();
    }
}

void CloseNoHourWarning()
{
    if (noHourWindow)
        noHourWindow->close();
}

TF_NoHour* NoHourWindow() { return noHourWindow; }
