/*
 * Shows the minilist check as a dialog with a period on top and three tabs of errors: collisions,
 * content and schedules. The button tests the period, and CheckSets then runs the check and
 * refills the grids and tab captions. Grid row r shows error r − 1 of the matching vector, and the
 * double-click handlers rely on this to find the list and element behind a row. When the editor or
 * the schedule opened from there returns, the check runs again, so the tabs reflect the tables as
 * they are now.
 */
#include "office/minilists/F_MListCheckWindow.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

#include "office/minilists/F_EditListWindow.h"
#include "office/minilists/F_MediaSheduleWindow.h"
#include "office/minilists/MinilistDialogs.h"
#include "office/shell/OfficeTDate.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

namespace {

// The numbers serve both as tab positions and as indices into kTabCaptions, so they must follow
// the order of the addTab calls.
enum { kTabPlan = 0, kTabLists = 1, kTabShedule = 2 };
const char* const kTabCaptions[] = {"Медиаплан", "Минилисты", "Расписания"};

TDateTime Today()
{
    // The time of day is dropped, leaving a whole date like those of the period.
    return std::floor(CurrentClock().NowDateTime());
}

std::string Moment(TDateTime moment)
{
    return FormatDateTime("dd.mm.yy hh:nn:ss", moment);
}

// Sizes the grid to the rows (one empty row at least) and writes "Ошибок не найдено" into
// `emptyCol` when there are none.
void PrepareGrid(TStringGrid& grid, int rows, int emptyCol)
{
    // Row 0 is the header. At least one row below it is kept, to hold the message when there are
    // no errors.
    grid.SetRowCount(std::max(rows, 1) + 1);
    // Clearing starts at row 1 to spare the header; without it, text from an earlier check could
    // remain in cells that are not written again.
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
            grid.SetCells(c, r, "");
    if (rows == 0)
        grid.SetCells(emptyCol, 1, "Ошибок не найдено");
}

}  // namespace

// Builds the whole window in code. Widgets get a parent or are put into a layout, so Qt deletes
// them with the dialog. The last steps set the starting captions and period before the signals are
// connected.
TF_MListCheckForm::TF_MListCheckForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("F_MListCheckForm");
    setWindowTitle("Проверка расписаний и назначений минилистов");
    setMinimumSize(450, 160);
    resize(760, 480);
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox("Выбор периода", this);
    auto* period = new QHBoxLayout(box);
    DEStart = NewMinilistDateEdit(box, "DEStart");
    DEEnd = NewMinilistDateEdit(box, "DEEnd");
    SBCheck = new QPushButton("Проверить", box);
    SBCheck->setObjectName("SBCheck");
    period->addWidget(DEStart);
    period->addWidget(new QLabel("---", box));
    period->addWidget(DEEnd);
    period->addWidget(SBCheck);
    period->addStretch();
    layout->addWidget(box);

    PC = new QTabWidget(this);
    PC->setObjectName("PC");
    PC->tabBar()->setExpanding(true);
    SG_ErrList = NewMinilistGrid(
        PC, "SG_ErrList", {"Дата/время", "1-й минилист (Категория)", "2-й минилист (Категория)"});
    SG_ErrList->setToolTip("Список одновременно назначенных минилистов на одно и то же время");
    SG_Err_Group =
        NewMinilistGrid(PC, "SG_Err_Group", {"Минилист (Категория)", "Группа", "Ошибка"});
    SG_Err_Group->setToolTip("Список ошибок минилистов: двойной щелчок открывает содержимое");
    SG_Err_Shedule =
        NewMinilistGrid(PC, "SG_Err_Shedule", {"Минилист (Категория)", "Группа", "Дата/время"});
    SG_Err_Shedule->setToolTip("Список ошибок расписаний: двойной щелчок открывает расписание");
    PC->addTab(SG_ErrList, kTabCaptions[kTabPlan]);
    PC->addTab(SG_Err_Group, kTabCaptions[kTabLists]);
    PC->addTab(SG_Err_Shedule, kTabCaptions[kTabShedule]);
    // The window opens on the content errors, not on the first tab.
    PC->setCurrentIndex(kTabLists);
    // These three columns are the ones that LayOutGrids gives 0 per cent, so their widths are set
    // here instead.
    SG_ErrList->SetColWidths(0, 130);
    SG_Err_Group->SetColWidths(2, 110);
    SG_Err_Shedule->SetColWidths(2, 130);
    layout->addWidget(PC, 1);
    // A count of 0 gives the tabs their plain captions and ordinary colour before the first check.
    for (int tab = 0; tab < 3; ++tab)
        ShowTab(tab, 0);

    SetMonthFromToday(*DEStart, *DEEnd);

    connect(SBCheck, &QPushButton::clicked, this, [this] { SBCheckClick(); });
    // A grid on a hidden tab learns its width only when its tab is shown.
    connect(PC, &QTabWidget::currentChanged, this, [this] { LayOutGrids(); });
    // The click's own column and row are dropped; the handlers ask the grid for its current row.
    connect(SG_Err_Group, &TStringGrid::CellDoubleClicked, this,
            [this] { SG_Err_GroupDblClick(); });
    connect(SG_Err_Shedule, &TStringGrid::CellDoubleClicked, this,
            [this] { SG_Err_SheduleDblClick(); });
}

void TF_MListCheckForm::ShowTab(int tab, int count)
{
    // A tab with errors says how many, in white on red.
    const std::string caption =
        count ? std::string(kTabCaptions[tab]) + ": " + std::to_string(count) : kTabCaptions[tab];
    // The text is built from the fixed caption each time, not from the tab's present text, so
    // counts do not pile up: three errors give "Минилисты: 3", and a later 0 brings back
    // "Минилисты".
    PC->setTabText(tab, QString::fromStdString(caption));
    // With no errors the colour is set back to that of the palette, so a tab loses its red once
    // its errors have been put right.
    PC->tabBar()->setTabTextColor(tab, count ? QColor(Qt::red) : palette().windowText().color());
}

