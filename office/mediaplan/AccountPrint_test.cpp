/*
 * Prices one small order through the real account code and checks what the invoice makes of it:
 * the named values, the detailed and summary tables, the agent's commission and the print run
 * itself. The fixture builds a temporary station, a price grid and a plan with two outputs; a test
 * then changes the order, its client or the spot through shared pointers and asks for a fresh
 * account. Dialog answers have to be queued before the call that opens the dialog. Credits are
 * read back from the order table rather than from the record in memory.
 */
#include "office/mediaplan/AccountPrint.h"

#include <fstream>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

#include "office/mediaplan/MediaPlanTestStation.h"
#include "office/reports/ZMHTML.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/SharedSettings.h"
#include "platform/rtl/Format.h"
#include "shared/ZMSetIni.h"

namespace {

constexpr const char* Grid = "Сетка";

// Order 1/2026 priced 100.00 a minute, with a 10 % discount; two outputs of a 30 s spot.
class AccountPrintTest : public ::testing::Test {
protected:
    // The settings are process-wide, so they are reset and pointed at this station's own
    // Station.ini before anything is priced. The order finds its prices by name: PayTable must
    // equal the name the grid is stored under, or the account comes to nothing.
    AccountPrintTest()
    {
        OfficeSettings = TOfficeSettings{};
        CloseStationIni();
        ZMIni.IniFileName = (s.station.home.path() / "Station.ini").string();
        order = s.lists.FindOrder(1, 2026);
        order->PayTable = Grid;
        order->Discount = 10;
        AdvTestStation::AddFlatPriceGrid(Grid, 100.0);
        s.Open(plan);
        TAdvRollRec* roll = s.lists.FindRoll("Ролик А");
        roll->CalcSize = 30;
        // Days 0 and 1 of the first time row, one output each: 30 s at 100.00 a minute is 50.00,
        // so the account starts from 100.00 and is due 90.00 after the discount.
        for (size_t day : {size_t{0}, size_t{1}})
            plan.Plan.Rows[0].Blocks[day].Outputs[roll->Type].push_back(
                {s.lists.RollIndex("Ролик А"), 1, 2026, 1, ppAny});
    }
    ~AccountPrintTest() override
    {
        // Puts the process-wide settings back to their defaults, so the next test does not inherit
        // a path into this test's home folder.
        CloseStationIni();
        ZMIni = TZMIni{};
        OfficeSettings = TOfficeSettings{};
    }

    TAccount Account(TAccountRates rates = {})
    {
        TAccount account(plan);
        // Rates go in before SetOrder because SetOrder already works out the totals; the tests
        // read them without a further Recalc.
        account.Rates = rates;
        account.SetOrder(order);
        return account;
    }
    static std::string Value(const TInvoiceValues& values, const std::string& name)
    {
        // The values are a list of pairs, and the first one with the name wins. A missing name
        // fails the test without stopping it, and the empty string returned lets the remaining
        // checks run.
        for (const auto& [key, value] : values)
            if (key == name)
                return value;
        ADD_FAILURE() << name << " missing";
        return {};
    }
    static void AddAgent(const std::string& name, int percent)
    {
        AdvTestStation::AddRow(
            kAdvAgentTable, {{"FName", SqlValue(name)}, {"FPayProc", SqlValue(int64_t{percent})}});
    }
    static double ForAgent()
    {
        // Rows come sorted by FOrder, so the first one is order 1, which the tests credit. The
        // value may arrive as a real or as an integer; anything else, such as NULL, reads as 0.
        const auto rows = AdvTestStation::Rows(kAdvOrderTable, "ForAgent", "FOrder");
        const SqlValue& v = rows[0][0];
        return std::holds_alternative<double>(v)    ? std::get<double>(v)
               : std::holds_alternative<int64_t>(v) ? static_cast<double>(std::get<int64_t>(v))
                                                    : 0;
    }

