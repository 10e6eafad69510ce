#pragma once

// The media plan page of the advertising manager: an order chosen from the catalogue (or sent
// by the orders frame), its spots, the period with its presets, the hour and colour filters,
// and the grid of block times by days with its view, number, highlight and fill choices; a
// double click places the chosen spot in the block (or on every step-th day) or removes it, a
// click shows the block in the block panel, and the order's account is shown below the grid.

#include <memory>
#include <optional>
#include <vector>

#include <QWidget>

#include "office/advertising/AdvTexts.h"
#include "office/mediaplan/Account.h"
#include "office/mediaplan/MediaPlan.h"
#include "office/mediaplan/MediaPlanBatch.h"
#include "office/mediaplan/MediaPlanFilters.h"
#include "office/mediaplan/MediaPlanView.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class TFrBlockPanel;
class TMarksPanel;
class TMediaGridMenu;

class TFr_AMediaPlan : public QWidget {
    Q_OBJECT
public:
    TFr_AMediaPlan(TAdvCatalogue& lists, QWidget* parent = nullptr);

    QComboBox* CBOrder;
    QDateEdit* DEStart;
    QDateEdit* DEEnd;
    QPushButton* SBApply;
    QPushButton* SBFirst;  // "Переход..."
    QMenu* PopTomor;
    QPushButton* SBShowFilters;
    QRadioButton* RBSelected;
    QRadioButton* RBEvery;
    QSpinBox* RxStep;
    QCheckBox* CBCalcSize;
    QCheckBox* CBOnlyExecute;
    QCheckBox* CBUsed;
    QCheckBox* CBRandom;
    QCheckBox* CBCheckMode;
    QCheckBox* CBAutoErrorMode;
    QSpinBox* RXFreeSize;
    QComboBox* CBPosition;
    QComboBox* CBShowMode;
    QComboBox* CBiNum;
    QComboBox* CBUseOver;
    QComboBox* CBFullMode;
    QPushButton* SB_ShowConfirm;
    QWidget* PanConfirmation;
    std::vector<QPushButton*> SB_Conf;  // "К", "Р", "Б", "ПП": bits 1 to 4
    QLineEdit* ERollClient;
    QLineEdit* ERollMode;
    QLineEdit* ERollAnnouncer;
    QLineEdit* ERollSize;
    QTableWidget* ListRoll;
    QMenu* PopMenu_SetPlace;
    QWidget* PanFilters;
    QListWidget* RXFClock;
    QListWidget* RXFColor;
    QListWidget* LBShape;
    QTableWidget* SGMedia;
    TFrBlockPanel* PanBlock;
    QPushButton* SBCheckErrorMode;
    QTableWidget* SGErrorMode;
    QLabel* Lab_Roll_MPlan;
    QPushButton* L_Itog_MPlan;
    QLabel* LAccount;
    // The grid's popup menu: "Анализ блоков" and "Попытаться разрешить конфликт".
    QAction* NAnalyze;
    QAction* nMenuIntellect;
    QLabel* SBar;
    QPushButton* SBSetAccount;
    QPushButton* SBPrintAccount;
    QPushButton* SBExportTxt;
    QPushButton* SBExport;   // "Медиаплан в файл"
    QPushButton* SBExpList;  // "План блоков"
    TMarksPanel* PanSelection;
    // The grid's popup menu with the block clipboard and the range commands.
    TMediaGridMenu* GridMenu;

    TAdvMediaPlan& Plan() { return plan_; }
    const TAdvMediaPlan& Plan() const { return plan_; }
    TMediaPlanBatch& Batch() { return batch_; }
    const TAccount* Account() const { return account_.get(); }
    const TMediaPlanView& View() const { return view_; }

    // The orders of the catalogue again (called whenever the page is shown).
    void Run();
    // Shows that order (the orders frame's "Медиаплан").
    void SelectOrder(TAdvOrderRec* order);
    void CBOrderChange();
    void SBApplyClick();
    void ApplyPreset(TPlanPreset preset);
    void SGMediaDblClick(int row, int column);
    void SGMediaClick();
    void ViewCurrentMonth();
    void ShowSBar();
    // The repeats of the loaded period in the list below the spots.
    void SBCheckErrorModeClick();
    void SGErrorModeDblClick(int line);
    // The block analysis of the loaded period and its conflicts shown.
    void NAnalyzeClick();
    // The automatic arrangement of the selected block.
    void SBModeIntellectClick();

    void LoadRolls();
    void ListRollClick();
    void SetRollPosition(int position);
    void Check_Rolls_InArhive();
    void Confirmation_Change(int bit);
    // "Принять" the order to air when it is not (asked); on order change and on leaving.
    void CanActivateMediaPlan();

    void SBShowFiltersClick();
    void LoadColors();
    // Ticks every hour and colour; the period is loaded again when one had been unticked.
    void CloseColors();
    // "OK" of the filters: the ticks applied when they leave an hour and a colour.
    bool SBFilterSetClick();
    void LBShapeClick();
    void SBPlusShapClick();
    void SBSaveShapClick();
    void SbDelShapClick();

    void ReadPlanMode();
    void SavePlanMode() const;
    // The invoice of the order's account.
    // The order's account parameters; the totals shown again when they were saved.
    void SBSetAccountClick();
    // The detailed account, whose "Печать" makes the invoice.
    void SBPrintAccountClick();
    // The day text export of the loaded period, after a note when a filter hides blocks.
    void SBtxtPGClick();
    // The media plan's outputs and the block plan report of the loaded period.
    void SBExportClick();
    void SBExpListClick();
    // The information that filters of hours or colours are on, before a report.
    void TellFiltersOn();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakeOptions();
    QWidget* MakeLeft();
    QWidget* MakeFilters();
    void ShowAccount();
    void ShowRolls();
    void Fill_CBiNum();
    void Confirmation_Show();
    void ApplyCounting();
    // The filter as the check lists stand, and back.
    TNetFilter TickedFilter() const;
    void ShowFilter(const TNetFilter& filter);
    // Orders or spots of the catalogue are about to be freed, or the spots took new places in
    // the list: the page lets go of its order, its spots and everything that names spots by
    // their place in the list (the loaded blocks, the block panel, the marks, the block
    // clipboard, the account), and loads the order again when it is shown.
    void ForgetRecords(TAdvRecordKinds going);

    TAdvCatalogue& lists_;
    TAdvMediaPlan plan_;
    TMediaPlanView view_{plan_};
    std::unique_ptr<TAccount> account_;
    std::vector<TAdvOrderRec*> orders_;
    std::vector<TRepeatEntry> repeats_;
    std::vector<int32_t> colors_;
    TAdvTexts texts_{"Fr_AMediaPlan"};
    bool loading_ = false;
    int rollDrag_ = -1;
    TMediaPlanBatch batch_{plan_};
    std::optional<TOrderKey> forgotten_;  // the order shown when its record went
    std::string forgottenRoll_;           // and its current spot
    TAdvCatalogue::TWatch watch_;
};
