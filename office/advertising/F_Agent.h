#pragma once

// The agents frame ("Агенты"): the agents with their order counts, the selected agent's card
// and orders, adding, saving (renaming) and deleting agents, and the agent's monthly pay sheet.

#include "platform/ui/Forms.h"

#include "office/advertising/AdvAgentOps.h"
#include "office/advertising/AdvLists.h"
#include "office/advertising/AdvTexts.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TStringGrid;

class TFr_Agent : public TFrame {
    Q_OBJECT
public:
    TFr_Agent(TAdvCatalogue& lists, QWidget* parent = nullptr);

    TStringGrid* ListAgent;
    TStringGrid* ListOrder;
    QLineEdit* EName;
    QDateEdit* DBirth;
    QDateEdit* DWork;
    QLineEdit* EPhone;
    QLineEdit* EPassport;
    QLineEdit* EAddres;
    QLineEdit* EAdd;
    QSpinBox* RXMonth;
    QSpinBox* RxProc;
    QPushButton* SBSave;
    QPushButton* SBAdd;
    QPushButton* SBDel;
    QPushButton* SBCash;
    QComboBox* CBMon;
    QSpinBox* RxYear;

    void Init();
    void Run() { ViewAgent(); }
    void Close() {}
    void ViewAgent();
    void ListAgentClick();
    void SBAddClick();
    void SBSaveClick();
    void SBDelClick();
    // The selected agent's pay sheet for the chosen month, through the HTML report window.
    void SBCashClick();

    const std::string& SelectedAgent() const { return selected_; }

private:
    void ShowCard(const TAgentCard& card);
    // The agents' list from `agents_`, the selection kept.
    void ShowAgentList();

    TAdvCatalogue& lists_;
    std::vector<TAgentRow> agents_;
    std::string selected_;
    TAgentCard read_;  // the selected agent's row as the card read it
    TAdvTexts texts_{"Fr_Agent"};
};
