/*
 * Builds the popup menu of the plan grid and passes its choices on to the block clipboard, the
 * marking batch and the window. A right click and the space key on a range both end in popup(),
 * whose aboutToShow signal runs PopupMediaPopup; that takes the selection from Range, lets
 * GridMenuState decide and applies the answer to the actions. A chosen action reads the selection
 * or the current cell again when it runs, so nothing about the selection is kept between showing
 * and clicking. Columns are days, and the called methods differ in whether the day or the row
 * comes first.
 */
#include "office/mediaplan/MediaGridMenu.h"

#include <algorithm>

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QTableWidget>

#include "office/mediaplan/F_AdvAllocate.h"
#include "office/mediaplan/Fr_AMediaPlan.h"
#include "office/mediaplan/MediaPlanMarksPanel.h"
#include "platform/rtl/Clock.h"

// Decides from its arguments and the clock alone, without touching the grid or the menu. Flags it
// does not set keep the defaults of the struct, where everything but Single is off.
TGridMenuState GridMenuState(TAdvMediaPlan& plan, const TBlockClipboard& clipboard, bool marking,
                             int firstDay, int firstRow, int lastDay, int lastRow)
{
    TGridMenuState state;
    state.Single = firstDay == lastDay && firstRow == lastRow;
    // Days 2 to 4 of one row are already a range: the block flags stay off, and `marking` picks
    // which pair of range items is shown.
    if (!state.Single) {
        state.MassSet = !marking;
        state.MassMark = marking;
        return state;
    }
    const TAdvBlock* block = plan.Block(firstRow, firstDay);
    // Set before the check for a block, so with a filled clipboard the paste item is visible but
    // disabled on a cell that has no block.
    state.Paste = clipboard.Held.Filled;
    if (!block || !block->Exists)
        return state;
    const bool holds = !block->Empty();
    state.Allocate = holds;
    state.CopyEnabled = true;
    // A block can be cut up to its start: one at 10:00 still at 10:00:00, but no later.
    state.CutEnabled = plan.BlockDateTime(firstRow, firstDay) >= Now();
    state.PasteEnabled = !holds;
    return state;
}

// The window must have created SGMedia before this runs, since the grid is dereferenced in the
// initializer list.
TMediaGridMenu::TMediaGridMenu(TFr_AMediaPlan& window, QAction* analyze, QAction* intellect)
    : QObject(&window), window_(window), grid_(*window.SGMedia), clipboard_(window.Plan())
{
    PopupMedia = new QMenu(&grid_);
    PopupMedia->setObjectName("PopupMedia");
    // Appends one item and ties it to its handler; the order of these calls is the order in the
    // menu.
    const auto item = [this](const char* caption, auto handler) {
        QAction* action = PopupMedia->addAction(QString::fromUtf8(caption));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    PopupMedia->addAction(analyze);
    PopupMedia->addAction(intellect);
    nAllocate_Block = item("Разнести блок в другие блоки", [this] {
        ShowBlockTransfer(window_.Plan(), grid_.currentRow(), grid_.currentColumn());
        Refresh();
    });
    PopupMedia->addSeparator();
    NCutBlock = item("Вырезать блок", [this] { CutBlockClick(); });
    NCopyBlock = item("Скопировать блок", [this] { CopyBlockClick(); });
    NPasteBlock = item("Вставить блок", [this] { PasteBlockClick(); });
    NMassSet = item("Назначить ролик", [this] { NMassSetClick(); });
    nMassDeset = item("Снять назначения", [this] { nMassDesetClick(); });
    NMassSelect = item("Отметить", [this] { NMassSelectExec(1); });
    NMassDeselect = item("Снять отметку", [this] { NMassSelectExec(2); });
    // The states are worked out on each showing, whichever way the menu was opened.
    connect(PopupMedia, &QMenu::aboutToShow, this, [this] { PopupMediaPopup(); });

    // A contiguous selection forms one rectangle, which lets Range read the first range alone.
    grid_.setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid_.setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as the table, Qt gives this position in viewport coordinates, hence
    // the mapping through the viewport.
    connect(&grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMedia->popup(grid_.viewport()->mapToGlobal(at)); });
    grid_.installEventFilter(this);
}

