/*
 * Runs the modal dialog that edits one minilist's air-time plan; Plan holds the data and the
 * widgets show it. Period changes go through SBSetDateClick, which limits the dates, stores them
 * in Plan and calls LoadMonth; that reads the plan again and refreshes headers, marks, details and
 * buttons. Placing and time edits change Plan first and then reload, except for a changed wait.
 * Throughout, plan row = grid row − 3 and day = grid column − 1. The selected row's time, wait and
 * colour are kept as the reference for the time buttons.
 */
#include "office/minilists/F_IMediaPlanWindow.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QCursor>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "office/minilists/FInfoExpTxtPGWindow.h"
#include "office/minilists/GridFilterPanel.h"
#include "office/minilists/MediaPlanPrint.h"
#include "office/minilists/MinilistDialogs.h"
#include "office/minilists/MinilistModel.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/OfficeTypes.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/Grids.h"
#include "platform/ui/TypedEdit.h"
#include "shared/APHeadLabel.h"
#include "shared/Engine.h"

// The order matters: the filter panel and Plan.Shown have to exist before the first load, which
// happens in the last statement. Messages from that load therefore appear while the constructor is
// still running.
TFr_IMediaPlan::TFr_IMediaPlan(const std::string& name, QWidget* parent) : QDialog(parent)
{
    setObjectName("Fr_IMediaPlan");
    resize(1100, 560);
    Plan.Current = name;
    ShowCaption();
    auto* layout = new QVBoxLayout(this);
    auto* period = new QHBoxLayout;
    HDSetDate = NewPeriodHeader(this);
    DEStart = NewMinilistDateEdit(this, "DEStart");
    DEEnd = NewMinilistDateEdit(this, "DEEnd");
    SBSetDate = new QPushButton("Применить", this);
    SBSetDate->setObjectName("SBSetDate");
    RGEvery = new QCheckBox("В каждый", this);
    RGEvery->setObjectName("RGEvery");
    RxStep = new QSpinBox(this);
    RxStep->setObjectName("RxStep");
    RxStep->setRange(1, 32);
    EItog = new QLabel(this);
    EItog->setObjectName("EItog");
    SBFile = new QPushButton("Файл", this);
    SBFile->setObjectName("SBFile");
    PopPrint = new QMenu(this);
    PopPrint->setObjectName("PopPrint");
    SBExport = PopPrint->addAction("Медиаплан в файл");
    SBExport->setObjectName("SBExport");
    SBtxtPG = PopPrint->addAction("Экспорт в txt (PG)");
    SBtxtPG->setObjectName("SBtxtPG");
    SBTomor = new QPushButton("Период", this);
    SBTomor->setObjectName("SBTomor");
    PopTomor = new QMenu(this);
    PopTomor->setObjectName("PopTomor");
    // Looks the minilist up at every use, because a reload rebuilds Plan.Lists and a kept pointer
    // would dangle. Gives null when the current name is not among the lists.
    const auto current = [this]() -> const TInfoBlock* {
        return Plan.CurrentIndex >= 0 ? &Plan.Lists[size_t(Plan.CurrentIndex)] : nullptr;
    };
    // Dates are counted in days with the time of day as the fraction, so the floor gives midnight
    // today and adding 1 gives tomorrow.
    const auto today = [] { return std::floor(CurrentClock().NowDateTime()); };
    PopTomor->addAction("C сегодня / активного дня", this, [this, current, today] {
        ApplyMenuPeriod(PeriodFromDay(current(), today()));
    })->setObjectName("C1");
    PopTomor->addAction("С завтра / активного дня", this, [this, current, today] {
        ApplyMenuPeriod(PeriodFromDay(current(), today() + 1));
    })->setObjectName("N1");
    // CampaignPeriod takes a reference, unlike PeriodFromDay, so a null minilist has to be stopped
    // here.
    QAction* firstMonth = PopTomor->addAction("С первого назначения месяц", this, [this, current] {
        if (const TInfoBlock* list = current())
            ApplyMenuPeriod(CampaignPeriod(*list, false));
    });
    firstMonth->setObjectName("N2");
    QAction* campaign = PopTomor->addAction("Вся кампания", this, [this, current] {
        if (const TInfoBlock* list = current())
            ApplyMenuPeriod(CampaignPeriod(*list, true));
    });
    campaign->setObjectName("N3");
    // Decided at each opening, since a double click in the details can make a minilist of another
    // type current.
    connect(PopTomor, &QMenu::aboutToShow, this, [current, firstMonth, campaign] {
        const TInfoBlock* list = current();
        const bool dated = !list || list->Type == mtAnnounce;
        firstMonth->setEnabled(dated);
        campaign->setEnabled(dated);
    });
    connect(SBTomor, &QPushButton::clicked, this, [this] {
        PopTomor->popup(QCursor::pos() + QPoint(32, 4));
    });
    PopM_SetDeset = new QMenu(this);
    PopM_SetDeset->setObjectName("PopM_SetDeset");
    PopM_SetDeset->addAction("Назначить на пустые", this, [this] { Menu_SetRegion(); })
        ->setObjectName("Menu_SetRegion");
    PopM_SetDeset->addAction("Снять текущий блок", this, [this] { Menu_DesetRegion(); })
        ->setObjectName("Menu_DesetRegion");
    for (QWidget* w :
         std::initializer_list<QWidget*>{HDSetDate, DEStart, DEEnd, SBSetDate, SBTomor, RGEvery, RxStep, EItog, SBFile})
        period->addWidget(w);
    period->addStretch();
    layout->addLayout(period);
    auto* times = new QHBoxLayout;
    RAddTime = new QTimeEdit(this);
    RAddTime->setObjectName("RAddTime");
    RAddTime->setDisplayFormat("HH:mm:ss");
    WAddTime = new QTimeEdit(this);
    WAddTime->setObjectName("WAddTime");
    WAddTime->setDisplayFormat("mm:ss");
    // QTime takes hours and minutes, so the longest wait that can be entered is 15 minutes, not 15
    // seconds.
    WAddTime->setTimeRange(QTime(0, 0), QTime(0, 15));
    PrepareTypedEdit(*RAddTime);
    PrepareTypedEdit(*WAddTime);
    WAddTime->setToolTip("Время ожидания минилистом\r\nокончания песни или джингла");
    SBAdd = new QPushButton("Добавить время", this);
    SBAdd->setObjectName("SBAdd");
    SBChangeTime = new QPushButton("Изменить время", this);
    SBChangeTime->setObjectName("SBChangeTime");
    SBChangeWait = new QPushButton("Изменить время ожидания", this);
    SBChangeWait->setObjectName("SBChangeWait");
    SBDelTime = new QPushButton("Удалить выделенное время", this);
    SBDelTime->setObjectName("SBDelTime");
    times->addWidget(RAddTime);
    times->addWidget(new QLabel("Ждет", this));
    times->addWidget(WAddTime);
    for (QPushButton* button : {SBAdd, SBChangeTime, SBChangeWait, SBDelTime})
        times->addWidget(button);
    times->addStretch();
    layout->addLayout(times);
    // The grid asks these callbacks for colours, start date and row data, so it follows Plan
    // without a copy. The row callback receives a plan row, already without the heading offset,
    // and answers nullopt outside the plan.
    SGMedia = NewPlanGrid(
        this, [this](int day, int row) { return Plan.CellColor(day, row); },
        [this] { return Plan.Start; },
        [this](int row) -> std::optional<TPlanRow> {
            if (row < 0 || row >= static_cast<int>(Plan.Rows.size()))
                return std::nullopt;
            return TPlanRow{Plan.Rows[size_t(row)].Time, Plan.Rows[size_t(row)].Color};
        });
    // A filter change needs a full load, not just a repaint: rows the filter hides are left out of
    // Plan.Rows altogether.
    Filters = new TGridFilterPanel(this, [this] { LoadMonth(); });
    Filters->Filters.TemplateFile = MinilistFilterFile(false);
    Plan.Shown = [this](const TMediaTime& row) {
        return Filters->Filters.Shows(row.Time, row.Color);
    };
    layout->addLayout(Filters->Beside(SGMedia), 1);
    SGCurr = NewMinilistGrid(this, "SGCurr", {"Минилист", "Категория", "Активен", "Длина"});
    SGSets =
        NewMinilistGrid(this, "SGSets", {"Наименование", "Группа(клиент)", "Назначен", "Время"});
    for (TStringGrid* grid : {SGCurr, SGSets}) {
        grid->SetColWidths(0, 260);
        grid->SetColWidths(1, 160);
        grid->SetColWidths(2, 170);
        grid->SetColWidths(3, 90);
    }
    SGCurr->setFixedHeight(2 * SGCurr->DefaultRowHeight() + 6);
    SGSets->setFixedHeight(5 * SGSets->DefaultRowHeight() + 6);
    layout->addWidget(SGCurr);
    layout->addWidget(SGSets);
    SGCurr->viewport()->installEventFilter(this);
    SGSets->viewport()->installEventFilter(this);
    // Set before dateChanged is connected, so the period header is not compared with a Plan that
    // has no period yet.
    SetMonthFromToday(*DEStart, *DEEnd);
    connect(SBSetDate, &QPushButton::clicked, this, [this] { SBSetDateClick(); });
    connect(DEStart, &QDateEdit::dateChanged, this, [this] { ShowHeadSetDate(); });
    connect(DEEnd, &QDateEdit::dateChanged, this, [this] { ShowHeadSetDate(); });
    connect(SGMedia, &TStringGrid::CellDoubleClicked, this, [this] { SGMediaDblClick(); });
    connect(SGCurr, &TStringGrid::CellDoubleClicked, this, [this] { SGCurrDblClick(); });
    connect(SBFile, &QPushButton::clicked, this,
            [this] { PopPrint->popup(QCursor::pos() + QPoint(10, 2)); });
    connect(SBExport, &QAction::triggered, this, [this] { MediaplanPrint(Plan); });
    connect(SBtxtPG, &QAction::triggered, this, [this] { SBtxtPGClick(); });
    connect(SGMedia, &TStringGrid::SelectionChanged, this, [this] { SGMediaClick(); });
    connect(RAddTime, &QTimeEdit::timeChanged, this, [this] { VerifyBtns(); });
    connect(WAddTime, &QTimeEdit::timeChanged, this, [this] { VerifyBtns(); });
    connect(SBAdd, &QPushButton::clicked, this, [this] { SBAddClick(); });
    connect(SBChangeTime, &QPushButton::clicked, this, [this] { SBChangeTimeClick(); });
    connect(SBChangeWait, &QPushButton::clicked, this, [this] { SBChangeWaitClick(); });
    connect(SBDelTime, &QPushButton::clicked, this, [this] { SBDelTimeClick(); });
    SGMedia->viewport()->installEventFilter(this);
    LoadColors();
    SBSetDateClick();
}

