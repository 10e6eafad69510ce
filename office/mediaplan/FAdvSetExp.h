#pragma once

// "План блоков": the period and the options of the block plan report of the loaded media plan.

#include <QDialog>

#include "office/mediaplan/PlanBlocks.h"

class QCheckBox;
class QDateEdit;
class QPushButton;

class TFAdvSetExp : public QDialog {
    Q_OBJECT
public:
    explicit TFAdvSetExp(TAdvMediaPlan& plan, QWidget* parent = nullptr);

    QDateEdit* DateStart;
    QDateEdit* DateEnd;
    QCheckBox* CBShowBeats;
    QCheckBox* CBShowRolls;
    QCheckBox* CBMode;
    QCheckBox* CBShowMinilist;
    QCheckBox* CBShowFree;
    QCheckBox* CBShowTotal;
    QCheckBox* CBShowFreeBlocks;
    QPushButton* BtnSave;
    QPushButton* BtnCancel;

    TPlanBlocksOptions Options() const;
    // "Сформировать": the report made and the window closed, or the window left open with
    // the reason.
    void BtnSaveClick();

private:
    TAdvMediaPlan& plan_;
};

// Opens the window over the loaded period (at most a week from its first day).
void ShowPlanBlocks(TAdvMediaPlan& plan);
