/*
 * Shows one client's orders and the details of the chosen one, and carries out the actions on
 * them. Select sets the client, Update_Client_Order_List filters its orders into shown_,
 * Show_Orders sorts them and fills the grid, and ListOrderClick makes the selected row current_
 * and shows its agent, reminder and rolls. These are plain pointers to records the catalogue owns.
 * When the catalogue is about to drop records it calls ForgetRecords, which clears the pointers
 * and keeps the order's key, so the same order can be selected again after a reload.
 */
#include "office/advertising/FOrder.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvImport.h"
#include "office/advertising/AdvOrderOps.h"
#include "office/advertising/AdvTables.h"
#include "office/advertising/AdvWidgets.h"
#include "office/advertising/FEndOrder.h"
#include "office/advertising/FViewNotExecOrders.h"
#include "office/advertising/F_AddOrder.h"
#include "office/advertising/F_AdvCheck.h"
#include "office/library/LibraryTables.h"
#include "platform/rtl/Format.h"
#include "platform/ui/RangeEdit.h"
#include "platform/ui/StoredValue.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"

namespace {

int CurrentYear()
{
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    DecodeDate(Date(), year, month, day);
    return year;
}

}  // namespace

// The watch makes the catalogue call ForgetRecords with the kinds of records that are going. The
// catalogue is held by reference and must outlive the frame.
TFr_Order::TFr_Order(TAdvCatalogue& lists, QWidget* parent)
    : TFrame(parent),
      lists_(lists),
      watch_(lists.Watch([this](TAdvRecordKinds going) { ForgetRecords(going); }))
{
    setObjectName("Fr_Order");
    RGOrderShow = new QComboBox(this);
    RGOrderShow->setObjectName("RGOrderShow");
    RGOrderShow->addItems({QString::fromUtf8("Все"), QString::fromUtf8("Этого года"),
                           QString::fromUtf8("И прошлого")});
    ListOrder = NewAdvGrid(this, "ListOrder", {"№ заказа", "Дата", "Выходов", "Интервал"});
    ListRollClnt =
        NewAdvGrid(this, "ListRollClnt", {"Наименование ролика", "Время", "Выходов", "Интервал"});
    EAgent = new QLineEdit(this);
    EAgent->setObjectName("EAgent");
    EAgent->setReadOnly(true);
    SBChangeAgent = NewAdvButton(this, "SBChangeAgent", "...", "Выбрать другого агента");
    CBWngEndOrder =
        new QCheckBox(QString::fromUtf8("Предупредить об окончании заказа за (дней)"), this);
    CBWngEndOrder->setObjectName("CBWngEndOrder");
    EWngEndOrder = new TIntEdit(this);
    EWngEndOrder->setObjectName("EWngEndOrder");
    EWngEndOrder->setRange(0, 31);
    SBSaveRemind = NewAdvButton(this, "SBSaveRemind", "Сохранить",
                                "Сохранить настройку предупреждение об окончании заказа");
    SBAdd = NewAdvButton(this, "SBAdd", "Новый", "Создать новый заказ клиента");
    SBEdit = NewAdvButton(this, "SBEdit", "Медиаплан", "Редактировать медиаплан заказа");
    SBCheck = NewAdvButton(this, "SBCheck", "Проверить", "Проверить наличие роликов");
    SBSetDeSet = NewAdvButton(this, "SBSetDeSet", "Принять", "Принять/снять заказ к эфиру");
    SBDelete = NewAdvButton(this, "SBDelete", "Удалить");
    SBImport = NewAdvButton(this, "SBImport", "Импорт назначений из текстового файла");
    SBOrderEnd = NewAdvButton(this, "SBOrderEnd", "Информация об окончании заказов");
    SBViewNotUse = NewAdvButton(this, "SBViewNotUse", "Показать список непринятых заказов");
    SBEdit->setEnabled(false);  // until an order is chosen

    auto* layout = new QVBoxLayout(this);
    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QString::fromUtf8("Отображать заказы"), this));
    filter->addWidget(RGOrderShow, 1);
    layout->addLayout(filter);
    layout->addWidget(ListOrder, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {SBAdd, SBEdit, SBCheck, SBSetDeSet, SBDelete})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    auto* agent = new QHBoxLayout;
    agent->addWidget(new QLabel(QString::fromUtf8("Агент"), this));
    agent->addWidget(EAgent, 1);
    agent->addWidget(SBChangeAgent);
    layout->addLayout(agent);
    auto* remind = new QHBoxLayout;
    remind->addWidget(CBWngEndOrder);
    remind->addWidget(EWngEndOrder);
    remind->addWidget(SBSaveRemind);
    layout->addLayout(remind);
    layout->addWidget(ListRollClnt, 2);
    for (QPushButton* button : {SBImport, SBOrderEnd, SBViewNotUse})
        layout->addWidget(button);

    // Grey marks orders not accepted for broadcast. The row is checked against shown_ because the
    // vector can be cleared before the grid is, as in ForgetRecords.
    PaintSortedGreyRows(*ListOrder, orderSort_, [this](int row) {
        return row < static_cast<int>(shown_.size()) && !shown_[static_cast<size_t>(row)]->Exec;
    });
    // Here grey marks rolls whose Recycle flag is set.
    PaintSortedGreyRows(*ListRollClnt, usedSort_, [this](int row) {
        return row < static_cast<int>(shownUsed_.size()) &&
               shownUsed_[static_cast<size_t>(row)]->Roll->Recycle;
    });
    // A click on a heading sorts again without filtering again, so shown_ keeps its members.
    SortOnHeaderClick(*ListOrder, orderSort_, [this] { Show_Orders(); });
    SortOnHeaderClick(*ListRollClnt, usedSort_, [this] { ShowUsedRolls(); });
    KeepColPercents(*ListOrder, {25, 25, 25, 25});
    KeepColPercents(*ListRollClnt, {50, 15, 12, 23});
    connect(ListOrder, &TStringGrid::SelectionChanged, this, &TFr_Order::ListOrderClick);
    // A change of the year filter changes which orders belong to the list, so it starts from the
    // client's orders and not from shown_.
    connect(RGOrderShow, &QComboBox::currentIndexChanged, this,
            [this] { Update_Client_Order_List(); });
    connect(SBAdd, &QPushButton::clicked, this, &TFr_Order::SBAddClick);
    connect(SBEdit, &QPushButton::clicked, this, [this] {
        if (current_ && OnEditMediaPlan)
            OnEditMediaPlan(*current_);
    });
    connect(SBCheck, &QPushButton::clicked, this, &TFr_Order::SBCheckClick);
    connect(SBImport, &QPushButton::clicked, this, &TFr_Order::SBImportClick);
    // After a save in that window the refresh runs ListOrderClick, which shows the current order's
    // reminder anew.
    connect(SBOrderEnd, &QPushButton::clicked, this,
            [this] { ShowEndOrders(lists_, false, OnFindEndOrder, [this] { ListOrderClick(); }); });
    connect(SBViewNotUse, &QPushButton::clicked, this, [this] {
        if (TAdvOrderRec* order = ShowNotExecOrders(lists_); order && OnFindOrderInAll)
            OnFindOrderInAll(*order);
    });
    connect(SBSetDeSet, &QPushButton::clicked, this, &TFr_Order::SBSetDeSetClick);
    connect(SBDelete, &QPushButton::clicked, this, &TFr_Order::SBDeleteClick);
    connect(SBChangeAgent, &QPushButton::clicked, this, &TFr_Order::SBChangeAgentClick);
    connect(SBSaveRemind, &QPushButton::clicked, this, &TFr_Order::SBSaveRemindClick);
    connect(CBWngEndOrder, &QCheckBox::toggled, this, &TFr_Order::CBWngEndOrderClick);
    connect(EWngEndOrder, &QSpinBox::valueChanged, this, &TFr_Order::CanShowSaveRemind);
}

