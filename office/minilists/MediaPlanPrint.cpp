/*
 * Prints the media plan of the chosen minilist as a workbook or as an HTML page. Both outputs
 * start from the same text grid, with a column for each day and a row for each air time, where "X"
 * marks the chosen list. The writers read those marks back to colour cells and to find rows
 * without a placement. MediaplanPrint picks the output and, for a workbook, asks whether to keep
 * the empty rows.
 */
#include "office/minilists/MediaPlanPrint.h"

#include <algorithm>

#include "office/minilists/MinilistDialogs.h"
#include "office/reports/ReportOutput.h"
#include "office/reports/UExcel.h"
#include "office/reports/ZMHTML.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/OfficeTypes.h"
#include "platform/rtl/DateTime.h"
#include "shared/Engine.h"
#include "shared/station/FRMessage.h"

namespace {

// Grid row r belongs to plan.Rows[r - kTimeRow]. The three rows above hold the weekday, the date
// and the day's total.
constexpr int kTimeRow = 3;  // the first time row of the grid
constexpr char kReport[] = "MediaPlanList";

// Starts at column 1 because column 0 holds the time, or a caption in the heading rows.
bool HasCell(const TReportGrid& grid, int row)
{
    for (int c = 1; c < grid.ColCount(); ++c)
        if (grid.Cells(c, row) == "X")
            return true;
    return false;
}

}  // namespace

TReportGrid MediaPlanGrid(const TMediaPlan& plan)
{
    // A negative day count is taken as 0, which leaves the caption column alone.
    const int days = std::max(plan.Days(), 0);
    TReportGrid grid(days + 1, kTimeRow + static_cast<int>(plan.Rows.size()), kTimeRow, 1);
    grid.SetCells(0, 0, "ДН");
    grid.SetCells(0, 1, "Дата");
    grid.SetCells(0, 2, "Итого");
    for (int d = 0; d < days; ++d) {
        grid.SetCells(d + 1, 0, DayShortName(DayOfWeekMon0(plan.Start + d)));
        grid.SetCells(d + 1, 1, FormatDateTime("d", plan.Start + d));
        int count = 0;
        for (size_t r = 0; r < plan.Rows.size(); ++r) {
            // The test for a negative index matters: with no list chosen, a cell holding the same
            // negative number would otherwise count as a placement.
            const bool mine =
                plan.CurrentIndex >= 0 && plan.Rows[r].Cells[size_t(d)] == plan.CurrentIndex;
            grid.SetCells(d + 1, kTimeRow + static_cast<int>(r), mine ? "X" : "");
            count += mine;
        }
        // A day without placements gets an empty total instead of a 0.
        grid.SetCells(d + 1, 2, count ? std::to_string(count) : "");
    }
    for (size_t r = 0; r < plan.Rows.size(); ++r)
        grid.SetCells(0, kTimeRow + static_cast<int>(r), DayTimeToText(1, plan.Rows[r].Time));
    return grid;
}

bool MediaPlanWorkbook(const TMediaPlan& plan, bool full)
{
    const TReportGrid grid = MediaPlanGrid(plan);
    ShowProgress("Запуск Excel-а", 0);
    return RunWorkbookReport(std::string(kReport) + ".xlt", [&] {
        ShowProgress("Формирование медиаплана", 0);
        const std::string total = std::to_string(plan.Total());
        PutNamedText("OutDate", DateToStr(plan.Start));
        PutNamedText("RollName", plan.Current);
        PutNamedText("TotalCount", total);
        PutNamedText("LegendTotalCnt", total);
        ShowProgress("", 30);
        int row = 0;
        int col = 0;
        const char* const headers[] = {"PlanDOW", "PlanDate", "PlanTotal"};
        // Each heading row goes to its own named cell of the template; a name the template does
        // not have is skipped.
        for (int r = 0; r < kTimeRow; ++r)
            if (ExcelFindName(headers[r], row, col))
                GridRowToExcel(grid, row, col, false, r);
        // Without time rows the range would run from 3 to 2, so the block is left alone.
        if (ExcelFindName("PlanBlock", row, col) && grid.RowCount() > kTimeRow) {
            GridRangeToExcel(grid, row, col, false, kTimeRow, grid.RowCount() - 1);
            ShowProgress("", 50);
            const auto yellow = static_cast<uint8_t>(ColorToExcelIndex(0x00FFFF));
            // Follows the sheet, not the grid: deleting a row moves the later ones up, so the
            // position advances only past a kept row. With the block at sheet row 10 and the
            // second of three times empty, the first stays at 10, the second is deleted at 11 and
            // the third is then found at 11.
            int sheetRow = row;
            for (int r = kTimeRow; r < grid.RowCount(); ++r) {
                for (int c = 1; c < grid.ColCount(); ++c)
                    if (grid.Cells(c, r) == "X")
                        ExcelFillCells(sheetRow, col + c, sheetRow, col + c, yellow);
                if (!full && !HasCell(grid, r))
                    ExcelDeleteRow(sheetRow);
                else
                    ++sheetRow;
            }
        }
        ShowProgress("", 90);
        ShowProgress("Формирование медиаплана", 100);
    });
}

