#include "office/advertising/AdvMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>

#include "office/advertising/AdvAgentOps.h"
#include "office/advertising/AdvClients.h"
#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvManagerTestStation.h"
#include "office/advertising/FAdvClient.h"
#include "office/advertising/FAdvRolls.h"
#include "office/advertising/FOrder.h"
#include "office/advertising/F_AddOrder.h"
#include "office/advertising/F_Agent.h"
#include "office/shell/OfficeTypes.h"
#include "platform/db/paradox/FailingFiles.h"
#include "platform/rtl/IniFile.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/SourceTree.h"
#include "platform/testing/TempFolder.h"
#include "platform/testing/TypeKeys.h"
#include "platform/ui/Grids.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/WindowPlace.h"
#include "shared/ErrorReport.h"
#include "shared/ZMLanguage.h"
#include "shared/station/FRMessage.h"

namespace {

class AdvMainTest : public ::testing::Test {
protected:
    AdvMainTest()
    {
        AdvTestStation::AddClient("Acme");
        AdvTestStation::AddRoll("Acme", "Spring");
        AdvTestStation::AddClient("Bolt");
    }

    TFAdvMain& Open()
    {
        ShowAdvManager();
        return *AdvManagerWindow();
    }

    AdvManagerTestStation station;
};

TEST_F(AdvMainTest, OpensOnTheClientPageWithTheClientsListed)
{
    TFAdvMain& window = Open();
    EXPECT_EQ(window.PC->currentWidget(), window.F_AdvClient);
    EXPECT_EQ(window.PC->tabText(0).toStdString(), "Рекламная сетка");
    const TStringGrid& grid = *window.F_AdvClient->SGClient;
    EXPECT_EQ(grid.Cells(0, 1), "Acme");
    EXPECT_EQ(grid.Cells(0, 2), "Bolt");
    EXPECT_EQ(grid.Cells(1, 1), "0");
    EXPECT_EQ(window.F_AdvClient->SelectedClient()->ShortName, "Acme");
    EXPECT_TRUE(window.F_AdvClient->Fr_Order->SBAdd->isEnabled()) << "Acme has a spot";
    QPushButton& newOrder = *window.F_AdvClient->Fr_Order->SBAdd;
    const QString hint = newOrder.toolTip();
    ASSERT_TRUE(window.F_AdvClient->FindClient("Bolt"));
    EXPECT_FALSE(newOrder.isEnabled());
    EXPECT_TRUE(newOrder.toolTip().startsWith(hint + "\nУ клиента нет роликов")) << newOrder.toolTip().toStdString();
    ASSERT_TRUE(window.F_AdvClient->FindClient("Acme"));
    EXPECT_EQ(newOrder.toolTip(), hint);
    ShowAdvManager();
    EXPECT_EQ(AdvManagerWindow(), &window) << "a second request shows the same window";
}

// The daily move of past placements that a full disk stops is told with its cause, in the
// built-in words and in those of the demo station's language file; the placements stay where
// they were.
TEST_F(AdvMainTest, ADailyMoveAFullDiskStopsIsToldWithItsCause)
{
    struct TLanguageGone {
        ~TLanguageGone() { Lang.reset(); }
    } languageGone;
    AdvTestStation::AddPlacement(kAdvBlockTable, "Spring", station.Today() - 1, 1, 2026);
    for (const bool demoLanguage : {false, true}) {
        SCOPED_TRACE(demoLanguage ? "demo language" : "built-in text");
        if (demoLanguage) {
            std::filesystem::copy_file(
                SourceTreeFolder() / "scripts" / "demo" / "ZMOffice.Russian.lng",
                station.home.path() / "ZMOffice.Russian.lng");
            Lang = std::make_unique<TLanguage>("ZMOffice.");
            ASSERT_TRUE(Lang->LoadFile("Russian.lng"));
        }
        station.dialogs.clear();
        {
            paradox::testing::FailingFiles disk;
            disk.FailWith(ENOSPC);
            Open();
        }
        ASSERT_FALSE(station.dialogs.asked().empty());
        const auto& told = station.dialogs.asked().front().message;
        EXPECT_EQ(told.type, mtError);
        EXPECT_EQ(told.text.rfind("Не удалось перенести прошедшие рекламные блоки в архив: "
                                  "на диске нет места",
                                  0),
                  0u)
            << told.text;
        EXPECT_EQ(AdvTestStation::Rows(kAdvBlockTable, "FName").size(), 1u);
        EXPECT_TRUE(AdvTestStation::Rows(kAdvStoreTable, "FName").empty());
        // The next opening runs the clean-up again as on another day.
        CloseAdvManager();
        TIniFile(ZMIni.IniFileName).DeleteKey("Settings", "ClearADVList");
    }
}

TEST_F(AdvMainTest, AddsAClientThroughTheCard)
{
    TFAdvMain& window = Open();
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& card = static_cast<TAClient&>(form);
        card.ESName->setText("Cola");
        card.EPhone->setText("(044) 12-34");
        card.SBSaveClick();
        return static_cast<TModalResult>(card.result());
    });
    station.dialogs.Answer(mrYes);  // no price grid yet: go on without one
    window.F_AdvClient->SBAddClientClick();
    EXPECT_EQ(window.F_AdvClient->SelectedClient()->ShortName, "Cola");
    const auto rows = AdvTestStation::Rows(kAdvClientTable, "FShortName, FPhone", "FShortName");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][1], SqlValue(std::string("(044) 12-34")));
    EXPECT_TRUE(std::filesystem::is_directory(station.AdvFolder() + "/Cola"));
}