    MediaPlanTestStation s;
    // Built from s.lists, so it has to stay declared after s: members are constructed in that
    // order and destroyed in reverse.
    TAdvMediaPlan plan{s.lists};
    // Points into s.lists and is not owned here; a change made through it is seen by the next
    // account or invoice call.
    TAdvOrderRec* order = nullptr;
};

TEST_F(AccountPrintTest, TheTotalsTakeTheDiscountOffOnce)
{
    const TAccount account = Account();
    ASSERT_EQ(account.Net.kopecks, 9000);  // 2 × 50.00 less 10 %
    const TInvoiceValues values = InvoiceVariables(account, *order);
    // The trailing blanks belong to the value and are compared exactly; the padding differs
    // between fields, as with Pay below.
    EXPECT_EQ(Value(values, "Costs"), "90.00    ");
    EXPECT_EQ(Value(values, "Discount_Cost"), "10.00    ");
    EXPECT_EQ(Value(values, "NoNDS"), "90.00    ") << "the net is already after the discount";
    // The average for one output after the discount: 90.00 / 2.
    EXPECT_EQ(Value(values, "Price"), "45.00    ");
    EXPECT_EQ(Value(values, "Count_Play"), "2");
    EXPECT_EQ(Value(values, "Time_Play_HHMMSS"), "0:01:00");
    EXPECT_EQ(Value(values, "Discount_Proc"), "10.00%");
    EXPECT_EQ(Value(values, "Account_Number_6"), "000001");
    EXPECT_EQ(Value(values, "Account_Year_2"), "26");
    EXPECT_EQ(Value(values, "Pay_Str"), SumToPayLine(account.Total, "руб."));
    EXPECT_EQ(Value(values, "Pay"), "90.00   ");
}

TEST_F(AccountPrintTest, TheSumBeforeTheDiscountStandsAboveIt)
{
    // Gross is the two outputs at full price, so the three figures add up on the page: 100.00 -
    // 10.00 = 90.00.
    const TInvoiceValues values = InvoiceVariables(Account(), *order);
    EXPECT_EQ(Value(values, "Gross"), "100.00   ");
    EXPECT_EQ(Value(values, "Discount_Cost"), "10.00    ");
    EXPECT_EQ(Value(values, "Costs"), "90.00    ");
}

TEST_F(AccountPrintTest, ThePayerIsNamedByItsCardWithoutEmptyRequisites)
{
    order->Client->Name = "ООО «Клиент»";
    order->Client->Addr = "Киев";
    // An empty requisite has to vanish together with its label and comma, so the client's line
    // goes straight from the address to the fax.
    order->Client->OKPO = "";
    order->Client->Phone = "";
    order->Client->Fax = "044 222";
    // Name stays empty here as well; the bank line and the phone line are composed separately,
    // each from its own filled fields.
    WriteRequisites({.Accnt = "2600", .OKPO = "123", .Phone = "044 111"});
    const TInvoiceValues values = InvoiceVariables(Account(), *order);
    EXPECT_EQ(Value(values, "Client_Name"), order->Client->ShortName);
    EXPECT_EQ(Value(values, "Client_Full_Name"), "ООО «Клиент»");
    EXPECT_EQ(Value(values, "Client_Requisites"), "Киев, факс 044 222");
    EXPECT_EQ(Value(values, "Our_Bank_Line"), "Р/сч 2600, ОКПО 123");
    EXPECT_EQ(Value(values, "Our_Phone_Line"), "Тел. 044 111");

    // With no full name on the card, the short name takes its place, so the payer's line is not
    // left blank.
    order->Client->Name = "";
    EXPECT_EQ(Value(InvoiceVariables(Account(), *order), "Client_Full_Name"),
              order->Client->ShortName);
}

TEST_F(AccountPrintTest, PricesWithTaxesShowTheAmountWithoutThem)
{
    // The first rate field says that the prices already contain the taxes, so the total stays
    // 90.00 instead of being grossed up. The 20 % is then taken out of it: 18.00 of VAT leaves
    // 72.00 without tax.
    const TAccount account = Account({true, 20, 0});
    EXPECT_EQ(account.Total.kopecks, 9000);
    EXPECT_EQ(InvoiceNoNDS(account).kopecks, 9000 - account.VAT.kopecks);
    EXPECT_EQ(Value(InvoiceVariables(account, *order), "NDS_Proc"), "20.00 ");
}

TEST_F(AccountPrintTest, TheDetailedTableHasAProductionRowOnlyWithACost)
{
    TAccount account = Account();
    TReportGrid grid = AccountDetailGrid(account, s.lists);
    // Two output rows below row 0. Cells takes the column first and the row second.
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cells(0, 1), "Ролик А");
    EXPECT_EQ(grid.Cells(0, 2), "") << "the name only in the spot's first row";
    EXPECT_EQ(grid.Cells(1, 1), "17.03.2026");
    EXPECT_EQ(grid.Cells(2, 1), "10:00");
    EXPECT_EQ(grid.Cells(3, 1), "1");
    EXPECT_EQ(grid.Cells(5, 1), "    50.00");