// Callers run this before they reload, because Plan.Shown consults the panel while the rows are
// being read.
void TFr_IMediaPlan::LoadColors()
{
    Filters->LoadColors(BlocksTimeColors());
}

// A warning leaves both the edits and the loaded plan as they were. Otherwise the dates take the
// same path as typed ones, limits included: a campaign of 400 days is shown with its end 366 days
// after the start.
void TFr_IMediaPlan::ApplyMenuPeriod(const TPlanPeriod& period)
{
    if (!period.Warning.empty()) {
        MinilistMessage(period.Warning, mtWarning, mbOKOnly);
        return;
    }
    DEStart->setDate(ToQDate(period.Start));
    DEEnd->setDate(ToQDate(period.End));
    SBSetDateClick();
}

void TFr_IMediaPlan::SBSetDateClick()
{
    // The start is capped at the end of 2050. An end on or before the start becomes a week later
    // (10 March to 10 March gives 17 March), and a longer span is cut to 366 days.
    TDateTime start = std::min(FromQDate(DEStart->date()), EncodeDate(2050, 12, 31));
    TDateTime end = FromQDate(DEEnd->date());
    if (end <= start)
        end = start + 7;
    if (end > start + 366)
        end = start + 366;
    // The corrected dates go back into the edits. Their change signals may still compare with the
    // old Plan period, or not fire at all when nothing changed, hence the explicit header update
    // once Plan is set.
    DEStart->setDate(ToQDate(start));
    DEEnd->setDate(ToQDate(end));
    Plan.Start = start;
    Plan.End = end;
    ShowHeadSetDate();
    LoadMonth();
}

