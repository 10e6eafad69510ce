/*
 * Builds the widgets the minilist windows share: message boxes, period edits with their header,
 * the mode check list and the plan grid. The plan grid works through callbacks: at each paint it
 * asks the window for the start date, the time row and the cell colour, so a changed plan needs no
 * new grid. Two event filters on its viewport serve it, one refitting the day columns on resize,
 * the other keeping the cell under the mouse, which the painting reads. ShowPlanHeaders sizes the
 * grid and writes its heads. Callback rows start below the three fixed rows, so grid row 3 is plan
 * row 0.
 */
#include "office/minilists/MinilistDialogs.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "office/minilists/MinilistModel.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/OfficeTypes.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/Grids.h"
#include "platform/ui/TypedEdit.h"
#include "shared/APHeadLabel.h"
#include "shared/Engine.h"
#include "shared/ZM_Grids.h"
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
    // The type indexes the four keys, so mtCustom and above must stay out; such a box without a
    // window caption keeps an empty title.
    if (request.title.empty() && type < mtCustom) {
        static const char* const keys[] = {"Warning", "Error", "Information", "Confirm"};
        // Without a language object the English key itself becomes the title.
        request.title = Lang ? Lang->GetSectionText("Dialog", keys[type], keys[type]) : keys[type];
    }
    request.text = std::string(text);
    request.type = type;
    request.buttons = buttons;
    return Dialogs().MessageDialog(request);
}

TAPHeadLabel* NewPeriodHeader(QWidget* parent)
{
    auto* header = new TAPHeadLabel(parent);
    header->setObjectName("HDSetDate");
    header->SetCaption("Период");
    header->Gradient().SetStyle(gsLeft);
    // A layout would squeeze the caption to its first letters.
    header->setMinimumWidth(header->fontMetrics().horizontalAdvance("Период") + 24);
    return header;
}

void ShowHeadSetDate(TAPHeadLabel& header, const QDateEdit& start, const QDateEdit& end,
                     TDateTime shownStart, TDateTime shownEnd)
{
    // The edits hold whole dates while the period may carry a time of day, so the fraction is
    // dropped first: 15.03 at noon matches an edit showing 15.03.
    const bool shown = FromQDate(start.date()) == std::floor(shownStart) &&
                       FromQDate(end.date()) == std::floor(shownEnd);
    header.Gradient().SetStartColor(shown ? clSilver : clLime);
    header.Gradient().SetEndColor(shown ? clWhite : clGreen);
}

void SetMonthFromToday(QDateEdit& start, QDateEdit& end)
{
    const TDateTime today = std::floor(CurrentClock().NowDateTime());
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    DecodeDate(today, year, month, day);
    start.setDate(ToQDate(today));
    // The length of the current month is added, not a calendar month: 15.03.2026 gives 15.04.2026,
    // but 31.01.2026 plus 31 days gives 03.03.2026.
    end.setDate(ToQDate(today + DaysInAMonth(year, month)));
}

TStringGrid* NewMinilistGrid(QWidget* parent, const char* name,
                             std::initializer_list<const char*> headers, int fixedRows)
{
    auto* grid = new TStringGrid(parent);
    grid->setObjectName(name);
    grid->SetColCount(static_cast<int>(headers.size()));
    // One blank row stays below the fixed ones, so a grid with one header row starts with 2 rows.
    grid->SetRowCount(fixedRows + 1);
    grid->SetFixedCols(0);
    grid->SetFixedRows(fixedRows);
    grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    int col = 0;
    // The headers fill row 0 from the left; further fixed rows stay blank for the caller.
    for (const char* header : headers)
        grid->SetCells(col++, 0, header);
    return grid;
}

QListWidget* NewSpecialModeList(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName("RxDeniedMode");
    // The item's index is its bit number in the mask, so ShowDenied and GetDenied depend on this
    // order.
    for (const TSpecialMode& mode : SpecialModes) {
        auto* item = new QListWidgetItem(
            QString::fromUtf8(mode.Caption.data(), qsizetype(mode.Caption.size())), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // Windows colour values keep blue in the high byte.
        const int32_t c = mode.Color;
        // 0x3399CC splits into red 0xCC, green 0x99 and blue 0x33.
        const QColor colour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        item->setBackground(colour);
        // The text contrasts with its background: 0x404040 has lightness 64 and gets white text.
        item->setForeground(colour.lightness() < 128 ? Qt::white : Qt::black);
    }
    // Every mode in sight: a dialog's layout would otherwise squeeze the list to a few rows.
    list->setMinimumHeight(list->sizeHintForRow(0) * list->count() + 2 * list->frameWidth());
    return list;
}

// Bit i checks item i: mask 5 checks items 0 and 2. Bits beyond the last item are not shown, so
// GetDenied does not give them back.
void ShowDenied(QListWidget& list, int denied)
{
    for (int i = 0; i < list.count(); ++i)
        list.item(i)->setCheckState((denied >> i) & 1 ? Qt::Checked : Qt::Unchecked);
}

// The reverse of ShowDenied: checked items 0 and 2 give 1 + 4 = 5.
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
    // Column 0 holds the times; a grid without day columns returns early, before the division by
    // their number.
    const int days = grid.ColCount() - 1;
    if (days < 1)
        return;
    // Each share loses one pixel for the grid line: a client width of 1000 with a 70-pixel time
    // column and 7 days gives 930 / 7 - 1 = 131. With 120 days the result is 6, so the minimum
    // applies and the columns run past the visible width.
    const int width = (grid.ClientWidth() - grid.ColWidths(0)) / days - 1;
    for (int col = 1; col <= days; ++col)
        grid.SetColWidths(col, std::max(width, 20));
}