    TAdvRollRec* roll = s.lists.FindRoll("Ролик А");
    // MakeCost is in kopecks, so 1500 is 15.00. MakeOrder and MakeYear tie the cost to order
    // 1/2026, the one being billed.
    roll->MakeCost = {1500};
    roll->MakeOrder = 1;
    roll->MakeYear = 2026;
    // The account was worked out before the spot got its cost; Recalc brings it in before the
    // tables are built again.
    account.Recalc();
    grid = AccountDetailGrid(account, s.lists);
    ASSERT_EQ(grid.RowCount(), 4);
    // The production row goes ahead of the outputs, which move down by one.
    EXPECT_EQ(grid.Cells(1, 1), "Изготовление");
    EXPECT_EQ(grid.Cells(4, 1), "    15.00");
    const TReportGrid summary = AccountSummaryGrid(account, s.lists);
    EXPECT_EQ(summary.Cells(3, 1), "01:00.0");
    // The summary amount is taken before the discount: 2 × 50.00 + 15.00 = 115.00.
    EXPECT_EQ(summary.Cells(6, 1), "   115.00");
}

// The commission is a share of the 90.00 due: 20 % gives 18.00. A rate of 0, a rate of 150 and an
// agent missing from the table all fall back to 10 %, which gives 9.00.
TEST_F(AccountPrintTest, AnAgentOutsideOneToAHundredPerCentIsProposedTen)
{
    const TAccount account = Account();
    AddAgent("Двадцать", 20);
    AddAgent("Ноль", 0);
    AddAgent("Много", 150);
    EXPECT_DOUBLE_EQ(ProposedAgentCredit(account, "Двадцать"), 18);
    EXPECT_DOUBLE_EQ(ProposedAgentCredit(account, "Ноль"), 9);
    EXPECT_DOUBLE_EQ(ProposedAgentCredit(account, "Много"), 9);
    EXPECT_DOUBLE_EQ(ProposedAgentCredit(account, "Нет такого"), 9);
}

TEST_F(AccountPrintTest, AStoredCreditIsReplacedOnlyAfterYes)
{
    EXPECT_TRUE(WriteAgentCredit(*order, 250));
    EXPECT_TRUE(s.station.dialogs.asked().empty()) << "0 is overwritten without a question";
    // From here on 250 is stored, so each further write asks first. No returns false and leaves
    // 250 in the table; Yes replaces it with 300.
    s.station.dialogs.Answer(mrNo);
    EXPECT_FALSE(WriteAgentCredit(*order, 300));
    EXPECT_DOUBLE_EQ(ForAgent(), 250);
    s.station.dialogs.Answer(mrYes);
    EXPECT_TRUE(WriteAgentCredit(*order, 300));
    EXPECT_DOUBLE_EQ(ForAgent(), 300);
    // A record made by hand that matches no row of the table: the write fails with a message
    // naming the order.
    TAdvOrderRec gone;
    gone.Order = 99;
    gone.Year = 2026;
    EXPECT_FALSE(WriteAgentCredit(gone, 1));
    EXPECT_EQ(s.station.dialogs.asked().back().message.text, "Заказ 99/2026 не существует!");
}

TEST_F(AccountPrintTest, ACreditTheOrderCannotKeepAsItIsIsRefusedWithTheReason)
{
    // The order's column keeps whole units from 0 to 32767: a sum with kopecks or beyond the
    // column is refused with a message, never rounded; a whole one is kept exactly.
    for (const double refused : {250.40, 26151.60, 78454.80, -5.0}) {
        SCOPED_TRACE(refused);
        // Forgets the previous round's message, so the count below covers this refusal alone.
        s.station.dialogs.clear();
        EXPECT_FALSE(WriteAgentCredit(*order, refused));
        ASSERT_EQ(s.station.dialogs.asked().size(), 1u);
        EXPECT_EQ(s.station.dialogs.asked()[0].message.type, mtError);
        EXPECT_NE(s.station.dialogs.asked()[0].message.text.find(Format("%.2f", {refused}) +
                                                                 " не может быть записана"),
                  std::string::npos)
            << s.station.dialogs.asked()[0].message.text;
        // A refused sum leaves the column at 0. The valid write after the loop relies on that,
        // since a non-zero credit would bring up the question about replacing it.
        EXPECT_DOUBLE_EQ(ForAgent(), 0);
    }
    s.station.dialogs.clear();
    EXPECT_TRUE(WriteAgentCredit(*order, 26151));
    EXPECT_DOUBLE_EQ(ForAgent(), 26151);
    EXPECT_TRUE(s.station.dialogs.asked().empty());
}

