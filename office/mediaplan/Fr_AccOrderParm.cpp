/*
 * Lets the user change the price grid and discount an order is billed by, and can make them the
 * client's defaults. The dialog fills its controls from the order record, and saving compares
 * three versions: the values the record held, those typed, and those in the row now. A save that
 * clashes with another workplace's change goes back to the user, who overwrites it or carries on
 * from the values read again. The order record is shared with the account and follows the stored
 * row, so the account is recalculated whenever the dialog has changed it.
 */
#include "office/mediaplan/Fr_AccOrderParm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "office/advertising/AdvTables.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RangeEdit.h"
#include "platform/ui/StoredValue.h"
#include "shared/station/DataBase.h"

namespace {

// Used for both the values read and the values typed, so the merge compares the same two fields on
// either side. ReadParams must name the same fields.
void WriteParams(TDataSet& row, const TAccountParams& params)
{
    row.FieldByName("FPayTable").SetAsString(params.Grid);
    row.FieldByName("FDiscount").SetAsFloat(params.Discount);
}

void ReadParams(TDataSet& row, TAccountParams& params)
{
    params.Grid = row.FieldByName("FPayTable").AsString();
    params.Discount = row.FieldByName("FDiscount").AsFloat();
}

}  // namespace

TAccountParamsSave StoreAccountParams(TAdvOrderRec& order, const std::string& grid, double discount,
                                      bool clientDefault, TRowWrite mode)
{
    // The records take what their table took: a statement that fails (a table another
    // workplace holds) leaves them as stored, and the account billing by them right. The
    // client's default is written with the order's or neither is.
    TAccountParamsSave result;
    // An order without a client has nowhere to keep a default, so the flag is then ignored and the
    // client table is not held.
    const bool toClient = clientDefault && order.Client;
    std::vector<std::string> written{AdvTablePath(kAdvOrderTable)};
    if (toClient)
        written.push_back(AdvTablePath(kAdvClientTable));
    // Held until the function returns. Taking both tables before the first write means a lock on
    // the client's table throws while the order's row is still untouched.
    const THeldTables held(written);
    TTable orders;
    orders.TableName = AdvTablePath(kAdvOrderTable);
    orders.Open();
    // The key is number and year together, so order 1/2026 is not taken for a 1 of another year.
    if (!orders.Locate("FOrder;FYear",
                       {SqlValue(int64_t{order.Order}), SqlValue(int64_t{order.Year})})) {
        // Returns with `saved` false and no conflicts, which is how SBSaveClick tells a deleted
        // row from a clash.
        result.message = RowGoneText("заказа " + OrderNumberText(order.Order, order.Year));
        return result;
    }
    // The difference between these two is the user's change. With Сетка and 0 read, Дешевая and 0
    // typed, and a row now at Сетка and 15, only the grid is the user's, so the row becomes
    // Дешевая and 15.
    const TAccountParams read{order.PayTable, order.Discount};
    const TAccountParams typed{grid, discount};
    TRowMerge merge(
        orders, [&](TDataSet& row) { WriteParams(row, read); },
        [&](TDataSet& row) { WriteParams(row, typed); }, mode.Shown());
    if (!merge.Post(mode)) {
        result.conflicts = merge.Conflicts();
        merge.ReadStored([&](TDataSet& row) { ReadParams(row, result.stored); });
        merge.ReadMerged([&](TDataSet& row) { ReadParams(row, result.merged); });
        return result;
    }
    // Read back from the row, since it may hold another workplace's discount or grid beside the
    // user's own change.
    merge.ReadStored([&](TDataSet& row) { ReadParams(row, result.stored); });
    orders.Close();
    order.PayTable = result.stored.Grid;
    order.Discount = result.stored.Discount;
    result.saved = true;
    if (!toClient)
        return result;
    // The client's default is what the user gives it here, whatever it was.
    TQuery q;
    q.SQL.Add("UPDATE " + AdvTable(kAdvClientTable) +
              " SET FPayTable = :Grid, FDiscount = :Discount WHERE FShortName = :Client");
    // These are the typed values, not the merged ones: in the example above the client gets
    // Дешевая and 0 while the order keeps 15.
    q.ParamByName("Grid").SetAsString(grid);
    q.ParamByName("Discount").SetAsFloat(discount);
    q.ParamByName("Client").SetAsString(order.Client->ShortName);
    q.ExecSQL();
    order.Client->PayTable = grid;
    order.Client->Discount = discount;
    return result;
}