bool TMediaGridMenu::Range(int& firstDay, int& firstRow, int& lastDay, int& lastRow) const
{
    // With nothing selected the current cell stands in as a range of one cell; its indexes are -1
    // when there is none, which gives false.
    const QList<QTableWidgetSelectionRange> ranges = grid_.selectedRanges();
    if (ranges.isEmpty()) {
        firstDay = lastDay = grid_.currentColumn();
        firstRow = lastRow = grid_.currentRow();
        return firstDay >= 0 && firstRow >= 0;
    }
    const QTableWidgetSelectionRange& range = ranges.front();
    firstDay = range.leftColumn();
    lastDay = range.rightColumn();
    firstRow = range.topRow();
    lastRow = range.bottomRow();
    return firstDay >= 0 && firstRow >= 0;
}

void TMediaGridMenu::PopupMediaPopup()
{
    int firstDay = -1, firstRow = -1, lastDay = -1, lastRow = -1;
    const bool any = Range(firstDay, firstRow, lastDay, lastRow);
    const TGridMenuState state =
        any ? GridMenuState(window_.Plan(), clipboard_, window_.Batch().Marking, firstDay, firstRow,
                            lastDay, lastRow)
            : TGridMenuState{};
    // This pass must come first: it sets every item by Single, and the lines below then correct
    // the items with conditions of their own. On one cell it shows the range items too, until
    // MassSet and MassMark hide them again.
    for (QAction* action : PopupMedia->actions())
        if (!action->isSeparator())
            action->setVisible(state.Single);
    nAllocate_Block->setVisible(state.Single && state.Allocate);
    NPasteBlock->setVisible(state.Single && state.Paste);
    NCutBlock->setEnabled(state.CutEnabled);
    NCopyBlock->setEnabled(state.CopyEnabled);
    NPasteBlock->setEnabled(state.PasteEnabled);
    NMassSet->setVisible(state.MassSet);
    nMassDeset->setVisible(state.MassSet);
    NMassSelect->setVisible(state.MassMark);
    NMassDeselect->setVisible(state.MassMark);
}

void TMediaGridMenu::Refresh()
{
    window_.ViewCurrentMonth();
    window_.SGMediaClick();
}

void TMediaGridMenu::CopyBlockClick()
{
    clipboard_.CopyBlock(grid_.currentColumn(), grid_.currentRow());
}

void TMediaGridMenu::CutBlockClick()
{
    clipboard_.CutBlock(grid_.currentColumn(), grid_.currentRow());
}

void TMediaGridMenu::PasteBlockClick()
{
    clipboard_.PasteBlock(grid_.currentColumn(), grid_.currentRow());
    Refresh();
}

void TMediaGridMenu::NMassSetClick()
{
    int firstDay = -1, firstRow = -1, lastDay = -1, lastRow = -1;
    if (!Range(firstDay, firstRow, lastDay, lastRow))
        return;
    clipboard_.MassSet(firstDay, firstRow, lastDay, lastRow);
    Refresh();
}

void TMediaGridMenu::nMassDesetClick()
{
    int firstDay = -1, firstRow = -1, lastDay = -1, lastRow = -1;
    if (!Range(firstDay, firstRow, lastDay, lastRow))
        return;
    clipboard_.MassDeSet(firstDay, firstRow, lastDay, lastRow);
    Refresh();
}

void TMediaGridMenu::NMassSelectExec(int mode)
{
    int firstDay = -1, firstRow = -1, lastDay = -1, lastRow = -1;
    if (!Range(firstDay, firstRow, lastDay, lastRow))
        return;
    // Mode 1 marks and 2 unmarks. The arguments run day, row, mode, then row before day for the
    // far corner, unlike in the clipboard calls.
    window_.Batch().SetDeSet(firstDay, firstRow, mode, lastRow, lastDay);
    window_.PanSelection->BtnSelection_Show();
    window_.PanSelection->Selection_Show();
}

void TMediaGridMenu::SGMediaKeyPress()
{
    int firstDay = -1, firstRow = -1, lastDay = -1, lastRow = -1;
    if (!Range(firstDay, firstRow, lastDay, lastRow))
        return;
    if (firstDay == lastDay && firstRow == lastRow) {
        window_.SGMediaDblClick(firstRow, firstDay);
        return;
    }
    // Opens the menu slightly inside the range's top left cell, as a key press brings no mouse
    // position.
    const QRect cell = grid_.visualRect(grid_.model()->index(firstRow, firstDay));
    PopupMedia->popup(grid_.viewport()->mapToGlobal(cell.topLeft() + QPoint(12, 32)));
}

bool TMediaGridMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &grid_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        SGMediaKeyPress();
        // Reporting the key as handled keeps the table from acting on the space as well.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
