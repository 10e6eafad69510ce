#pragma once

// The information blocks page: the manual minilists by category, the content of the selected
// one with its lengths measured one element a tick, and the way a dropped minilist goes into
// an advertising or information block of the hour playlist. A minilist is dragged into the
// playlist once its lengths are known.

#include <cstdint>
#include <functional>
#include <string>

#include <QFrame>

#include "studio/shell/HotKeyActions.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;
class TInfoBlocksPanel;
class TPageNote;
class TStringGrid;
struct TMediaFileRec;

class TF_InfoBlk : public QFrame {
    Q_OBJECT
public:
    explicit TF_InfoBlk(QWidget* parent = nullptr);

    // The page's logic while the on-air side lives; none before and after.
    std::function<TInfoBlocksPanel*()> Panel;
    // Pre-listening of a content row (a right press).
    std::function<void(const TMediaFileRec& element)> PreListen;

    QListWidget* SGCategory;
    QLineEdit* EFNDCat;
    QToolButton* SBRefresh;
    QListWidget* SGLists;
    QLineEdit* EFNDList;
    QLineEdit* EFilter;
    QFrame* PanSet;
    QPushButton* SB_Set0;
    QPushButton* SB_Set1;
    QPushButton* SB_Set2;
    QLabel* LabContent;
    TStringGrid* SGRolls;
    // Over the content grid while the page cannot read its lists or the selected minilist.
    TPageNote* LabUnread;
    QTimer* Timer;

    void ViewCategories();
    void ViewBlocks();
    void ViewBlock();
    void ViewContentBlocks();
    // The 100 ms tick: a reading again after a failure or a pending refresh of the names, and
    // one length measured.
    void Tick(uint64_t now);
    void SetMethodInsert(int method);
    // Starts the drag of the selected minilist (only once its lengths are measured).
    bool StartDrag();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string SelectedName() const;
    void ShowContent();
    void FitColumns();
    void FindRow(QListWidget* list, const QString& typed);
    std::string category_;
    uint64_t lastTick_ = 0;
    uint64_t refreshAt_ = 0;
    QPoint pressPoint_;
    bool dragArmed_ = false;
    bool started_ = false;
    THotKeyBindings hotKeys_;
};
