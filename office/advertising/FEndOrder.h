#pragma once

// "Информация об окончании заказов": the accepted orders whose reminder is due, with a choice
// of how to be reminded further, and all accepted orders still running. Shown once a day by
// the client list when some order is due, and on request from the orders page.

#include <functional>
#include <vector>

#include <QDialog>

#include "office/advertising/AdvOrderOps.h"
#include "office/advertising/AdvTexts.h"

class QComboBox;
class QPushButton;
class QTabWidget;
class TStringGrid;

class TFrEndOrder : public QDialog {
    Q_OBJECT
public:
    using FindOrder = std::function<bool(const TAdvOrderRec& order)>;

    TFrEndOrder(TAdvCatalogue& lists, FindOrder find, std::function<void()> refresh,
                QWidget* parent = nullptr);

    QTabWidget* PC;
    TStringGrid* SGFinish;
    TStringGrid* SGActive;
    QComboBox* CBRemind;
    QPushButton* SBSave;
    QPushButton* SBClear;
    QPushButton* SBCancel;

    // True when some order is due.
    bool ReadOrderList();
    void ShowLists();
    void SGFinishClick();
    void CBRemindChange(int index);
    void SBSaveClick();
    void SBClearClick();

    std::vector<TAdvOrderRec>& Due() { return ends_.Due; }

private:
    void GoTo(const TAdvOrderRec* order);
    // The "Напомнить" cell of a reminder choice: the pick list's item, as translated.
    std::string RemindCell(int choice) const;

    TAdvCatalogue& lists_;
    FindOrder find_;
    std::function<void()> refresh_;
    TEndOrders ends_;
    TAdvTexts texts_{"FrEndOrder"};
    std::vector<const TAdvOrderRec*> due_;
    std::vector<const TAdvOrderRec*> active_;
    TGridSortState dueSort_{3, 1};
    TGridSortState activeSort_{3, 1};
};

// `automatic`: the daily check, which shows the window only when some order is due.
void ShowEndOrders(TAdvCatalogue& lists, bool automatic, const TFrEndOrder::FindOrder& find,
                   const std::function<void()>& refresh);