// The leading :: picks the free function of the same name; without it the call would resolve to
// this member, which takes no arguments.
void TFr_IMediaPlan::ShowHeadSetDate()
{
    ::ShowHeadSetDate(*HDSetDate, *DEStart, *DEEnd, Plan.Start, Plan.End);
}

void TFr_IMediaPlan::ShowCaption()
{
    setWindowTitle(QString::fromStdString("Медиаплан минилиста :" + Plan.Current));
}

void TFr_IMediaPlan::LoadMonth()
{
    // Only Yes lets the warnings continue; any other answer declines them.
    Plan.Load(Plan.Start, Plan.End, [](const std::string& text) {
        return MinilistMessage(text, mtWarning, mbYesNo) == mrYes;
    });
    // Loading goes on after this message, so the plan can still be viewed. The code below has to
    // cope with a negative CurrentIndex.
    if (Plan.CurrentIndex < 0)
        MinilistMessage("Этот минилист не предназначен для использования в медиаплане", mtError,
                        mbOKOnly);
    std::vector<double> times;
    for (const TMediaTime& row : Plan.Rows)
        times.push_back(row.Time);
    ShowPlanHeaders(*SGMedia, Plan.Start, Plan.Days(), times);
    RGSetsClick();
    ShowTops();
    SGMedia->update();
    // The same grid row may now hold another time, so the reference values, details and buttons
    // are taken afresh.
    SGMediaClick();
}

