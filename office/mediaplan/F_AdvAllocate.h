#pragma once

// "Перенос": the dialog of the block transfer for one block of the media plan.

#include <QDialog>

#include "office/mediaplan/BlockTransfer.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TBlockTimeEdit;

class TF_AdvAllocateForm : public QDialog {
    Q_OBJECT
public:
    TF_AdvAllocateForm(TAdvMediaPlan& plan, int row, int day, QWidget* parent = nullptr);

    // Whether a real run was made (the plan in memory may differ from the table then).
    bool Ran() const { return ran_; }

    QDateEdit* DateMinSearch;
    TBlockTimeEdit* TimeMinSearch;
    QDateEdit* DateMaxSearch;
    TBlockTimeEdit* TimeMaxSearch;
    std::vector<QRadioButton*> RGDeltaHour;
    QCheckBox* CBMode;
    QCheckBox* CBClient;
    QCheckBox* CBReset;
    QCheckBox* CBColor;
    QCheckBox* CBMinute;
    QComboBox* CBMotive;
    QLineEdit* EFIO;
    QLineEdit* DENotice;
    QCheckBox* CBClear;
    QPushButton* BtnTest;
    QPushButton* BtnSave;
    QPushButton* BtnClose;
    QPushButton* SBVars;
    QListWidget* LBVars;  // "Анализ выполненных действий"

    TBlockTransfer& Transfer() { return transfer_; }
    // The run as the controls stand.
    TAllocateRun Run() const;
    void BtnTestClick();
    void BtnSaveClick();
    void SBVarsClick();

private:
    void FullParms();
    void DateChanged();
    void ShowAnalysis();

    TBlockTransfer transfer_;
    TAllocateSettings settings_;
    bool ran_ = false;
};

// Opens the dialog for the block at row and day; the period is loaded again after a real run
// (a test run loads it again itself).
void ShowBlockTransfer(TAdvMediaPlan& plan, int row, int day);
