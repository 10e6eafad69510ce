/*
 * Turns a loaded text schedule into its media plan, either as variables of an HTML page or as
 * cells put at the named places of an Excel template. OutMediaPlan picks the form and hands the
 * filling function to the report runner as a callback. Both forms take the cell texts from the
 * grid that FillGrid makes and the marks from Plans(), so grid rows and plans must keep the same
 * order. When all texts are shown, a legend with its own total follows; for a single text the page
 * gets none and the workbook loses its legend rows.
 */
#include "office/texts/TextMediaPlan.h"

#include "office/reports/ReportGrid.h"
#include "office/reports/ReportOutput.h"
#include "office/reports/UExcel.h"
#include "office/reports/ZMHTML.h"
#include "office/texts/TextSchedule.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Dialogs.h"
#include "shared/Engine.h"
#include "shared/station/DataBase.h"
#include "shared/station/FRMessage.h"

namespace {

constexpr int32_t Yellow = 0x00FFFF;  // red 255, green 255, blue 0
// The weekday, date and total rows come first in the grid, so Plans()[p] is grid row p + 3: plan 0
// is row 3, plan 2 is row 5. Both output forms rely on this offset.
constexpr int HeaderRows = 3;

std::string TypeSentence(const TTextSchedule& schedule)
{
    return schedule.Mode() == TTextViewMode::All ? "Цифра обозначает количество объявлений в блоке"
                                                 : "Цифра обозначает позицию объявления в блоке";
}

// Column 0 holds the row's time, so the search starts at column 1; otherwise a time without texts
// would count as filled.
bool RowHasValue(const TReportGrid& grid, int row)
{
    for (int col = 1; col < grid.ColCount(); ++col)
        if (!grid.Cells(col, row).empty())
            return true;
    return false;
}

// The styles form a second grid of the same size as the texts, addressed by column, then row.
// Column 0 carries the plan's own colour with a contrasting font, so day d is column d + 1: a
// marked Plans()[1].Blocks[2] turns column 3 of row 4 yellow.
THTMLGrid PlanStyles(const TTextSchedule& schedule, const TReportGrid& grid)
{
    THTMLGrid styles;
    styles.SetSize(grid.ColCount(), grid.RowCount());
    for (int row = 0; row < HeaderRows; ++row)
        for (int col = 0; col < grid.ColCount(); ++col) {
            HTMLGridSetBgColor(styles, col, row, HTMLSilver);
            HTMLGridSetStyle(styles, col, row, 1);
        }
    const auto& plans = schedule.Plans();
    for (size_t p = 0; p < plans.size(); ++p) {
        const int row = HeaderRows + static_cast<int>(p);
        HTMLGridSetBgColor(styles, 0, row, plans[p].Color);
        HTMLGridSetFontColor(styles, 0, row, ContrastTextColor(plans[p].Color));
        for (size_t d = 0; d < plans[p].Blocks.size(); ++d)
            if (plans[p].Blocks[d].Marked)
                HTMLGridSetBgColor(styles, static_cast<int>(d) + 1, row, Yellow);
    }
    return styles;
}

}  // namespace

// Keeps the order of the list, and gives a row even to a text whose count is 0.
std::vector<TTextLegendRow> TextLegend(const TTextSchedule& schedule,
                                       const std::vector<std::string>& names)
{
    std::vector<TTextLegendRow> legend;
    for (const std::string& name : names)
        legend.push_back({name, schedule.CountOf(name)});
    return legend;
}

