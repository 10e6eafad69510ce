/*
 * Turns an agent's accepted orders into the variables of the "Agent" report. The paid period is
 * worked out first, then its rows and total are fetched, and only then is the shared report
 * service cleared and filled. The rows become one grid that is rendered twice, without and with
 * borders.
 */
#include "office/advertising/AgentPaySheet.h"

#include <cstdlib>

#include <QLocale>

#include "office/advertising/AdvAgentOps.h"
#include "office/advertising/AdvComm.h"
#include "office/reports/ZMHTML.h"
#include "office/shell/SharedSettings.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "shared/ZMLanguage.h"

namespace {

std::string MoneyText(TMoney amount)
{
    // Exact kopecks: no floating-point nudge is needed for the two decimals.
    const int64_t units = amount.kopecks / 100;
    // Division truncates towards zero, so units and cents share the sign: -1234 gives -12 and -34.
    // With -5 the units are 0 and lose the sign, so the "-" is added by hand and the text is
    // "-0.05".
    const int64_t cents = amount.kopecks % 100;
    std::string text = (amount.kopecks < 0 && units == 0 ? "-" : "") + std::to_string(units) + "." +
                       (std::abs(cents) < 10 ? "0" : "") + std::to_string(std::abs(cents));
    // Pads on the left to seven characters: 5000 kopecks read "  50.00". Longer amounts are not
    // cut.
    return text.size() < 7 ? std::string(7 - text.size(), ' ') + text : text;
}

}  // namespace

std::string PayMonthName(int month)
{
    const std::string builtIn =
        QLocale().standaloneMonthName(month, QLocale::LongFormat).toStdString();
    return Lang ? Lang->GetSectionText("Month", std::to_string(month), builtIn) : builtIn;
}

bool BuildPaySheet(const std::string& agent, int month, int year, int months,
                   const TPaySheetTexts& texts)
{
    TDateTime first = 0, last = 0;
    PayPeriod(month, year, months, first, last);
    TMoney total;
    const std::vector<TPayRow> rows = PaySheetRows(agent, first, last, months, total);

    // The variables outlive a call, so those of the previous report are dropped before the new
    // ones are set.
    HTMLClear();
    const bool loaded = HTMLLoadReport("Agent");
    HTMLSetText("Title", texts.Title);
    HTMLSetText("Agent_Name", agent);
    // Month and Year are the ones asked for, not the paid period: March with 3 months shows March
    // here and 01.01 as the start date.
    HTMLSetText("Month", PayMonthName(month));
    HTMLSetText("Year", std::to_string(year));
    HTMLSetText("Date_Start", DateToStr(first));
    HTMLSetText("Date_End", DateToStr(last));
    HTMLSetText("Date_Out", texts.Period);

    TReportGrid grid(4, 1, 1);
    for (int c = 0; c < 4; ++c)
        grid.SetCells(c, 0, texts.Headings[static_cast<size_t>(c)]);
    for (const TPayRow& row : rows)
        grid.AddRow({std::to_string(row.Order) + "/" + std::to_string(row.Year),
                     DateToStr(row.Date), MoneyText(row.ForAgent), MoneyText(row.Share)});
    THTMLGrid styles;
    // Sized after the rows are added, so that the styles cover the heading and all orders.
    styles.SetSize(4, grid.RowCount());
    for (int c = 0; c < 4; ++c) {
        HTMLGridSetBgColor(styles, c, 0, HTMLSilver);
        HTMLGridSetStyle(styles, c, 0, 1);
    }
    const std::vector<std::string> widths = {"20%", "20%", "30%", "30%"};
    styles.Border = 0;
    // Border is the only difference between the two renderings; it is read at the call, so it has
    // to be set before each one.
    HTMLGridToTable("Table", grid, styles, widths, true);
    styles.Border = 1;
    HTMLGridToTable("Table_Border", grid, styles, widths, true);
    HTMLSetText("Total_String", SumToPayLine(total, ReadMoneySettings().Currency));
    HTMLSetText("Total", MoneyText(total));
    return loaded;
}
