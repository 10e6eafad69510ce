/*
 * Turns a priced account into an invoice, as a page or as a workbook, and credits the agent's
 * commission to the order. PrintAccount drives it: it checks the station's requisites, asks about
 * the commission, hands one of two fill routines to the report runner, then writes the commission.
 * Both routines draw on the same grid builders, requisites list and InvoiceNoNDS, so page and
 * workbook agree. Totals are taken from the account as they stand; nothing here recalculates them,
 * so the account must be up to date before the call. The commission is proposed from the net,
 * narrowed to what the order's column keeps, and confirmed in a dialog.
 */
#include "office/mediaplan/AccountPrint.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "office/advertising/AdvAgentOps.h"
#include "office/advertising/AdvComm.h"
#include "office/advertising/AdvTables.h"
#include "office/advertising/OurAccnt.h"
#include "office/mediaplan/PaperLines.h"
#include "office/reports/ReportOutput.h"
#include "office/reports/UExcel.h"
#include "office/reports/ZMHTML.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/SharedSettings.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RangeEdit.h"
#include "shared/station/DataBase.h"
#include "shared/station/FRMessage.h"

namespace {

// The default format right-aligns to nine characters, so 12.34 gets four leading spaces in a table
// cell; the page variables pass a "-" format, which pads on the right instead.
std::string Money(TMoney amount, const char* format = "%9.2f")
{
    return Format(format, {amount.AsDouble()});
}

// Ordinal 0 stands for no position and prints as a word. For other values std::to_string promotes
// the int8_t to int, so 5 gives the digit "5" and not the character with code 5.
std::string OrdinalText(int8_t ordinal)
{
    return ordinal == 0 ? "Вне" : std::to_string(ordinal);
}

// `roll` is an index into the catalogue and is not checked here: -1, the default in the account's
// records, would become a huge size_t. Pass only rolls taken from the account, with the catalogue
// they index.
const TAdvRollRec& RollOf(const TAdvCatalogue& lists, int32_t roll)
{
    return *lists.Rolls[static_cast<size_t>(roll)];
}

// The HTML table pair of a grid with its header row bold on silver, repeated at the top of
// every printed page: the detailed table runs to a page for about forty outputs.
void InvoiceTable(const std::string& name, const TReportGrid& grid,
                  const std::vector<std::string>& widths)
{
    THTMLGrid styles = HeaderStyles(grid, false);
    styles.HeaderRows = 1;
    HtmlTablePair(name, grid, styles, widths, 0);
}

// The requisites of the station in the order of the page variables and workbook cells.
std::string TRequisites::*const Requisites[] = {
    &TRequisites::Name,  &TRequisites::Address, &TRequisites::Accnt,
    &TRequisites::Bank,  &TRequisites::MFO,     &TRequisites::OKPO,
    &TRequisites::Phone, &TRequisites::FAX,     &TRequisites::Add};
// Read by the same index as Requisites, so the order must match entry for entry; a requisite added
// there needs its name here and in RequisiteCellNames. The sixth entry, Our_INN, is filled from
// the OKPO field.
const char* const RequisitePageNames[] = {"Our_Name",  "Our_Address", "Our_Accnt",
                                          "Our_Bank",  "Our_MFO",     "Our_INN",
                                          "Our_Phone", "Our_FAX",     "Our_ADD"};
const char* const RequisiteCellNames[] = {"OurName", "OurAddress", "OurAccnt", "OurBank", "OurMFO",
                                          "OurINN",  "OurPhone",   "OurFAX",   "OurADD"};

// An order may have no client: each client field then comes out empty instead of dereferencing
// null, so callers need no check of their own.
std::string ClientText(const TAdvOrderRec& order, std::string TAdvClientRec::*field)
{
    return order.Client ? order.Client->*field : std::string();
}

// Rounds to two decimals with halves away from zero, 0.125 to 0.13, unlike PriceKopecks, which
// takes halves to even. It also removes binary noise before a sum is floored or compared.
double Cents(double value)
{
    return std::round(value * 100) / 100;
}

// ForAgent is a small integer column: it keeps whole money units up to this.
constexpr double LargestAgentCredit = 32767;

// Fills the page's two tables and then its variables through global report calls, so it runs as
// the callback that PrintAccount gives to RunHtmlReport.
void HtmlInvoice(const TAccount& account, const TAdvCatalogue& lists, const TAdvOrderRec& order)
{
    ShowProgress("Формирование счета", 0);
    HTMLSetText("Title_Full", "Подробный отчет по роликам");
    InvoiceTable("Table_Full", AccountDetailGrid(account, lists),
                 {"40%", "10%", "10%", "10%", "10%", "20%"});
    ShowProgress("Формирование счета", 30);
    HTMLSetText("Title_Summary", "Сводный отчет по роликам");
    InvoiceTable("Table_Summary", AccountSummaryGrid(account, lists),
                 {"35%", "10%", "8%", "11%", "12%", "12%", "12%"});
    ShowProgress("Формирование счета", 60);
    for (const auto& [name, value] : InvoiceVariables(account, order))
        HTMLSetText(name, value);
    ShowProgress("Формирование счета", 100);
}

// Writes to whichever sheet is selected at the time, so the caller chooses the sheet first.
// Workbook rows and columns count from 1 while the grid's count from 0, hence the c + 1. A column
// past the end of `widths` keeps the width it had.
void WorkbookTable(const TReportGrid& grid, const std::vector<double>& widths,
                   const std::vector<int>& formats)
{
    for (size_t c = 0; c < widths.size(); ++c)
        ExcelColumnWidth(static_cast<int>(c) + 1, widths[c]);
    ExcelExportGrid(grid, formats, 1, 1, false, true, 15, 10);
    ExcelFormatRange(1, 1, 1, grid.ColCount(), 1, 3, 0, 10);
    FrameCells(1, 1, grid.RowCount(), grid.ColCount());
}

void WorkbookInvoice(const TAccount& account, const TAdvCatalogue& lists, const TAdvOrderRec& order)
{
    const char* const sheets[] = {"Общий счет", "Итоговый по роликам", "Подробный счет"};
    for (int s = 3; s >= 1; --s) {
        ExcelSelectSheet(s, sheets[s - 1]);
        ExcelPageSetup(s == 1 ? 2 : 0, 1, 1.5, 1, 1);
    }
    ShowProgress("Формирование счета", 0);
    // Formats: 0 text, 1 whole number, 5 minutes:seconds.tenths, 6 hours and minutes, 8 date,
    // 10 money.
    WorkbookTable(AccountDetailGrid(account, lists), {30, 12, 12, 10, 15}, {0, 8, 6, 1, 10, 10});
    ShowProgress("Формирование счета", 30);
    ExcelSelectSheet(2, sheets[1]);
    WorkbookTable(AccountSummaryGrid(account, lists), {30, 10, 7, 10, 10, 10, 10},
                  {0, 5, 1, 5, 10, 10, 10});
    ShowProgress("Формирование счета", 60);
    ExcelSelectSheet(1, sheets[0]);
    // As the station holds them now: another office may have changed them since this one
    // started.
    const TRequisites ours = ReadRequisites();
    for (size_t i = 0; i < std::size(Requisites); ++i)
        PutNamedText(RequisiteCellNames[i], ours.*Requisites[i]);
    // The year is cut to two digits with a leading zero: order 57 of 2005 prints as "57/05". The
    // page's Account variable keeps the full year, "57/2005".
    PutNamedText("Number", std::to_string(order.Order) + "/" +
                               Format("%2.2d", {static_cast<int>(order.Year - 2000)}));
    // The invoice carries the day it is printed, not a date of the order.
    PutNamedText("Date", DateToLongText(Date()));
    // The client's full name goes here, while the page's Client_Name takes the short one.
    PutNamedText("ClientName", ClientText(order, &TAdvClientRec::Name));
    PutNamedText("ClientAddr", ClientText(order, &TAdvClientRec::Addr));
    PutNamedText("ClientINN", ClientText(order, &TAdvClientRec::OKPO));
    PutNamedText("CountPlay", std::to_string(account.Outputs));
    PutNamedText("TimePlay", HoursText(account.AirTime));
    PutNamedText("DiscountProc", Format("%3.2f", {order.Discount}) + "%");
    PutNamedNumber("Gross", account.Gross.AsDouble(), 2);
    PutNamedNumber("Costs", account.Net.AsDouble(), 2);
    PutNamedNumber("DiscountCost", account.Discount.AsDouble(), 2);
    PutNamedNumber("NoNDS", InvoiceNoNDS(account).AsDouble(), 2);
    // NNR is the advertising tax (TAA, Tax) and NDS the VAT (TAC, VAT); keep each percentage
    // paired with its own amount when changing these cells.
    PutNamedNumber("NNRProc", Cents(account.Rates.TAA), 2);
    PutNamedNumber("NDSProc", Cents(account.Rates.TAC), 2);
    PutNamedNumber("NNR", account.Tax.AsDouble(), 2);
    PutNamedNumber("NDS", account.VAT.AsDouble(), 2);
    PutNamedText("PayStr", SumToPayLine(account.Total, ReadMoneySettings().Currency));
    PutNamedNumber("Pay", account.Total.AsDouble(), 2);
    ShowProgress("Формирование счета", 100);
}

}  // namespace