// Restores the year filter, brought into range: 7 becomes 2 and -1 becomes 0. Signals are blocked
// so that this doesn't rebuild the list; Select does that once a client is known.
void TFr_Order::Init(int yearFilter)
{
    texts_.Translate(*this);
    RGOrderShow->blockSignals(true);
    RGOrderShow->setCurrentIndex(std::clamp(yearFilter, 0, 2));
    RGOrderShow->blockSignals(false);
    ShowOrderSets_Nil();
}

int TFr_Order::YearFilter() const
{
    return RGOrderShow->currentIndex();
}

// A null client is allowed and gives an empty list.
void TFr_Order::Select(TAdvClientRec* client)
{
    client_ = client;
    Update_Client_Order_List();
}

// Filter 0 takes all orders, 1 those of this year, 2 those of last year and later. In 2026 filter
// 1 takes 2026 and filter 2 takes 2025 onwards. Run this after orders are added or deleted, as
// shown_ holds pointers to them.
void TFr_Order::Update_Client_Order_List()
{
    shown_.clear();
    const int year = CurrentYear();
    if (client_)
        for (const auto& order : client_->Orders) {
            const int filter = YearFilter();
            if (filter == 0 || (filter == 1 && order->Year == year) ||
                (filter == 2 && order->Year >= year - 1))
                shown_.push_back(order.get());
        }
    Show_Orders();
}

