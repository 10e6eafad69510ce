/*
 * Shows the orders a roll is assigned to, with their outputs and intervals, and lets the user pick
 * one. Show_Ords fills entries_ in the order of sort_ and then the grid from entries_, so a data
 * row number is also an index into entries_; the row painting and SBSaveClick rely on that.
 */
#include "office/advertising/FTestRoll.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvOrderOps.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/Dialogs.h"

TTestRollForm::TTestRollForm(const TAdvRollRec& roll, QWidget* parent)
    : QDialog(parent), roll_(roll)
{
    setObjectName("TestRollForm");
    setWindowTitle(QString::fromUtf8("Назначенные выходы ролика"));
    setMinimumSize(300, 200);
    SGOrders = NewAdvGrid(this, "SGOrders", {"Заказ", "Подач", "Интервал"});
    SBSave = new QPushButton(QString::fromUtf8("Выбрать заказ"), this);
    SBSave->setObjectName("SBSave");
    SBCancel = new QPushButton(QString::fromUtf8("Закрыть"), this);
    SBCancel->setObjectName("SBCancel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SGOrders);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SBSave);
    buttons->addWidget(SBCancel);
    layout->addLayout(buttons);
    // Picks out the entries not Running on the current date. The lambda reads entries_ when
    // called, so it follows a new sort; a row past the end is not picked.
    PaintSortedGreyRows(*SGOrders, sort_, [this](int row) {
        return row < static_cast<int>(entries_.size()) &&
               !entries_[static_cast<size_t>(row)].Running(Date());
    });
    SortOnHeaderClick(*SGOrders, sort_, [this] { Show_Ords(); });
    KeepColPercents(*SGOrders, {50, 0, 50});
    connect(SBSave, &QPushButton::clicked, this, &TTestRollForm::SBSaveClick);
    connect(SBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(SGOrders, &TStringGrid::CellDoubleClicked, this, &TTestRollForm::SBSaveClick);
    Show_Ords();
}

void TTestRollForm::Show_Ords()
{
    entries_ = RollOrderEntries(roll_, sort_);
    TGridRows rows;
    for (const TRollOrderEntry& entry : entries_)
        rows.push_back({OrderNumberText(entry.Order, entry.Year), std::to_string(entry.Outputs),
                        IntervalText(entry.First, entry.Last, entry.Outputs)});
    FillAdvGrid(*SGOrders, rows);
}

// Serves the button and the double click alike. Without a row that has an entry the form stays
// open; otherwise Chosen is set before accept() ends the modal run.
void TTestRollForm::SBSaveClick()
{
    const int row = SelectedDataRow(*SGOrders);
    if (row < 0 || row >= static_cast<int>(entries_.size()))
        return;
    Chosen = {entries_[static_cast<size_t>(row)].Order, entries_[static_cast<size_t>(row)].Year};
    accept();
}

// chosen is written only when an order was picked; a null roll gives false without opening the
// form.
bool ShowRollOrders(const TAdvRollRec* roll, TOrderKey& chosen)
{
    if (!roll)
        return false;
    TTestRollForm form(*roll);
    if (Dialogs().RunModal(form) != mrOk)
        return false;
    chosen = form.Chosen;
    return true;
}
