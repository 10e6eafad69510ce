/*
 * Keeps a filtered list of advertising clients beside two tab pages, one for spots and one for
 * orders, and hands the selected client on to both. Updater runs the catalogue's reload pass;
 * Show_Clients then rebuilds shown_ and the grid, and SGClientClick turns the selected row into
 * selected_ and passes it to the pages. The records belong to the catalogue, so selected_ and
 * shown_ are borrowed pointers, which ForgetRecords drops before the records go, keeping just the
 * name. Init has to come before Run, and Close writes back the view settings that Init read.
 */
#include "office/advertising/FAdvClient.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "office/advertising/AdvClientCard.h"
#include "office/advertising/AdvClients.h"
#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvWidgets.h"
#include "office/advertising/FAdvRolls.h"
#include "office/advertising/FEndOrder.h"
#include "office/advertising/FOrder.h"
#include "office/library/LibraryTables.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/DisabledWhile.h"
#include "shared/Engine.h"
#include "shared/ZMSetIni.h"
#include "shared/station/FRMessage.h"

// The watch is the last member, so it is destroyed first and its callback cannot reach shown_ or
// selected_ after they are gone.
TF_AdvClient::TF_AdvClient(TAdvCatalogue& lists, QWidget* parent)
    : TFrame(parent),
      lists_(lists),
      watch_(lists.Watch([this](TAdvRecordKinds going) { ForgetRecords(going); }))
{
    setObjectName("F_AdvClient");
    auto* left = new QWidget(this);
    left->setMinimumSize(170, 200);
    CBModeShow = new QComboBox(left);
    CBModeShow->setObjectName("CBModeShow");
    CBModeShow->addItems({QString::fromUtf8("Все клиенты"), QString::fromUtf8("Активные клиенты"),
                          QString::fromUtf8("Неактивные клиенты")});
    CBHide = new QCheckBox(QString::fromUtf8("Спрятать с \"_\""), left);
    CBHide->setObjectName("CBHide");
    CBHide->setToolTip(QString::fromUtf8(
        "Спрятать клиентов, названия которых \nначинаются с подчеркивания или минуса"));
    EFND = new QLineEdit(left);
    EFND->setObjectName("EFND");
    EFND->setToolTip(QString::fromUtf8("Строка поиска"));
    SGClient = NewAdvGrid(left, "SGClient", {"Клиенты", "Заказ"});
    SBAddClient = NewAdvButton(left, "SBAddClient", "Добавить", "Добавить клиента");
    SbEditClient = NewAdvButton(left, "SbEditClient", "Изменить", "Редактировать клиента");
    SBDelClient = NewAdvButton(left, "SBDelClient", "Удалить", "Удалить клиента");
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(CBModeShow);
    leftLayout->addWidget(CBHide);
    leftLayout->addWidget(SGClient, 1);
    leftLayout->addWidget(EFND);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SBAddClient, 33);
    buttons->addWidget(SbEditClient, 34);
    buttons->addWidget(SBDelClient, 33);
    leftLayout->addLayout(buttons);

    PC = new QTabWidget(this);
    PC->setObjectName("PC");
    TabAdvRolls = new TAdvRolls(lists_, PC);
    Fr_Order = new TFr_Order(lists_, PC);
    PC->addTab(TabAdvRolls, QString::fromUtf8("Рекламные ролики"));
    PC->addTab(Fr_Order, QString::fromUtf8("Заказы (медиапланы)"));
    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(PC);
    splitter->setStretchFactor(1, 2);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // Data row n of the grid stands for shown_[n]; the bounds check covers a repaint while shown_
    // is already cleared and the grid still has its old rows.
    PaintGreyRows(*SGClient, [this](int row) {
        return row < static_cast<int>(shown_.size()) && !shown_[static_cast<size_t>(row)]->Active;
    });
    // The reminder starts from the event loop, after Updater has returned and its guards have
    // released the page.
    DelayTimer = new QTimer(this);
    DelayTimer->setSingleShot(true);
    DelayTimer->setInterval(100);
    connect(DelayTimer, &QTimer::timeout, this, &TF_AdvClient::DelayTimerTimer);
    RetryTimer = new QTimer(this);
    RetryTimer->setSingleShot(true);
    RetryTimer->setInterval(1000);
    connect(RetryTimer, &QTimer::timeout, this, &TF_AdvClient::Updater);
    SGClient->SetColWidths(1, 50);
    KeepColPercents(*SGClient, {100, 0});
    connect(SGClient, &TStringGrid::SelectionChanged, this, &TF_AdvClient::SGClientClick);
    connect(CBModeShow, &QComboBox::currentIndexChanged, this, &TF_AdvClient::CBModeShowChange);
    connect(CBHide, &QCheckBox::toggled, this, &TF_AdvClient::Show_Clients);
    connect(EFND, &QLineEdit::textChanged, this, &TF_AdvClient::EFNDChange);
    connect(SBAddClient, &QPushButton::clicked, this, &TF_AdvClient::SBAddClientClick);
    connect(SbEditClient, &QPushButton::clicked, this, &TF_AdvClient::SbEditClientClick);
    connect(SBDelClient, &QPushButton::clicked, this, &TF_AdvClient::SBDelClientClick);
    // A change of page goes through the client selection again, so both pages are given the
    // current client.
    connect(PC, &QTabWidget::currentChanged, this, &TF_AdvClient::SGClientClick);
}

