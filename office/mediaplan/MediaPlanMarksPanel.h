#pragma once

// The media plan page's marking panel ("Отметить"): starts and ends marking, clears the
// marks, lists them, runs a batch on them and confirms or rolls back the last batch.

#include <functional>
#include <string>
#include <utility>

#include <QGroupBox>

#include "office/mediaplan/MediaPlanBatch.h"

class QComboBox;
class QPushButton;
class QTableWidget;

// What marking takes in a view: the outputs a click marks, two carriage returns, and how to go
// on; `advertises` is what the current spot advertises.
std::string MarkingModeText(TMarkView view, const std::string& advertises);

class TMarksPanel : public QGroupBox {
    Q_OBJECT
public:
    // `selectedCell` gives the grid's selected (day, row); `changed` refreshes the grid.
    TMarksPanel(TMediaPlanBatch& batch, std::function<std::pair<int, int>()> selectedCell,
                std::function<void()> changed, QWidget* parent = nullptr);

    QComboBox* CBShowMarks;
    QPushButton* SBSelect_Run;
    QPushButton* SBSelect_End;
    QPushButton* SBSelect_Clear;
    QTableWidget* SGSelect;
    QComboBox* CBSelectCopyMode;
    QComboBox* CBSelectPasteMode;
    QComboBox* CBSelectChangeMode;
    QPushButton* SBExecSelection;
    QPushButton* SBSelect_Apply;
    QPushButton* SBSelect_RollBack;

    // What the current spot advertises, for the marking message.
    std::function<std::string()> CurrentAdvertises;

    // "Начать" / "Продолжить": the marking message first.
    void SBSelect_RunClick();
    void SBSelect_EndClick();
    void SBSelect_ClearClick();
    void SBExecSelectionClick();
    void SBSelect_ApplyClick();
    void SBSelect_RollBackClick();
    // The controls' states from the marking flag, the marks and the backup.
    void BtnSelection_Show();
    // The mark list and the grid.
    void Selection_Show();

private:
    void Selection_ShowMessage();

    TMediaPlanBatch& batch_;
    std::function<std::pair<int, int>()> selectedCell_;
    std::function<void()> changed_;
};