// The order is kept by reference and changed by saving, so it must outlive the dialog.
TF_AccOrderParm::TF_AccOrderParm(const TAccount& account, TAdvOrderRec& order, QWidget* parent)
    : QDialog(parent), order_(order)
{
    setObjectName("F_AccOrderParm");
    setWindowTitle(QString::fromStdString("Заказ " + std::to_string(order.Order) + "/" +
                                          std::to_string(order.Year)));
    EClient = new QLineEdit(this);
    EClient->setObjectName("EClient");
    EClient->setReadOnly(true);
    EClient->setText(QString::fromStdString(order.Client ? order.Client->ShortName : ""));
    EAgent = new QLineEdit(this);
    EAgent->setObjectName("EAgent");
    EAgent->setReadOnly(true);
    EAgent->setText(QString::fromStdString(order.Agent ? *order.Agent : ""));
    CBPayTable = new QComboBox(this);
    CBPayTable->setObjectName("CBPayTable");
    for (int i = 0; i < account.PriceGridCount(); ++i)
        CBPayTable->addItem(QString::fromStdString(account.PriceGridName(i)));

    auto* discountBox = new QGroupBox("Скидка", this);
    RBNoDiscount = new QRadioButton("Без скидки", discountBox);
    RBNoDiscount->setObjectName("RBNoDiscount");
    RBDiscount = new QRadioButton("Со скидкой (%)", discountBox);
    RBDiscount->setObjectName("RBDiscount");
    auto* group = new QButtonGroup(discountBox);
    group->addButton(RBNoDiscount);
    group->addButton(RBDiscount);
    EDiscount = new TNumberEdit(discountBox);
    EDiscount->setObjectName("EDiscount");
    EDiscount->setRange(1, 100);
    EDiscount->setDecimals(2);
    auto* discountRow = new QHBoxLayout;
    discountRow->addWidget(RBDiscount);
    discountRow->addWidget(EDiscount);
    discountRow->addStretch();
    auto* discountLayout = new QVBoxLayout(discountBox);
    discountLayout->addWidget(RBNoDiscount);
    discountLayout->addLayout(discountRow);
    CBClientDefault = new QCheckBox("Установить скидку и сетку клиенту по умолчанию", this);
    CBClientDefault->setObjectName("CBClientDefault");

    auto* save = new QPushButton("Сохранить", this);
    save->setObjectName("SBSave");
    auto* close = new QPushButton("Закрыть", this);
    close->setObjectName("SBClose");
    auto* form = new QFormLayout;
    form->addRow("Клиент", EClient);
    form->addRow("Агент", EAgent);
    form->addRow("По тарифам", CBPayTable);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(discountBox);
    layout->addWidget(CBClientDefault);
    layout->addLayout(buttons);
    // Runs before `toggled` is connected, so ShowParams sets the editor's visibility itself.
    ShowParams({order.PayTable, order.Discount});
    connect(RBDiscount, &QRadioButton::toggled, this, [this] { ShowDiscount(); });
    connect(save, &QPushButton::clicked, this, [this] { SBSaveClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TF_AccOrderParm::ShowParams(const TAccountParams& params)
{
    // A grid the account has no prices for, or a discount outside the editor's 1..100 (below
    // one per cent), is shown as such and kept unless the user chooses another.
    ShowStoredItem(*CBPayTable, QString::fromStdString(params.Grid),
                   QString::fromUtf8("не указана"));
    // Zero stands for "no discount", both here and when saving.
    const bool discounted = params.Discount != 0;
    (discounted ? RBDiscount : RBNoDiscount)->setChecked(true);
    // Without a discount the hidden editor starts at 1, the bottom of its range, ready for when
    // RBDiscount is chosen.
    ShowStoredNumber(*EDiscount, discounted ? params.Discount : 1);
    ShowDiscount();
}

void TF_AccOrderParm::ShowDiscount()
{
    EDiscount->setVisible(RBDiscount->isChecked());
}

void TF_AccOrderParm::SBSaveClick()
{
    // A number left in the hidden editor does not count: with RBNoDiscount chosen, 0 is saved.
    const double discount = RBDiscount->isChecked() ? StoredNumber(*EDiscount) : 0;
    const std::string grid = StoredItem(*CBPayTable).toStdString();
    TAccountParamsSave result;
    // The save may run several times, once more after each answer to overwrite, and `result` keeps
    // the last attempt. An exception from a held table leaves this method before accept(), so the
    // dialog stays open with the user's choices.
    if (!SaveAskingConflicts(
            "заказа " + OrderNumberText(order_.Order, order_.Year),
            ShownFieldCaptions({{"FPayTable", CBPayTable}, {"FDiscount", EDiscount}}),
            [&](const TRowWrite& mode) {
                result =
                    StoreAccountParams(order_, grid, discount, CBClientDefault->isChecked(), mode);
                return result.conflicts;
            })) {
        // The values read again become the baseline of the next save. If the row has Третья and 0
        // and the user had typed Дешевая and 20 over Сетка and 0, the dialog shows Третья and 20,
        // and the next save changes only the discount.
        order_.PayTable = result.stored.Grid;
        order_.Discount = result.stored.Discount;
        ShowParams(result.merged);
        return;
    }
    // The order's row is gone, so trying again could not help: the dialog closes as cancelled.
    if (!result.saved) {
        DataBaseMessage(result.message, mtError, mbOKOnly);
        reject();
        return;
    }
    accept();
}

bool EditAccountParams(TAccount& account, TAdvOrderRec& order)
{
    // Copied before the dialog runs, because the dialog changes `order` itself and a re-read could
    // not be noticed afterwards.
    const TAccountParams before{order.PayTable, order.Discount};
    TF_AccOrderParm dialog(account, order);
    // "Перечитать" leaves the order with the values stored now, also when the dialog is then
    // closed unsaved: the account bills by them and its caller shows them.
    if (Dialogs().RunModal(dialog) != mrOk && order.PayTable == before.Grid &&
        order.Discount == before.Discount)
        return false;
    account.Recalc();
    return true;
}