// Clearing the box as well as disabling it matters: Toggle is passed its checked state, and a tick
// left from an announcement would otherwise carry over to another type.
void TFr_IMediaPlan::RGSetsClick()
{
    const bool announcement =
        Plan.CurrentIndex >= 0 && Plan.Lists[size_t(Plan.CurrentIndex)].Type == mtAnnounce;
    RGEvery->setEnabled(announcement);
    if (!announcement)
        RGEvery->setChecked(false);
}

// Fills the window from the grid built by MediaPlanGrid, cell for cell, so both must keep the same
// layout. Copying starts at row 2 and column 1, leaving the first two rows and the time column
// alone.
void TFr_IMediaPlan::ShowTops()
{
    const TReportGrid grid = MediaPlanGrid(Plan);
    for (int r = 2; r < grid.RowCount(); ++r)
        for (int c = 1; c < grid.ColCount(); ++c)
            SGMedia->SetCells(c, r, grid.Cells(c, r));
    EItog->setText(QString::fromStdString("Итого размещений: " + std::to_string(Plan.Total())));
}

// The name comes from the details row, which is blank for a free cell. Plan already holds the
// placements of the other minilists, so switching needs only a new index, marks and a repaint. The
// index must be set before RGSetsClick and ShowTops, which depend on it.
void TFr_IMediaPlan::SGCurrDblClick()
{
    const std::string name = SGCurr->Cells(0, 1);
    if (name.empty() ||
        MinilistMessage("Перейти к планированию минилиста " + name + " ?", mtConfirmation,
                        mbYesNo) != mrYes)
        return;
    Plan.Current = name;
    Plan.CurrentIndex = Plan.Search(name);
    RGSetsClick();
    ShowCaption();
    ShowTops();
    SGMedia->update();
}

// Grid row 5, column 2 is plan row 2, day 1. The reload follows a refusal too, so the grid shows
// what is stored.
void TFr_IMediaPlan::SGMediaDblClick()
{
    const TGridRect r = SGMedia->Selection();
    const std::string message =
        Plan.Toggle(r.Top - 3, r.Left - 1, RGEvery->isChecked(), RxStep->value());
    if (!message.empty())
        MinilistMessage(message, mtInformation, mbOKOnly);
    LoadMonth();
}

// The selection's corners are inclusive: grid rows 3 to 5 and columns 1 to 7 mean plan rows 0 to 2
// and days 0 to 6. Plan.Region runs once, before the first message is shown, and a single reload
// follows the last.
void TFr_IMediaPlan::Region(bool set)
{
    if (Plan.CurrentIndex < 0)
        return;
    RGEvery->setChecked(false);
    const TGridRect r = SGMedia->Selection();
    for (const std::string& message :
         Plan.Region(set, r.Top - 3, r.Bottom - 3, r.Left - 1, r.Right - 1))
        MinilistMessage(message, mtError, mbOKOnly);
    LoadMonth();
}