TEST_F(AdvMainTest, APhoneWithLettersIsRefusedAndTheCardStaysOpen)
{
    TFAdvMain& window = Open();
    station.dialogs.AnswerForm([this](QDialog& form) {
        auto& card = static_cast<TAClient&>(form);
        card.ESName->setText("Cola");
        card.EPhone->setText("12-AB");
        card.SBSaveClick();
        EXPECT_EQ(card.result(), 0) << "still open";
        EXPECT_EQ(station.dialogs.asked().back().message.type, mtError);
        return mrCancel;
    });
    station.dialogs.Answer(mrYes);
    window.F_AdvClient->SBAddClientClick();
    EXPECT_EQ(AdvTestStation::Rows(kAdvClientTable, "FShortName").size(), 2u);
}

TEST_F(AdvMainTest, AClientWithSpotsIsNotDeleted)
{
    TFAdvMain& window = Open();
    window.F_AdvClient->SBDelClientClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "У клиента существуют ролики. Удаление невозможно!");
    EXPECT_EQ(AdvTestStation::Rows(kAdvClientTable, "FShortName").size(), 2u);
}

TEST_F(AdvMainTest, ANewOrderGetsTheNextNumberAndIsListed)
{
    AdvTestStation::AddOrder("Bolt", 7, 2026, true, station.Today() - 3);
    TFAdvMain& window = Open();
    TFr_Order& orders = *window.F_AdvClient->Fr_Order;
    int proposed = 0;
    station.dialogs.AnswerForm([&](QDialog& form) {
        auto& dialog = static_cast<TFAddOrder&>(form);
        proposed = dialog.ENumber->value();
        dialog.CBExec->setChecked(true);
        dialog.BtnSaveClick();
        return static_cast<TModalResult>(dialog.result());
    });
    orders.SBAddClick();
    EXPECT_EQ(proposed, 8);
    const auto rows = AdvTestStation::Rows(kAdvOrderTable, "FOrder, FClient, FExec", "FOrder");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][1], SqlValue(std::string("Acme")));
    EXPECT_EQ(orders.ListOrder->Cells(0, 1), "8/2026");
    EXPECT_EQ(window.F_AdvClient->SGClient->Cells(1, 1), "1");
}

TEST_F(AdvMainTest, AnExistingOrderNumberIsRefused)
{
    AdvTestStation::AddOrder("Bolt", 7, 2026, true, station.Today() - 3);
    TFAdvMain& window = Open();
    station.dialogs.AnswerForm([&](QDialog& form) {
        auto& dialog = static_cast<TFAddOrder&>(form);
        dialog.ENumber->setValue(7);
        dialog.BtnSaveClick();
        EXPECT_EQ(station.dialogs.asked().back().message.text,
                  "Заказ 7/2026 уже существует у клиента Bolt");
        return static_cast<TModalResult>(dialog.result() == 0 ? mrCancel : mrOk);
    });
    window.F_AdvClient->Fr_Order->SBAddClick();
    EXPECT_EQ(AdvTestStation::Rows(kAdvOrderTable, "FOrder").size(), 1u);
}

