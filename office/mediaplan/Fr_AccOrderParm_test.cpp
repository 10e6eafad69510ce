#include "office/mediaplan/Fr_AccOrderParm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

#include <gtest/gtest.h>

#include <fcntl.h>

#include "office/mediaplan/MediaPlanTestStation.h"
#include "office/shell/OfficeLockWaitInForce.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/TypeKeys.h"
#include "platform/ui/GuardedApplication.h"
#include "shared/ErrorReport.h"

namespace {

// Order 1/2026 of "Клиент" and two price grids, "Дешевая" and "Сетка", each 100.00 a minute.
class AccOrderParmTest : public ::testing::Test {
protected:
    AccOrderParmTest()
    {
        for (const char* grid : {"Сетка", "Дешевая"})
            AdvTestStation::AddFlatPriceGrid(grid, 100.0);
        order = s.lists.FindOrder(1, 2026);
        s.Open(plan);
        TAdvRollRec* roll = s.lists.FindRoll("Ролик А");
        roll->CalcSize = 30;
        plan.Plan.Rows[0].Blocks[0].Outputs[roll->Type].push_back(
            {s.lists.RollIndex("Ролик А"), 1, 2026, 1, ppAny});
    }
    static std::vector<SqlValue> Stored(TStationTable table, const std::string& key)
    {
        return AdvTestStation::Rows(table, "FPayTable, FDiscount", key)[0];
    }
    // The order's grid and discount, as read, in its row and its record.
    void SetOrder(const std::string& grid, double discount)
    {
        AdvTestStation::Exec("UPDATE " + AdvTable(kAdvOrderTable) + " SET FPayTable = '" + grid +
                             "', FDiscount = " + std::to_string(discount) +
                             " WHERE FOrder = 1 AND FYear = 2026");
        order->PayTable = grid;
        order->Discount = discount;
    }
    // Another office saves the account parameters of order 1/2026.
    static bool OtherOfficeSaves(const std::string& grid, double discount)
    {
        return RunInChildProcess([&] {
            TAdvCatalogue lists;
            lists.SetAllFlags();
            lists.Updater();
            return StoreAccountParams(*lists.FindOrder(1, 2026), grid, discount, false).saved;
        });
    }
    // Runs the dialog with the script acting on it before "Сохранить" is pressed.
    bool SaveWith(TAccount& account, const std::function<void(TF_AccOrderParm&)>& edit)
    {
        s.station.dialogs.AnswerForm([&](QDialog& form) {
            auto& dialog = static_cast<TF_AccOrderParm&>(form);
            edit(dialog);
            dialog.findChild<QPushButton*>("SBSave")->click();
            return static_cast<TModalResult>(dialog.result());
        });
        return EditAccountParams(account, *order);
    }