void TFr_IMediaPlan::Menu_SetRegion()
{
    Region(true);
}

void TFr_IMediaPlan::Menu_DesetRegion()
{
    Region(false);
}

void TFr_IMediaPlan::SBtxtPGClick()
{
    // Hidden rows are already absent from Plan, so this only informs the user and the export goes
    // on.
    if (Filters->Filters.CheckFilters())
        MinilistMessage(
            "Установлена фильтрация блоков. В план будут включены только "
            "отображаемые блоки!",
            mtInformation, mbOKOnly);
    ShowMinilistTextExport(Plan, Plan.Start);
}

namespace {

// A time is a fraction of a day, 86400000 being its milliseconds: 06:00 is 21600000 ms, or 0.25.
double TimeOf(const QTimeEdit& edit)
{
    return edit.time().msecsSinceStartOfDay() / 86400000.0;
}

// Rounds rather than truncates, since a fraction such as 10:20 has no exact double and could land
// a millisecond short. Expects a value from 0 to below 1.
QTime ToQTime(double time)
{
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::llround(time * 86400000.0)));
}

// Compares whole milliseconds, because doubles for the same clock time can differ in their last
// bits.
bool SameTime(double a, double b)
{
    return std::llround(a * 86400000.0) == std::llround(b * 86400000.0);
}

}  // namespace

// The reference values are stored before the edits are set, because setTime triggers VerifyBtns,
// which compares against them. The closing call covers edits that did not change. Outside the
// plan's rows the old reference stays and only the details are cleared.
void TFr_IMediaPlan::SGMediaClick()
{
    const int row = SGMedia->Row() - 3;
    if (row >= 0 && row < static_cast<int>(Plan.Rows.size())) {
        const TMediaTime& time = Plan.Rows[size_t(row)];
        selectedTime_ = time.Time;
        selectedWait_ = time.Wait;
        selectedColor_ = time.Color;
        RAddTime->setTime(ToQTime(time.Time));
        WAddTime->setTime(ToQTime(time.Wait));
        const int day = SGMedia->Selection().Left - 1;
        ShowDetails(day >= 0 && day < static_cast<int>(time.Cells.size()) ? time.Cells[size_t(day)]
                                                                          : -1);
    } else {
        ShowDetails(-1);
    }
    VerifyBtns();
}

// Both grids are blanked first, so a free cell (−1) leaves nothing of the previous minilist
// behind.
void TFr_IMediaPlan::ShowDetails(int list)
{
    for (TStringGrid* grid : {SGCurr, SGSets}) {
        grid->SetRowCount(2);
        for (int col = 0; col < grid->ColCount(); ++col)
            grid->SetCells(col, 1, "");
    }
    if (list < 0 || list >= static_cast<int>(Plan.Lists.size()))
        return;
    const TListDetails details = ListDetails(Plan.Lists[size_t(list)]);
    for (int col = 0; col < 4; ++col)
        SGCurr->SetCells(col, 1, details.List[size_t(col)]);
    // One heading row plus at least one line: no elements give 2 rows, five give 6.
    SGSets->SetRowCount(std::max<int>(static_cast<int>(details.Elements.size()), 1) + 1);
    for (size_t e = 0; e < details.Elements.size(); ++e)
        for (int col = 0; col < 4; ++col)
            SGSets->SetCells(col, static_cast<int>(e) + 1, details.Elements[e][size_t(col)]);
}

// With 10:00 selected, typing an unused 10:30 enables adding and moving and disables deleting;
// going back to 10:00 reverses that. Deletion works on the grid's selected row, not on the typed
// time. The wait button depends on the wait alone.
void TFr_IMediaPlan::VerifyBtns()
{
    const double time = TimeOf(*RAddTime);
    const bool isNew = !SameTime(time, selectedTime_) && Plan.IsNewTime(time);
    SBAdd->setEnabled(isNew);
    SBChangeTime->setEnabled(isNew);
    SBDelTime->setEnabled(!isNew);
    SBChangeWait->setEnabled(!SameTime(TimeOf(*WAddTime), selectedWait_));
}