TEST_F(AdvMainTest, DeletingAnOrderWithPlacementsAsksAndRenumbersTheBlocks)
{
    AdvTestStation::AddRoll("Acme", "Other");
    AdvTestStation::AddOrder("Acme", 1, 2026, true, station.Today());
    AdvTestStation::AddOrder("Acme", 2, 2026, true, station.Today());
    const TDateTime day = station.Today() + 1;
    AdvTestStation::AddPlacement(kAdvBlockTable, "Spring", day, 2, 2026, 1);
    AdvTestStation::AddPlacement(kAdvBlockTable, "Spring", day, 1, 2026, 2);
    AdvTestStation::AddPlacement(kAdvBlockTable, "Other", day, 2, 2026, 3);
    AdvTestStation::AddPlacement(kAdvBlockTable, "Other", day, 1, 2026, 4);
    TFAdvMain& window = Open();
    TFr_Order& orders = *window.F_AdvClient->Fr_Order;
    ASSERT_TRUE(orders.FindOrder(1, 2026));
    station.dialogs.Answer(mrYes);
    orders.SBDeleteClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("2"), std::string::npos)
        << "the count is named";
    const auto rows = AdvTestStation::Rows(kAdvBlockTable, "FNumber, FOrder", "FNumber");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<SqlValue>{int64_t{1}, int64_t{2}}));
    EXPECT_EQ(rows[1], (std::vector<SqlValue>{int64_t{2}, int64_t{2}}));
    EXPECT_EQ(AdvTestStation::Rows(kAdvOrderTable, "FOrder").size(), 1u);
    EXPECT_EQ(window.Lists().FindOrder(1, 2026), nullptr);
}

TEST_F(AdvMainTest, DeclinedDeletionKeepsTheOrderAndItsPlacements)
{
    AdvTestStation::AddOrder("Acme", 1, 2026, true, station.Today());
    AdvTestStation::AddPlacement(kAdvStoreTable, "Spring", station.Today() - 2, 1, 2026, 1);
    TFAdvMain& window = Open();
    station.dialogs.Answer(mrNo);
    window.F_AdvClient->Fr_Order->SBDeleteClick();
    EXPECT_EQ(AdvTestStation::Rows(kAdvOrderTable, "FOrder").size(), 1u);
    EXPECT_EQ(AdvTestStation::Rows(kAdvStoreTable, "FName").size(), 1u);
}

// Answers every dialog as the station's script does, and once the first is answered queues
// `turn` for the next turn of the event loop, with the clock moved on so that the next idle
// step (the reload pass's progress window lets the window repaint) takes it.
class TurnAfterFirstAnswer : public DialogService {
public:
    TurnAfterFirstAnswer(AdvTestStation& station, std::function<void()> turn)
        : station_(station), turn_(std::move(turn)), scope_(*this)
    {}
    TModalResult MessageDialog(const MessageDialogRequest& request) override
    {
        return Queued(station_.dialogs.MessageDialog(request));
    }
    TModalResult RunModal(QDialog& form) override
    {
        return Queued(station_.dialogs.RunModal(form));
    }

private:
    TModalResult Queued(TModalResult answer)
    {
        if (turn_) {
            station_.clock().Advance(1000);
            QMetaObject::invokeMethod(qApp, std::exchange(turn_, {}), Qt::QueuedConnection);
        }
        return answer;
    }

    AdvTestStation& station_;
    std::function<void()> turn_;
    ScopedDialogService scope_;
};

// The texts of a grid's first column, empty rows left out.
std::vector<std::string> Shown(const TStringGrid& grid)
{
    std::vector<std::string> shown;
    for (int row = grid.FixedRows(); row < grid.RowCount(); ++row)
        if (!grid.Cells(0, row).empty())
            shown.push_back(grid.Cells(0, row));
    return shown;
}

