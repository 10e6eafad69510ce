#include "office/advertising/FEndOrder.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "office/advertising/AdvMain.h"
#include "office/advertising/AdvManagerTestStation.h"
#include "office/advertising/AdvOrderOps.h"
#include "office/advertising/FAdvClient.h"
#include "office/advertising/FOrder.h"
#include "office/advertising/FViewNotExecOrders.h"
#include "platform/testing/ChildProcess.h"
#include "platform/ui/Grids.h"

namespace {

class OrderOverviewTest : public ::testing::Test {
protected:
    OrderOverviewTest()
    {
        AdvTestStation::AddClient("Acme");
        AdvTestStation::AddClient("_Hidden");
        AdvTestStation::AddRoll("Acme", "Spring");
        AdvTestStation::AddRoll("_Hidden", "Autumn");
    }
    // An accepted order with one placement `days` from today.
    void Ending(const std::string& client, const std::string& roll, int order, int days, int remind)
    {
        AdvTestStation::AddOrder(client, order, 2026, true, station.Today() - 20, "", remind);
        AdvTestStation::AddPlacement(kAdvBlockTable, roll, station.Today() + days, order, 2026);
    }
    TAdvCatalogue& Lists() { return AdvManagerWindow()->Lists(); }
    // Another office saves the reminder of due order 1 in the reminders window.
    bool OtherOfficeSavesReminderOfOrderOne(int8_t remind)
    {
        return RunInChildProcess([&] {
            TAdvCatalogue lists;
            lists.SetAllFlags();
            lists.Updater();
            std::vector<TAdvOrderRec> due = ReadEndOrders(lists, station.Today()).Due;
            for (TAdvOrderRec& copy : due)
                if (copy.Order == 1)
                    copy.Remind = remind;
            return SaveEndOrders(lists, due).saved;
        });
    }
    // The manager without its daily reminder, which the tests call themselves.
    static void Open()
    {
        ShowAdvManager();
        AdvManagerWindow()->F_AdvClient->DelayTimer->stop();
    }

    AdvManagerTestStation station;
};

TEST_F(OrderOverviewTest, DueOrdersFollowTheirReminderDays)
{
    Ending("Acme", "Spring", 1, 2, 3);  // due: 2 days left, reminded 3 days before
    Ending("Acme", "Spring", 2, 2, 1);  // not yet
    Ending("Acme", "Spring", 3, 0, 0);  // ends today, reminded at the end
    AdvTestStation::AddOrder("Acme", 4, 2026, false, station.Today(), "", 0);  // not accepted
    Open();
    TFrEndOrder window(Lists(), {}, {});
    ASSERT_TRUE(window.ReadOrderList());
    EXPECT_EQ(window.SGFinish->Cells(0, 1), "3/2026") << "the nearest end first";
    EXPECT_EQ(window.SGFinish->Cells(4, 1), "0");
    EXPECT_EQ(window.SGFinish->Cells(5, 1), " По окончанию");
    EXPECT_EQ(window.SGFinish->Cells(0, 2), "1/2026");
    EXPECT_EQ(window.SGFinish->Cells(5, 2), " Завтра");
    EXPECT_EQ(window.SGFinish->Cells(0, 3), "");
    EXPECT_EQ(window.SGActive->Cells(0, 3), "2/2026");
}

TEST_F(OrderOverviewTest, SavingWritesOnlyAChangedKindOfReminder)
{
    Ending("Acme", "Spring", 1, 2, 5);
    Ending("Acme", "Spring", 2, -3, 0);
    Open();
    TFrEndOrder window(Lists(), {}, {});
    ASSERT_TRUE(window.ReadOrderList());
    EXPECT_EQ(window.SGFinish->Cells(4, 1), "Завершен") << "the nearest end first";
    window.SBClearClick();
    EXPECT_EQ(AdvTestStation::Rows(kAdvOrderTable, "FRemind", "FOrder"),
              (std::vector<std::vector<SqlValue>>{{int64_t{5}}, {int64_t{-1}}}))
        << "five days stays, the finished one is forgotten";
    EXPECT_EQ(Lists().FindOrder(2, 2026)->Remind, -1);
}

TEST_F(OrderOverviewTest, TheDailyReminderGoesToAnOrderWhoseClientTheFilterHides)
{
    Ending("_Hidden", "Autumn", 9, 1, 3);
    Open();
    TF_AdvClient& clients = *AdvManagerWindow()->F_AdvClient;
    clients.CBModeShow->setCurrentIndex(2);  // inactive clients: the running one is hidden
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& window = static_cast<TFrEndOrder&>(form);
        window.SGFinish->SetRow(1);
        emit window.SGFinish->CellDoubleClicked(0, 1);
        return static_cast<TModalResult>(form.result());
    });
    clients.DelayTimerTimer();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(clients.SelectedClient()->ShortName, "_Hidden");
    EXPECT_EQ(clients.CBModeShow->currentIndex(), 0);
    ASSERT_NE(clients.Fr_Order->CurrentOrder(), nullptr);
    EXPECT_EQ(clients.Fr_Order->CurrentOrder()->Order, 9);
}

TEST_F(OrderOverviewTest, WithNothingDueTheDailyCheckShowsNoWindow)
{
    Ending("Acme", "Spring", 1, 10, 3);
    Open();
    AdvManagerWindow()->F_AdvClient->DelayTimerTimer();
    EXPECT_TRUE(station.dialogs.asked().empty());
}