// Rounds to whole seconds before splitting, so the parts cannot disagree, and counts a negative
// length as 0. Hours do not wrap at 24: 90061.5 rounds to 90062 and gives "25:01:02".
std::string HoursText(double seconds)
{
    const int64_t whole = std::llround(std::max(seconds, 0.0));
    return Format("%d:%2.2d:%2.2d",
                  {static_cast<int>(whole / 3600), static_cast<int>(whole / 60 % 60),
                   static_cast<int>(whole % 60)});
}

// Relies on the account keeping a spot's outputs side by side: First and Count mark its slice of
// OutputList. A spot with neither outputs nor a production cost adds no row.
TReportGrid AccountDetailGrid(const TAccount& account, const TAdvCatalogue& lists)
{
    TReportGrid grid(6, 1, 1);
    const char* const titles[] = {"Ролик", "Дата блока", "Время блока", "Позиция", "Цена", "Сумма"};
    for (int c = 0; c < 6; ++c)
        grid.SetCells(c, 0, titles[c]);
    for (const TAccountRollSum& sum : account.RollList) {
        const std::string& name = RollOf(lists, sum.Roll).Name;
        // Tracks whether the spot's name is still to be shown: the production row uses it up when
        // there is one, otherwise the first output does, and later rows leave the cell blank.
        bool first = true;
        if (sum.MakeCost.kopecks > 0) {
            grid.AddRow({name, "Изготовление", "", "", Money(sum.MakeCost), Money(sum.MakeCost)});
            first = false;
        }
        for (int32_t i = sum.First; i < sum.First + sum.Count; ++i) {
            const TAccountOutput& out = account.OutputList[static_cast<size_t>(i)];
            // The fraction of the day becomes minutes by rounding, because a time such as 12:30
            // has no exact binary fraction and truncation could show 12:29. 0.520833 × 1440 rounds
            // to 750, which is 12:30. Just before midnight the result can round up to 1440, which
            // % 24 shows as 00:00.
            const int64_t minutes = std::llround((out.DateTime - std::floor(out.DateTime)) * 1440);
            grid.AddRow({first ? name : "", DateToStr(std::floor(out.DateTime)),
                         Format("%2.2d:%2.2d", {static_cast<int>(minutes / 60 % 24),
                                                static_cast<int>(minutes % 60)}),
                         OrdinalText(out.Ordinal), Money(PriceKopecks(out.UnitPrice)),
                         Money(PriceKopecks(out.Price))});
            first = false;
        }
    }
    return grid;
}

