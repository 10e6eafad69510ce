/*
 * Shows and edits the periods of special broadcast modes in a window with a five-week calendar, a
 * list and the controls for one period. list_ holds the stored periods, and a row of LBList is an
 * index into it. Moments are milliseconds on the day-number scale, so a day number times MsPerDay
 * is that day's midnight. An added or edited period goes from Controls() through the checks to the
 * table, then LoadExclusions() rereads everything and the period is selected again. VerifyBtn()
 * sets the buttons from the current state, and loading_ keeps it quiet while code fills the
 * controls.
 */
#include "office/advertising/F_Exclusion.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvNetRows.h"
#include "office/advertising/AdvWidgets.h"
#include "office/minilists/MinilistModel.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/OfficeTypes.h"
#include "office/shell/Selradio.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RangeEdit.h"
#include "platform/ui/TypedEdit.h"
#include "shared/Engine.h"
#include "shared/ZMSetIni.h"
#include "shared/ZM_Grids.h"

namespace {

// QPointer turns null when the window is deleted, so after a close the next request builds a new
// one.
QPointer<TFExclusion> OpenWindow;
constexpr int Weeks = 5;

QDate DayToQDate(int64_t day)
{
    // 30.12.1899 is day 0 of TDateTime. Day 46097 gives 16.03.2026, and QDateToDay() turns that
    // date back into 46097.
    return QDate(1899, 12, 30).addDays(day);
}

int64_t QDateToDay(const QDate& date)
{
    return QDate(1899, 12, 30).daysTo(date);
}

int64_t NowMoment()
{
    return MomentOf(Now());
}

TColor ModeColor(int fmode)
{
    // Entry 0 of SpecialModes serves an unknown mode, so modes 0 to 4 use entries 1 to 5.
    return fmode < 0 || fmode > 4
               ? static_cast<TColor>(SpecialModes[0].Color)
               : static_cast<TColor>(SpecialModes[static_cast<size_t>(fmode + 1)].Color);
}

QString ModeCaption(int fmode)
{
    if (fmode < 0 || fmode > 4)
        return "---";
    const std::string_view caption = SpecialModes[static_cast<size_t>(fmode + 1)].Caption;
    return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

}  // namespace

TFExclusion::TFExclusion(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("FExclusion");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8("Редактор особых режимов вещания"));

    SGCalendar = new TStringGrid(this);
    SGCalendar->setObjectName("SGCalendar");
    SGCalendar->SetColCount(7);
    SGCalendar->SetRowCount(Weeks + 1);
    SGCalendar->SetFixedRows(1);
    SGCalendar->SetFixedCols(0);
    SGCalendar->SetDefaultColWidth(110);
    SGCalendar->SetDefaultRowHeight(44);
    SGCalendar->SetRowHeights(0, 22);
    SGCalendar->SetDefaultDrawing(false);
    SGCalendar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SGCalendar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SGCalendar->setFixedSize(7 * 111 + 4, 22 + Weeks * 45 + 4);

    LBList = new QListWidget(this);
    LBList->setObjectName("LBList");
    auto* modes = new QGroupBox(QString::fromUtf8("Режим"), this);
    LBDenied = new QListWidget(modes);
    LBDenied->setObjectName("LBDenied");
    // Lines are added in mode order, because Controls() takes the row number as the mode.
    for (int m = 0; m < 5; ++m) {
        auto* item = new QListWidgetItem(ModeCaption(m), LBDenied);
        const TColor color = ModeColor(m);
        item->setBackground(ToQColor(color));
        item->setForeground(ToQColor(ContrastTextColor(color)));
    }
    LBDenied->setFixedHeight(5 * 20 + 6);
    (new QVBoxLayout(modes))->addWidget(LBDenied);

