#pragma once

// "Назначенные выходы ролика": the orders of a spot's client that place the spot, with their
// outputs and period; the user may pick one.

#include <vector>

#include <QDialog>

#include "office/advertising/AdvRollOps.h"

class QPushButton;
class TStringGrid;

class TTestRollForm : public QDialog {
    Q_OBJECT
public:
    explicit TTestRollForm(const TAdvRollRec& roll, QWidget* parent = nullptr);

    TStringGrid* SGOrders;
    QPushButton* SBSave;
    QPushButton* SBCancel;

    void Show_Ords();
    void SBSaveClick();

    TOrderKey Chosen;

private:
    const TAdvRollRec& roll_;
    std::vector<TRollOrderEntry> entries_;
    TGridSortState sort_{0, 0};
};

// Nothing without a spot; true when an order was picked, which is then in `chosen`.
bool ShowRollOrders(const TAdvRollRec* roll, TOrderKey& chosen);