// Takes one row from each RollList entry, so a spot with a count of 0 is still listed here, though
// the detailed table may have no row for it.
TReportGrid AccountSummaryGrid(const TAccount& account, const TAdvCatalogue& lists)
{
    TReportGrid grid(7, 1, 1);
    const char* const titles[] = {"Ролик", "Время", "Подач", "Всего", "Сумма", "Изгот.", "Итого"};
    for (int c = 0; c < 7; ++c)
        grid.SetCells(c, 0, titles[c]);
    for (const TAccountRollSum& sum : account.RollList) {
        const TAdvRollRec& roll = RollOf(lists, sum.Roll);
        // The spot's exact sum is rounded once, whereas the detailed table rounds each output, so
        // its rows need not add up to this figure. Three outputs of 0.4 kopeck show as 0.00 each,
        // but their sum of 1.2 kopecks shows as 0.01.
        const TMoney amount = PriceKopecks(sum.Sum);
        // The total time is the spot's length times its count: 30 seconds played 12 times is 360
        // seconds. The last column adds the production cost but takes off no discount and adds no
        // taxes, unlike TAccount::RollAmount.
        grid.AddRow({roll.Name, SecondsToText(roll.CalcSize), std::to_string(sum.Count),
                     SecondsToText(roll.CalcSize * sum.Count), Money(amount), Money(sum.MakeCost),
                     Money(amount + sum.MakeCost)});
    }
    return grid;
}