// Refits the day columns whenever the watched viewport is resized. The grid is its parent and
// deletes it, so the reference stays valid for as long as events arrive.
class TPlanDaysFitter : public QObject {
public:
    explicit TPlanDaysFitter(TStringGrid& grid) : QObject(&grid), grid_(grid) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            FitPlanDays(grid_);
        // False passes the event on, so the grid still handles its own resizing.
        return false;
    }

private:
    TStringGrid& grid_;
};

// The column and row under the mouse and the hint box that names the cell's date and time.
// The box is a child of the grid's viewport, so it moves with the mouse and goes when the
// mouse leaves a day cell.
class TPlanGridHover : public QObject {
public:
    TPlanGridHover(TStringGrid& grid, std::function<TDateTime()> start,
                   std::function<std::optional<TPlanRow>(int row)> rowOf)
        : QObject(&grid), grid_(grid), start_(std::move(start)), rowOf_(std::move(rowOf)),
          hint_(new QLabel(grid.viewport()))
    {
        hint_->setObjectName("PlanHint");
        hint_->setStyleSheet("background: #FFFFE0; color: black; border: 1px solid black;"
                             "padding: 1px;");
        // The box lies at the mouse; if it took mouse events, the viewport would lose them and the
        // hint would flicker.
        hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
        hint_->hide();
        // Without tracking Qt reports moves only while a button is held.
        grid.viewport()->setMouseTracking(true);
        grid.viewport()->installEventFilter(this);
    }

    // Grid coordinates with the fixed cells counted in, -1 for none; the paint callback in
    // NewPlanGrid reads them.
    int Col = -1;
    int Row = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            int col = -1;
            int row = -1;
            grid_.MouseToCell(at.x(), at.y(), col, row);
            // A repaint is needed only when the mouse enters another cell, whereas the hint
            // follows each move.
            if (col != Col || row != Row) {
                Col = col;
                Row = row;
                grid_.viewport()->update();
            }
            ShowHint(at);
        } else if (event->type() == QEvent::Leave) {
            // Clearing the cell before the repaint removes the marks of the hovered row and
            // column.
            Col = Row = -1;
            hint_->hide();
            grid_.viewport()->update();
        }
        return false;
    }

private:
    void ShowHint(QPoint at)
    {
        // Row 5 asks for plan row 2; the fixed rows, a grid without rowOf and rows outside the
        // plan give no hint.
        const std::optional<TPlanRow> row = rowOf_ && Row >= 3 ? rowOf_(Row - 3) : std::nullopt;
        if (!row || Col < 1) {
            hint_->hide();
            return;
        }
        hint_->setText(QString::fromStdString(PlanHintText(start_(), Col - 1, row->Time)));
        // The box must take the new text's size before its width is used to keep it inside the
        // grid.
        hint_->adjustSize();
        // From the mouse to the right, its top 8 pixels above it, kept inside the grid.
        const int x = std::max(0, std::min(at.x(), grid_.viewport()->width() - hint_->width()));
        const int y = std::max(0, at.y() - 8);
        hint_->move(x, y);
        hint_->show();
        hint_->raise();
    }

    TStringGrid& grid_;
    // A callback rather than a date, so the hint follows a period changed after the grid was made.
    std::function<TDateTime()> start_;
    std::function<std::optional<TPlanRow>(int row)> rowOf_;
    QLabel* hint_;
};

}  // namespace

// The order of the steps matters. Selection comes first and turns white into the highlight, so a
// selected free cell misses the weekend tint. Hovering comes last and darkens whatever was chosen:
// a white weekend cell becomes 0xF0F0FF and is then scaled by 0.8.
int32_t PlanDayCellFill(int32_t color, bool selected, bool weekend, bool hovered, int32_t highlight)
{
    if (selected)
        color = color == 0xFFFFFF ? highlight : ScaleColor(color, 0.7);
    if (color == 0xFFFFFF && weekend)
        color = 0xF0F0FF;
    if (hovered)
        color = ScaleColor(color, 0.8);
    return color;
}

