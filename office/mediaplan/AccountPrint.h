#pragma once

// The invoice of an order's account: its detailed table, its spot summary and its totals,
// written as a page or a workbook through the report services, and the agent's commission
// that may be credited to the order when the invoice is made.

#include <string>
#include <utility>
#include <vector>

#include <QDialog>

#include "office/mediaplan/Account.h"
#include "office/reports/ReportGrid.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;

// Hours:minutes:seconds with the hours summed over days.
std::string HoursText(double seconds);

// "Ролик", "Дата блока", "Время блока", "Позиция", "Цена", "Сумма": a production row before
// a spot's outputs when it has a production cost; the spot's name only in its first row.
TReportGrid AccountDetailGrid(const TAccount& account, const TAdvCatalogue& lists);
// "Ролик", "Время", "Подач", "Всего", "Сумма", "Изгот.", "Итого": one row a spot.
TReportGrid AccountSummaryGrid(const TAccount& account, const TAdvCatalogue& lists);

// The amount before the taxes: the net (already after the discount) when prices exclude the
// taxes, else the net less the VAT and advertising tax it holds.
TMoney InvoiceNoNDS(const TAccount& account);

// The page variables of the invoice's totals, in the order they are set.
using TInvoiceValues = std::vector<std::pair<std::string, std::string>>;
TInvoiceValues InvoiceVariables(const TAccount& account, const TAdvOrderRec& order);

// The commission proposed to the order's agent: the net × FPayProc / 100 of its AdvAgent
// row; 10 % when the row is missing or its percentage lies outside 1..100.
double ProposedAgentCredit(const TAccount& account, const std::string& agent);

// Why the sum cannot be written to an order's ForAgent as it is: the column keeps whole units
// from 0 to 32767. Empty when it can.
std::string AgentCreditProblem(double sum);
// What the order keeps of a credit: its whole units (never more than the sum), within 0..32767.
double KeptAgentCredit(double sum);
// Why the credit proposed is the kept one rather than `proposal`; empty when they are the same.
std::string KeptAgentCreditNote(double proposal);

// Writes the credit to the order's ForAgent: nothing when it holds the sum already, a
// question first when it holds another sum than 0, an error when the order's row is gone or
// the sum has an AgentCreditProblem. True when the sum was written.
bool WriteAgentCredit(const TAdvOrderRec& order, double sum);

// The agent's commission dialog: it proposes, and its editor takes, only a sum the order keeps
// (the kept credit of the proposal, with a note saying why when that differs from it).
class TFAccReport : public QDialog {
    Q_OBJECT
public:
    explicit TFAccReport(double proposal, QWidget* parent = nullptr);

    QCheckBox* CBAgent;
    QDoubleSpinBox* ESum;
    QLabel* LKept;
};

// Without an agent true at once; otherwise the dialog: whether "Выполнить" was pressed, and
// whether to credit and the sum (0 when not).
bool AskAgentCredit(bool& hasAgent, double& sum);

// The "Печать" command: refused with a message when the station's requisites are empty;
// else the agent's commission, the invoice as a workbook ("OutputMode" 1) or a page, and
// the commission written. False when nothing was made.
bool PrintAccount(const TAccount& account, const TAdvCatalogue& lists, const TAdvOrderRec& order);