TMoney InvoiceNoNDS(const TAccount& account)
{
    // The account's net is already after the discount: taking the discount off it again
    // would bill the client twice the discount.
    if (!account.Rates.WithNDS)
        return account.Net;
    // Here the net contains both taxes, and all three are whole kopecks, so the subtraction is
    // exact: 120.00 with 20.00 VAT and no advertising tax leaves 100.00.
    return {account.Net.kopecks - account.VAT.kopecks - account.Tax.kopecks};
}

// Returns name and text pairs rather than setting them, and HtmlInvoice passes them on one by one.
// The result depends on more than the arguments: requisites and currency are read from the station
// on each call.
TInvoiceValues InvoiceVariables(const TAccount& account, const TAdvOrderRec& order)
{
    TInvoiceValues values;
    values.emplace_back("Title", "Счет");
    // As the station holds them now (another office may have changed them since this one
    // started).
    const TRequisites ours = ReadRequisites();
    for (size_t i = 0; i < std::size(Requisites); ++i)
        values.emplace_back(RequisitePageNames[i], ours.*Requisites[i]);
    values.emplace_back("Account", std::to_string(order.Order) + "/" + std::to_string(order.Year));
    values.emplace_back("Account_Number", std::to_string(order.Order));
    // Padded with zeros to six digits: order 57 gives "000057".
    values.emplace_back("Account_Number_6", Format("%6.6d", {order.Order}));
    values.emplace_back("Account_Year", std::to_string(order.Year));
    values.emplace_back("Account_Year_2", Format("%2.2d", {static_cast<int>(order.Year - 2000)}));
    // The short name; the full one goes through PayerName into Client_Full_Name below.
    values.emplace_back("Client_Name", ClientText(order, &TAdvClientRec::ShortName));
    values.emplace_back("Client_Addr", ClientText(order, &TAdvClientRec::Addr));
    values.emplace_back("Client_INN", ClientText(order, &TAdvClientRec::OKPO));
    values.emplace_back("Client_Phone", ClientText(order, &TAdvClientRec::Phone));
    values.emplace_back("Client_FAX", ClientText(order, &TAdvClientRec::Fax));
    // The payer's lines of the page: named as on its card, requisites without empty labels.
    values.emplace_back("Client_Full_Name",
                        PayerName(ClientText(order, &TAdvClientRec::Name),
                                  ClientText(order, &TAdvClientRec::ShortName)));
    values.emplace_back(
        "Client_Requisites",
        PayerRequisitesLine(
            {ClientText(order, &TAdvClientRec::Addr), ClientText(order, &TAdvClientRec::OKPO),
             ClientText(order, &TAdvClientRec::Phone), ClientText(order, &TAdvClientRec::Fax)}));
    values.emplace_back("Our_Bank_Line", BankLine(ours.Accnt, ours.Bank, ours.MFO, ours.OKPO));
    values.emplace_back("Our_Phone_Line", PhoneLine(ours.Phone, ours.FAX));
    values.emplace_back("Count_Play", std::to_string(account.Outputs));
    values.emplace_back("Time_Play_HHMMSS", HoursText(account.AirTime));
    // Days are counted from rounded seconds, as HoursText rounds them, so the two agree at the
    // edge of a day: 86399.6 counts as one day, the remainder of -0.4 is clamped to 0, and the
    // text is "1 0:00:00". A length under a day prints without a day count.
    const int64_t days = std::llround(std::max(account.AirTime, 0.0)) / 86400;
    values.emplace_back("Time_Play", days > 0 ? std::to_string(days) + " " +
                                                    HoursText(account.AirTime - days * 86400.0)
                                              : HoursText(account.AirTime));
    values.emplace_back("Discount_Proc", Format("%3.2f", {order.Discount}) + "%");
    // The average net price of an output, rounded to a kopeck: 100.00 over 3 outputs gives 33.33.
    // With one output or none the net itself is used, which also keeps a zero count out of the
    // division.
    const TMoney price = account.Outputs >= 2
                             ? TMoney{static_cast<int64_t>(std::llround(
                                   static_cast<double>(account.Net.kopecks) / account.Outputs))}
                             : account.Net;
    values.emplace_back("Price", Money(price, "%-9.2f"));
    values.emplace_back("Gross", Money(account.Gross, "%-9.2f"));
    values.emplace_back("Costs", Money(account.Net, "%-9.2f"));
    values.emplace_back("Discount_Cost", Money(account.Discount, "%-9.2f"));
    values.emplace_back("NoNDS", Money(InvoiceNoNDS(account), "%-9.2f"));
    values.emplace_back("NNR_Proc", Format("%-6.2f", {Cents(account.Rates.TAA)}));
    values.emplace_back("NDS_Proc", Format("%-6.2f", {Cents(account.Rates.TAC)}));
    values.emplace_back("NNR", Money(account.Tax, "%-9.2f"));
    values.emplace_back("NDS", Money(account.VAT, "%-9.2f"));
    values.emplace_back("Pay_Str", SumToPayLine(account.Total, ReadMoneySettings().Currency));
    values.emplace_back("Pay", Money(account.Total, "%-8.2f"));
    return values;
}