// The agent dialog proposes only a sum the order keeps: the whole units of the commission
// within the column's range, saying why when that is not the commission itself; "Выполнить"
// hands it over as proposed, and the editor takes no kopecks and nothing beyond the range.
TEST_F(AccountPrintTest, TheAgentDialogProposesOnlyASumTheOrderKeeps)
{
    const struct {
        double commission;
        double proposed;
        const char* note;  // part of the note; nullptr when there is none
    } cases[] = {
        {12800.52, 12800, "Начисление 12800.52 предложено как 12800"},
        {26151.60, 26151, "в целых единицах, от 0 до 32767"},
        {78454.80, 32767, "Начисление 78454.80 предложено как 32767"},
        {250, 250, nullptr},
        {0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commission);
        s.station.dialogs.clear();
        // Both variables go in as the starting state of the dialog and come back as the user's
        // choice.
        bool hasAgent = true;
        double sum = c.commission;
        // The callback runs while AskAgentCredit has the dialog open, so it can inspect the
        // widgets and press the button as a user would.
        s.station.dialogs.AnswerForm([&](QDialog& form) {
            auto& dialog = static_cast<TFAccReport&>(form);
            EXPECT_EQ(dialog.ESum->value(), c.proposed);
            EXPECT_EQ(dialog.ESum->maximum(), 32767);
            EXPECT_EQ(dialog.ESum->decimals(), 0);
            // isHidden tells whether the label itself was hidden; isVisible would also be false
            // whenever the parent form is not shown.
            EXPECT_EQ(dialog.LKept->isHidden(), c.note == nullptr);
            if (c.note) {
                EXPECT_NE(dialog.LKept->text().toStdString().find(c.note), std::string::npos)
                    << dialog.LKept->text().toStdString();
            }
            form.findChild<QPushButton*>("BtnRun")->click();
            // The answer follows the form's own result: if the button did not accept the form,
            // this returns cancel and the ASSERT_TRUE below fails.
            return form.result() == QDialog::Accepted ? mrOk : mrCancel;
        });
        ASSERT_TRUE(AskAgentCredit(hasAgent, sum));
        // The single entry is the dialog itself; a refusal would have added a message box.
        EXPECT_EQ(s.station.dialogs.asked().size(), 1u) << "nothing refused";
        EXPECT_TRUE(hasAgent);
        EXPECT_EQ(sum, c.proposed);
        // Ties the dialog to the write: what it hands over must also pass the check for sums the
        // order can keep.
        EXPECT_EQ(AgentCreditProblem(sum), "");
    }
}

// The fixture stores no requisites, so printing stops at the first check. The single entry in the
// dialog log shows that the agent dialog was not reached.
TEST_F(AccountPrintTest, NoRequisitesNoInvoice)
{
    EXPECT_FALSE(PrintAccount(Account(), s.lists, *order));
    ASSERT_EQ(s.station.dialogs.asked().size(), 1u);
    EXPECT_EQ(s.station.dialogs.asked()[0].message.type, mtError);
    EXPECT_NE(s.station.dialogs.asked()[0].message.text.find("Реквизиты станции не заполнены"),
              std::string::npos);
}

TEST_F(AccountPrintTest, CancelInTheAgentDialogMakesNoInvoice)
{
    WriteRequisites({.Name = "Радио"});
    // The order holds only a pointer to the name, so this string has to live until PrintAccount
    // returns.
    std::string agent = "Агент";
    order->Agent = &agent;
    // With requisites present and an agent on the order, the agent dialog is the first and only
    // thing shown. Cancelling it ends the printing before any credit is written.
    s.station.dialogs.Answer(mrCancel);
    EXPECT_FALSE(PrintAccount(Account(), s.lists, *order));
    ASSERT_EQ(s.station.dialogs.asked().size(), 1u);
    EXPECT_EQ(s.station.dialogs.asked()[0].formName, "FAccReport");
    EXPECT_DOUBLE_EQ(ForAgent(), 0);
}

TEST_F(AccountPrintTest, ThePageCarriesTheRequisitesAndTheAgentIsCredited)
{
    WriteRequisites({.Name = "Радио Город"});
    // The temporary stream closes at the end of the statement, so the file is complete before
    // PrintAccount runs.
    std::ofstream(s.station.home.path() / "HTML.ini") << "[Account]\nAccount=Счет\n";
    std::string agent = "Агент";
    order->Agent = &agent;
    // Answers are used in the order they are queued: this one serves the agent dialog, whose box
    // must already be ticked because the order has an agent; the next one serves the form that
    // follows.
    s.station.dialogs.AnswerForm([](QDialog& form) {
        EXPECT_TRUE(static_cast<TFAccReport&>(form).CBAgent->isChecked());
        return mrOk;
    });
    std::vector<std::string> ourName;
    // The page variables are looked at while the second form is open and copied out, to be
    // compared after printing has ended.
    s.station.dialogs.AnswerForm([&](QDialog&) {
        if (const auto* lines = HTMLVariable("Our_Name"))
            ourName = *lines;
        return mrCancel;
    });
    PrintAccount(Account(), s.lists, *order);
    EXPECT_EQ(ourName, std::vector<std::string>{"Радио Город"});
    // 10 % of 90.00. The credit stands although the second form was cancelled, because it is
    // written once the agent dialog is accepted.
    EXPECT_DOUBLE_EQ(ForAgent(), 9);
}

}  // namespace
