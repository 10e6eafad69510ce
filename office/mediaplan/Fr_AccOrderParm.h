#pragma once

// The account parameters of an order: the price grid and the discount it is billed by,
// optionally made the client's defaults.

#include <string>
#include <vector>

#include <QDialog>

#include "office/mediaplan/Account.h"
#include "office/shell/RowMerge.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QRadioButton;

// The price grid and discount an order is billed by.
struct TAccountParams {
    std::string Grid;
    double Discount = 0;
};
struct TAccountParamsSave {
    bool saved = false;
    std::string message;  // not saved, without conflicts: the order's row is gone
    // Another workplace changed, since the order was read, what the user changed too: nothing
    // was written (RowMerge.h). `stored` is the order's row as it is now, `merged` that row
    // with the user's other change.
    std::vector<TRowConflict> conflicts;
    TAccountParams stored;
    TAccountParams merged;
};

// Puts the grid and the discount into the order's AdvOrder row, of them what the user changed
// from the order record (as the dialog read it, RowMerge.h), the record taking the row as then
// stored; with `clientDefault`, both into the client record and its AdvClient row as given.
// Both rows or neither: a table another workplace holds throws (EDatabaseError naming it)
// before anything is written.
TAccountParamsSave StoreAccountParams(TAdvOrderRec& order, const std::string& grid, double discount,
                                      bool clientDefault, TRowWrite mode = TRowWrite::Check);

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
    void ShowParams(const TAccountParams& params);
    void ShowDiscount();

    TAdvOrderRec& order_;
};

// Runs the dialog; on "Сохранить" the order carries the new grid and discount, the account
// is recalculated and the result is true. An order the dialog read again ("Перечитать") and
// found changed carries what it read, and the account is recalculated with it and the result
// true, also when the dialog was then closed unsaved.
bool EditAccountParams(TAccount& account, TAdvOrderRec& order);