// What a user does to a grid while it waits: it is painted, and its header is clicked to sort.
void PaintAndSort(TStringGrid& grid)
{
    grid.viewport()->repaint();
    ClickAt(*grid.viewport(), QPoint(grid.CellRect(0, 0).Left + 3, grid.CellRect(0, 0).Top + 3));
}

// The lists of the client page: clients, orders, the order's spots, the client's spots.
enum TClientPageList { plClients, plOrders, plUsedSpots, plSpots, plCount };

std::array<TStringGrid*, plCount> ClientPageLists(TF_AdvClient& page)
{
    return {page.SGClient, page.Fr_Order->ListOrder, page.Fr_Order->ListRollClnt,
            page.TabAdvRolls->SGListRoll};
}

struct DeleteWhileShownCase {
    const char* name;
    std::function<void(AdvTestStation&, TF_AdvClient&)> act;    // with its dialogs answered
    std::vector<std::pair<TClientPageList, std::string>> gone;  // shown no more from the act on
    std::vector<std::string> orders;                            // shown afterwards
};

// The texts in alphabetical order.
std::vector<std::string> Sorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

// A delete (and the reload after the import) frees records that the client page's lists
// show, and the pass that reads the lists again lets the window repaint and take clicks.
// Meanwhile no list paints, sorts or shows a freed record; afterwards the lists show what is
// left, the selected client and order kept.
TEST_F(AdvMainTest, ListsHoldNoRecordThatADeleteOrAReloadFrees)
{
    const std::vector<DeleteWhileShownCase> cases = {
        {"order delete",
         [](AdvTestStation& station, TF_AdvClient& page) {
             ASSERT_TRUE(page.Fr_Order->FindOrder(1, 2026));
             station.dialogs.Answer(mrYes);
             page.Fr_Order->SBDeleteClick();
         },
         {{plOrders, "1/2026"}, {plUsedSpots, "Spring"}, {plUsedSpots, "Summer"}},
         {"2/2026"}},
        {"spot delete",
         [](AdvTestStation& station, TF_AdvClient& page) {
             page.PC->setCurrentWidget(page.TabAdvRolls);
             ASSERT_TRUE(page.TabAdvRolls->FindRoll("Old"));
             station.dialogs.Answer(mrYes);
             page.TabAdvRolls->SBDeleteClick();
         },
         {{plSpots, "Old"}},
         {"1/2026", "2/2026"}},
        {"reload after the import",
         [](AdvTestStation& station, TF_AdvClient& page) {
             station.dialogs.AnswerForm([](QDialog&) { return mrCancel; });
             page.Fr_Order->SBImportClick();
         },
         {},
         {"1/2026", "2/2026"}},
    };
    for (const DeleteWhileShownCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (TStationTable table : {kAdvOrderTable, kAdvBlockTable, kAdvRollTable})
            AdvTestStation::Exec("DELETE FROM " + AdvTable(table));
        for (const char* spot : {"Spring", "Summer", "Autumn", "Old"})
            AdvTestStation::AddRoll("Acme", spot);
        AdvTestStation::Exec("UPDATE " + AdvTable(kAdvRollTable) +
                             " SET FRecycle = TRUE WHERE FName = 'Old'");
        AdvTestStation::AddOrder("Acme", 1, 2026, true, station.Today());
        AdvTestStation::AddOrder("Acme", 2, 2026, true, station.Today());
        const TDateTime day = station.Today() + 1;
        AdvTestStation::AddPlacement(kAdvBlockTable, "Spring", day, 1, 2026, 1);
        AdvTestStation::AddPlacement(kAdvBlockTable, "Autumn", day, 2, 2026, 2);
        AdvTestStation::AddPlacement(kAdvBlockTable, "Summer", day, 1, 2026, 3);
        TFAdvMain& window = Open();
        TF_AdvClient& page = *window.F_AdvClient;
        ASSERT_TRUE(page.FindClient("Acme"));
        ASSERT_TRUE(page.Fr_Order->FindOrder(2, 2026));

        // At every turn the event loop has while the act goes on, the lists are painted and
        // sorted, and what they show is kept.
        bool acting = false;
        int turns = 0;
        std::vector<std::pair<TClientPageList, std::string>> shown;
        std::function<void()> turn = [&] {
            if (!acting)
                return;
            ++turns;
            const auto lists = ClientPageLists(page);
            for (size_t list = 0; list < lists.size(); ++list) {
                PaintAndSort(*lists[list]);
                for (const std::string& text : Shown(*lists[list]))
                    shown.emplace_back(static_cast<TClientPageList>(list), text);
            }
            station.clock().Advance(1000);
            QMetaObject::invokeMethod(qApp, turn, Qt::QueuedConnection);
        };
        {
            TurnAfterFirstAnswer service(station, turn);
            acting = true;
            c.act(station, page);
            acting = false;
            QCoreApplication::processEvents();  // the turn last queued ends
        }
        ASSERT_GT(turns, 1) << "the window had turns while the lists were read";
        for (const auto& item : c.gone)
            EXPECT_EQ(std::count(shown.begin(), shown.end(), item), 0) << item.second;

        EXPECT_EQ(page.SelectedClient(), window.Lists().FindClient("Acme"));
        EXPECT_EQ(page.Fr_Order->CurrentOrder(), window.Lists().FindOrder(2, 2026));
        const auto lists = ClientPageLists(page);
        for (const auto& [list, text] : c.gone) {
            const std::vector<std::string> left = Shown(*lists[list]);
            EXPECT_EQ(std::count(left.begin(), left.end(), text), 0) << text;
        }
        EXPECT_EQ(Sorted(Shown(*page.Fr_Order->ListOrder)), c.orders) << "what is left is shown";
        EXPECT_EQ(Shown(*page.Fr_Order->ListRollClnt), std::vector<std::string>({"Autumn"}));
        CloseAdvManager();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        station.dialogs.clear();
    }
}