// Shares out the grid widths by per cent. It runs on resizing, on showing, on a change of tab and
// after the grids are refilled, as each of these can leave the columns out of step with the grid.
void TF_MListCheckForm::LayOutGrids()
{
    GridSetColPercents(SG_ErrList, {0, 50, 50});
    GridSetColPercents(SG_Err_Group, {60, 40, 0});
    GridSetColPercents(SG_Err_Shedule, {60, 40, 0});
}

void TF_MListCheckForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayOutGrids();
}

void TF_MListCheckForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    LayOutGrids();
}

// A refused period shows its message and stops here, leaving the results of the previous check on
// the tabs.
void TF_MListCheckForm::SBCheckClick()
{
    const std::string refusal =
        TMinilistCheck::CheckPeriod(FromQDate(DEStart->date()), FromQDate(DEEnd->date()), Today());
    if (!refusal.empty()) {
        MinilistMessage(refusal, mtError, mbOKOnly);
        return;
    }
    CheckSets();
}

// Reads the dates from the edits at each run, so a recheck after editing covers the period shown
// at that time.
void TF_MListCheckForm::CheckSets()
{
    Check.Run(FromQDate(DEStart->date()), FromQDate(DEEnd->date()));
    ShowErrors();
}

void TF_MListCheckForm::ShowErrors()
{
    const auto& conflicts = Check.Conflicts();
    PrepareGrid(*SG_ErrList, static_cast<int>(conflicts.size()), 1);
    for (size_t i = 0; i < conflicts.size(); ++i) {
        const TCheckConflict& c = conflicts[i];
        const int row = static_cast<int>(i) + 1;
        // The moment is the first day plus the day index plus the time as a day fraction: from 16
        // March, day 2 and 10.0 / 24 give 18.03.26 10:00:00.
        SG_ErrList->SetCells(0, row, Moment(Check.First() + c.Day + Check.Times()[size_t(c.Time)]));
        // Column 1 has the list that was in the cell before, column 2 the one placed over it.
        SG_ErrList->SetCells(1, row, Check.ListCaption(c.First));
        SG_ErrList->SetCells(2, row, Check.ListCaption(c.Second));
    }
    const auto& content = Check.ContentErrors();
    PrepareGrid(*SG_Err_Group, static_cast<int>(content.size()), 0);
    for (size_t i = 0; i < content.size(); ++i) {
        const TCheckContentError& e = content[i];
        const int row = static_cast<int>(i) + 1;
        SG_Err_Group->SetCells(0, row, Check.ListCaption(e.List));
        // The error holds indices only; the element's name comes from the list's content as the
        // last run read it.
        SG_Err_Group->SetCells(1, row,
                               Check.Lists()[size_t(e.List)].Content[size_t(e.Element)].Roll);
        SG_Err_Group->SetCells(2, row, e.Message);
    }
    const auto& schedule = Check.ScheduleErrors();
    PrepareGrid(*SG_Err_Shedule, static_cast<int>(schedule.size()), 0);
    for (size_t i = 0; i < schedule.size(); ++i) {
        const TCheckScheduleError& e = schedule[i];
        const int row = static_cast<int>(i) + 1;
        SG_Err_Shedule->SetCells(0, row, Check.ListCaption(e.List));
        SG_Err_Shedule->SetCells(1, row,
                                 Check.Lists()[size_t(e.List)].Content[size_t(e.Element)].Roll);
        SG_Err_Shedule->SetCells(2, row, Moment(e.Moment));
    }
    LayOutGrids();
    ShowTab(kTabPlan, static_cast<int>(conflicts.size()));
    ShowTab(kTabLists, static_cast<int>(content.size()));
    ShowTab(kTabShedule, static_cast<int>(schedule.size()));
}

void TF_MListCheckForm::SG_Err_GroupDblClick()
{
    const auto index = static_cast<size_t>(SG_Err_Group->Row() - 1);
    // Two rows carry no error: the header, and the message row of an empty result. For the header
    // the index has already wrapped to a huge number, and for the message row index 0 is not below
    // a size of 0, so both end here.
    if (SG_Err_Group->Row() < 1 || index >= Check.ContentErrors().size())
        return;
    // This reference points into the checker's own lists, which CheckSets rebuilds, so it must not
    // be used after that call.
    const TCheckList& list = Check.Lists()[size_t(Check.ContentErrors()[index].List)];
    ShowMinilistEditor(list.Name, list.Type);
    CheckSets();
}

void TF_MListCheckForm::SG_Err_SheduleDblClick()
{
    const auto index = static_cast<size_t>(SG_Err_Shedule->Row() - 1);
    if (SG_Err_Shedule->Row() < 1 || index >= Check.ScheduleErrors().size())
        return;
    const TCheckScheduleError& e = Check.ScheduleErrors()[index];
    const TCheckList& list = Check.Lists()[size_t(e.List)];
    const TCheckElement& element = list.Content[size_t(e.Element)];
    // The schedule is opened by the bare type, so the by-schedule part of the key is masked off,
    // just as CheckShedule does when it looks up the rows.
    ShowRollSchedule(list.Name, element.Roll, element.Key & 63);
    // A roll scheduled meanwhile makes its error vanish here, and the remaining errors move up to
    // new rows.
    CheckSets();
}

void ShowMinilistCheck()
{
    // The window lives on the stack for as long as RunModal runs, and the check's results go with
    // it; the next call starts with empty tabs.
    TF_MListCheckForm window;
    Dialogs().RunModal(window);
}