// The new row takes the selected row's colour. On an error nothing is reloaded, so the typed
// values stay. On success the reload goes through SBSetDateClick, which also applies dates typed
// but not yet confirmed.
void TFr_IMediaPlan::SBAddClick()
{
    const double time = TimeOf(*RAddTime);
    if (const std::string error = Plan.AddTime(time, TimeOf(*WAddTime), selectedColor_);
        !error.empty()) {
        MinilistMessage(error, mtError, mbOKOnly);
        return;
    }
    selectedTime_ = time;
    LoadColors();
    SBSetDateClick();
}

// ChangeTime returns no error, so the check for a free time is the one in VerifyBtns that enables
// the button. The typed wait is saved along with the move.
void TFr_IMediaPlan::SBChangeTimeClick()
{
    const double time = TimeOf(*RAddTime);
    Plan.ChangeTime(selectedTime_, time, TimeOf(*WAddTime), selectedColor_);
    selectedTime_ = time;
    LoadColors();
    SBSetDateClick();
}

void TFr_IMediaPlan::SBChangeWaitClick()
{
    const int row = SGMedia->Row() - 3;
    if (row < 0 || row >= static_cast<int>(Plan.Rows.size()))
        return;
    // Updated first so that VerifyBtns finds no difference and turns the button off; there is no
    // reload to do it.
    selectedWait_ = TimeOf(*WAddTime);
    Plan.ChangeWait(Plan.Rows[size_t(row)].Time, selectedWait_);
    VerifyBtns();
}

void TFr_IMediaPlan::SBDelTimeClick()
{
    const int row = SGMedia->Row() - 3;
    if (row < 0 || row >= static_cast<int>(Plan.Rows.size()))
        return;
    const double time = Plan.Rows[size_t(row)].Time;
    // An empty question means the time has no placements, and it is deleted without asking.
    if (const std::string question = Plan.DeleteTimeQuestion(time);
        !question.empty() && MinilistMessage(question, mtConfirmation, mbYesNo) != mrYes)
        return;
    Plan.DeleteTime(time);
    LoadColors();
    SBSetDateClick();
}

// Colours keep red in the lowest byte, then green, then blue: 0xFF8000 is red 0, green 128, blue
// 255. The caller must pass a valid plan row. After the reload selectedColor_ follows the selected
// row again, which may not be the one recoloured here.
void TFr_IMediaPlan::SelectOtherColor(int row)
{
    const QColor current(Plan.Rows[size_t(row)].Color & 0xFF,
                         (Plan.Rows[size_t(row)].Color >> 8) & 0xFF,
                         (Plan.Rows[size_t(row)].Color >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(current, this);
    if (!chosen.isValid())
        return;
    selectedColor_ = chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
    Plan.SetTimeColor(Plan.Rows[size_t(row)].Time, selectedColor_);
    LoadColors();
    LoadMonth();
}

// With a client width of 900, columns of 260, 160 and 170 and 1-pixel lines, the last column gets
// 306; it is never set below 90. Resize events are passed on, not consumed.
bool TFr_IMediaPlan::eventFilter(QObject* watched, QEvent* event)
{
    // The details' last column takes the width the others leave.
    for (TStringGrid* grid : {SGCurr, SGSets})
        if (watched == grid->viewport() && event->type() == QEvent::Resize)
            grid->SetColWidths(
                3, std::max(grid->ClientWidth() - grid->ColWidths(0) - grid->ColWidths(1) -
                                grid->ColWidths(2) - 4 * grid->GridLineWidth(),
                            90));
    if (watched == SGMedia->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        int col = -1;
        int row = -1;
        SGMedia->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
        // A left press on a time opens the colour dialog. Returning true keeps the press from the
        // grid, so the selection does not move.
        if (mouse->button() == Qt::LeftButton && col == 0 && row >= 3 &&
            row - 3 < static_cast<int>(Plan.Rows.size())) {
            SelectOtherColor(row - 3);
            return true;
        }
        // Consumed as well, so a selected region survives the right click and the menu commands
        // can use it.
        if (mouse->button() == Qt::RightButton) {
            PopM_SetDeset->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The window lives on the stack and is destroyed once the modal run returns.
void ShowMinilistMediaPlan(const std::string& name)
{
    TFr_IMediaPlan window(name);
    Dialogs().RunModal(window);
}