// The order's spot list shows its order's used spots; when those records go (the statistics,
// the spots or the orders read again), the list lets go of them: it shows none of them, and a
// click on its header, which sorts what it holds, reads nothing freed.
TEST_F(AdvMainTest, TheOrdersSpotListLetsGoOfUsedSpotsThatGo)
{
    const struct {
        const char* step;
        std::function<void(TAdvCatalogue&)> run;
    } cases[] = {
        {"statistics read", [](TAdvCatalogue& l) { l.ReadUsedRolls(); }},
        {"spots read", [](TAdvCatalogue& l) { l.ReadRolls(); }},
        {"orders read", [](TAdvCatalogue& l) { l.ReadOrders(); }},
    };
    AdvTestStation::AddOrder("Acme", 1, 2026, true, station.Today());
    AdvTestStation::AddPlacement(kAdvBlockTable, "Spring", station.Today() + 1, 1, 2026, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        TFAdvMain& window = Open();
        TF_AdvClient& page = *window.F_AdvClient;
        ASSERT_TRUE(page.FindClient("Acme"));
        ASSERT_TRUE(page.Fr_Order->FindOrder(1, 2026));
        TStringGrid& spots = *page.Fr_Order->ListRollClnt;
        ASSERT_EQ(Shown(spots), std::vector<std::string>({"Spring"}));
        c.run(window.Lists());
        EXPECT_EQ(Shown(spots), std::vector<std::string>{});
        PaintAndSort(spots);
        EXPECT_EQ(Shown(spots), std::vector<std::string>{});
        CloseAdvManager();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        station.dialogs.clear();
    }
}

TEST_F(AdvMainTest, AgentsAreAddedAndRenamedOnTheirPage)
{
    TFAdvMain& window = Open();
    window.PC->setCurrentWidget(window.Fr_Agent);
    station.dialogs.AnswerForm([](QDialog& form) {
        form.findChild<QLineEdit*>("MyEdit")->setText("Petrov");
        form.findChild<QPushButton*>("BtnSave")->click();
        return static_cast<TModalResult>(form.result());
    });
    window.Fr_Agent->SBAddClick();
    EXPECT_EQ(window.Fr_Agent->ListAgent->Cells(0, 1), "Petrov");
    EXPECT_TRUE(window.Lists().Flags[arAgents]);
    window.Fr_Agent->EName->setText("Sidorov");
    station.dialogs.Answer(mrYes);
    window.Fr_Agent->SBSaveClick();
    EXPECT_EQ(AdvTestStation::Rows(kAdvAgentTable, "FName, FPayMon, FPayProc")[0],
              (std::vector<SqlValue>{std::string("Sidorov"), int64_t{1}, int64_t{10}}));
}