void TF_AdvClient::Init()
{
    lists_.SetAllFlags();
    texts_.Translate(*this);
    texts_.TranslateTabs(*PC, {{TabAdvRolls, "TabAdvRolls"}, {Fr_Order, "TabOrder"}});
    ran_ = false;
    int clientsShow = 0;
    bool clientsHide = false;
    int ordersShow = 0;
    int rollsShow = 0;
    OpenStationIni();
    // Without the station settings the defaults above stand: all clients, none hidden by name.
    if (ZMIni.StationIni) {
        rollsShow = ZMIni.StationIni->ReadInteger("AdvShow", "Rolls_Show", 0);
        clientsShow = ZMIni.StationIni->ReadInteger("AdvShow", "Clients_Show", 0);
        clientsHide = ZMIni.StationIni->ReadBool("AdvShow", "Clients_Hide", false);
        ordersShow = ZMIni.StationIni->ReadInteger("AdvShow", "Orders_Show", 0);
        reminderDay_ = ZMIni.StationIni->ReadInteger("AdvShow", "Order_Reminder", 0);
    }
    CloseStationIni();
    Fr_Order->Init(ordersShow);
    Fr_Order->OnOrdersChanged = [this] { Updater(); };
    Fr_Order->OnFindEndOrder = [this](const TAdvOrderRec& order) { return FindEndOrder(order); };
    Fr_Order->OnFindOrderInAll = [this](const TAdvOrderRec& order) { Find_Order_InAll(order); };
    TabAdvRolls->Init(rollsShow);
    TabAdvRolls->OnRollsChanged = [this] { Updater(); };
    TabAdvRolls->OnFindRoll = [this](const std::string& client, const std::string& roll) {
        FindRoll(client, roll);
    };
    TabAdvRolls->OnFindOrder = [this](int32_t order, int32_t year) { FindOrder(order, year); };
    // Signals are blocked because either change would run Show_Clients before the first reload.
    // The button state that CBModeShowChange would have set is therefore set by hand below.
    CBModeShow->blockSignals(true);
    // A stored value outside the three entries is pulled to the nearest one: 7 becomes 2, -1
    // becomes 0.
    CBModeShow->setCurrentIndex(std::clamp(clientsShow, 0, 2));
    CBModeShow->blockSignals(false);
    CBHide->blockSignals(true);
    CBHide->setChecked(clientsHide);
    CBHide->blockSignals(false);
    SBAddClient->setEnabled(CBModeShow->currentIndex() != 1);
    PC->setCurrentWidget(Fr_Order);
}

void TF_AdvClient::Run()
{
    Updater();
}

void TF_AdvClient::Close()
{
    TabAdvRolls->Close();
    // Until a reload has succeeded nothing is written; otherwise today would be stored as the
    // reminder day although the reminder was never started.
    if (!ran_)
        return;
    OpenStationIni();
    if (ZMIni.StationIni) {
        ZMIni.StationIni->WriteInteger("AdvShow", "Clients_Show", CBModeShow->currentIndex());
        ZMIni.StationIni->WriteBool("AdvShow", "Clients_Hide", CBHide->isChecked());
        ZMIni.StationIni->WriteInteger("AdvShow", "Rolls_Show", TabAdvRolls->View());
        ZMIni.StationIni->WriteInteger("AdvShow", "Orders_Show", Fr_Order->YearFilter());
        ZMIni.StationIni->WriteInteger("AdvShow", "Order_Reminder", static_cast<int>(Date()));
    }
    CloseStationIni();
}