// Sorts and redraws shown_ while keeping the same order selected, even if its row has changed.
// Orders that compare equal keep their previous sequence, as the sort is stable.
void TFr_Order::Show_Orders()
{
    std::stable_sort(shown_.begin(), shown_.end(),
                     [this](const TAdvOrderRec* a, const TAdvOrderRec* b) {
                         int c = 0;
                         switch (orderSort_.Column) {
                             case 1:
                                 // The operands are swapped, so the unreversed sort puts the
                                 // latest first: for a on day 10 and b on day 12, c is 2 and b
                                 // comes first. Outputs and the last day work the same way.
                                 c = static_cast<int>(std::floor(b->Date) - std::floor(a->Date));
                                 break;
                             case 2:
                                 c = b->Outputs - a->Outputs;
                                 break;
                             case 3:
                                 c = static_cast<int>(std::floor(b->Last) - std::floor(a->Last));
                                 break;
                             default:
                                 c = CompareAdvOrders(*a, *b);
                                 break;
                         }
                         return orderSort_.Descending ? c > 0 : c < 0;
                     });
    TGridRows rows;
    for (const TAdvOrderRec* order : shown_)
        rows.push_back({std::to_string(order->Order) + "/" + std::to_string(order->Year),
                        DateToStr(order->Date), std::to_string(order->Outputs),
                        IntervalText(order->First, order->Last, order->Outputs)});
    // The key is taken before the refill, since a selection change in the grid runs ListOrderClick
    // and can replace current_. After a reload current_ is null and the key saved by ForgetRecords
    // serves instead.
    const std::optional<TOrderKey> keep = current_ ? current_->Key() : forgotten_;
    FillAdvGrid(*ListOrder, rows);
    for (size_t i = 0; keep && i < shown_.size(); ++i)
        if (shown_[i]->Key() == *keep)
            SelectDataRow(*ListOrder, static_cast<int>(i));
    // Called directly because the selected row number may be unchanged, with no signal, while a
    // different order now stands in that row.
    ListOrderClick();
}

// Must be called while the records still exist, because the key is read from current_. After it
// the frame holds no pointers of the kinds cleared here.
void TFr_Order::ForgetRecords(TAdvRecordKinds going)
{
    if (going & akClients)
        client_ = nullptr;
    if (going & akOrders) {
        // The key is overwritten only when an order is current, so a second reload before the list
        // is filled again doesn't lose it.
        if (current_)
            forgotten_ = current_->Key();
        current_ = nullptr;
        shown_.clear();
        // Keeps the emptying of the grid from running ListOrderClick.
        const QSignalBlocker blocker(ListOrder);
        FillAdvGrid(*ListOrder, {});
    }
    if (going & akUsedRolls)
        ShowOrderSets_Nil();
}

// Searches the orders now listed. One hidden by the year filter or belonging to another client
// gives false and leaves the selection as it was.
bool TFr_Order::FindOrder(int32_t order, int32_t year)
{
    for (size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i]->Order == order && shown_[i]->Year == year) {
            SelectDataRow(*ListOrder, static_cast<int>(i));
            ListOrderClick();
            return true;
        }
    return false;
}

// Turns the grid's selection into current_ and is the common way to refresh the details below the
// list.
void TFr_Order::ListOrderClick()
{
    const int row = SelectedDataRow(*ListOrder);
    if (row >= 0 && row < static_cast<int>(shown_.size())) {
        current_ = shown_[static_cast<size_t>(row)];
        // With a live order chosen the remembered key is no longer needed. The other branch leaves
        // it, so it survives while the list is empty during a reload.
        forgotten_.reset();
        ShowOrderSets();
    } else {
        current_ = nullptr;
        ShowOrderSets_Nil();
    }
    ListOrder->viewport()->update();
}