// Office B saves the phone of agent Petrov after office A showed him; A types another phone and
// saves; while A's question is up, B saves a third one. "Записать" writes nothing over the
// phone A was never shown: A is asked again, shown it, and only that answer writes A's phone.
TEST_F(AdvMainTest, AnAgentsPhoneSavedAgainWhileTheQuestionIsUpIsAskedAboutAgain)
{
    ASSERT_EQ(AddAgent("Petrov", EncodeDate(2026, 3, 1)), "");
    const auto otherOfficeSaves = [](const char* phone) {
        return RunInChildProcess([phone] {
            TAgentCard read;
            if (!ReadAgentCard("Petrov", read))
                return false;
            TAgentCard card = read;
            card.Phone = phone;
            return SaveAgentCard(read, card).state == TAgentSave::Saved;
        });
    };
    const auto stored = [] { return AdvTestStation::Rows(kAdvAgentTable, "FPhone")[0][0]; };
    TFAdvMain& window = Open();
    window.PC->setCurrentWidget(window.Fr_Agent);
    TFr_Agent& agents = *window.Fr_Agent;
    ASSERT_EQ(agents.SelectedAgent(), "Petrov");
    ASSERT_TRUE(otherOfficeSaves("111-11-11"));
    agents.EPhone->setText("333-33-33");
    station.dialogs.Answer(mrYes, [&] { ASSERT_TRUE(otherOfficeSaves("444-44-44")); });
    station.dialogs.Answer(mrYes, [&] {
        EXPECT_EQ(stored(), SqlValue(std::string("444-44-44"))) << "nothing written meanwhile";
    });
    agents.SBSaveClick();
    const auto& asked = station.dialogs.asked();
    ASSERT_EQ(asked.size(), 2u);
    for (const auto& [i, phone] : {std::pair{0, "111-11-11"}, std::pair{1, "444-44-44"}})
        EXPECT_NE(asked[static_cast<size_t>(i)].message.text.find(
                      "Телефон: сохранено «" + std::string(phone) + "», у вас «333-33-33»"),
                  std::string::npos)
            << asked[static_cast<size_t>(i)].message.text;
    EXPECT_EQ(stored(), SqlValue(std::string("333-33-33")));
}

// Office B saves the phone of agent Petrov after office A showed him; A types another phone,
// saves and answers "Перечитать": the card and the list of agents both show B's phone.
TEST_F(AdvMainTest, AnAgentReadAgainShowsInTheListToo)
{
    ASSERT_EQ(AddAgent("Petrov", EncodeDate(2026, 3, 1)), "");
    TFAdvMain& window = Open();
    window.PC->setCurrentWidget(window.Fr_Agent);
    TFr_Agent& agents = *window.Fr_Agent;
    ASSERT_EQ(agents.SelectedAgent(), "Petrov");
    ASSERT_TRUE(RunInChildProcess([] {
        TAgentCard read;
        if (!ReadAgentCard("Petrov", read))
            return false;
        TAgentCard card = read;
        card.Phone = "111-11-11";
        return SaveAgentCard(read, card).state == TAgentSave::Saved;
    }));
    agents.EPhone->setText("333-33-33");
    station.dialogs.Answer(mrNo);
    agents.SBSaveClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(agents.EPhone->text().toStdString(), "111-11-11");
    const int row = SelectedDataRow(*agents.ListAgent) + 1;
    EXPECT_EQ(agents.ListAgent->Cells(0, row), "Petrov");
    EXPECT_EQ(agents.ListAgent->Cells(2, row), "111-11-11");
}

