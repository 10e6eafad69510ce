/*
 * Runs a report's filling step between opening its output, a page or a workbook, and showing it,
 * with the progress window around the work. An exception from the filling step drops the half-made
 * output, shows the failure and makes the run return false. The helpers for named cells work on
 * the workbook the runner has opened, so they belong inside the filling step, where their errors
 * reach that same handler.
 */
#include "office/reports/ReportOutput.h"

#include "office/reports/RepRows.h"
#include "office/reports/ReportTexts.h"
#include "office/reports/UExcel.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "shared/ErrorReport.h"
#include "shared/station/DataBase.h"
#include "shared/station/FRMessage.h"

namespace {

// The template's name, or the sheet's name for a blank workbook, kept between the runner that sets
// it and NamedCell, which puts it into its error text.
std::string& TemplateInUse()
{
    static std::string name;
    return name;
}

// Tells the user of the months of the report's period whose report table is missing: the
// report holds nothing of them, and an empty month is otherwise taken for one without air.
void TellMissingReportTables()
{
    const std::vector<std::string> missing = TakeMissingReportTables();
    if (missing.empty())
        return;
    std::string names;
    for (const std::string& name : missing)
        names += (names.empty() ? "" : ", ") + name;
    ShowProgress("", -1);
    DataBaseMessage(
        RepTextFmt("MSG", "NoRepTables",
                   "Нет таблиц отчетов за месяцы периода: %s. Отчет составлен без них.", {names}),
        mtWarning, mbOKOnly);
}

bool BuildAndShow(const std::function<void()>& build)
{
    ShowProgress(GetReportProcessText(), 0);
    // The result is dropped on purpose: names left over from an earlier report must not turn up in
    // this report's warning.
    TakeMissingReportTables();
    try {
        build();
    } catch (const std::exception& e) {
        // Comes before the message and the return, so ExcelShow is not reached with a half-filled
        // workbook.
        ExcelRelease();
        ShowReportFailure(e);
        return false;
    }
    TellMissingReportTables();
    ExcelSelectCell(1, 1);
    ShowProgress("", 100);
    // The run's result is that of ExcelShow, so it can be false even though the filling step
    // succeeded.
    const bool shown = ExcelShow();
    ShowProgress("", -1);
    return shown;
}

}  // namespace

void ShowReportFailure(const std::exception& failure)
{
    ShowProgress("", -1);
    DataBaseMessage(std::string("Отчет не сформирован: ") + FailureText(failure), mtError,
                    mbOKOnly);
}

bool OfficeOutputIsWorkbook()
{
    return OfficeSettings.OutputMode == 1;
}

bool RunHtmlReport(const std::string& type, const std::function<void()>& build)
{
    ShowProgress(GetReportProcessText(), 0);
    // Clearing comes before loading and filling, or variables set by an earlier report could show
    // up in this page.
    HTMLClear();
    HTMLLoadReport(type);
    TakeMissingReportTables();
    try {
        build();
    } catch (const std::exception& e) {
        HTMLClear();
        ShowReportFailure(e);
        return false;
    }
    TellMissingReportTables();
    ShowProgress("", 100);
    ShowProgress("", -1);
    // The progress window is closed by now. The true that follows means the filling step finished;
    // it says nothing about what the output window did.
    ShowHTMLReport();
    return true;
}

bool RunWorkbookReport(const std::string& templateName, const std::function<void()>& build)
{
    if (!ExcelOpenTemplate(templateName)) {
        ShowProgress("", -1);
        return false;
    }
    // Set after the template has opened and before the filling step, which may need the name for
    // an error.
    TemplateInUse() = templateName;
    return BuildAndShow(build);
}

bool RunBlankWorkbookReport(const std::string& sheetName, const std::function<void()>& build)
{
    if (!ExcelStart(1, sheetName, "", 3)) {
        ShowProgress("", -1);
        return false;
    }
    TemplateInUse() = sheetName;
    return BuildAndShow(build);
}

void SetPeriodVariables(double dateFrom, double dateTo)
{
    HTMLSetText("Date_Start", DateToStr(dateFrom));
    HTMLSetText("Date_End", DateToStr(dateTo));
    HTMLSetText("Date_Out", ReportPeriodText(dateFrom, dateTo));
}

void HtmlTablePair(const std::string& name, const TReportGrid& grid, THTMLGrid styles,
                   const std::vector<std::string>& widths, int border)
{
    // The styles came in by value, so changing the border here leaves the caller's copy alone. For
    // the name "Songs" the page gets the tables "Songs" and "Songs_Border".
    styles.Border = border;
    HTMLGridToTable(name, grid, styles, widths, true);
    styles.Border = 1;
    HTMLGridToTable(name + "_Border", grid, styles, widths, true);
}

THTMLGrid HeaderStyles(const TReportGrid& grid, bool totalRow)
{
    THTMLGrid styles;
    styles.SetSize(grid.ColCount(), grid.RowCount());
    if (grid.RowCount() > 0)
        HTMLGridMarkRows(styles, 0);
    // A single row is the header and cannot be the total as well; with 5 rows, rows 0 and 4 are
    // marked.
    if (totalRow && grid.RowCount() > 1)
        HTMLGridMarkRows(styles, grid.RowCount() - 1);
    return styles;
}

void PutNamedText(const std::string& name, const std::string& text)
{
    int row = 0, col = 0;
    if (ExcelFindName(name, row, col))
        ExcelPutText(row, col, text, 0, 0, 0, 0);
}

void PutNamedNumber(const std::string& name, double value, int decimals)
{
    int row = 0, col = 0;
    // The decimals must lie within 0 to 255, since the cast to a byte would wrap 256 round to 0.
    if (ExcelFindName(name, row, col))
        ExcelPutNumber(row, col, value, static_cast<uint8_t>(decimals), 0, 0, 0, 0);
}

void PutRequiredText(const std::string& name, const std::string& text)
{
    int row = 0, col = 0;
    // Throws when the name is missing, so row and col are set by the time the text is written.
    NamedCell(name, row, col);
    ExcelPutText(row, col, text, 0, 0, 0, 0);
}

void NamedCell(const std::string& name, int& row, int& col)
{
    if (!ExcelFindName(name, row, col))
        throw Exception("в шаблоне " + TemplateInUse() + " нет ячейки " + name);
}

void FrameCells(int firstRow, int firstCol, int lastRow, int lastCol)
{
    ExcelSetBorders(firstRow, firstCol, lastRow, lastCol, 1, 1, 1, 1, 1, 1, 1, 1);
    ExcelSetBorders(firstRow, firstCol, lastRow, lastCol, 0, 0, 1, 1, 1, 1, 3, 1);
}