void TF_AdvClient::Updater()
{
    // Both guards are released by their destructors, so the list and the pages come back when the
    // reload throws as well.
    const TDisabledWhile pages(*PC);
    const TDisabledWhile clients(*SGClient->parentWidget());
    lists_.Progress = [](const std::string& text, int percent) {
        ShowProgress(text, static_cast<float>(percent));
    };
    // Taken before the pass, so that the choice below rests on what was due on entry, whatever the
    // pass does to the flag.
    const bool rolls = lists_.Flags[arRolls];
    bool show = false;
    try {
        show = lists_.Updater();
    } catch (...) {
        // Told by the error report, which counts repeats in one message; tried again.
        RetryTimer->start();
        // Rethrowing skips the rest, so the list is not rebuilt and ran_ stays as it was. The
        // timer is single-shot and each failed pass starts it again, which gives a new try about
        // every second until one succeeds.
        throw;
    }
    if (rolls)
        TabAdvRolls->FillValueBoxes();
    if (show)
        Show_Clients();
    // Only the first successful pass after Init finds ran_ false, so later reloads do not start
    // the reminder again.
    if (!ran_)
        DelayTimer->start();
    ran_ = true;
    SGClient->viewport()->update();
}

// Rebuilds shown_ and the grid rows in the same order, which is what lets a row number be used as
// an index into shown_.
void TF_AdvClient::Show_Clients()
{
    lists_.Flags[arShowClients] = false;
    shown_.clear();
    const int filter = CBModeShow->currentIndex();
    const bool hide = CBHide->isChecked();
    const TDateTime today = Date();
    for (const auto& client : lists_.Clients) {
        // Activity depends on the day, so it is worked out before the filter tests it; the grey
        // painting reads the same value.
        TAdvCatalogue::ClientCalcActive(*client, today);
        if ((filter == 1 && !client->Active) || (filter == 2 && client->Active))
            continue;
        if (hide && !client->ShortName.empty() &&
            (client->ShortName[0] == '_' || client->ShortName[0] == '-'))
            continue;
        shown_.push_back(client.get());
    }
    TGridRows rows;
    for (const TAdvClientRec* client : shown_)
        rows.push_back({client->ShortName, std::to_string(client->Orders.size())});
    // The name is copied before the grid is filled, because a selection signal during the filling
    // can run SGClientClick, which changes selected_ and may clear forgotten_.
    const std::string before = selected_ ? selected_->ShortName : forgotten_;
    FillAdvGrid(*SGClient, rows);
    if (before.empty() || !FindRowByPrefix(*SGClient, 0, before))
        SelectDataRow(*SGClient, 0);
    // Called directly because the same row number may now stand for another client, and the pages
    // must get the new pointer.
    SGClientClick();
}

void TF_AdvClient::ForgetRecords(TAdvRecordKinds going)
{
    if (!(going & akClients))
        return;
    // The name is kept only when there is a selection, so a second call before the list is shown
    // again does not wipe the name saved by the first.
    if (selected_)
        forgotten_ = selected_->ShortName;
    selected_ = nullptr;
    shown_.clear();
    // Emptying the grid would otherwise run SGClientClick and pass a selection to the pages in the
    // middle of the release.
    const QSignalBlocker blocker(SGClient);
    FillAdvGrid(*SGClient, {});
    lists_.SetFlag(arShowClients);
}

void TF_AdvClient::SGClientClick()
{
    const int row = SelectedDataRow(*SGClient);
    // An empty list or a row beyond shown_ gives no selection, and the pages are told so with a
    // null pointer.
    selected_ = row >= 0 && row < static_cast<int>(shown_.size()) ? shown_[static_cast<size_t>(row)]
                                                                  : nullptr;
    // The remembered name has served once a real client is selected; while none is, it stays for
    // the next Show_Clients.
    if (selected_)
        forgotten_.clear();
    Fr_Order->Select(selected_);
    TabAdvRolls->Select(selected_);
    // Orders are made of the client's spots: the hint says why the button is off.
    const bool hasSpots = selected_ && lists_.ClientHasRolls(*selected_);
    Fr_Order->SBAdd->setEnabled(hasSpots);
    const QString noSpots = QString::fromUtf8(
        "\nУ клиента нет роликов: добавьте ролик на странице «Рекламные ролики»");
    // The addition is stripped before it is put on again, so repeated selections don't pile it up
    // and the translated hint in front of it survives.
    QString hint = Fr_Order->SBAdd->toolTip().remove(noSpots);
    if (selected_ && !hasSpots)
        hint += noSpots;
    Fr_Order->SBAdd->setToolTip(hint);
    SGClient->viewport()->update();
}

bool TF_AdvClient::FindClient(const std::string& shortName)
{
    // Searches only the rows now in the grid; a client left out by the filter gives false and the
    // selection stays.
    if (!FindRowByPrefix(*SGClient, 0, shortName))
        return false;
    SGClientClick();
    return true;
}

void TF_AdvClient::CBModeShowChange()
{
    // Setting the index emits the signal, so this method runs once nested with index 0 and then
    // goes on here with the same index.
    if (CBModeShow->currentIndex() < 0)
        CBModeShow->setCurrentIndex(0);
    SBAddClient->setEnabled(CBModeShow->currentIndex() != 1);
    Show_Clients();
}