    DateStart = new QDateEdit(this);
    DateStart->setObjectName("DateStart");
    TimeStart = new QTimeEdit(this);
    TimeStart->setObjectName("TimeStart");
    DateEnd = new QDateEdit(this);
    DateEnd->setObjectName("DateEnd");
    TimeEnd = new QTimeEdit(this);
    TimeEnd->setObjectName("TimeEnd");
    for (QDateEdit* edit : {DateStart, DateEnd}) {
        edit->setDisplayFormat("dd.MM.yyyy");
        edit->setCalendarPopup(true);
        PrepareTypedEdit(*edit);
    }
    for (QTimeEdit* edit : {TimeStart, TimeEnd}) {
        edit->setDisplayFormat("HH:mm");
        edit->setCurrentSection(QDateTimeEdit::MinuteSection);
        PrepareTypedEdit(*edit);
    }
    RxCopy = new TIntEdit(this);
    RxCopy->setObjectName("RxCopy");
    RxCopy->setRange(1, 366);
    RxCopy->setValue(7);
    auto* times = new QFormLayout;
    auto* start = new QHBoxLayout;
    start->addWidget(DateStart);
    start->addWidget(TimeStart);
    auto* end = new QHBoxLayout;
    end->addWidget(DateEnd);
    end->addWidget(TimeEnd);
    times->addRow(QString::fromUtf8("Включить"), start);
    times->addRow(QString::fromUtf8("Выключить"), end);
    times->addRow(QString::fromUtf8("Повторить через (дни)"), RxCopy);

    SBAdd = NewAdvButton(this, "SBAdd", "Добавить включение режима");
    SBDel = NewAdvButton(this, "SBDel", "Удалить");
    SBEdit = NewAdvButton(this, "SBEdit", "Изменить");
    SBClear = NewAdvButton(this, "SBClear", "Очистить от прошедших");
    SBCopy = NewAdvButton(this, "SBCopy", "Повторить");
    SBClose = NewAdvButton(this, "SBClose", "Закрыть");
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {SBAdd, SBEdit, SBDel, SBCopy, SBClear})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(SBClose);

    auto* controls = new QVBoxLayout;
    controls->addWidget(modes);
    controls->addLayout(times);
    controls->addLayout(buttons, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(SGCalendar);
    top->addLayout(controls);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(LBList, 1);
    resize(1180, 620);
    if (SeveralStations)
        setWindowTitle(windowTitle() + " " + QString::fromStdString(ZMIni.StationName));

    const int64_t today = static_cast<int64_t>(Date());
    // AdvWeekday() counts from Monday as 0. For Thursday 19.03.2026, day 46100, this is 46100 - 3
    // - 7 = 46090, Monday 09.03.2026, so today falls in the second week shown.
    firstDay_ = today - AdvWeekday(today) - 7;
    for (int d = 0; d < 7; ++d)
        SGCalendar->SetCells(d, 0, DayName(d));
    for (int week = 0; week < Weeks; ++week)
        for (int d = 0; d < 7; ++d) {
            const int64_t day = firstDay_ + week * 7 + d;
            std::string text = FormatDateTime("dd.mm", static_cast<TDateTime>(day));
            if (day == today)
                text += " (сегодня)";
            else if (day == today + 1)
                text += " (завтра)";
            SGCalendar->SetCells(d, week + 1, text);
        }
    SGCalendar->OnDrawCell = [this](int col, int row, const TRect& rect, TGridDrawState) {
        DrawCell(col, row, rect);
    };
    connect(SGCalendar, &TStringGrid::SelectionChanged, this, [this] {
        if (!loading_)
            SGCalendarClick(SGCalendar->Col(), SGCalendar->Row());
    });
    // Of the two list signals only the click loads a period into the controls. A change of the
    // current row from code just refreshes the buttons and leaves the entered values alone.
    connect(LBList, &QListWidget::itemClicked, this, [this] { LBListClick(); });
    connect(LBList, &QListWidget::currentRowChanged, this, [this] { VerifyBtn(); });
    for (QDateEdit* edit : {DateStart, DateEnd})
        connect(edit, &QDateEdit::dateChanged, this, [this] { VerifyBtn(); });
    for (QTimeEdit* edit : {TimeStart, TimeEnd})
        connect(edit, &QTimeEdit::timeChanged, this, [this] { VerifyBtn(); });
    connect(RxCopy, &QSpinBox::valueChanged, this, [this] { VerifyBtn(); });
    connect(SBAdd, &QPushButton::clicked, this, &TFExclusion::SBAddClick);
    connect(SBEdit, &QPushButton::clicked, this, &TFExclusion::SBEditClick);
    connect(SBDel, &QPushButton::clicked, this, &TFExclusion::SBDelClick);
    connect(SBClear, &QPushButton::clicked, this, &TFExclusion::SBClearClick);
    connect(SBCopy, &QPushButton::clicked, this, &TFExclusion::SBCopyClick);
    connect(SBClose, &QPushButton::clicked, this, &QWidget::close);

    LoadExclusions();
    // Tomorrow is 8 to 14 days after firstDay_: on a Monday 8 gives column 1, row 2, on a Sunday
    // 14 gives column 0, row 3.
    const int64_t tomorrow = today + 1 - firstDay_;
    // Column and row are set one after the other, so the selection handler is held off until the
    // cell is final and then called once.
    loading_ = true;
    SGCalendar->SetCol(static_cast<int>(tomorrow % 7));
    SGCalendar->SetRow(static_cast<int>(tomorrow / 7) + 1);
    loading_ = false;
    SGCalendarClick(SGCalendar->Col(), SGCalendar->Row());
}

