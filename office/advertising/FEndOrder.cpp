/*
 * Shows two sorted lists, orders with a due reminder and active orders, and saves the reminder
 * choices made in the first. ReadOrderList fills ends_, and ShowLists builds due_ and active_,
 * vectors of pointers in display order whose positions match the grid rows. Choices are made on
 * the copies in ends_.Due and reach the catalogue and the database when SBSaveClick runs. If
 * another office saved a conflicting reminder meanwhile, the user is asked, and the window either
 * finishes or shows the re-read values.
 */
#include "office/advertising/FEndOrder.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvRollOps.h"
#include "office/advertising/AdvWidgets.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/Dialogs.h"

namespace {

// The column of the due orders' grid in which each order's reminder is chosen.
constexpr int RemindColumn = 5;

}  // namespace

// The catalogue is held by reference and must outlive the window. Both callbacks may be empty;
// they are tested before use.
TFrEndOrder::TFrEndOrder(TAdvCatalogue& lists, FindOrder find, std::function<void()> refresh,
                         QWidget* parent)
    : QDialog(parent), lists_(lists), find_(std::move(find)), refresh_(std::move(refresh))
{
    setObjectName("FrEndOrder");
    setWindowTitle(QString::fromUtf8("Информация об окончании заказов"));
    setMinimumSize(400, 200);
    resize(640, 400);
    PC = new QTabWidget(this);
    PC->setObjectName("PC");
    const std::vector<std::string> headings{"Заказ/Год", "Клиент", "Выходов", "Интервал",
                                            "Осталось"};
    std::vector<std::string> dueHeadings = headings;
    dueHeadings.push_back("Напомнить");
    SGFinish = NewAdvGrid(PC, "SGFinish", dueHeadings);
    SGActive = NewAdvGrid(PC, "SGActive", headings);
    PC->addTab(SGFinish, QString::fromUtf8("Заканчивающиеся заказы"));
    PC->addTab(SGActive, QString::fromUtf8("Активные заказы"));
    // The pick list is a child of the grid's viewport, so SGFinishClick can lay it over a cell
    // using the cell's rectangle.
    CBRemind = new QComboBox(SGFinish->viewport());
    CBRemind->setObjectName("CBRemind");
    // The order of the items matters: CBRemindChange stores the item's index minus 1 as the
    // reminder.
    for (const char* choice : RemindChoices)
        CBRemind->addItem(QString::fromUtf8(choice));
    CBRemind->hide();
    SBSave = NewAdvButton(this, "SBSave", "Сохранить", "Сохранить указанные напоминания");
    SBClear =
        NewAdvButton(this, "SBClear", "Забыть о завершенных", "Сохранить и забыть о завершенных");
    SBCancel = NewAdvButton(this, "SBCancel", "Закрыть");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SBSave);
    buttons->addWidget(SBClear);
    buttons->addWidget(SBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PC, 1);
    layout->addLayout(buttons);
    KeepColPercents(*SGFinish, {15, 25, 12, 22, 11, 15});
    KeepColPercents(*SGActive, {15, 35, 12, 25, 13});
    PaintSortedGreyRows(*SGFinish, dueSort_, [](int) { return false; });
    PaintSortedGreyRows(*SGActive, activeSort_, [](int) { return false; });
    SortOnHeaderClick(*SGFinish, dueSort_, [this] { ShowLists(); });
    SortOnHeaderClick(*SGActive, activeSort_, [this] { ShowLists(); });
    connect(SGFinish, &TStringGrid::SelectionChanged, this, &TFrEndOrder::SGFinishClick);
    connect(CBRemind, &QComboBox::activated, this, &TFrEndOrder::CBRemindChange);
    connect(SGFinish, &TStringGrid::CellDoubleClicked, this, [this] {
        const int row = SelectedDataRow(*SGFinish);
        if (row >= 0 && row < static_cast<int>(due_.size()))
            GoTo(due_[static_cast<size_t>(row)]);
    });
    connect(SGActive, &TStringGrid::CellDoubleClicked, this, [this] {
        const int row = SelectedDataRow(*SGActive);
        if (row >= 0 && row < static_cast<int>(active_.size()))
            GoTo(active_[static_cast<size_t>(row)]);
    });
    connect(SBSave, &QPushButton::clicked, this, &TFrEndOrder::SBSaveClick);
    connect(SBClear, &QPushButton::clicked, this, &TFrEndOrder::SBClearClick);
    connect(SBCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Translation comes before any list is filled, because RemindCell copies its text from the
    // pick list's items.
    texts_.Translate(*this);
    texts_.TranslateTabs(*PC, {{SGFinish, "TabFinish"}, {SGActive, "TabActive"}});
}

std::string TFrEndOrder::RemindCell(int choice) const
{
    return " " + CBRemind->itemText(choice).toStdString();
}

// Replacing ends_ invalidates the pointers in due_, so ShowLists has to follow at once to rebuild
// them.
bool TFrEndOrder::ReadOrderList()
{
    ends_ = ReadEndOrders(lists_, Date());
    ShowLists();
    return !ends_.Due.empty();
}