std::string PlanHintText(TDateTime start, int day, double time)
{
    return FormatDateTime("ddddd", start + day) + " " + DayTimeToText(1, time);
}

TStringGrid* NewPlanGrid(QWidget* parent, std::function<int32_t(int day, int row)> color,
                         std::function<TDateTime()> start,
                         std::function<std::optional<TPlanRow>(int row)> rowOf)
{
    auto* grid = new TStringGrid(parent);
    grid->setObjectName("SGMedia");
    grid->SetFixedCols(1);
    grid->SetFixedRows(3);
    grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect);
    grid->SetDefaultColWidth(24);
    grid->viewport()->installEventFilter(new TPlanDaysFitter(*grid));  // owned by the grid
    // Takes copies of start and rowOf, so it must be made before the paint callback below moves
    // them away. Without rowOf it still tracks the mouse, but shows no hint and marks nothing.
    const auto* hover = new TPlanGridHover(*grid, start, rowOf);     // owned by the grid
    // Runs for one cell at a time. The captured grid and hover pointers stay valid because the
    // callback belongs to the grid, which also owns the hover object.
    grid->OnDrawCell = [grid, hover, color = std::move(color), start = std::move(start),
                        rowOf = std::move(rowOf)](int col, int row, const TRect& rect,
                                                  TGridDrawState state) {
        TCanvas& canvas = grid->Canvas();
        const bool hoveredCol = rowOf && col == hover->Col;
        const bool hoveredRow = rowOf && row == hover->Row;
        const std::optional<TPlanRow> timeRow =
            rowOf && row >= 3 ? rowOf(row - 3) : std::optional<TPlanRow>{};
        // The canvas is shared by all cells, so both ways out put the font style back.
        const TFontStyles style = canvas.Font.Style;
        if (col == 0 || row < 3) {
            // The times on their rows' colours, the weekday rows red on weekends; the hovered
            // row's time and the hovered day's heads flat and bold.
            const bool hovered = col == 0 ? hoveredRow && timeRow : hoveredCol && col > 0;
            canvas.Font.Style = hovered ? fsBold : 0;
            // Three cases: a time cell on its row's colour, other cells of column 0 in the default
            // look, and day heads, red where the weekday counted from Monday is 5 or 6.
            if (col == 0 && timeRow)
                GridDrawCellText(*grid, col, row, rect, timeRow->Color, clDefault,
                                 hovered ? 0 : 0.8, 2, 2);
            else if (col == 0)
                GridDrawCellDefault(*grid, col, row, rect, 0.8, 2, 2);
            else
                GridDrawCellText(*grid, col, row, rect, grid->FixedColor(),
                                 DayOfWeekMon0(start() + col - 1) > 4 ? clRed : clBlack,
                                 hovered ? 0 : 0.8, 2, 2);
            canvas.Font.Style = style;
            return;
        }
        int32_t fill = color(col - 1, row - 3);
        // The cell's moment is start plus day plus time: from 16.03, column 3 at 10:30 is 18.03
        // 10:30. Grey is set before the marks are added, so a passed cell is no longer white and
        // gets no weekend tint, yet still darkens when selected or hovered.
        if (timeRow && start() + col - 1 + timeRow->Time < CurrentClock().NowDateTime())
            fill = 0xC0C0C0;
        fill = PlanDayCellFill(fill, state & gdSelected,
                               DayOfWeekMon0(start() + col - 1) > 4, hoveredCol || hoveredRow,
                               ColorToRGB(clHighlight));
        canvas.Font.Style = fsBold;
        GridDrawCellText(*grid, col, row, rect, fill, clDefault, 0, 2, 2);
        canvas.Font.Style = style;
    };
    return grid;
}

void ShowPlanHeaders(TStringGrid& grid, TDateTime start, int days, const std::vector<double>& times)
{
    grid.SetColCount(days + 1);
    // An empty plan keeps one row below the fixed ones, 4 in all; three times give 6.
    grid.SetRowCount(std::max<int>(static_cast<int>(times.size()), 1) + 3);
    // The time column's width comes first, since FitPlanDays divides what it leaves over.
    grid.SetColWidths(0, 70);
    FitPlanDays(grid);
    grid.SetCells(0, 0, "ДН");
    grid.SetCells(0, 1, "Дата");
    grid.SetCells(0, 2, "Итого");
    // Rows 0 and 1 are written for each day; the daily counts of row 2 are left to the caller.
    for (int d = 0; d < days; ++d) {
        grid.SetCells(d + 1, 0, DayShortName(DayOfWeekMon0(start + d)));
        grid.SetCells(d + 1, 1, FormatDateTime("d", start + d));
    }
    for (size_t r = 0; r < times.size(); ++r)
        grid.SetCells(0, static_cast<int>(r) + 3, DayTimeToText(1, times[r]));
}
