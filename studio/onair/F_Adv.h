#pragma once

// The advertising page: the prepared advertising block and the minilist due by time with the
// scheduler's status above them, the block on air and the elements played in the last two
// hours, and the button that opens the played-files window. It shows what the block scheduler
// and the on-air list hold; a click on a block grid asks the scheduler to look again. While the
// scheduler cannot read the tables of a block, the page says why under that block's label.

#include <functional>

#include <QFrame>

#include "studio/onair/HourViews.h"

class QLabel;
class QPushButton;
class QTimer;
class TAdvScheduler;
class TAirBlockQueue;
class TPageNote;
class TStringGrid;
struct TMediaFileRec;

// Puts rows (the first is the header) into a grid with one fixed row.
void ShowGridRows(TStringGrid& grid, const TGridRows& rows);

class TF_Adv : public QFrame {
    Q_OBJECT
public:
    explicit TF_Adv(QWidget* parent = nullptr);

    // The scheduler and the on-air list while the on-air side lives; none before and after.
    std::function<TAdvScheduler*()> Scheduler;
    std::function<TAirBlockQueue*()> Queue;
    // Pre-listening of an element of the block grids (a right press).
    std::function<void(const TMediaFileRec& element)> PreListen;

    QLabel* LabAdv;
    // Why the advertising block cannot be searched or composed now.
    TPageNote* LabAdvUnread;
    TStringGrid* SGAdv;
    QLabel* LabInfo;
    TPageNote* LabInfoUnread;
    TStringGrid* SGInfo;
    QLabel* LabCurrent;
    TStringGrid* SGCurrent;
    QLabel* LabPlayed;
    TStringGrid* SGPlayed;
    QPushButton* SBShow;
    QTimer* Timer;

    // Shows what changed: the block grids when the scheduler marked them, why a block cannot
    // be read, the block on air and the played list when the history changed.
    void TimerTimer();
    void ViewAdvBlock();
    void ViewInfoBlock();
    void RefreshPlayedAndSystem();
    void SBShowClick();
    // A press on a row of the advertising (info false) or information grid.
    void BlockGridMouseDown(bool info, int row, Qt::MouseButton button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitColumns();
};
