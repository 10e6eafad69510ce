#pragma once

// The client list frame ("Работа с клиентами"): the clients filtered by activity and by the
// hiding of names beginning with "_" or "-", a search line, adding, editing and deleting a
// client, and beside it the pages of the selected client's spots and orders. It runs the
// reload pass of the advertising lists.

#include "platform/ui/Forms.h"

#include "office/advertising/AdvLists.h"
#include "office/advertising/AdvTexts.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class TAdvRolls;
class TFr_Order;
class TStringGrid;

class TF_AdvClient : public TFrame {
    Q_OBJECT
public:
    TF_AdvClient(TAdvCatalogue& lists, QWidget* parent = nullptr);

    QComboBox* CBModeShow;
    QCheckBox* CBHide;
    QLineEdit* EFND;
    TStringGrid* SGClient;
    QPushButton* SBAddClient;
    QPushButton* SbEditClient;
    QPushButton* SBDelClient;
    QTabWidget* PC;
    TAdvRolls* TabAdvRolls;
    TFr_Order* Fr_Order;

    void Init();
    void Run();
    void Close();
    void Updater();
    void Show_Clients();
    void SGClientClick();
    void CBModeShowChange();
    void EFNDChange();
    void SBAddClientClick();
    void SbEditClientClick();
    void SBDelClientClick();

    TAdvClientRec* SelectedClient() const { return selected_; }
    // Selects the client whose name begins with the text; false when none does.
    bool FindClient(const std::string& shortName);
    // Goes to the client and its spot (all clients shown when the filter hides it).
    void FindRoll(const std::string& client, const std::string& roll);
    // Shows the orders page with the selected client's order selected.
    void FindOrder(int32_t order, int32_t year);
    // Goes to the order's client and order, showing all clients when the filter hides it; true
    // when the order was found.
    bool FindEndOrder(const TAdvOrderRec& order);
    // Goes to the order's client (without changing the filter) and order; true when the client
    // was found.
    bool Find_Order_InAll(const TAdvOrderRec& order);
    // Once a day, 100 ms after the first reload: the reminder of ending orders.
    void DelayTimerTimer();
    QTimer* DelayTimer;
    // Reads the lists again while a reading fails, so that the page fills itself once the
    // tables are free.
    QTimer* RetryTimer;

private:
    // The client records are about to be freed: the list shows none of them until it is shown
    // again, and then selects the client again by its short name.
    void ForgetRecords(TAdvRecordKinds going);

    TAdvCatalogue& lists_;
    TAdvTexts texts_{"F_AdvClient"};
    std::vector<TAdvClientRec*> shown_;
    TAdvClientRec* selected_ = nullptr;
    std::string forgotten_;  // the selected client's short name when its record went
    bool ran_ = false;
    int reminderDay_ = 0;
    TAdvCatalogue::TWatch watch_;
};