// Reads the stored periods anew and rebuilds the lines. Clearing drops the current row, so callers
// that want one select it afterwards. If the read throws, list_ and the lines keep their former
// content.
void TFExclusion::LoadExclusions()
{
    list_ = ::LoadExclusions();
    // Without the blocker clear() could run VerifyBtn() while the lines do not match list_.
    const QSignalBlocker blocker(LBList);
    LBList->clear();
    for (const TExclusionPeriod& period : list_) {
        auto* item = new QListWidgetItem(
            ModeCaption(period.Mode) + "   " + QString::fromStdString(MomentText(period.Start)) +
                "  --->  " + QString::fromStdString(MomentText(period.End)),
            LBList);
        const TColor color = ModeColor(period.Mode);
        item->setBackground(ToQColor(color));
        item->setForeground(ToQColor(ContrastTextColor(color)));
    }
    SGCalendar->viewport()->update();
    VerifyBtn();
}

TExclusionPeriod TFExclusion::Controls() const
{
    TExclusionPeriod period;
    period.Mode = static_cast<int16_t>(std::max(0, LBDenied->currentRow()));
    // The division drops seconds: 12:34:56 is 45296000 ms, 754 whole minutes, and becomes
    // 45240000.
    period.Start = QDateToDay(DateStart->date()) * MsPerDay +
                   QTime(0, 0).msecsTo(TimeStart->time()) / 60000 * 60000;
    period.End = QDateToDay(DateEnd->date()) * MsPerDay +
                 QTime(0, 0).msecsTo(TimeEnd->time()) / 60000 * 60000;
    return period;
}

void TFExclusion::ShowPeriod(const TExclusionPeriod& period)
{
    // The date and time edits emit their own change signals. The flag makes VerifyBtn() ignore the
    // half-filled states, and the call at the end judges the finished period.
    loading_ = true;
    LBDenied->setCurrentRow(period.Mode < 0 || period.Mode > 4 ? 0 : period.Mode);
    DateStart->setDate(DayToQDate(period.Start / MsPerDay));
    TimeStart->setTime(QTime(0, 0).addMSecs(static_cast<int>(period.Start % MsPerDay)));
    DateEnd->setDate(DayToQDate(period.End / MsPerDay));
    TimeEnd->setTime(QTime(0, 0).addMSecs(static_cast<int>(period.End % MsPerDay)));
    loading_ = false;
    VerifyBtn();
}