void TF_AdvClient::EFNDChange()
{
    if (GridFindPrefix(EFND->text().toStdString(), *SGClient, 0))
        SGClientClick();
}

void TF_AdvClient::SBAddClientClick()
{
    auto client = std::make_unique<TAdvClientRec>();
    std::string name;
    if (EditAdvClient(lists_, lists_.AdvFolder, *client)) {
        // Copied before the move, which leaves the local pointer empty.
        name = client->ShortName;
        lists_.ClientAdd(std::move(client));
    }
    lists_.SortClients();
    Show_Clients();
    // Show_Clients selects the former client again, so the new one is looked up afterwards. If its
    // name begins with "_" and CBHide is checked, it has no row and the former selection stays.
    if (!name.empty())
        FindClient(name);
}

void TF_AdvClient::SbEditClientClick()
{
    if (!selected_)
        return;
    const std::string before = selected_->ShortName;
    // Only an accepted edit with an unchanged name can skip the rebuild, since the sort order and
    // the row text depend on the name.
    if (EditAdvClient(lists_, lists_.AdvFolder, *selected_) && selected_->ShortName == before)
        return;
    // Show_Clients may move selected_ to another client when the new name is hidden, so the edited
    // record is held separately.
    TAdvClientRec* client = selected_;
    lists_.SortClients();
    Show_Clients();
    FindClient(client->ShortName);
}

void TF_AdvClient::SBDelClientClick()
{
    if (!selected_)
        return;
    const std::string refusal = ClientDeleteRefusal(lists_, *selected_);
    if (!refusal.empty()) {
        LibraryMessage(refusal);
        return;
    }
    if (!LibraryConfirm("Вы действительно хотите удалить клиента " + selected_->ShortName + " ?"))
        return;
    const TAdvClientRec* client = selected_;
    // The frame and the orders page let go of the record before it is deleted. With selected_ null
    // and no remembered name, Show_Clients then falls back to the first row.
    selected_ = nullptr;
    Fr_Order->Select(nullptr);
    DeleteClient(lists_, *client);
    Show_Clients();
}

void TF_AdvClient::FindRoll(const std::string& client, const std::string& roll)
{
    // The change signal rebuilds the list at once, so the search below already sees all
    // activities; CBHide keeps its state.
    if (CBModeShow->currentIndex() != 0)
        CBModeShow->setCurrentIndex(0);
    if (!FindRowByPrefix(*SGClient, 0, client)) {
        LibraryMessage("Клиент  " + client + " не найден!");
        return;
    }
    SGClientClick();
    PC->setCurrentWidget(TabAdvRolls);
    if (!TabAdvRolls->FindRoll(roll))
        LibraryMessage("Ролик " + roll + " не найден!");
}

void TF_AdvClient::FindOrder(int32_t order, int32_t year)
{
    PC->setCurrentWidget(Fr_Order);
    Fr_Order->FindOrder(order, year);
}

bool TF_AdvClient::FindEndOrder(const TAdvOrderRec& order)
{
    if (!order.Client)
        return false;
    if (!FindRowByPrefix(*SGClient, 0, order.Client->ShortName)) {
        // The current filter is tried first and widened only when the client has no row in it.
        // With all clients already shown, a second search would find nothing new.
        if (CBModeShow->currentIndex() == 0)
            return false;
        CBModeShow->setCurrentIndex(0);
        if (!FindRowByPrefix(*SGClient, 0, order.Client->ShortName))
            return false;
    }
    SGClientClick();
    PC->setCurrentWidget(Fr_Order);
    return Fr_Order->FindOrder(order.Order, order.Year);
}

bool TF_AdvClient::Find_Order_InAll(const TAdvOrderRec& order)
{
    if (!order.Client || !FindRowByPrefix(*SGClient, 0, order.Client->ShortName))
        return false;
    SGClientClick();
    PC->setCurrentWidget(Fr_Order);
    // The result is not used: true means the client was found, even when the order was not.
    Fr_Order->FindOrder(order.Order, order.Year);
    return true;
}

void TF_AdvClient::DelayTimerTimer()
{
    // Also cancels a pending shot when the method is called directly, so the reminder does not
    // come up twice.
    DelayTimer->stop();
    // reminderDay_ is the whole day number stored by the last Close: with 45000 stored, the
    // reminder is skipped on day 45000 and shown on day 45001.
    if (reminderDay_ == static_cast<int>(Date()))
        return;
    ShowEndOrders(
        lists_, true, [this](const TAdvOrderRec& order) { return FindEndOrder(order); },
        [this] { Fr_Order->ListOrderClick(); });
}
