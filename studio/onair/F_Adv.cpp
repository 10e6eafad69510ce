/*
 * Shows four lists one under the other: the advertising block, the timed minilist, the block on
 * air and the files played lately. A timer polls the scheduler and the queue through the Scheduler
 * and Queue callbacks, and redraws a list when its change flag is set or its reading note differs.
 * Each redraw clears the flag, copies the rows into the grid and fits the columns again. Clicks on
 * the two scheduled lists go back to the scheduler or start a prelisten.
 */
#include "studio/onair/F_Adv.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/rtl/Clock.h"
#include "platform/ui/Grids.h"
#include "studio/onair/AdvScheduler.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/BlockPages.h"
#include "studio/shell/PageNote.h"
#include "studio/shell/PageReading.h"

namespace {

// This is also the longest a changed flag normally waits before the page shows it.
constexpr int kRefreshMs = 100;

// The first row is the fixed header, and one more row is there from the start; ShowGridRows keeps
// the same minimum of two.
TStringGrid* NewGrid(QWidget* parent, const char* name, int columns)
{
    auto* grid = new TStringGrid(parent);
    grid->setObjectName(name);
    grid->SetColCount(columns);
    grid->SetRowCount(2);
    grid->SetFixedCols(0);
    grid->SetFixedRows(1);
    grid->SetDefaultRowHeight(18);
    grid->SetOptions(grid->Options() | goRowSelect);
    return grid;
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

TPageNote* NewNote(QWidget* parent, const char* name)
{
    auto* note = new TPageNote(parent);
    note->setObjectName(name);
    return note;
}

// Says the reading's note when it changed; true then.
bool SayChanged(TPageNote& note, const TPageReading& reading)
{
    const QString text = QString::fromStdString(reading.Note());
    if (note.text() == text)
        return false;
    note.Say(reading.Note());
    return true;
}

// The kind and length columns are as wide as their widest text (header included), at least
// their old widths; the name column takes what they leave.
void FitGrid(TStringGrid& grid, const std::vector<int>& others)
{
    constexpr int kMargin = 8;
    const QFontMetrics metrics = grid.fontMetrics();
    int rest = grid.viewport()->width();
    // `others` begins with the grid's second column, so others[c] is the least width of column c +
    // 1.
    for (size_t c = 0; c < others.size(); ++c) {
        int width = others[c];
        for (int row = 0; row < grid.RowCount(); ++row)
            width = std::max(width, metrics.horizontalAdvance(
                                        QString::fromStdString(grid.Cells(int(c) + 1, row))) +
                                        kMargin);
        grid.SetColWidths(int(c) + 1, width);
        rest -= width;
    }
    // Four pixels are kept spare. A viewport of 200 with columns of 40 and 60 leaves 96 for the
    // name, and a very narrow one still gives it 40, even if the columns then exceed the viewport.
    grid.SetColWidths(0, std::max(rest - 4, 40));
}

}  // namespace

// Every cell is written, with an empty string where `rows` has none, so nothing of a longer
// earlier list stays visible. A header alone still gets an empty row below it.
void ShowGridRows(TStringGrid& grid, const TGridRows& rows)
{
    grid.SetRowCount(int(std::max<size_t>(rows.size(), 2)));
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
            grid.SetCells(c, r,
                          size_t(r) < rows.size() && size_t(c) < rows[size_t(r)].size()
                              ? rows[size_t(r)][size_t(c)]
                              : "");
}

TF_Adv::TF_Adv(QWidget* parent)
    : QFrame(parent),
      LabAdv(NewLabel(this, "LabAdv", "Рекламный блок")),
      LabAdvUnread(NewNote(this, "LabAdvUnread")),
      SGAdv(NewGrid(this, "SGAdv", 3)),
      LabInfo(NewLabel(this, "LabInfo", "Миниплейлист по времени")),
      LabInfoUnread(NewNote(this, "LabInfoUnread")),
      SGInfo(NewGrid(this, "SGInfo", 3)),
      LabCurrent(NewLabel(this, "LabCurrent", "Текущий блок")),
      SGCurrent(NewGrid(this, "SGCurrent", 3)),
      LabPlayed(NewLabel(this, "LabPlayed", "Воспроизведенные файлы")),
      SGPlayed(NewGrid(this, "SGPlayed", 3)),
      SBShow(new QPushButton(QString::fromUtf8("Список…"), this)),
      Timer(new QTimer(this))
{
    setObjectName("F_Adv");
    SBShow->setObjectName("SBShow");
    SBShow->setToolTip(QString::fromUtf8("Открыть список вопросизведения"));
    // The played files' label shares its line with the list button: it wraps, not cut.
    for (QLabel* label : {LabAdv, LabInfo, LabPlayed})
        label->setWordWrap(true);
    // The page is narrow: the four lists stand one under the other, each under its label.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* playedHead = new QHBoxLayout;
    playedHead->addWidget(LabPlayed, 1);
    playedHead->addWidget(SBShow);
    layout->addWidget(LabAdv);
    layout->addWidget(LabAdvUnread);
    layout->addWidget(SGAdv, 2);
    layout->addWidget(LabInfo);
    layout->addWidget(LabInfoUnread);
    layout->addWidget(SGInfo, 2);
    layout->addWidget(LabCurrent);
    layout->addWidget(SGCurrent, 2);
    layout->addLayout(playedHead);
    layout->addWidget(SGPlayed, 3);
    // The filter goes on the viewports, as they receive the mouse presses and their own resizes.
    // All four grids exist by now, which FitColumns needs because it touches each of them.
    for (TStringGrid* grid : {SGCurrent, SGPlayed})
        grid->viewport()->installEventFilter(this);
    for (TStringGrid* grid : {SGAdv, SGInfo})
        grid->viewport()->installEventFilter(this);
    // The headers and the empty text are shown at once, as the callbacks may still be unset and
    // the first tick comes later.
    ShowGridRows(*SGAdv, BlockGridRows(nullptr, "Наименование", "Блок пуст"));
    ShowGridRows(*SGInfo, BlockGridRows(nullptr, "Наименование минилиста", ""));
    ShowGridRows(*SGCurrent, BlockGridRows(nullptr, "Наименование", ""));
    ShowGridRows(*SGPlayed, RecentPlayedRows({}, 0));
    connect(SBShow, &QPushButton::clicked, this, &TF_Adv::SBShowClick);
    connect(Timer, &QTimer::timeout, this, &TF_Adv::TimerTimer);
    Timer->start(kRefreshMs);
}

// Either callback may be unset or return null; that half of the page then keeps what it last
// showed.
void TF_Adv::TimerTimer()
{
    TAdvScheduler* scheduler = Scheduler ? Scheduler() : nullptr;
    TAirBlockQueue* queue = Queue ? Queue() : nullptr;
    if (scheduler) {
        LabAdv->setText(QString::fromStdString(scheduler->AdvLabel.empty() ? "Рекламный блок"
                                                                           : scheduler->AdvLabel));
        LabInfo->setText(QString::fromStdString(
            scheduler->InfoLabel.empty() ? "Миниплейлист по времени" : scheduler->InfoLabel));
        // A block whose reading failed or came back is shown as the scheduler now holds it.
        if (SayChanged(*LabAdvUnread, scheduler->AdvReading()) || scheduler->Adv.View)
            ViewAdvBlock();
        // The note is compared first so that it is brought up to date on every tick; placed after
        // the View flag, it would be skipped whenever the flag is set.
        if (SayChanged(*LabInfoUnread, scheduler->InfoReading()) || scheduler->Info.View)
            ViewInfoBlock();
    }
    if (queue && queue->HistoryChanged)
        RefreshPlayedAndSystem();
}

void TF_Adv::ViewAdvBlock()
{
    TAdvScheduler* scheduler = Scheduler ? Scheduler() : nullptr;
    if (!scheduler)
        return;
    // Cleared here and not in the timer, so a direct call also spares the next tick a second
    // drawing of the same block.
    scheduler->Adv.View = false;
    ShowGridRows(*SGAdv, BlockGridRows(scheduler->Adv.Block.get(), "Наименование", "Блок пуст"));
    FitColumns();
}

void TF_Adv::ViewInfoBlock()
{
    TAdvScheduler* scheduler = Scheduler ? Scheduler() : nullptr;
    if (!scheduler)
        return;
    scheduler->Info.View = false;
    // The minilist's name serves as the grid's column header, with a general caption while there
    // is no name.
    const std::string& name = scheduler->Info.Request.Name;
    ShowGridRows(*SGInfo, BlockGridRows(scheduler->Info.Request.Block.get(),
                                        name.empty() ? "Наименование минилиста" : name, ""));
    FitColumns();
}

// The block on air is redrawn together with the history, so on a tick it follows HistoryChanged
// and has no flag of its own. The separate list of played files is refreshed from the same queue
// at the end.
void TF_Adv::RefreshPlayedAndSystem()
{
    TAirBlockQueue* queue = Queue ? Queue() : nullptr;
    if (!queue)
        return;
    queue->HistoryChanged = false;
    ShowGridRows(*SGPlayed, RecentPlayedRows(queue->History, CurrentClock().NowDateTime()));
    ShowGridRows(*SGCurrent, BlockGridRows(queue->OnAir.get(), "Наименование", ""));
    FitColumns();
    RefreshPlayedFiles(*queue);
}

void TF_Adv::SBShowClick()
{
    if (TAirBlockQueue* queue = Queue ? Queue() : nullptr)
        ShowPlayedFiles(*queue);
}

// A left click asks the scheduler for fresh data: the information block's recheck time becomes
// now, and the advertising block is marked for an update. The new content arrives later through
// the timer.
void TF_Adv::BlockGridMouseDown(bool info, int row, Qt::MouseButton button)
{
    TAdvScheduler* scheduler = Scheduler ? Scheduler() : nullptr;
    if (!scheduler)
        return;
    if (button == Qt::LeftButton) {
        if (info)
            scheduler->Info.Recheck = CurrentClock().NowDateTime();
        else
            scheduler->AdvNeedUpdate();
        return;
    }
    const TAirBlock* block =
        info ? scheduler->Info.Request.Block.get() : scheduler->Adv.Block.get();
    // Row 0 is the header, so row r shows element r - 1. With two elements rows 1 and 2 can be
    // heard, while row 3, the total, is past the end; the text row of an empty block is ruled out
    // the same way.
    if (button == Qt::RightButton && PreListen && block && row >= 1 &&
        size_t(row) <= block->Elements.size())
        PreListen(block->Elements[size_t(row) - 1]);
}

bool TF_Adv::eventFilter(QObject* watched, QEvent* event)
{
    // A viewport can change width while the page does not, for instance when a scroll bar appears,
    // so resizeEvent alone would miss it.
    if (event->type() == QEvent::Resize)
        FitColumns();
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == SGAdv->viewport() || watched == SGInfo->viewport())) {
        const bool info = watched == SGInfo->viewport();
        TStringGrid* grid = info ? SGInfo : SGAdv;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Should the press hit no cell, a row left at -1 fails the row check for prelistening; a
        // left click counts wherever it lands.
        int col = -1, row = -1;
        grid->MouseToCell(int(mouse->position().x()), int(mouse->position().y()), col, row);
        BlockGridMouseDown(info, row, mouse->button());
    }
    // The press is passed on, so the grid still selects the row.
    return QFrame::eventFilter(watched, event);
}

void TF_Adv::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FitColumns();
}

void TF_Adv::FitColumns()
{
    for (TStringGrid* grid : {SGAdv, SGInfo, SGCurrent})
        FitGrid(*grid, {40, 60});
    SGPlayed->SetColWidths(0, 60);
    // The time column's 60 pixels and 4 spare ones come off first. A viewport of 205 leaves 141,
    // split into 70 and 71, so the odd pixel goes to the last column; both together never get less
    // than 80.
    const int rest = std::max(SGPlayed->viewport()->width() - 64, 80);
    SGPlayed->SetColWidths(1, rest / 2);
    SGPlayed->SetColWidths(2, rest - rest / 2);
}
