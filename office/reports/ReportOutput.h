#pragma once

// The steps every report's output shares: running a report into a page or a workbook with
// its progress window, and the named cells, tables and frames of the workbook templates.
// A report that fails while it is built is shown as an error and nothing half-made is
// handed over as done (no page window, no workbook file).

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "office/reports/ReportGrid.h"
#include "office/reports/ZMHTML.h"

// Whether the office writes its reports as workbooks (output setting 1) or as pages.
bool OfficeOutputIsWorkbook();

// A report that could not be made: the progress window closes and the failure is shown.
void ShowReportFailure(const std::exception& failure);

// Clears the page variables, loads the report type's templates, runs `build` and opens
// the output window; false when `build` failed.
bool RunHtmlReport(const std::string& type, const std::function<void()>& build);
// Opens the template ("Report_..."), runs `build`, writes and opens the workbook; false
// when the template is missing or `build` failed.
bool RunWorkbookReport(const std::string& templateName, const std::function<void()>& build);
// A new workbook without template, its first sheet named.
bool RunBlankWorkbookReport(const std::string& sheetName, const std::function<void()>& build);

// The period variables of a page: Date_Start, Date_End and Date_Out.
void SetPeriodVariables(double dateFrom, double dateTo);
// The grid as two tables: `name` with border `border` and `name` + "_Border" with border 1.
void HtmlTablePair(const std::string& name, const TReportGrid& grid, THTMLGrid styles,
                   const std::vector<std::string>& widths, int border = 0);
// Cell looks of a grid: header row, and the last row when asked, silver and bold.
THTMLGrid HeaderStyles(const TReportGrid& grid, bool totalRow);

// Writes the text into the named cell of the current sheet; nothing when there is none.
void PutNamedText(const std::string& name, const std::string& text);
// Writes the number with its decimals into the named cell of the current sheet; nothing when
// there is none.
void PutNamedNumber(const std::string& name, double value, int decimals);
// Writes the text into the named cell of the current sheet; an error naming the template and
// the cell when the template lacks it.
void PutRequiredText(const std::string& name, const std::string& text);
// The named cell of the current sheet; an error naming the template and the cell when the
// template lacks it.
void NamedCell(const std::string& name, int& row, int& col);
// Thin lines inside and around the cells, and a medium outline.
void FrameCells(int firstRow, int firstCol, int lastRow, int lastCol);
