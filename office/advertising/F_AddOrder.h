#pragma once

// The two small dialogs of the orders frame: the new order ("Новый заказ"), which proposes
// the next free number of the current year and refuses an existing one, and the agent choice
// ("Выбор агента для заказа").

#include <QDialog>

#include "office/advertising/AdvOrderOps.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TStringGrid;

class TFAddOrder : public QDialog {
    Q_OBJECT
public:
    TFAddOrder(const TAdvCatalogue& lists, QWidget* parent = nullptr);

    QSpinBox* ENumber;
    QComboBox* CBAgent;
    QCheckBox* CBExec;
    QCheckBox* CBRemind;
    QSpinBox* ERemind;
    QPushButton* BtnSave;

    // Proposes the record: this year, the next free number, the agent preselected.
    void Full(const TAddOrder& record, TDateTime today);
    void ApplyParm();
    void BtnSaveClick();

    TAddOrder Record;
};

bool ShowAddOrder(const TAdvCatalogue& lists, TAddOrder& record, TDateTime today);

class TFSelect_AgentForm : public QDialog {
    Q_OBJECT
public:
    TFSelect_AgentForm(const TAdvCatalogue& lists, QWidget* parent = nullptr);

    TStringGrid* SGAgents;
    QLineEdit* EFND;
    QPushButton* BtnSave;

    void Select(const std::string* agent);
    void SGAgentsClick();
    void EFNDChange();

    const std::string* Choice = nullptr;

private:
    const TAdvCatalogue& lists_;
};

// Picks an agent for an order; true when confirmed, `agent` then holds the choice (none
// after "Снять").
bool SelectAgent(const TAdvCatalogue& lists, const std::string*& agent);
