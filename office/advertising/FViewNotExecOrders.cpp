/*
 * Shows a sortable table of orders and hands the picked one back to the caller. NotExecOrders
 * supplies the pointers once, in the constructor; from then on ViewOrders sorts that vector in
 * place and refills the grid from it, so a grid row and a vector index mean the same order.
 * ShowNotExecOrders runs the window modally and returns Chosen, which ListOrderDblClick sets.
 */
#include "office/advertising/FViewNotExecOrders.h"

#include <cmath>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvRollOps.h"
#include "office/advertising/AdvWidgets.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Dialogs.h"

TFViewNotExecOrdersForm::TFViewNotExecOrdersForm(const TAdvCatalogue& lists, QWidget* parent)
    : QDialog(parent), orders_(NotExecOrders(lists))
{
    setObjectName("FViewNotExecOrdersForm");
    setWindowTitle(QString::fromUtf8("Список непринятых заказов"));
    setMinimumSize(340, 150);
    resize(620, 380);
    ListOrder = NewAdvGrid(this, "ListOrder",
                           {"№ заказа", "Клиент", "Дата", "Выходов", "Начало", "Окончание"});
    SBSave = NewAdvButton(this, "SBSave", "Перейти к заказу");
    SBCancel = NewAdvButton(this, "SBCancel", "Закрыть");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SBSave);
    buttons->addWidget(SBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListOrder, 1);
    layout->addLayout(buttons);
    for (const auto& [col, width] : {std::pair{0, 80}, {2, 75}, {3, 60}, {4, 75}, {5, 75}})
        ListOrder->SetColWidths(col, width);
    // The client column alone takes the spare width; the columns given 0 are sized by the loop
    // above.
    KeepColPercents(*ListOrder, {0, 100, 0, 0, 0, 0});
    // A row greys once the order's last day has come. The whole part of a TDateTime is the day, so
    // floor drops the time: a Last of 45000.75 already counts when today is 45000.
    PaintSortedGreyRows(*ListOrder, sort_, [this](int row) {
        return row < static_cast<int>(orders_.size()) &&
               std::floor(orders_[static_cast<size_t>(row)]->Last) <= std::floor(Date());
    });
    SortOnHeaderClick(*ListOrder, sort_, [this] { ViewOrders(); });
    connect(ListOrder, &TStringGrid::CellDoubleClicked, this,
            &TFViewNotExecOrdersForm::ListOrderDblClick);
    connect(SBSave, &QPushButton::clicked, this, &TFViewNotExecOrdersForm::ListOrderDblClick);
    connect(SBCancel, &QPushButton::clicked, this, &QDialog::reject);
    ViewOrders();
}

void TFViewNotExecOrdersForm::ViewOrders()
{
    SortNotExecOrders(orders_, sort_);
    TGridRows rows;
    for (const TAdvOrderRec* order : orders_) {
        // An order without outputs has no first or last day, so both cells stay blank.
        const bool outputs = order->Outputs > 0;
        rows.push_back({OrderNumberText(order->Order, order->Year), order->Client->ShortName,
                        DateToStr(order->Date), std::to_string(order->Outputs),
                        outputs ? FormatDateTime("dd.mm.yy", order->First) : std::string(),
                        outputs ? FormatDateTime("dd.mm.yy", order->Last) : std::string()});
    }
    FillAdvGrid(*ListOrder, rows);
}

void TFViewNotExecOrdersForm::ListOrderDblClick()
{
    const int row = SelectedDataRow(*ListOrder);
    // With no order selected the window stays open and Chosen stays null.
    if (row < 0 || row >= static_cast<int>(orders_.size()))
        return;
    Chosen = orders_[static_cast<size_t>(row)];
    accept();
}

TAdvOrderRec* ShowNotExecOrders(const TAdvCatalogue& lists)
{
    TFViewNotExecOrdersForm window(lists);
    return Dialogs().RunModal(window) == mrOk ? window.Chosen : nullptr;
}