// The plan goes out as four tables, full and compact, each in a plain and a bordered form.
void SetMediaPlanVariables(const TTextSchedule& schedule, const std::vector<std::string>& names)
{
    TReportGrid grid;
    schedule.FillGrid(grid);
    const std::string first = DateToStr(schedule.First());
    const std::string last = DateToStr(schedule.Last());
    HTMLSetVariable("Title", "Медиаплан текстовых объявлений", true);
    HTMLSetVariable("Date_Start", first, true);
    HTMLSetVariable("Date_End", last, true);
    HTMLSetVariable("Date_Out", "c " + first + " г. по " + last + " г.", true);
    const bool all = schedule.Mode() == TTextViewMode::All;
    HTMLSetText("Current_Roll", all ? "*" : schedule.Current());
    HTMLSetVariable("Total_Count", std::to_string(schedule.Total()), true);

    THTMLGrid styles = PlanStyles(schedule, grid);
    HTMLGridToTable("Table", grid, styles, {"5%"}, true);
    // One set of styles serves both full tables, so the border may be set only after the first is
    // written.
    styles.Border = 1;
    HTMLGridToTable("Table_Border", grid, styles, {"5%"}, true);
    HTMLTableBegin("Table_Compact", 0);
    HTMLTableBegin("Table_Compact_Border", 1);
    // The header rows stay even when they hold no values; a time whose days are all empty goes
    // into neither compact table.
    for (int row = 0; row < grid.RowCount(); ++row)
        if (row < HeaderRows || RowHasValue(grid, row))
            for (const char* name : {"Table_Compact", "Table_Compact_Border"})
                HTMLGridRowToTable(name, grid, styles, row);
    // The compact tables are built piece by piece, so their closing tag has to come after the last
    // row.
    for (const char* name : {"Table_Compact", "Table_Compact_Border"})
        HTMLSetVariable(name, "</Table>", false);
    HTMLSetVariable("Type", TypeSentence(schedule), true);
    ShowProgress("", 100);
    if (!all)
        return;
    const std::vector<TTextLegendRow> legend = TextLegend(schedule, names);
    TReportGrid table(3, 1, 1, 0);
    table.SetCells(0, 0, "№");
    table.SetCells(1, 0, "Наименование объявления");
    table.SetCells(2, 0, "Выходов");
    // Sums the listed texts only, independently of schedule.Total(): counts 4 and 0 give legend
    // rows 1 and 2 and a last row with 4.
    int total = 0;
    for (size_t i = 0; i < legend.size(); ++i) {
        table.AddRow({std::to_string(i + 1), legend[i].Name, std::to_string(legend[i].Count)});
        total += legend[i].Count;
    }
    table.AddRow({"", "", std::to_string(total)});
    THTMLGrid legendStyles = HeaderStyles(table, true);
    legendStyles.Border = 1;
    HTMLSetVariable("Legend_Total", std::to_string(total), true);
    HTMLGridToTable("Legend", table, legendStyles, {"10%", "70%", "20%"}, true);
}

