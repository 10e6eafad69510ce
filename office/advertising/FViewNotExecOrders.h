#pragma once

// "Список непринятых заказов": the orders not accepted to air, from which the user goes to one.

#include <vector>

#include <QDialog>

#include "office/advertising/AdvOrderOps.h"

class QPushButton;
class TStringGrid;

class TFViewNotExecOrdersForm : public QDialog {
    Q_OBJECT
public:
    explicit TFViewNotExecOrdersForm(const TAdvCatalogue& lists, QWidget* parent = nullptr);

    TStringGrid* ListOrder;
    QPushButton* SBSave;
    QPushButton* SBCancel;

    void ViewOrders();
    void ListOrderDblClick();

    TAdvOrderRec* Chosen = nullptr;

private:
    std::vector<TAdvOrderRec*> orders_;
    TGridSortState sort_{5, 0};
};

// The order the user went to, or nullptr.
TAdvOrderRec* ShowNotExecOrders(const TAdvCatalogue& lists);
