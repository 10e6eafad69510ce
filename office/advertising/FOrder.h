#pragma once

// The orders frame ("Заказы (медиапланы)") of the client list: the selected client's orders
// by year filter, the selected order's agent, reminder and spots with their counts, and the
// commands that create, accept or withdraw, and delete an order, change its agent and
// reminder, and the check of the placed spots and their files. The media plan, the spot check, the
// import and the order overviews are opened through the hooks the manager hands in.

#include <functional>
#include <optional>

#include "platform/ui/Forms.h"

#include "office/advertising/AdvLists.h"
#include "office/advertising/AdvTexts.h"
#include "shared/ZM_Grids.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TStringGrid;

class TFr_Order : public TFrame {
    Q_OBJECT
public:
    TFr_Order(TAdvCatalogue& lists, QWidget* parent = nullptr);

    QComboBox* RGOrderShow;
    TStringGrid* ListOrder;
    TStringGrid* ListRollClnt;
    QLineEdit* EAgent;
    QPushButton* SBChangeAgent;
    QCheckBox* CBWngEndOrder;
    QSpinBox* EWngEndOrder;
    QPushButton* SBSaveRemind;
    QPushButton* SBAdd;
    QPushButton* SBEdit;
    QPushButton* SBCheck;
    QPushButton* SBSetDeSet;
    QPushButton* SBDelete;
    QPushButton* SBImport;
    QPushButton* SBOrderEnd;
    QPushButton* SBViewNotUse;

    // The host runs the reload pass.
    std::function<void()> OnOrdersChanged;
    // The host goes to an order: one the reminder window names (true when found), one of the
    // orders not accepted.
    std::function<bool(const TAdvOrderRec&)> OnFindEndOrder;
    std::function<void(const TAdvOrderRec&)> OnFindOrderInAll;
    // The host opens the order's media plan ("Медиаплан").
    std::function<void(TAdvOrderRec&)> OnEditMediaPlan;

    void Init(int yearFilter);
    void Select(TAdvClientRec* client);
    void Update_Client_Order_List();
    void Show_Orders();
    void ListOrderClick();
    void ShowOrderSets();
    void ShowOrderSets_Nil();
    void ShowUsedRolls();
    void SBAddClick();
    void SBSetDeSetClick();
    void SBDeleteClick();
    void SBCheckClick();
    void SBImportClick();
    void SBChangeAgentClick();
    void SBSaveRemindClick();
    void CBWngEndOrderClick();
    void CanShowSaveRemind();

    int YearFilter() const;
    TAdvOrderRec* CurrentOrder() const { return current_; }
    // Selects the order of that number and year among the shown ones; false when not shown.
    bool FindOrder(int32_t order, int32_t year);

private:
    // The records of these kinds are about to be freed: the frame shows none of them until
    // the client is selected again, and then selects the current order again by its key.
    void ForgetRecords(TAdvRecordKinds going);

    TAdvTexts texts_{"Fr_Order"};
    TAdvCatalogue& lists_;
    TAdvClientRec* client_ = nullptr;
    TAdvOrderRec* current_ = nullptr;
    std::vector<TAdvOrderRec*> shown_;
    std::vector<TAdvUsedRoll*> shownUsed_;
    std::optional<TOrderKey> forgotten_;  // the current order when its record went
    TGridSortState orderSort_{0, 0};
    TGridSortState usedSort_{3, 0};
    TAdvCatalogue::TWatch watch_;
};