// Works through the cell names of the open template. A missing plan or legend name leaves out just
// its part, but without "RollName" the filling ends right after the date. `row` and `col` are
// shared by all lookups, and each name is looked up when its turn comes, because inserted and
// deleted rows move the cells below them.
void FillMediaPlanWorkbook(const TTextSchedule& schedule, const std::vector<std::string>& names,
                           bool full)
{
    TReportGrid grid;
    schedule.FillGrid(grid);
    const bool all = schedule.Mode() == TTextViewMode::All;
    ShowProgress("Формирование медиаплана", 0);
    PutNamedText("OutDate", DateToStr(schedule.First()));
    int row = 0, col = 0;
    if (!ExcelFindName("RollName", row, col))
        return;
    ExcelPutText(row, col, all ? "{*}" : schedule.Current(), 0, 0, 0, 0);
    PutNamedText("TotalCount", std::to_string(schedule.Total()));
    ShowProgress("", 30);
    const struct {
        const char* cell;
        int gridRow;
    } headers[] = {{"PlanDOW", 0}, {"PlanDate", 1}, {"PlanTotal", 2}};
    for (const auto& header : headers)
        if (ExcelFindName(header.cell, row, col))
            GridRowToExcel(grid, row, col, false, header.gridRow);
    // Without plans the range would run backwards, from row 3 to row 2, hence the check on the row
    // count.
    if (ExcelFindName("PlanBlock", row, col) && grid.RowCount() > HeaderRows) {
        GridRangeToExcel(grid, row, col, true, HeaderRows, grid.RowCount() - 1);
        ShowProgress("", 50);
        // `sheetRow` follows the sheet and `gridRow` the grid; they drift apart once a row is
        // deleted. A deletion moves the next row up into the same place, so `sheetRow` advances
        // only past a row that stays. With times on sheet rows 7, 8 and 9 and the second one
        // empty, row 8 is deleted and the third time is then handled at row 8.
        int sheetRow = row;
        for (int gridRow = HeaderRows; gridRow < grid.RowCount(); ++gridRow) {
            const TMPlan& plan = schedule.Plans()[static_cast<size_t>(gridRow - HeaderRows)];
            for (size_t d = 0; d < plan.Blocks.size(); ++d)
                if (plan.Blocks[d].Marked) {
                    // The extra 1 skips the time column: with the plan at sheet column 1, day 1 is
                    // column 3.
                    const int at = col + static_cast<int>(d) + 1;
                    ExcelFillCells(sheetRow, at, sheetRow, at,
                                   static_cast<uint8_t>(ColorToExcelIndex(Yellow)));
                }
            if (!full && !RowHasValue(grid, gridRow))
                ExcelDeleteRow(sheetRow);
            else
                ++sheetRow;
        }
    }
    ShowProgress("", 90);
    PutNamedText("TypeLegend", TypeSentence(schedule));
    ShowProgress("Формирование медиаплана", 100);
    if (all) {
        ShowProgress("Составление легенды", 1);
        const std::vector<TTextLegendRow> legend = TextLegend(schedule, names);
        TReportGrid table(3, 0);
        int total = 0;
        for (size_t i = 0; i < legend.size(); ++i) {
            table.AddRow({std::to_string(i + 1), legend[i].Name, std::to_string(legend[i].Count)});
            total += legend[i].Count;
        }
        // The index column is the one that inserts rows; names and counts then go into the rows it
        // made, so it has to stay first.
        const struct {
            const char* cell;
            int column, format;
            bool insert;
            float percent;
        } columns[] = {{"LegendIndex", 0, 1, true, 25},
                       {"LegendRoll", 1, 0, false, 50},
                       {"LegendCnt", 2, 1, false, 75}};
        for (const auto& c : columns) {
            if (ExcelFindName(c.cell, row, col) && table.RowCount() > 0) {
                if (c.column == 1) {
                    // Names go in as text cells, so a name such as "0123" stays as it is.
                    for (int r = 0; r < table.RowCount(); ++r)
                        ExcelPutText(row + r, col, table.Cells(1, r), 0, 0, 0, 0);
                } else {
                    GridColumnToExcel(table, c.format, row, col, c.insert, c.column);
                }
            }
            ShowProgress("", c.percent);
        }
        PutNamedText("LegendTotalCnt", std::to_string(total));
        ShowProgress("", 100);
        ExcelSelectCell(1, 1);
    } else {
        // Each name is looked up just before its row goes, since an earlier deletion may have
        // moved it.
        for (const char* cell : {"LegendShape", "LegendIndex", "LegendTotalCnt"})
            if (ExcelFindName(cell, row, col))
                ExcelDeleteRow(row);
    }
}

void OutMediaPlan(const TTextSchedule& schedule, const std::vector<std::string>& names)
{
    if (schedule.Plans().empty()) {
        DataBaseMessage("Медиаплан пуст.", mtError, mbOKOnly);
        return;
    }
    if (!OfficeOutputIsWorkbook()) {
        RunHtmlReport("MediaPlanTxt", [&] { SetMediaPlanVariables(schedule, names); });
        return;
    }
    // Yes keeps the empty times, No drops them, and Cancel leaves before Excel is started. The
    // HTML page needs no such question, as it gets both the full and the compact tables.
    const TModalResult answer =
        DataBaseMessage("Вывести полный медиаплан ?", mtConfirmation, mbYesNoCancel);
    if (answer == mrCancel)
        return;
    ShowProgress("Запуск Excel-а", 0);
    RunWorkbookReport("MediaPlanTxt",
                      [&] { FillMediaPlanWorkbook(schedule, names, answer == mrYes); });
}