// Looks the agent up by name and passes 0 for a missing row, leaving the fallback percentage to
// AgentPayPercent. The result keeps kopecks, 15 % of 1234.56 being 185.18; cutting it to whole
// units is left to KeptAgentCredit.
double ProposedAgentCredit(const TAccount& account, const std::string& agent)
{
    TQuery q;
    q.SQL.Add("SELECT FPayProc FROM " + AdvTable(kAdvAgentTable) + " WHERE FName = :Name");
    q.ParamByName("Name").SetAsString(agent);
    q.Open();
    const int percent = AgentPayPercent(q.IsEmpty() ? 0 : q.FieldByName("FPayProc").AsInteger());
    return Cents(account.Net.AsDouble() * percent / 100);
}

std::string AgentCreditProblem(double sum)
{
    // A sum the order cannot keep as it is is refused rather than rounded.
    const double kopecks = Cents(sum);
    // Tested after rounding to two decimals, so 150.004 passes as 150 while 150.40 is refused. NaN
    // fails these comparisons and is refused too.
    if (kopecks >= 0 && kopecks <= LargestAgentCredit && kopecks == std::floor(kopecks))
        return {};
    return "Сумма для агента " + Format("%.2f", {sum}) +
           " не может быть записана в заказ: там она хранится в целых единицах, от 0 до " +
           Format("%.0f", {LargestAgentCredit}) + ". Укажите целую сумму.";
}

double KeptAgentCredit(double sum)
{
    // Cents comes before floor so that 149.9999999 is kept as 150, not 149. 185.18 becomes 185,
    // 40000 becomes 32767 and a negative sum becomes 0.
    return std::clamp(std::floor(Cents(sum)), 0.0, LargestAgentCredit);
}

std::string KeptAgentCreditNote(double proposal)
{
    const double kept = KeptAgentCredit(proposal);
    // Compared with the rounded proposal, so binary noise alone raises no note; 185.18 kept as 185
    // does.
    if (kept == Cents(proposal))
        return {};
    return "Начисление " + Format("%.2f", {proposal}) + " предложено как " +
           Format("%.0f", {kept}) + ": в заказе сумма хранится в целых единицах, от 0 до " +
           Format("%.0f", {LargestAgentCredit}) + ".";
}

// The checks run in order: the order's row, the sum, an equal stored value, then the user's
// consent. Each of them ends in false with the table untouched. Only the table is updated: the
// `order` record passed in is const and keeps its old credit, so a caller that shows it must read
// it again.
bool WriteAgentCredit(const TAdvOrderRec& order, double sum)
{
    TQuery q;
    q.SQL.Add("SELECT ForAgent FROM " + AdvTable(kAdvOrderTable) +
              " WHERE FOrder = :Order AND FYear = :Year");
    q.ParamByName("Order").SetAsInteger(order.Order);
    q.ParamByName("Year").SetAsInteger(order.Year);
    q.Open();
    if (q.IsEmpty()) {
        DataBaseMessage("Заказ " + std::to_string(order.Order) + "/" + std::to_string(order.Year) +
                            " не существует!",
                        mtError, mbOKOnly);
        return false;
    }
    // The stored sum is read now and not taken from `order`, so the question below names what the
    // table really holds.
    const double stored = q.FieldByName("ForAgent").AsFloat();
    q.Close();
    if (const std::string problem = AgentCreditProblem(sum); !problem.empty()) {
        DataBaseMessage(problem, mtError, mbOKOnly);
        return false;
    }
    // Past the check above the credit is a whole number in range, so the exact comparison with the
    // stored sum is reliable.
    const double credit = Cents(sum);
    if (stored == credit)
        return false;
    // A stored 0 counts as no credit yet and is replaced without asking. Anything but Yes leaves
    // the old sum in place.
    if (stored != 0 &&
        DataBaseMessage("Для агента уже установлена сумма " + Format("%7.2f", {stored}) +
                            ". Вы действительно хотите записать новую?",
                        mtConfirmation, mbYesNo) != mrYes)
        return false;
    TQuery update;
    update.SQL.Add("UPDATE " + AdvTable(kAdvOrderTable) +
                   " SET ForAgent = :Sum WHERE FOrder = :Order AND FYear = :Year");
    update.ParamByName("Sum").SetAsFloat(credit);
    update.ParamByName("Order").SetAsInteger(order.Order);
    update.ParamByName("Year").SetAsInteger(order.Year);
    update.ExecSQL();
    return true;
}