// An agent whose months and per cent lie outside the card's ranges (none given, above a
// hundred), and whose address is longer than its field takes: the card shows no months, the
// per cent the agent is paid by (10) and the whole address, and a save of the phone alone keeps
// them as stored.
TEST_F(AdvMainTest, AnAgentsPayTheCardCannotHoldIsKeptBySaving)
{
    const std::string address =
        "г. Екатеринбург, улица Малышева, дом 51, корпус 2, квартира 114, домофон 114";
    ASSERT_EQ(AddAgent("Petrov", EncodeDate(2026, 3, 1)), "");
    AdvTestStation::Exec("UPDATE " + AdvTable(kAdvAgentTable) +
                         " SET FPayMon = 0, FPayProc = 150, FAddres = '" + address + "'");
    TFAdvMain& window = Open();
    window.PC->setCurrentWidget(window.Fr_Agent);
    TFr_Agent& agents = *window.Fr_Agent;
    ASSERT_EQ(agents.SelectedAgent(), "Petrov");
    const auto shown = [](const QSpinBox& edit) {
        return edit.findChild<QLineEdit*>()->text().trimmed().toStdString();
    };
    EXPECT_EQ(shown(*agents.RXMonth), "");
    EXPECT_EQ(shown(*agents.RxProc), "10");
    agents.EPhone->setText("333-33-33");
    agents.SBSaveClick();
    EXPECT_TRUE(station.dialogs.asked().empty());
    EXPECT_EQ(agents.EAddres->text().toStdString(), address);
    EXPECT_EQ(AdvTestStation::Rows(kAdvAgentTable, "FPhone, FPayMon, FPayProc, FAddres")[0],
              (std::vector<SqlValue>{std::string("333-33-33"), int64_t{0}, int64_t{150}, address}));
}

// "Зарплата за" asks once a click, whether agents were added on the page or not: before any
// add the button did nothing, and every add made it ask once more.
TEST_F(AdvMainTest, ThePaySheetButtonAsksOnceAClick)
{
    TFAdvMain& window = Open();
    window.PC->setCurrentWidget(window.Fr_Agent);
    TFr_Agent& agents = *window.Fr_Agent;
    const auto askedOnClick = [&] {
        const size_t before = station.dialogs.asked().size();
        agents.SBCash->click();
        std::vector<std::string> texts;
        for (size_t i = before; i < station.dialogs.asked().size(); ++i)
            texts.push_back(station.dialogs.asked()[i].message.text);
        return texts;
    };
    EXPECT_EQ(askedOnClick(), std::vector<std::string>{"Агент не выбран"});
    for (const char* name : {"Petrov", "Ivanov"}) {
        station.dialogs.AnswerForm([name](QDialog& form) {
            form.findChild<QLineEdit*>("MyEdit")->setText(name);
            form.findChild<QPushButton*>("BtnSave")->click();
            return static_cast<TModalResult>(form.result());
        });
        agents.SBAddClick();
    }
    ASSERT_FALSE(agents.SelectedAgent().empty());
    agents.CBMon->setCurrentIndex(-1);
    EXPECT_EQ(askedOnClick(), std::vector<std::string>{"Не выбран месяц"});
}

// An agent's date never entered shows empty on the card, not as the first day of the calendar,
// and saving the card keeps it unset; a date entered shows as it is. A per cent never entered
// shows the 10 % the agent's commission is proposed at.
TEST_F(AdvMainTest, AnAgentsEmptyFieldsShowWhatTheyStandFor)
{
    AdvTestStation::AddRow(kAdvAgentTable,
                           {{"FName", SqlValue(std::string("Petrov"))},
                            {"FWDate", SqlValue(static_cast<int64_t>(station.Today()))}});
    const auto stored = AdvTestStation::Rows(kAdvAgentTable, "FBDate, FWDate");
    TFAdvMain& window = Open();
    window.PC->setCurrentWidget(window.Fr_Agent);
    TFr_Agent& agents = *window.Fr_Agent;
    ASSERT_EQ(agents.SelectedAgent(), "Petrov");
    EXPECT_EQ(agents.DBirth->text().trimmed(), "");
    EXPECT_EQ(agents.DWork->text(), "16.03.2026");
    EXPECT_EQ(agents.RxProc->value(), 10);
    agents.SBSaveClick();
    EXPECT_EQ(AdvTestStation::Rows(kAdvAgentTable, "FBDate, FWDate"), stored);
}

