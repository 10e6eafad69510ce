#pragma once

// The conflict list window ("Список конфликтующих роликов"): the entries of the block
// analysis, a jump to the block of one of them, and the automatic arrangement of one entry's
// block or of all of them. Closing it empties the list.

#include <functional>

#include <QDialog>

#include "office/mediaplan/ConflictList.h"

class QPushButton;
class QTableWidget;

// What the window asks of the media plan: arrange a block, show a block (and close), refresh
// the grid, and arrange the blocks of all entries at once (dropping the resolved ones; without
// it they are resolved one by one).
struct TConflictHost {
    TConflictResolver Resolve;
    std::function<void(int day, int row)> GoTo;
    std::function<void()> Refresh;
    std::function<void()> ResolveAll;
};

class TFr_AdvDouble : public QDialog {
    Q_OBJECT
public:
    TFr_AdvDouble(TAdvConflictList& list, TConflictHost host, QWidget* parent = nullptr);

    QTableWidget* ListDbl;
    QPushButton* SBGo;
    QPushButton* SBInt1;
    QPushButton* SBIntAll;

    void ShowList();
    void SBGoClick();
    void SBInt1Click();
    void SBIntAllClick();

protected:
    void done(int result) override;

private:
    TConflictList list_;
    TConflictHost host_;
};

// Shows the window modally over a filled list; nothing when the list is empty.
void ShowAdvConflicts(TAdvConflictList& list, const TConflictHost& host);