    OfficeLockWaitInForce wait;
    MediaPlanTestStation s;
    TAdvMediaPlan plan{s.lists};
    TAdvOrderRec* order = nullptr;
};

// A grid the account has no prices for, and a discount the editor's 1..100 cannot hold, are
// shown as such; a save of the other value alone writes them as they are stored.
TEST_F(AccOrderParmTest, AGridOrADiscountTheDialogCannotShowIsKeptBySaving)
{
    struct Case {
        const char* name;
        const char* grid;    // as stored
        double discount;     // as stored
        bool discounted;     // "Со скидкой (%)" shown chosen
        const char* shown;   // the discount's text, or the grid list's with no grid chosen
        const char* chosen;  // the grid the user chooses; nullptr: only the discount changes
        std::vector<SqlValue> stored;
    };
    const Case cases[] = {
        {"half a per cent", "Сетка", 0.5, true, "0.50", "Дешевая", {std::string("Дешевая"), 0.5}},
        {"above a hundred",
         "Сетка",
         150,
         true,
         "150.00",
         "Дешевая",
         {std::string("Дешевая"), 150.0}},
        {"none", "Сетка", 0, false, "", "Дешевая", {std::string("Дешевая"), 0.0}},
        {"a grid gone",
         "Удаленная",
         5,
         true,
         "Удаленная (нет в списке)",
         nullptr,
         {std::string("Удаленная"), 7.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOrder(c.grid, c.discount);
        TAccount account(plan);
        account.SetOrder(order);
        ASSERT_TRUE(SaveWith(account, [&](TF_AccOrderParm& dialog) {
            EXPECT_EQ(dialog.windowTitle().toStdString(), "Заказ 1/2026");
            EXPECT_EQ(dialog.EClient->text().toStdString(), "Клиент");
            EXPECT_EQ(dialog.RBDiscount->isChecked(), c.discounted);
            EXPECT_EQ(dialog.EDiscount->isHidden(), !c.discounted);
            EXPECT_EQ(dialog.CBPayTable->count(), 2);
            if (c.chosen) {
                if (c.discounted) {
                    EXPECT_EQ(dialog.EDiscount->findChild<QLineEdit*>()->text().toStdString(),
                              c.shown);
                }
                dialog.CBPayTable->setCurrentIndex(dialog.CBPayTable->findText(c.chosen));
            } else {
                EXPECT_EQ(dialog.CBPayTable->currentIndex(), -1);
                EXPECT_EQ(dialog.CBPayTable->placeholderText().toStdString(), c.shown);
                dialog.EDiscount->setValue(7);
            }
        }));
        EXPECT_EQ(Stored(kAdvOrderTable, "FOrder"), c.stored);
        EXPECT_EQ(order->PayTable, std::get<std::string>(c.stored[0]));
        EXPECT_EQ(order->Discount, std::get<double>(c.stored[1]));
    }
}

TEST_F(AccOrderParmTest, SavingRecalculatesTheAccountAndMayMakeTheClientsDefault)
{
    TAccount account(plan);
    account.SetOrder(order);
    EXPECT_EQ(account.Net.kopecks, 0) << "no grid: nothing priced";
    ASSERT_TRUE(SaveWith(account, [](TF_AccOrderParm& dialog) {
        EXPECT_EQ(dialog.CBPayTable->currentIndex(), -1);
        dialog.CBPayTable->setCurrentIndex(dialog.CBPayTable->findText("Дешевая"));
        dialog.RBDiscount->setChecked(true);
        EXPECT_FALSE(dialog.EDiscount->isHidden());
        dialog.EDiscount->setValue(20);
        dialog.CBClientDefault->setChecked(true);
    }));
    EXPECT_EQ(account.Gross.kopecks, 5000);
    EXPECT_EQ(account.Net.kopecks, 4000);
    EXPECT_EQ(order->Client->PayTable, "Дешевая");
    const auto client = AdvTestStation::Rows(kAdvClientTable, "FShortName, FPayTable, FDiscount",
                                              "FShortName");
    for (const auto& row : client)
        if (row[0] == SqlValue(std::string("Клиент"))) {
            EXPECT_EQ(row[1], SqlValue(std::string("Дешевая")));
            EXPECT_EQ(row[2], SqlValue(20.0));
        } else
            EXPECT_NE(row[1], SqlValue(std::string("Дешевая"))) << "only the order's client";
}

TEST_F(AccOrderParmTest, CloseChangesNothing)
{
    order->PayTable = "Сетка";
    order->Discount = 10;
    TAccount account(plan);
    account.SetOrder(order);
    s.station.dialogs.AnswerForm([](QDialog& form) {
        auto& dialog = static_cast<TF_AccOrderParm&>(form);
        EXPECT_TRUE(dialog.RBDiscount->isChecked());
        EXPECT_DOUBLE_EQ(dialog.EDiscount->value(), 10);
        dialog.RBNoDiscount->setChecked(true);
        dialog.findChild<QPushButton*>("SBClose")->click();
        return static_cast<TModalResult>(dialog.result());
    });
    EXPECT_FALSE(EditAccountParams(account, *order));
    EXPECT_EQ(order->Discount, 10);
}

// A save that meets the order's table held by another workplace is given up within the
// office's bound and told; the dialog stays open with what was chosen, the order keeps what is
// stored (the account bills by it), and the same button saves once the table is free.
TEST_F(AccOrderParmTest, ASaveOnAHeldTableKeepsTheDialogAndTheStoredOrder)
{
    SetOrder("Сетка", 0);
    TAccount account(plan);
    account.SetOrder(order);
    TErrorReport report("ZMOffice", TGuardedApplication::Instance());
    std::optional<LockingChild> otherWorkplace;
    otherWorkplace.emplace(AdvTablePath(kAdvOrderTable), F_WRLCK);
    ASSERT_TRUE(otherWorkplace->locked());
    s.station.dialogs.AnswerForm([&](QDialog& form) {
        auto& dialog = static_cast<TF_AccOrderParm&>(form);
        dialog.CBPayTable->setCurrentIndex(dialog.CBPayTable->findText("Дешевая"));
        dialog.RBDiscount->setChecked(true);
        dialog.EDiscount->setValue(20);
        auto& save = *dialog.findChild<QPushButton*>("SBSave");
        ClickCentre(save);
        EXPECT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
        EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
        EXPECT_EQ(dialog.CBPayTable->currentText().toStdString(), "Дешевая");
        EXPECT_DOUBLE_EQ(dialog.EDiscount->value(), 20);
        EXPECT_EQ(order->PayTable, "Сетка");
        EXPECT_EQ(order->Discount, 0);
        otherWorkplace.reset();
        ClickCentre(save);
        return static_cast<TModalResult>(dialog.result());
    });
    EXPECT_TRUE(EditAccountParams(account, *order));
    EXPECT_NE(report.MessageText().find("занята другим рабочим местом"), std::string::npos)
        << report.MessageText();
    EXPECT_EQ(order->PayTable, "Дешевая");
    EXPECT_EQ(Stored(kAdvOrderTable, "FOrder")[0], SqlValue(std::string("Дешевая")));
    EXPECT_EQ(account.Net.kopecks, 4000);
}

// The grid and discount saved as the client's default too, while another workplace holds the
// order's or the client's table (a reader's lock): neither row nor record takes them, the error
// names the held table; once it is free both take them.
TEST_F(AccOrderParmTest, TheClientsDefaultIsSavedWithTheOrdersOrNeitherIs)
{
    order->PayTable = "Сетка";
    order->Discount = 0;
    order->Client->PayTable = "Сетка";
    order->Client->Discount = 0;
    AdvTestStation::Exec("UPDATE " + AdvTable(kAdvOrderTable) +
                         " SET FPayTable = 'Сетка', FDiscount = 0");
    AdvTestStation::Exec("UPDATE " + AdvTable(kAdvClientTable) +
                         " SET FPayTable = 'Сетка', FDiscount = 0");
    const auto clientRow = [] {
        TQuery q;
        q.SQL.Add("SELECT FPayTable, FDiscount FROM " + AdvTable(kAdvClientTable) +
                  " WHERE FShortName = 'Клиент'");
        q.Open();
        return std::vector<SqlValue>{q.Fields(0).Value(), q.Fields(1).Value()};
    };
    const std::vector<SqlValue> stored{std::string("Сетка"), 0.0};
    for (const TStationTable held : {kAdvOrderTable, kAdvClientTable}) {
        SCOPED_TRACE(AdvTable(held));
        LockingChild otherWorkplace(AdvTablePath(held), F_RDLCK);
        ASSERT_TRUE(otherWorkplace.locked());
        try {
            StoreAccountParams(*order, "Дешевая", 20, true);
            ADD_FAILURE() << "saved on a held table";
        } catch (const EDatabaseError& error) {
            EXPECT_EQ(error.Cause(), TFailureCause::Locked) << error.message();
            EXPECT_EQ(error.Subject(), ResolveTablePath(AdvTablePath(held)).filename().string());
        }
        EXPECT_EQ(Stored(kAdvOrderTable, "FOrder"), stored);
        EXPECT_EQ(clientRow(), stored);
        EXPECT_EQ(order->PayTable, "Сетка");
        EXPECT_EQ(order->Client->PayTable, "Сетка");
    }
    StoreAccountParams(*order, "Дешевая", 20, true);
    const std::vector<SqlValue> changed{std::string("Дешевая"), 20.0};
    EXPECT_EQ(Stored(kAdvOrderTable, "FOrder"), changed);
    EXPECT_EQ(clientRow(), changed);
    EXPECT_EQ(order->Client->Discount, 20);
}

// Office A has the account parameters of order 1/2026 open when office B saves the order's
// discount, or its grid: A's choice of another grid leaves B's discount in the order; over B's
// grid it is told, naming both, and nothing is written: "Перечитать" shows B's grid and the next
// save keeps it, "Записать" writes A's.
TEST_F(AccOrderParmTest, AnotherOfficesChangeOfTheOrderSurvivesOrIsTold)
{
    AdvTestStation::AddFlatPriceGrid("Третья", 100.0);
    struct Case {
        const char* name;
        std::string otherGrid;
        double otherDiscount;
        TModalResult answer;  // mrNone: nothing asked
        std::vector<SqlValue> stored;
    };
    const Case cases[] = {
        {"discount", "Сетка", 15, mrNone, {std::string("Дешевая"), 15.0}},
        {"grid, re-read", "Третья", 0, mrNo, {std::string("Третья"), 0.0}},
        {"grid, written", "Третья", 0, mrYes, {std::string("Дешевая"), 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOrder("Сетка", 0);
        TAccount account(plan);
        account.SetOrder(order);
        s.station.dialogs.clear();
        s.station.dialogs.AnswerForm([&](QDialog& form) {
            auto& dialog = static_cast<TF_AccOrderParm&>(form);
            EXPECT_TRUE(OtherOfficeSaves(c.otherGrid, c.otherDiscount));
            dialog.CBPayTable->setCurrentIndex(dialog.CBPayTable->findText("Дешевая"));
            if (c.answer != mrNone)
                s.station.dialogs.Answer(c.answer);
            auto& save = *dialog.findChild<QPushButton*>("SBSave");
            save.click();
            if (c.answer == mrNo) {
                EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
                EXPECT_EQ(dialog.CBPayTable->currentText().toStdString(), "Третья");
                EXPECT_EQ(Stored(kAdvOrderTable, "FOrder"),
                          (std::vector<SqlValue>{std::string("Третья"), 0.0}));
                save.click();
            }
            return static_cast<TModalResult>(dialog.result());
        });
        EXPECT_TRUE(EditAccountParams(account, *order));
        EXPECT_EQ(Stored(kAdvOrderTable, "FOrder"), c.stored);
        EXPECT_EQ(order->PayTable, std::get<std::string>(c.stored[0]));
        EXPECT_EQ(order->Discount, std::get<double>(c.stored[1]));
        const auto& asked = s.station.dialogs.asked();
        ASSERT_EQ(asked.size(), c.answer == mrNone ? 1u : 2u) << "the question, and the form";
        if (c.answer != mrNone) {
            EXPECT_EQ(asked[0].kind, ScriptedDialogService::Kind::Message);
            EXPECT_NE(asked[0].message.text.find(
                          "Запись заказа 1/2026 изменена другим рабочим местом, пока вы её "
                          "редактировали:\rПо тарифам: сохранено «Третья», у вас «Дешевая»"),
                      std::string::npos)
                << asked[0].message.text;
        }
    }
}
// Office B saves the order's grid while office A has its account parameters open; A chooses
// another grid and saves; while A's question is up, B saves a third grid. "Записать" writes
// nothing over the grid A was never shown: A is asked again, shown it; "Записать" then writes
// A's grid, "Перечитать" shows B's.
TEST_F(AccOrderParmTest, AGridSavedAgainWhileTheQuestionIsUpIsAskedAboutAgain)
{
    AdvTestStation::AddFlatPriceGrid("Третья", 100.0);
    AdvTestStation::AddFlatPriceGrid("Четвертая", 100.0);
    const auto grid = [](const char* name) {
        return std::vector<SqlValue>{std::string(name), 0.0};
    };
    for (const TModalResult second : {mrYes, mrNo}) {
        SCOPED_TRACE(second == mrYes ? "written" : "re-read");
        SetOrder("Сетка", 0);
        TAccount account(plan);
        account.SetOrder(order);
        s.station.dialogs.clear();
        s.station.dialogs.AnswerForm([&](QDialog& form) {
            auto& dialog = static_cast<TF_AccOrderParm&>(form);
            EXPECT_TRUE(OtherOfficeSaves("Третья", 0));
            dialog.CBPayTable->setCurrentIndex(dialog.CBPayTable->findText("Дешевая"));
            s.station.dialogs.Answer(mrYes, [&] { EXPECT_TRUE(OtherOfficeSaves("Четвертая", 0)); });
            s.station.dialogs.Answer(second, [&] {
                EXPECT_EQ(Stored(kAdvOrderTable, "FOrder"), grid("Четвертая"))
                    << "nothing written meanwhile";
            });
            dialog.findChild<QPushButton*>("SBSave")->click();
            if (second == mrNo) {
                EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
                EXPECT_EQ(dialog.CBPayTable->currentText().toStdString(), "Четвертая");
                dialog.reject();
            }
            return static_cast<TModalResult>(dialog.result());
        });
        EXPECT_TRUE(EditAccountParams(account, *order))
            << "the order takes the grid saved, or read again";
        EXPECT_EQ(Stored(kAdvOrderTable, "FOrder"),
                  grid(second == mrYes ? "Дешевая" : "Четвертая"));
        EXPECT_EQ(order->PayTable, second == mrYes ? "Дешевая" : "Четвертая");
        const auto& asked = s.station.dialogs.asked();
        ASSERT_EQ(asked.size(), 3u) << "two questions, and the form";
        for (const auto& [i, stored] : {std::pair{0, "Третья"}, std::pair{1, "Четвертая"}})
            EXPECT_NE(asked[static_cast<size_t>(i)].message.text.find(
                          "По тарифам: сохранено «" + std::string(stored) + "», у вас «Дешевая»"),
                      std::string::npos)
                << asked[static_cast<size_t>(i)].message.text;
    }
}

// The order deleted by another office while its parameters are open: saving tells it, closes
// the dialog unsaved and adds no row.
TEST_F(AccOrderParmTest, AnOrderDeletedMeanwhileIsToldAndNotAddedAgain)
{
    SetOrder("Сетка", 0);
    TAccount account(plan);
    account.SetOrder(order);
    s.station.dialogs.AnswerForm([&](QDialog& form) {
        auto& dialog = static_cast<TF_AccOrderParm&>(form);
        EXPECT_TRUE(RunInChildProcess([] {
            TQuery q;
            q.SQL.Add("DELETE FROM " + AdvTable(kAdvOrderTable) + " WHERE FOrder = 1");
            q.ExecSQL();
            return q.RowsAffected() == 1;
        }));
        dialog.CBPayTable->setCurrentIndex(dialog.CBPayTable->findText("Дешевая"));
        dialog.CBClientDefault->setChecked(true);
        dialog.findChild<QPushButton*>("SBSave")->click();
        return static_cast<TModalResult>(dialog.result());
    });
    EXPECT_FALSE(EditAccountParams(account, *order));
    ASSERT_EQ(s.station.dialogs.asked().size(), 2u);
    EXPECT_NE(s.station.dialogs.asked()[0].message.text.find(
                  "Запись заказа 1/2026 не найдена: другое рабочее место удалило"),
              std::string::npos)
        << s.station.dialogs.asked()[0].message.text;
    EXPECT_EQ(AdvTestStation::Rows(kAdvOrderTable, "FOrder", "FOrder"),
              (std::vector<std::vector<SqlValue>>{{int64_t{2}}, {int64_t{3}}}));
    EXPECT_EQ(order->PayTable, "Сетка");
    EXPECT_NE(order->Client->PayTable, "Дешевая");
}

}  // namespace
