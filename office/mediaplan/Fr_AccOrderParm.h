#pragma once

// The account parameters of an order: the price grid and the discount it is billed by,
// optionally made the client's defaults.

#include <string>

#include <QDialog>

#include "office/mediaplan/Account.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QRadioButton;

// Puts the grid and the discount into the order record and its AdvOrder row and, with
// `clientDefault`, into the client record and its AdvClient row: both or neither, a table
// another workplace holds throwing (EDatabaseError naming it) before anything is written.
void StoreAccountParams(TAdvOrderRec& order, const std::string& grid, double discount,
                        bool clientDefault);

class TF_AccOrderParm : public QDialog {
    Q_OBJECT
public:
    TF_AccOrderParm(const TAccount& account, TAdvOrderRec& order, QWidget* parent = nullptr);

    QLineEdit* EClient;
    QLineEdit* EAgent;
    QComboBox* CBPayTable;
    QRadioButton* RBNoDiscount;
    QRadioButton* RBDiscount;
    QDoubleSpinBox* EDiscount;
    QCheckBox* CBClientDefault;

    void SBSaveClick();

private:
    void ShowDiscount();

    TAdvOrderRec& order_;
};

// Runs the dialog; on "Сохранить" the order carries the new grid and discount, the account
// is recalculated and the result is true.
bool EditAccountParams(TAccount& account, TAdvOrderRec& order);