namespace {

std::vector<std::string> OrderRow(const TAdvOrderRec& order)
{
    return {OrderNumberText(order.Order, order.Year), order.Client->ShortName,
            std::to_string(order.Outputs),
            IntervalText(order.First, order.EndDate(), order.Outputs),
            RemainingText(order, Date())};
}

}  // namespace

// Sorts pointers and leaves ends_.Due in its own order, since SBSaveClick matches the save results
// to it by index. The pointers in due_ hold as long as ends_.Due is neither replaced nor resized.
void TFrEndOrder::ShowLists()
{
    due_.clear();
    for (const TAdvOrderRec& copy : ends_.Due)
        due_.push_back(&copy);
    active_.assign(ends_.Active.begin(), ends_.Active.end());
    SortEndOrders(due_, dueSort_);
    SortEndOrders(active_, activeSort_);
    TGridRows due;
    for (const TAdvOrderRec* order : due_) {
        due.push_back(OrderRow(*order));
        due.back().push_back(RemindCell(RemindChoice(order->Remind)));
    }
    TGridRows active;
    for (const TAdvOrderRec* order : active_)
        active.push_back(OrderRow(*order));
    FillAdvGrid(*SGFinish, due);
    FillAdvGrid(*SGActive, active);
    SGFinishClick();
}

// Moves the pick list over the reminder cell of the selected row, or hides it when no order is
// selected. Data row 0 is grid row 1, below the heading.
void TFrEndOrder::SGFinishClick()
{
    const int row = SelectedDataRow(*SGFinish);
    if (row < 0 || row >= static_cast<int>(due_.size())) {
        CBRemind->hide();
        return;
    }
    const TRect cell = SGFinish->CellRect(RemindColumn, row + 1);
    // The list may be taller than the row, as it needs at least its own preferred height.
    CBRemind->setGeometry(cell.Left, cell.Top, cell.Right - cell.Left,
                          std::max(cell.Bottom - cell.Top, CBRemind->sizeHint().height()));
    // Setting the index in code doesn't emit activated, so CBRemindChange runs for the user's
    // picks and not here.
    CBRemind->setCurrentIndex(RemindChoice(due_[static_cast<size_t>(row)]->Remind));
    CBRemind->show();
}

// due_ holds pointers to const, so the copy to change is found in ends_.Due by its address. Item 0
// stores -1, no reminder; item 1 stores 0, at the end; item 2 stores 1. The row keeps its place
// until the next ShowLists.
void TFrEndOrder::CBRemindChange(int index)
{
    const int row = SelectedDataRow(*SGFinish);
    if (row < 0 || row >= static_cast<int>(due_.size()))
        return;
    const auto* selected = due_[static_cast<size_t>(row)];
    for (TAdvOrderRec& copy : ends_.Due)
        if (&copy == selected)
            copy.Remind = static_cast<int8_t>(index - 1);
    SGFinish->SetCells(RemindColumn, row + 1, RemindCell(index));
}

void TFrEndOrder::SBSaveClick()
{
    TEndOrdersSave result;
    if (!SaveAskingConflicts("напоминаний об окончании заказов",
                             {{"FRemind", SGFinish->Cells(RemindColumn, 0)}},
                             [&](const TRowWrite& mode) {
                                 // This may run more than once, as a further conflict asks again;
                                 // result keeps the outcome of the last attempt.
                                 result = SaveEndOrders(lists_, ends_.Due, mode);
                                 return result.conflicts;
                             })) {
        // The user chose to re-read. The catalogue takes what is stored, while the copies take the
        // merged values, which keep the user's own choices where nothing conflicted. The window
        // stays open so that these can be saved next.
        for (size_t i = 0; i < ends_.Due.size(); ++i) {
            TAdvOrderRec& copy = ends_.Due[i];
            // The order may be gone from the catalogue; its copy is still updated.
            if (TAdvOrderRec* record = lists_.FindOrder(copy.Order, copy.Year))
                record->Remind = result.stored[i];
            copy.Remind = result.merged[i];
        }
        ShowLists();
        return;
    }
    if (refresh_)
        refresh_();
    accept();
}

void TFrEndOrder::SBClearClick()
{
    // Whole days are compared: an order that ended yesterday is forgotten, one ending today is
    // not. The save that follows also writes the other choices made in the window.
    for (TAdvOrderRec& copy : ends_.Due)
        if (std::floor(copy.EndDate()) < std::floor(Date()))
            copy.Remind = -1;
    SBSaveClick();
}

// Closes the window only if the callback found the order. Reminder choices not yet saved are
// dropped.
void TFrEndOrder::GoTo(const TAdvOrderRec* order)
{
    if (order && find_ && find_(*order))
        accept();
}

void ShowEndOrders(TAdvCatalogue& lists, bool automatic, const TFrEndOrder::FindOrder& find,
                   const std::function<void()>& refresh)
{
    TFrEndOrder window(lists, find, refresh);
    // The lists are read in both modes, as the read stands first in the condition. On request the
    // window opens even with no due order.
    if (!window.ReadOrderList() && automatic)
        return;
    Dialogs().RunModal(window);
}