void TFExclusion::SGCalendarClick(int col, int row)
{
    if (row < 1)
        return;
    // Row 1 is the first week: with firstDay_ 46090, column 3 of row 3 is 46090 + 14 + 3 = 46107,
    // 26.03.2026.
    const int64_t day = firstDay_ + 7 * (row - 1) + col;
    // The day is tried as a whole, from midnight to midnight, in the mode selected now. If a
    // stored period is found for it, that one is shown instead; otherwise row -1 clears the list's
    // selection.
    TExclusionPeriod period{static_cast<int16_t>(std::max(0, LBDenied->currentRow())),
                            day * MsPerDay, (day + 1) * MsPerDay};
    const int found = FindInterval(list_, period);
    {
        // The controls still hold the former period here, so VerifyBtn() has to wait for
        // ShowPeriod().
        const QSignalBlocker blocker(LBList);
        LBList->setCurrentRow(found);
    }
    if (found >= 0)
        period = list_[static_cast<size_t>(found)];
    ShowPeriod(period);
    SGCalendar->viewport()->update();
}

void TFExclusion::LBListClick()
{
    const int index = LBList->currentRow();
    if (index >= 0 && index < static_cast<int>(list_.size()))
        ShowPeriod(list_[static_cast<size_t>(index)]);
}

// Finds a period by its start, because a reload may have moved it to another row. With no match
// the current row stays as it is.
void TFExclusion::Select(int64_t start)
{
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i].Start == start) {
            LBList->setCurrentRow(static_cast<int>(i));
            return;
        }
}

bool TFExclusion::Accepted(const TExclusionPeriod& period)
{
    // The check gives a verdict and a text: a refusal shows the text and ends, an overlong period
    // leaves the decision to the user.
    const TPeriodCheckResult check = CheckDateTimes(period, NowMoment());
    switch (check.Check) {
        case TPeriodCheck::Refused:
            RuleError(check.Message);
            return false;
        case TPeriodCheck::AskLong:
            return RuleConfirm(check.Message);
        case TPeriodCheck::Accepted:
            break;
    }
    return true;
}

void TFExclusion::SBAddClick()
{
    const TExclusionPeriod period = Controls();
    if (!Accepted(period))
        return;
    if (FindInterval(list_, period) >= 0) {
        RuleError("Уже занято!");
        return;
    }
    WriteExclusion(period);
    LoadExclusions();
    Select(period.Start);
}

void TFExclusion::SBEditClick()
{
    const int index = LBList->currentRow();
    if (index < 0 || index >= static_cast<int>(list_.size()))
        return;
    const TExclusionPeriod period = Controls();
    if (!Accepted(period))
        return;
    // index is passed so that the period being changed does not count as an obstacle to itself.
    if (FindInterval(list_, period, index) >= 0) {
        RuleError("Указанное время уже занято другим заданием!");
        return;
    }
    // The second argument is the stored start, which names the period to replace even when the
    // start itself was edited.
    WriteExclusion(period, list_[static_cast<size_t>(index)].Start);
    LoadExclusions();
    Select(period.Start);
}

void TFExclusion::SBDelClick()
{
    const int index = LBList->currentRow();
    if (index < 0 || index >= static_cast<int>(list_.size()))
        return;
    DeleteExclusion(list_[static_cast<size_t>(index)].Start);
    LoadExclusions();
    // The next period moves into the freed row. After the second of two lines is deleted, min(1,
    // 0) selects row 0; an emptied list gives -1, no row.
    LBList->setCurrentRow(std::min(index, LBList->count() - 1));
}

void TFExclusion::SBClearClick()
{
    const int index = LBList->currentRow();
    // -1 stands for no selection. The start is kept instead of the row, because rows shift when
    // earlier periods go.
    const int64_t selected = index >= 0 && index < static_cast<int>(list_.size())
                                 ? list_[static_cast<size_t>(index)].Start
                                 : -1;
    ClearPastExclusions(static_cast<int64_t>(Date()));
    LoadExclusions();
    // Selects the remembered period if it is still there, otherwise the first one in the list that
    // starts later.
    if (selected >= 0)
        for (size_t i = 0; i < list_.size(); ++i)
            if (list_[i].Start >= selected) {
                LBList->setCurrentRow(static_cast<int>(i));
                break;
            }
}

