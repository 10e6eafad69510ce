#pragma once

// The popup menu of the media plan grid: for one cell the block clipboard (cut, copy, paste)
// beside the analysis, the conflict resolution and the block transfer; for a range of cells
// the current spot set into or taken out of every block, or, while marking, the range marked
// or unmarked. The space key acts as a double click on one cell and opens the menu on a range.

#include <QObject>

#include "office/mediaplan/BlockClipboard.h"

class QAction;
class QMenu;
class QTableWidget;
class TFr_AMediaPlan;

// Which items the menu shows and which it enables for the grid's selection.
struct TGridMenuState {
    bool Single = true;  // one cell selected: the block items, else the range items
    bool Allocate = false;
    bool Paste = false;  // "Вставить блок" shown
    bool CutEnabled = false;
    bool CopyEnabled = false;
    bool PasteEnabled = false;
    bool MassSet = false;   // "Назначить ролик", "Снять назначения"
    bool MassMark = false;  // "Отметить", "Снять отметку"
};
TGridMenuState GridMenuState(TAdvMediaPlan& plan, const TBlockClipboard& clipboard, bool marking,
                             int firstDay, int firstRow, int lastDay, int lastRow);

class TMediaGridMenu : public QObject {
    Q_OBJECT
public:
    // `analyze` and `intellect` are the window's analysis items.
    TMediaGridMenu(TFr_AMediaPlan& window, QAction* analyze, QAction* intellect);

    QMenu* PopupMedia;
    QAction* NCutBlock;
    QAction* NCopyBlock;
    QAction* NPasteBlock;
    QAction* nAllocate_Block;
    QAction* NMassSet;
    QAction* nMassDeset;
    QAction* NMassSelect;
    QAction* NMassDeselect;

    TBlockClipboard& Clipboard() { return clipboard_; }
    // The items' states for the current selection.
    void PopupMediaPopup();
    void CopyBlockClick();
    void CutBlockClick();
    void PasteBlockClick();
    void NMassSetClick();
    void nMassDesetClick();
    void NMassSelectExec(int mode);
    // The space key on the grid.
    void SGMediaKeyPress();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The selected range (first day, first row, last day, last row); false when none.
    bool Range(int& firstDay, int& firstRow, int& lastDay, int& lastRow) const;
    void Refresh();

    TFr_AMediaPlan& window_;
    QTableWidget& grid_;
    TBlockClipboard clipboard_;
};