// Builds the dialog and nothing more: it writes no credit, and AskAgentCredit reads the box and
// the editor once it closes. The widgets are children of the dialog, so Qt deletes them with it.
TFAccReport::TFAccReport(double proposal, QWidget* parent) : QDialog(parent)
{
    setObjectName("FAccReport");
    setWindowTitle(QString::fromUtf8("Начисление агенту"));
    CBAgent = new QCheckBox(QString::fromUtf8("Начислить агенту сумму"), this);
    CBAgent->setObjectName("CBAgent");
    CBAgent->setChecked(true);
    // The editor takes only what the order keeps: whole units within the column's range.
    ESum = new TNumberEdit(this);
    ESum->setObjectName("ESum");
    // The range must be set before the value: a spin box clamps a value to its current range,
    // whose default maximum is 99.99, so a credit of 185 set first would be cut.
    ESum->setRange(0, LargestAgentCredit);
    ESum->setDecimals(0);
    ESum->setValue(KeptAgentCredit(proposal));
    LKept = new QLabel(QString::fromStdString(KeptAgentCreditNote(proposal)), this);
    LKept->setObjectName("LKept");
    LKept->setWordWrap(true);
    LKept->setHidden(LKept->text().isEmpty());
    auto* note =
        new QLabel(QString::fromUtf8("(учитываются суммы только принятых к эфиру заказов)"), this);
    auto* run = new QPushButton(QString::fromUtf8("Выполнить"), this);
    run->setObjectName("BtnRun");
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    cancel->setObjectName("BtnCancel");
    auto* row = new QHBoxLayout;
    row->addWidget(CBAgent);
    row->addWidget(ESum);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(LKept);
    layout->addWidget(note);
    layout->addLayout(buttons);
    connect(run, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Both parameters go in and out: in, whether the order names an agent and the sum proposed; out,
// the user's choice. When the dialog is cancelled neither is changed.
bool AskAgentCredit(bool& hasAgent, double& sum)
{
    if (!hasAgent)
        return true;
    TFAccReport dialog(sum);
    if (Dialogs().RunModal(dialog) != mrOk)
        return false;
    // Clearing the box turns hasAgent false, which makes PrintAccount skip the write while still
    // printing the invoice.
    hasAgent = dialog.CBAgent->isChecked();
    sum = hasAgent ? dialog.ESum->value() : 0;
    return true;
}

bool PrintAccount(const TAccount& account, const TAdvCatalogue& lists, const TAdvOrderRec& order)
{
    // Checked before the dialog, so nobody is asked about a commission for an invoice that cannot
    // be issued.
    if (!HasOurRequisites()) {
        DataBaseMessage(
            "Реквизиты станции не заполнены: счёт не может быть выписан. Заполните "
            "их кнопкой «Наши реквизиты» в карточке клиента.",
            mtError, mbOKOnly);
        return false;
    }
    bool credit = order.Agent != nullptr && !order.Agent->empty();
    double sum = credit ? ProposedAgentCredit(account, *order.Agent) : 0;
    // Cancelling the commission dialog cancels the whole command: no invoice is made and no credit
    // is written.
    if (!AskAgentCredit(credit, sum))
        return false;
    const bool made =
        OfficeOutputIsWorkbook()
            ? RunWorkbookReport("Account.xlt", [&] { WorkbookInvoice(account, lists, order); })
            : RunHtmlReport("Account", [&] { HtmlInvoice(account, lists, order); });
    // The credit follows the invoice's command whether or not the invoice could be made.
    if (credit)
        WriteAgentCredit(order, sum);
    // The result speaks for the invoice alone; whether the credit was written does not change it.
    return made;
}