bool MediaPlanHtml(const TMediaPlan& plan)
{
    const TReportGrid grid = MediaPlanGrid(plan);
    return RunHtmlReport(kReport, [&] {
        HTMLSetVariable("Title", "Медиаплан миниплейлиста", true);
        const std::string start = DateToStr(plan.Start);
        const std::string end = DateToStr(plan.End);
        HTMLSetText("Date_Start", start);
        HTMLSetText("Date_End", end);
        HTMLSetText("Date_Out", "c " + start + " г. по " + end + " г.");
        HTMLSetText("Current_Roll", plan.Current);
        HTMLSetText("Current_Block", plan.Current);
        HTMLSetText("Total_Count", std::to_string(plan.Total()));
        THTMLGrid styles;
        styles.SetSize(grid.ColCount(), grid.RowCount());
        for (int c = 0; c < grid.ColCount(); ++c)
            for (int r = 0; r < kTimeRow; ++r) {
                HTMLGridSetBgColor(styles, c, r, HTMLSilver);
                HTMLGridSetStyle(styles, c, r, 1);
            }
        for (int r = kTimeRow; r < grid.RowCount(); ++r) {
            // The time cell takes the colour of its plan row, and the text colour is chosen to
            // contrast with it.
            const int32_t color = plan.Rows[size_t(r - kTimeRow)].Color;
            HTMLGridSetBgColor(styles, 0, r, color);
            HTMLGridSetFontColor(styles, 0, r, ContrastTextColor(color));
            for (int c = 1; c < grid.ColCount(); ++c)
                if (grid.Cells(c, r) == "X")
                    HTMLGridSetBgColor(styles, c, r, 0x80FFFF);
        }
        // The page receives the plan three times: in full here, then in two compact tables,
        // without and with a border, that keep the headings and only the times having a mark.
        HtmlTablePair("Table", grid, styles, {"5%"}, 0);
        for (const auto& [name, border] :
             {std::pair<const char*, int>{"Table_Compact", 0}, {"Table_Compact_Border", 1}}) {
            styles.Border = border;
            HTMLTableBegin(name, border);
            for (int r = 0; r < grid.RowCount(); ++r)
                if (r < kTimeRow || HasCell(grid, r))
                    HTMLGridRowToTable(name, grid, styles, r);
            // The rows were appended one by one after HTMLTableBegin, so the closing tag has to be
            // added here.
            HTMLSetVariable(name, "</Table>", false);
        }
    });
}

void MediaplanPrint(const TMediaPlan& plan)
{
    if (plan.CurrentIndex < 0)
        return;
    if (plan.Rows.empty()) {
        MinilistMessage("Медиаплан пуст.", mtError, mbOKOnly);
        return;
    }
    // HTML needs no question, since its page carries both the full and the compact form.
    if (!OfficeOutputIsWorkbook()) {
        MediaPlanHtml(plan);
        return;
    }
    const TModalResult answer =
        MinilistMessage("Вывести полный медиаплан ?", mtConfirmation, mbYesNoCancel);
    // Yes prints all times, No only those with a placement, and any other answer prints nothing.
    if (answer == mrYes || answer == mrNo)
        MediaPlanWorkbook(plan, answer == mrYes);
}