TEST_F(OrderOverviewTest, OrdersNotAcceptedLeadToTheOrder)
{
    AdvTestStation::AddOrder("Acme", 5, 2026, false, station.Today() - 1);
    AdvTestStation::AddOrder("Acme", 6, 2026, true, station.Today() - 1);
    Open();
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& window = static_cast<TFViewNotExecOrdersForm&>(form);
        EXPECT_EQ(window.ListOrder->Cells(0, 1), "5/2026");
        EXPECT_EQ(window.ListOrder->Cells(0, 2), "");
        window.ListOrderDblClick();
        return static_cast<TModalResult>(form.result());
    });
    TFr_Order& orders = *AdvManagerWindow()->F_AdvClient->Fr_Order;
    orders.SBViewNotUse->click();
    ASSERT_NE(orders.CurrentOrder(), nullptr);
    EXPECT_EQ(orders.CurrentOrder()->Order, 5);
}

// Office A has the reminders open when office B saves the reminder of order 1. A forgets the
// finished order 2: B's choice for order 1 stays. A choice of A's own for order 1 as well is
// told, naming the order and both choices, and nothing is written: "Перечитать" shows B's
// choice beside A's for order 2, which the next save writes; "Записать" writes A's.
TEST_F(OrderOverviewTest, AReminderAnotherOfficeSavedMeanwhileSurvivesOrIsTold)
{
    struct Case {
        const char* name;
        int8_t other;         // B's choice for order 1
        int8_t mine;          // A's, or its reminder as read
        TModalResult answer;  // mrNone: nothing asked
        int64_t stored;       // order 1 in the end
    };
    const Case cases[] = {{"order 2 only", -1, 3, mrNone, -1},
                          {"both, re-read", 0, -1, mrNo, 0},
                          {"both, written", 0, -1, mrYes, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdvTestStation::Exec("DELETE FROM " + AdvTable(kAdvOrderTable));
        AdvTestStation::Exec("DELETE FROM " + AdvTable(kAdvBlockTable));
        Ending("Acme", "Spring", 1, 2, 3);
        Ending("Acme", "Spring", 2, -3, 0);
        Open();
        TFrEndOrder window(Lists(), {}, {});
        ASSERT_TRUE(window.ReadOrderList());
        ASSERT_TRUE(OtherOfficeSavesReminderOfOrderOne(c.other));
        for (TAdvOrderRec& copy : window.Due())
            if (copy.Order == 1)
                copy.Remind = c.mine;
        station.dialogs.clear();
        if (c.answer != mrNone)
            station.dialogs.Answer(c.answer);
        window.SBClearClick();
        if (c.answer == mrNo) {
            EXPECT_EQ(window.result(), 0) << "the window stays open";
            EXPECT_EQ(window.SGFinish->Cells(5, 2), " По окончанию");
            EXPECT_EQ(AdvTestStation::Rows(kAdvOrderTable, "FRemind", "FOrder"),
                      (std::vector<std::vector<SqlValue>>{{int64_t{0}}, {int64_t{0}}}));
            window.SBSaveClick();
        }
        EXPECT_EQ(window.result(), QDialog::Accepted);
        ASSERT_EQ(station.dialogs.asked().size(), c.answer == mrNone ? 0u : 1u);
        if (c.answer != mrNone) {
            EXPECT_NE(station.dialogs.asked()[0].message.text.find(
                          "Заказ 1/2026, Напомнить: сохранено «По окончанию», у вас «Не "
                          "напоминать»"),
                      std::string::npos)
                << station.dialogs.asked()[0].message.text;
        }
        EXPECT_EQ(AdvTestStation::Rows(kAdvOrderTable, "FRemind", "FOrder"),
                  (std::vector<std::vector<SqlValue>>{{c.stored}, {int64_t{-1}}}));
        EXPECT_EQ(Lists().FindOrder(1, 2026)->Remind, c.stored);
        CloseAdvManager();
    }
}

// Office B saves "По окончанию" for order 1 after office A opened the reminders; A chooses
// "Не напоминать" and saves; while A's question is up, B saves "Завтра". "Записать" writes
// nothing over B's new choice, which A was never shown: A is asked again, shown it, and only
// that answer writes A's choice.
TEST_F(OrderOverviewTest, AReminderSavedAgainWhileTheQuestionIsUpIsAskedAboutAgain)
{
    Ending("Acme", "Spring", 1, 0, 3);  // due whatever its reminder
    Ending("Acme", "Spring", 2, -3, 0);
    Open();
    TFrEndOrder window(Lists(), {}, {});
    ASSERT_TRUE(window.ReadOrderList());
    const auto orderOne = [] {
        return AdvTestStation::Rows(kAdvOrderTable, "FRemind", "FOrder")[0];
    };
    ASSERT_TRUE(OtherOfficeSavesReminderOfOrderOne(0));
    for (TAdvOrderRec& copy : window.Due())
        if (copy.Order == 1)
            copy.Remind = -1;
    station.dialogs.clear();
    station.dialogs.Answer(mrYes, [&] { ASSERT_TRUE(OtherOfficeSavesReminderOfOrderOne(1)); });
    station.dialogs.Answer(mrYes, [&] {
        EXPECT_EQ(orderOne(), std::vector<SqlValue>{int64_t{1}}) << "nothing written meanwhile";
    });
    window.SBClearClick();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    const auto& asked = station.dialogs.asked();
    ASSERT_EQ(asked.size(), 2u);
    for (const auto& [i, stored] : {std::pair{0, "По окончанию"}, std::pair{1, "Завтра"}})
        EXPECT_NE(asked[static_cast<size_t>(i)].message.text.find(
                      "Заказ 1/2026, Напомнить: сохранено «" + std::string(stored) +
                      "», у вас «Не напоминать»"),
                  std::string::npos)
            << asked[static_cast<size_t>(i)].message.text;
    EXPECT_EQ(orderOne(), std::vector<SqlValue>{int64_t{-1}});
    EXPECT_EQ(Lists().FindOrder(1, 2026)->Remind, -1);
    CloseAdvManager();
}

}  // namespace