// The state with no order chosen. Clearing shownUsed_ also drops the pointers to used rolls, which
// is why ForgetRecords calls this.
void TFr_Order::ShowOrderSets_Nil()
{
    for (QWidget* w : {static_cast<QWidget*>(SBSetDeSet), static_cast<QWidget*>(SBDelete),
                       static_cast<QWidget*>(SBChangeAgent), static_cast<QWidget*>(ListRollClnt),
                       static_cast<QWidget*>(SBEdit)})
        w->setEnabled(false);
    EAgent->clear();
    CBWngEndOrder->setVisible(false);
    EWngEndOrder->setVisible(false);
    SBSaveRemind->setVisible(false);
    shownUsed_.clear();
    FillAdvGrid(*ListRollClnt, {});
}

// Fills the details from current_, which must not be null.
void TFr_Order::ShowOrderSets()
{
    for (QWidget* w : {static_cast<QWidget*>(SBSetDeSet), static_cast<QWidget*>(SBDelete),
                       static_cast<QWidget*>(SBChangeAgent), static_cast<QWidget*>(ListRollClnt)})
        w->setEnabled(true);
    // The media plan can be edited only if the owner has supplied a handler for it.
    SBEdit->setEnabled(static_cast<bool>(OnEditMediaPlan));
    EAgent->setText(current_->Agent ? QString::fromStdString(*current_->Agent) : QString());
    CBWngEndOrder->setVisible(true);
    // Signals are blocked while the number and the tick are loaded; otherwise CanShowSaveRemind
    // would compare a half-loaded pair with the record.
    EWngEndOrder->blockSignals(true);
    // A negative reminder means none: -1 shows as 0 in the box with the tick off, while a stored 0
    // shows as 0 with the tick on.
    ShowStoredNumber(*EWngEndOrder, std::max<int>(current_->Remind, 0));
    EWngEndOrder->blockSignals(false);
    CBWngEndOrder->blockSignals(true);
    CBWngEndOrder->setChecked(current_->Remind >= 0);
    CBWngEndOrder->blockSignals(false);
    // Called by hand because the blocked signals didn't run it; it sets the visibility and enabled
    // state and, through CanShowSaveRemind, the save button.
    CBWngEndOrderClick();
    SBSetDeSet->setText(QString::fromStdString(current_->Exec ? texts_.Msg("DeSet", "Снять")
                                                              : texts_.Msg("Set", "Принять")));
    shownUsed_.clear();
    for (const auto& used : current_->UsedRolls)
        shownUsed_.push_back(used.get());
    ShowUsedRolls();
}

// Sorts by name, shortest time, most outputs or earliest last day, each turned round when
// descending. Note that the last day runs the other way from the orders' list, where the latest
// comes first.
void TFr_Order::ShowUsedRolls()
{
    std::stable_sort(shownUsed_.begin(), shownUsed_.end(),
                     [this](const TAdvUsedRoll* a, const TAdvUsedRoll* b) {
                         // A double, so that a difference smaller than 1 still decides the order
                         // instead of being cut to 0.
                         double c = 0;
                         switch (usedSort_.Column) {
                             case 0:
                                 c = a->Roll->Name.compare(b->Roll->Name);
                                 break;
                             case 1:
                                 c = a->Roll->Size - b->Roll->Size;
                                 break;
                             case 2:
                                 c = b->Outputs - a->Outputs;
                                 break;
                             default:
                                 c = a->Last - b->Last;
                                 break;
                         }
                         return usedSort_.Descending ? c > 0 : c < 0;
                     });
    TGridRows rows;
    for (const TAdvUsedRoll* used : shownUsed_)
        rows.push_back({used->Roll->Name, SecondsToText(used->Roll->Size),
                        std::to_string(used->Outputs),
                        IntervalText(used->First, used->Last, used->Outputs)});
    FillAdvGrid(*ListRollClnt, rows);
}

// The reminder can be changed only for an order that has outputs and whose last day is today or
// later. For one that ended yesterday the controls stay in view but are disabled.
void TFr_Order::CBWngEndOrderClick()
{
    EWngEndOrder->setVisible(CBWngEndOrder->isChecked());
    const bool running =
        current_ && current_->Outputs > 0 && std::floor(current_->Last) >= std::floor(Date());
    CBWngEndOrder->setEnabled(running);
    EWngEndOrder->setEnabled(running);
    CanShowSaveRemind();
}

// The save button is visible only while the tick and the days entered amount to a reminder
// different from the one in the record.
void TFr_Order::CanShowSaveRemind()
{
    SBSaveRemind->setVisible(current_ &&
                             CalcRemind(CBWngEndOrder->isChecked(), StoredNumber(*EWngEndOrder)) !=
                                 current_->Remind);
}

