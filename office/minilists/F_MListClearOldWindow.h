#pragma once

// The clean-up window: a summary of the schedule rows, the finished minilists and the past
// schedules, each with its deletion, and the compaction of the air-time grid.

#include <QDialog>

#include <vector>

#include "office/minilists/F_MListClearOld.h"

class QDateEdit;
class QPushButton;
class QTabWidget;
class TStringGrid;

class TF_MListClearOldForm : public QDialog {
    Q_OBJECT
public:
    explicit TF_MListClearOldForm(QWidget* parent = nullptr);

    void DEChange();
    void SBDeleteClick();
    void SBListsDeleteClick();
    void SBShedsDeleteClick();
    void SBNetClearClick();
    // A click on a tick cell (row from 1) of a list: flips it; on the header: ticks all or none.
    void ToggleTick(TStringGrid& grid, int row);

    QTabWidget* PC = nullptr;
    TStringGrid *SGSummary = nullptr, *SGLists = nullptr, *SGSheds = nullptr;
    QPushButton *SBDelete = nullptr, *SBNetClear = nullptr, *SBListsDelete = nullptr,
                *SBShedsDelete = nullptr, *SBMonth = nullptr, *SBYesterday = nullptr;
    QDateEdit* DE = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // False when the chosen day is today or later and the user does not confirm it.
    bool CheckDate();
    void ShowLists();
    void ShowSheds();
    void Report(const TCleanupResult& result);
    std::vector<TFinishedList> lists_;
    std::vector<TPastSchedule> sheds_;
};

void ShowMinilistCleanup();
