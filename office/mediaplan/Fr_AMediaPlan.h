#pragma once

// The media plan page of the advertising manager: an order chosen from the catalogue, its
// spots, the period, and the grid of block times by days; a double click places the chosen
// spot in the block (or on every step-th day) or removes it, and the order's account is
// shown below the grid.

#include <memory>
#include <vector>

#include <QWidget>

#include "office/mediaplan/Account.h"
#include "office/mediaplan/MediaPlan.h"
#include "office/mediaplan/MediaPlanBatch.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class TMarksPanel;

class TFr_AMediaPlan : public QWidget {
    Q_OBJECT
public:
    TFr_AMediaPlan(TAdvCatalogue& lists, QWidget* parent = nullptr);

    QComboBox* CBOrder;
    QDateEdit* DEStart;
    QDateEdit* DEEnd;
    QPushButton* SBApply;
    QRadioButton* RBSelected;
    QRadioButton* RBEvery;
    QSpinBox* RxStep;
    QCheckBox* CBCalcSize;
    QCheckBox* CBOnlyExecute;
    QListWidget* ListRoll;
    QTableWidget* SGMedia;
    QPushButton* SBCheckErrorMode;
    QTableWidget* SGErrorMode;
    QLabel* Lab_Roll_MPlan;
    QLabel* LAccount;
    QPushButton* SBPrintAccount;
    QPushButton* SBExportTxt;
    TMarksPanel* PanSelection;

    TAdvMediaPlan& Plan() { return plan_; }
    TMediaPlanBatch& Batch() { return batch_; }
    const TAccount* Account() const { return account_.get(); }

    // The orders of the catalogue again (called whenever the page is shown).
    void Run();
    void CBOrderChange();
    void SBApplyClick();
    void SGMediaDblClick(int row, int column);
    void ViewCurrentMonth();
    // The repeats of the loaded period in the list below the spots.
    void SBCheckErrorModeClick();
    void SGErrorModeDblClick(int line);
    // The invoice of the order's account.
    void SBPrintAccountClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowAccount();

    TAdvCatalogue& lists_;
    TAdvMediaPlan plan_;
    std::unique_ptr<TAccount> account_;
    std::vector<TAdvOrderRec*> orders_;
    std::vector<TRepeatEntry> repeats_;
    TMediaPlanBatch batch_{plan_};
};