void TFExclusion::SBCopyClick()
{
    const int index = LBList->currentRow();
    if (index < 0 || index >= static_cast<int>(list_.size()))
        return;
    // The stored period is copied, not the one in the controls, so unsaved edits have no effect.
    // Start and end move by the same number of days, which keeps the times and the length.
    TExclusionPeriod period = list_[static_cast<size_t>(index)];
    period.Start += RxCopy->value() * MsPerDay;
    period.End += RxCopy->value() * MsPerDay;
    if (FindInterval(list_, period) >= 0) {
        RuleError("Указанное время уже занято другим заданием!");
        return;
    }
    WriteExclusion(period);
    LoadExclusions();
    Select(period.Start);
}

void TFExclusion::VerifyBtn()
{
    if (loading_)
        return;
    const int index = LBList->currentRow();
    const bool selected = index >= 0 && index < static_cast<int>(list_.size());
    SBDel->setEnabled(selected);
    SBEdit->setEnabled(selected);
    RxCopy->setVisible(selected);
    // Only overlap decides here; a period already past leaves the button enabled and is refused by
    // Accepted() on the click.
    SBAdd->setEnabled(FindInterval(list_, Controls()) < 0);
    // A repeat must not end before now. At 12:00 on 16.03.2026 a period that ended on 10.03 at
    // 00:00 can be repeated after 7 days, but not after 6. Testing selected first keeps list_ from
    // being indexed with -1.
    SBCopy->setEnabled(selected &&
                       list_[static_cast<size_t>(index)].End + RxCopy->value() * MsPerDay >=
                           NowMoment());
}

void TFExclusion::DrawCell(int col, int row, const TRect& rect)
{
    if (row == 0) {
        const TColor text = col >= 5 ? static_cast<TColor>(0x0000C0) : clWindowText;
        GridDrawCellText(*SGCalendar, col, row, rect, SGCalendar->FixedColor(), text, 0.85, 1, 2);
        return;
    }
    const int64_t day = firstDay_ + 7 * (row - 1) + col;
    const int64_t today = static_cast<int64_t>(Date());
    TColor back = clWindow;
    // The order matters: a past day keeps its own colour even when selected, and the weekend
    // columns get theirs only if neither case applies.
    if (day < today)
        back = clInactiveBorder;
    else if (row == SGCalendar->Row() && col == SGCalendar->Col())
        back = clHighlight;
    else if (col >= 5)
        back = static_cast<TColor>(0xF0F0FF);
    GridDrawCellText(*SGCalendar, col, row, rect, back, clDefault, 0.85, 0, 0);
    TCanvas& canvas = SGCalendar->Canvas();
    const int64_t dayStart = day * MsPerDay;
    const int64_t dayEnd = dayStart + MsPerDay;
    for (const TExclusionPeriod& period : list_) {
        // The end is exclusive: a period ending at midnight leaves no bar on the following day.
        if (period.Start >= dayEnd || period.End <= dayStart)
            continue;
        // The bar starts as wide as the cell, so a period over several days runs on from cell to
        // cell; only the day it starts or ends is cut. In a cell 110 wide, 06:00 to 18:00 spans 27
        // to 82.
        TRect bar = rect;
        bar.Top = rect.Bottom - 12;
        bar.Bottom = rect.Bottom - 1;
        if (period.Start > dayStart)
            bar.Left =
                rect.Left + static_cast<int>((period.Start - dayStart) * rect.Width() / MsPerDay);
        if (period.End < dayEnd)
            bar.Right =
                rect.Left + static_cast<int>((period.End - dayStart) * rect.Width() / MsPerDay);
        canvas.Brush.Color = ModeColor(period.Mode);
        canvas.FillRect(bar);
    }
}

void ShowExclusionEditor()
{
    // If the constructor throws, as when the table cannot be read, make_unique() frees the memory
    // and no half-built window remains.
    ShowSingleWindow(OpenWindow, [] { return std::make_unique<TFExclusion>(); });
}