TEST_F(AdvMainTest, TheOrdersMediaPlanButtonShowsTheOrderOnTheMediaPlanPage)
{
    AdvTestStation::AddOrder("Acme", 1, 2026, true, station.Today());
    TAdvOrderRec* opened = nullptr;
    SetMediaPlanPageMaker(
        [](TAdvCatalogue&, QWidget* parent) -> QWidget* { return new QWidget(parent); });
    SetMediaPlanOrderOpener([&](QWidget*, TAdvOrderRec& order) { opened = &order; });
    TFAdvMain& window = Open();
    TFr_Order& orders = *window.F_AdvClient->Fr_Order;
    ASSERT_TRUE(orders.FindOrder(1, 2026));
    ASSERT_TRUE(orders.SBEdit->isEnabled());
    orders.SBEdit->click();
    EXPECT_EQ(opened, window.Lists().FindOrder(1, 2026));
    EXPECT_EQ(window.PC->currentWidget(), window.TabMediaPlan);
    CloseAdvManager();
    SetMediaPlanPageMaker({});
    SetMediaPlanOrderOpener({});
}

}  // namespace

namespace {

bool AManagerWindowIsLeft()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<TFAdvMain*>(widget))
            return true;
    return false;
}

}  // namespace

// A manager that cannot open on a damaged client table leaves neither a window nor its open
// flag nor the clean-up's progress window; the error reaches the general error report, and
// once the table is sound again the same button opens the manager.
TEST_F(AdvMainTest, AManagerThatCannotOpenLeavesNothingOpenAndItsErrorIsReported)
{
    const std::string clients = AdvTablePath(kAdvClientTable);
    const std::string sound = ReadWholeFile(clients);
    {
        std::ofstream damaged(clients, std::ios::binary | std::ios::trunc);
        damaged << std::string(3000, '\x7f');
    }
    TErrorReport report("ZMOffice", TGuardedApplication::Instance());
    QPushButton button("Менеджер рекламы");
    QObject::connect(&button, &QPushButton::clicked, [] { ShowAdvManager(); });
    ClickCentre(button);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    ASSERT_EQ(report.Errors().size(), 1u);
    EXPECT_EQ(report.Errors()[0].Kind, "Ошибка базы данных");
    EXPECT_EQ(AdvManagerWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(AManagerWindowIsLeft());
    EXPECT_TRUE(F_Message == nullptr || !F_Message->isVisible()) << "no progress window is left";

    {
        std::ofstream repaired(clients, std::ios::binary | std::ios::trunc);
        repaired << sound;
    }
    ClickCentre(button);
    ASSERT_NE(AdvManagerWindow(), nullptr);
    EXPECT_TRUE(AdvManagerWindow()->isVisible());
    EXPECT_EQ(report.Errors().size(), 1u);
}

// A place stored at a workplace with a larger screen is fitted on this one before the manager
// is shown: its whole frame, title bar included, lies on the screen's free area.
TEST_F(AdvMainTest, APlaceStoredOnALargerScreenIsFittedOnThisOne)
{
    const TWindowSystem saved = WindowSystem();
    const auto restore = qScopeGuard([&] { WindowSystem() = saved; });
    // A panel takes the bottom of this screen; the window manager's frame is not there yet.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect freeArea = screen.adjusted(0, 0, 0, -40);
    WindowSystem().FreeAreas = [freeArea] { return QList<QRect>{freeArea}; };
    WindowSystem().FrameMargins = [](const QWidget&) { return QMargins(1, 20, 1, 1); };
    WindowSystem().Frame = [](const QWidget&) -> std::optional<QRect> { return std::nullopt; };
    for (const QPoint stored : {QPoint(0, 0), QPoint(24, -20), QPoint(3000, 900)}) {
        WriteWindowPos(TFAdvMain::PlaceIndex, std::array{stored.x(), stored.y(), 1342, 740});
        TFAdvMain window;
        const QRect frame = WindowFrameRect(window);
        EXPECT_TRUE(freeArea.contains(frame))
            << "stored at " << stored.x() << "," << stored.y() << ": frame at " << frame.x() << ","
            << frame.y() << " " << frame.width() << "x" << frame.height();
    }
}