void TFr_Order::SBSaveRemindClick()
{
    if (!current_)
        return;
    try {
        SaveOrderRemind(*current_,
                        CalcRemind(CBWngEndOrder->isChecked(), StoredNumber(*EWngEndOrder)));
    } catch (const std::exception& error) {
        // The entered values stay in the controls after a failure, so the user can try again.
        LibraryMessage("Напоминание об окончании заказа не сохранено: " + FailureText(error));
    }
    // Compares with the record again: the button goes once the record holds the entered value and
    // stays if it doesn't.
    CanShowSaveRemind();
}

// The client's own agent is offered as the default. Cancelling the dialog creates nothing.
void TFr_Order::SBAddClick()
{
    if (!client_)
        return;
    TAddOrder record;
    record.Agent = client_->Agent;
    if (!ShowAddOrder(lists_, record, Date()))
        return;
    // Making the new order current lets Show_Orders select it by its key. If the callback below
    // reloads the catalogue, ForgetRecords saves that key and the selection still works.
    current_ = &AddNewOrder(lists_, *client_, record, Date());
    // The flag is set before the callback, so that the owner finds it when it reacts.
    lists_.SetFlag(arShowClients);
    if (OnOrdersChanged)
        OnOrdersChanged();
    Update_Client_Order_List();
}

// Switches the order between accepted and not accepted after a confirmation that quotes the
// button's caption in capitals.
void TFr_Order::SBSetDeSetClick()
{
    if (!current_)
        return;
    const std::string caption = SBSetDeSet->text().toUpper().toStdString();
    if (texts_.Dialog("SetDeSet", mtConfirmation, mbYesNo,
                      current_->Exec ? "Вы действительно хотите снять заказ с эфира (%s)?"
                                     : "Вы действительно хотите принять заказ к эфиру (%s)?",
                      {caption}) != mrYes)
        return;
    SetOrderExec(*current_, !current_->Exec);
    // Goes through ListOrderClick to ShowOrderSets, so the button's caption changes along with the
    // row's colour.
    Show_Orders();
}

// An order without placements is deleted with no question. One with placements needs a yes, and
// then the placements are deleted with it.
void TFr_Order::SBDeleteClick()
{
    if (!current_)
        return;
    const int placements = CountOrderPlacements(*current_);
    if (placements > 0 &&
        texts_.Dialog("CheckDelete", mtConfirmation, mbYesNo,
                      "У заказа %d назначений в рекламных блоках. Удалить заказ вместе с ними?",
                      {placements}) != mrYes)
        return;
    DeleteOrder(lists_, *current_, placements > 0);
    // Has to be cleared before the list is rebuilt, since Show_Orders would read the key of the
    // deleted order through it.
    current_ = nullptr;
    lists_.SetFlag(arShowClients);
    if (OnOrdersChanged)
        OnOrdersChanged();
    Update_Client_Order_List();
}

void TFr_Order::SBChangeAgentClick()
{
    if (!current_)
        return;
    const std::string* agent = current_->Agent;
    // Agents are compared by address and not by text. Choosing the same one again writes nothing.
    if (SelectAgent(lists_, agent) && agent != current_->Agent) {
        try {
            SaveOrderAgent(*current_, agent);
        } catch (const std::exception& error) {
            LibraryMessage("Агент заказа не изменён: " + FailureText(error));
        }
    }
    // Runs after success, failure or cancel alike, so the field shows the agent the record really
    // holds.
    ListOrderClick();
}

// Looks at the placements as a whole and not at the current order, so it needs no selection. The
// outcome is one of three: nothing placed, nothing wrong, or a window listing the problems.
void TFr_Order::SBCheckClick()
{
    if (!AnyPlacement()) {
        texts_.Dialog("CheckNone", mtInformation, mbOK, "Назначенных роликов нет");
        return;
    }
    const std::vector<TAdvCheckItem> problems = CheckPlacedRolls(lists_.AdvFolder);
    if (problems.empty())
        texts_.Dialog("NoError", mtInformation, mbOK, "Все назначенные ролики и их файлы на месте");
    else
        ShowAdvCheck(problems);
}

// An import can touch clients, rolls, their use and orders, so all four are marked for reloading,
// whatever the import window did. The reload itself is left to the owner's callback; this method
// doesn't rebuild the list.
void TFr_Order::SBImportClick()
{
    ShowAdvImport(lists_.AdvFolder);
    for (TAdvReload flag : {arClients, arRolls, arUsedRolls, arOrders})
        lists_.SetFlag(flag);
    if (OnOrdersChanged)
        OnOrdersChanged();
}
