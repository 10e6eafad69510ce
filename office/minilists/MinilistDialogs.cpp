#include "office/minilists/MinilistDialogs.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QEvent>
#include <QListWidget>

#include <algorithm>
#include <cmath>

#include "office/minilists/MinilistModel.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/OfficeTypes.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/Grids.h"
#include "platform/ui/TypedEdit.h"
#include "shared/Engine.h"
#include "shared/ZMLanguage.h"

TModalResult MinilistMessage(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    MessageDialogRequest request;
    // The box carries the caption of the minilist window it speaks for, else the
    // language's title of its kind, as the program's other message boxes do.
    if (const QWidget* window = QApplication::activeModalWidget()
                                    ? QApplication::activeModalWidget()
                                    : QApplication::activeWindow())
        request.title = window->windowTitle().toStdString();
    if (request.title.empty() && type < mtCustom) {
        static const char* const keys[] = {"Warning", "Error", "Information", "Confirm"};
        request.title = Lang ? Lang->GetSectionText("Dialog", keys[type], keys[type]) : keys[type];
    }
    request.text = std::string(text);
    request.type = type;
    request.buttons = buttons;
    return Dialogs().MessageDialog(request);
}

void SetMonthFromToday(QDateEdit& start, QDateEdit& end)
{
    const TDateTime today = std::floor(CurrentClock().NowDateTime());
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    DecodeDate(today, year, month, day);
    start.setDate(ToQDate(today));
    end.setDate(ToQDate(today + DaysInAMonth(year, month)));
}

TStringGrid* NewMinilistGrid(QWidget* parent, const char* name,
                             std::initializer_list<const char*> headers, int fixedRows)
{
    auto* grid = new TStringGrid(parent);
    grid->setObjectName(name);
    grid->SetColCount(static_cast<int>(headers.size()));
    grid->SetRowCount(fixedRows + 1);
    grid->SetFixedCols(0);
    grid->SetFixedRows(fixedRows);
    grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    int col = 0;
    for (const char* header : headers)
        grid->SetCells(col++, 0, header);
    return grid;
}

QListWidget* NewSpecialModeList(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName("RxDeniedMode");
    for (const TSpecialMode& mode : SpecialModes) {
        auto* item = new QListWidgetItem(
            QString::fromUtf8(mode.Caption.data(), qsizetype(mode.Caption.size())), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // Windows colour values keep blue in the high byte.
        const int32_t c = mode.Color;
        const QColor colour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        item->setBackground(colour);
        item->setForeground(colour.lightness() < 128 ? Qt::white : Qt::black);
    }
    // Every mode in sight: a dialog's layout would otherwise squeeze the list to a few rows.
    list->setMinimumHeight(list->sizeHintForRow(0) * list->count() + 2 * list->frameWidth());
    return list;
}

void ShowDenied(QListWidget& list, int denied)
{
    for (int i = 0; i < list.count(); ++i)
        list.item(i)->setCheckState((denied >> i) & 1 ? Qt::Checked : Qt::Unchecked);
}

int GetDenied(const QListWidget& list)
{
    int denied = 0;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->checkState() == Qt::Checked)
            denied |= 1 << i;
    return denied;
}

QDateEdit* NewMinilistDateEdit(QWidget* parent, const char* name)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat("dd.MM.yyyy");
    PrepareTypedEdit(*edit);
    return edit;
}

namespace {

// The day columns share the grid's width, at least 20 pixels each.
void FitPlanDays(TStringGrid& grid)
{
    const int days = grid.ColCount() - 1;
    if (days < 1)
        return;
    const int width = (grid.ClientWidth() - grid.ColWidths(0)) / days - 1;
    for (int col = 1; col <= days; ++col)
        grid.SetColWidths(col, std::max(width, 20));
}

class TPlanDaysFitter : public QObject {
public:
    explicit TPlanDaysFitter(TStringGrid& grid) : QObject(&grid), grid_(grid) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            FitPlanDays(grid_);
        return false;
    }

private:
    TStringGrid& grid_;
};

}  // namespace

TStringGrid* NewPlanGrid(QWidget* parent, std::function<int32_t(int day, int row)> color,
                         std::function<TDateTime()> start)
{
    auto* grid = new TStringGrid(parent);
    grid->setObjectName("SGMedia");
    grid->SetFixedCols(1);
    grid->SetFixedRows(3);
    grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect);
    grid->SetDefaultColWidth(24);
    grid->viewport()->installEventFilter(new TPlanDaysFitter(*grid));  // owned by the grid
    grid->OnDrawCell = [grid, color = std::move(color), start = std::move(start)](
                           int col, int row, const TRect& rect, TGridDrawState state) {
        TCanvas& canvas = grid->Canvas();
        const bool day = col >= 1 && row >= 3;
        int32_t fill = day ? color(col - 1, row - 3) : 0xE0E0E0;
        if (day && fill == 0xFFFFFF && DayOfWeekMon0(start() + col - 1) > 4)
            fill = 0xF0F0FF;
        if (state & gdSelected)
            fill = ScaleColor(fill, 0.7);
        canvas.Brush.Color = fill;
        canvas.FillRect(rect);
        canvas.Font.Color = ContrastTextColor(fill);
        canvas.TextRect(rect, rect.Left + 2, rect.Top + 2, grid->Cells(col, row));
    };
    return grid;
}

void ShowPlanHeaders(TStringGrid& grid, TDateTime start, int days, const std::vector<double>& times)
{
    grid.SetColCount(days + 1);
    grid.SetRowCount(std::max<int>(static_cast<int>(times.size()), 1) + 3);
    grid.SetColWidths(0, 70);
    FitPlanDays(grid);
    grid.SetCells(0, 0, "ДН");
    grid.SetCells(0, 1, "Дата");
    grid.SetCells(0, 2, "Итого");
    for (int d = 0; d < days; ++d) {
        grid.SetCells(d + 1, 0, DayShortName(DayOfWeekMon0(start + d)));
        grid.SetCells(d + 1, 1, FormatDateTime("d", start + d));
    }
    for (size_t r = 0; r < times.size(); ++r)
        grid.SetCells(0, static_cast<int>(r) + 3, DayTimeToText(1, times[r]));
}
