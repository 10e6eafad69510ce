/*
 * Builds the advertising reports from the air log's advertising rows and writes each one either as
 * an HTML page or into a workbook template. An entry method checks its subject where it needs one
 * and picks the output by the office setting; the Html_ or Excel_ variant then calls a Common_
 * step that fills grid_, and writes that grid out. The reports share grid_ and their totals as
 * member state, so a filling step has to run before the totals or the table are written, and the
 * next filling replaces the grid. The all-rolls report fills twice: the detail step also gathers
 * the summary entries, which the second step turns into its own grid.
 */
#include "office/reports/AdvReports.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "office/reports/ReportOutput.h"
#include "office/reports/ReportTexts.h"
#include "office/reports/UExcel.h"
#include "office/reports/ZMHTML.h"
#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/station/DataBase.h"
#include "shared/station/FRMessage.h"
#include "shared/station/StationTables.h"

namespace {

// Indexed by TAdvReportChoice, so the captions must stay in the order of the enum. The array's
// size comes from arChoiceCount: a choice added to the enum without a caption here leaves a null
// pointer at the end.
const char* const ChoiceCaptions[arChoiceCount] = {
    "По рекламному блоку", "По ролику клиента",      "По заказу клиента", "По всему клиенту",
    "По всем роликам",     "Выпущенным/пропущенным", "Сверка выходов",
};

// The columns the reports take from an advertising row.
enum TAdvColumn : int { acDate, acBlock, acOrder, acRoll, acClient, acPosition, acSize, acRun };

// acRun leaves the switch and shares the final return, so the function returns a text on every
// path while the compiler can still warn about an enumerator without a case.
std::string ColumnHeader(TAdvColumn column)
{
    switch (column) {
        case acDate:
            return RepText("Shape", "Date", "Дата");
        case acBlock:
            return RepText("Shape", "Block", "Блок");
        case acOrder:
            return RepText("Shape", "Order", "Заказ");
        case acRoll:
            return RepText("Shape", "Roll", "Ролик");
        case acClient:
            return RepText("Shape", "Client", "Клиент");
        case acPosition:
            return RepText("Shape", "Position", "Позиция");
        case acSize:
            return RepText("Shape", "Size", "Размер");
        case acRun:
            break;
    }
    return RepText("Shape", "Run", "Запуск");
}

// The row's fields carry advertising data under general names. The date column shows the planned
// block's date text, while acRun shows the time of the airing itself, so a spot of the 09:00:00
// block may read 09:01:00 here.
std::string ColumnText(TAdvColumn column, const TRepRow& row)
{
    switch (column) {
        case acDate:
            return row.Style;
        case acBlock:
            return row.Sex;
        case acOrder:
            return row.Album;
        case acRoll:
            return row.Name;
        case acClient:
            return row.Category;
        case acPosition:
            return row.Language;
        case acSize:
            // Mode 6 gives a short text with tenths: 30.5 seconds become 00:30.5.
            return DurationToText(6, row.Size);
        case acRun:
            break;
    }
    return TimeToStr(row.Time);
}

// The positions in these lists matter elsewhere: the total label goes to column 3 here and its
// value to column 4, which must stay acSize. Moving a column means changing the label index, the
// workbook formats and the page widths too.
const std::vector<TAdvColumn> OneRollColumns = {acDate,     acBlock, acOrder,
                                                acPosition, acSize,  acRun};
// The roll is column 1, the index handed to GetExtendedInfoRoll; the total label falls under the
// order in column 3, just before the size.
const std::vector<TAdvColumn> BlockColumns = {acPosition, acRoll, acClient, acOrder, acSize, acRun};
// The roll is column 2 and the size column 4, so the total label goes to column 3.
const std::vector<TAdvColumn> OrderColumns = {acDate, acBlock, acRoll, acPosition, acSize, acRun};
// One column more than the order report: the roll moves to 3, the total label to 4 and the size to
// 5.
const std::vector<TAdvColumn> ClientColumns = {acDate,     acBlock, acOrder, acRoll,
                                               acPosition, acSize,  acRun};
// No total row follows these rows, so no label index depends on this order, only the eight formats
// and widths do.
const std::vector<TAdvColumn> AllColumns = {acDate,  acBlock,    acRoll, acClient,
                                            acOrder, acPosition, acSize, acRun};

// A grid with the header row of the columns and nothing below it yet.
TReportGrid HeaderGrid(const std::vector<TAdvColumn>& columns)
{
    TReportGrid grid(static_cast<int>(columns.size()), 1, 1);
    for (size_t c = 0; c < columns.size(); ++c)
        grid.SetCells(static_cast<int>(c), 0, ColumnHeader(columns[c]));
    return grid;
}

// The texts come in the order of the list, so they line up with the header only when HeaderGrid
// was given the same list.
std::vector<std::string> RowTexts(const std::vector<TAdvColumn>& columns, const TRepRow& row)
{
    std::vector<std::string> texts;
    texts.reserve(columns.size());
    for (TAdvColumn column : columns)
        texts.push_back(ColumnText(column, row));
    return texts;
}

// The whole month of the date: the block report reads only the month's own table.
TRepRange MonthOf(TDateTime date)
{
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    TRepRange range;
    range.DateFrom = EncodeDate(year, month, 1);
    // The last day depends on the year as well as the month: a date in February 2024 gives 01.02
    // to 29.02.
    range.DateTo = EncodeDate(year, month, static_cast<uint16_t>(DaysInAMonth(year, month)));
    return range;
}

// The report's table at the template's named cell: header bold, thin lines inside and a
// medium frame around every row but the total row, when there is one. Its first cell.
TCellAddress ExportAdvTable(const TReportGrid& grid, const std::vector<int>& formats,
                            const char* cellName, bool totalRow)
{
    // NamedCell fills both with the place of the template's cell, which becomes the top left
    // corner of the table.
    int row = 0, col = 0;
    NamedCell(cellName, row, col);
    ExcelExportGrid(grid, formats, row, col, false, true, 15, 9);
    // The last column is inclusive, hence the minus one: a table of 7 columns starting in column 2
    // ends in column 8.
    const int lastCol = col + grid.ColCount() - 1;
    ExcelFormatRange(row, col, row, lastCol, 1, 0, 0, 0);
    // The last framed row is inclusive as well. With the header in row 4, three airings and a
    // total, the grid has 5 rows: the frame ends at 4 + 5 - 2 = 7 and row 8 is left for the
    // total's own box.
    FrameCells(row, col, row + grid.RowCount() - (totalRow ? 2 : 1), lastCol);
    return {row, col};
}

// The total row's label and value cells: each boxed with medium lines, both bold, the value
// filled with palette colour 19.
void BoxTotal(int sheetRow, int sheetCol, int labelCol, int valueCol)
{
    // The cells are boxed one at a time, so that a line also stands between the label and the
    // value.
    for (int c = labelCol; c <= valueCol; ++c)
        ExcelSetBorders(sheetRow, sheetCol + c, sheetRow, sheetCol + c, 0, 0, 1, 1, 1, 1, 3, 1);
    ExcelFillCells(sheetRow, sheetCol + valueCol, sheetRow, sheetCol + valueCol, 19);
    ExcelFormatRange(sheetRow, sheetCol + labelCol, sheetRow, sheetCol + valueCol, 1, 0, 0, 0);
}

// Expects the last grid row to be the total row and its value to stand directly right of the
// label, as AppendTotalRow leaves them.
void ExportWithTotal(const TReportGrid& grid, const std::vector<int>& formats, int labelCol)
{
    const TCellAddress table = ExportAdvTable(grid, formats, "Table", true);
    ShowProgress("", 90);
    // The table's cell is the header, so the total is RowCount() - 1 rows below it. For a table at
    // row 4, column 2 with 5 rows and label column 4, the label is at row 8, column 6 and the
    // value in column 7.
    BoxTotal(table.row + grid.RowCount() - 1, table.col, labelCol, labelCol + 1);
}

// A template without a cell a report writes stops the report with a message naming the
// template and the cell (PutRequiredText): a workbook without its subject or period would
// pass for complete. Only the order report's title and period are optional.

// A choice value written so that the sheet keeps it as text.
std::string AsText(const std::string& value)
{
    // The leading apostrophe is the spreadsheet's own mark for a text entry. It keeps an order
    // such as 125/2024 from being taken for anything but text.
    return "'" + value;
}

}  // namespace

const char* TAdvReports::ChoiceCaption(int choice)
{
    // A choice outside the enum gets the nearest caption instead of reading past the array: -1
    // gives the first, 100 the last.
    return ChoiceCaptions[std::clamp(choice, 0, arChoiceCount - 1)];
}

bool TAdvReports::ChoiceHasList(int choice)
{
    // Relies on the four choices with a list standing side by side in the enum. A new choice
    // placed between them would count as having a list and fall into the default branch of
    // ChoiceList.
    return choice >= arBlock && choice <= arClient;
}

int TAdvReports::CompareChoiceEntries(const TAdvChoiceEntry& a, const TAdvChoiceEntry& b)
{
    // The second text decides only between equal first texts, so a roll name sorts within its
    // client.
    const int first = CompareStr(a.First, b.First);
    return first != 0 ? first : CompareStr(a.Second, b.Second);
}

std::vector<TAdvChoiceEntry> TAdvReports::ChoiceList(int choice) const
{
    std::vector<TAdvChoiceEntry> list;
    if (!ChoiceHasList(choice))
        return list;
    IdleStep();
    // The empty condition takes every advertising row of the range. Each airing adds an entry, and
    // the repeats are removed only after the reading.
    ReadReportRows(Range, {rtAdv}, "", {}, "", [&](const TRepRow& row) {
        switch (choice) {
            case arBlock:
                // Texts are cut before sorting, so two subjects that differ only beyond the cut
                // become one entry.
                list.push_back({CharLeft(row.Style, 64), CharLeft(row.Sex, 96)});
                break;
            case arOneRoll:
                list.push_back({CharLeft(row.Category, 64), CharLeft(row.Name, 96)});
                break;
            case arOrder:
                list.push_back({CharLeft(row.Category, 64), CharLeft(row.Album, 96)});
                break;
            default:
                // Only arClient gets here, because ChoiceHasList has turned the other choices
                // away. The empty second text lets all airings of a client fall together into one
                // entry.
                list.push_back({CharLeft(row.Category, 64), std::string()});
                break;
        }
        IdleStep();
    });
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return CompareChoiceEntries(a, b) < 0; });
    // std::unique drops only equal neighbours, so it depends on the sort above. Erasing the tail
    // it leaves behind gives the list its real length.
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

TOrderTextParts TAdvReports::SplitOrderText(const std::string& order)
{
    // Takes the index by reference and leaves it on the first byte that is not a digit, so the
    // caller can go on from there. Without a digit at that place the result is 0 and the index
    // stays.
    const auto number = [&order](size_t& i) {
        int value = 0;
        // Digits are still skipped once the value has reached nine digits, but no longer added, so
        // it cannot overflow a 32-bit int: 1234567890 gives 123456789. The cast is needed because
        // std::isdigit must not be given a negative char, such as a byte of a Cyrillic letter may
        // be.
        for (; i < order.size() && std::isdigit(static_cast<unsigned char>(order[i])); ++i)
            if (value < 100000000)
                value = value * 10 + (order[i] - '0');
        return value;
    };
    size_t i = 0;
    TOrderTextParts parts;
    parts.Number = number(i);
    // The end was reached within the first number, so there is no year part: 125 gives 125 for
    // both, and an empty text gives 0 for both.
    if (i >= order.size()) {
        parts.Year = parts.Number;
        return parts;
    }
    // Exactly one byte is skipped, whichever it is, so 7-24 splits into 7 and 24 just as 7/24
    // does.
    ++i;
    parts.Year = number(i);
    return parts;
}

// Reads the catalogue once into a map and looks each row up there, rather than running a query per
// row. The reports call it before adding their total row, which therefore keeps these cells empty.
// New columns go at the right, so the column indices used by the callers stay valid.
void TAdvReports::GetExtendedInfoRoll(TReportGrid& grid, int rollCol)
{
    // Taken before the grid is widened: it is the index of the first new column, 6 for a grid of
    // six columns.
    const int first = grid.ColCount();
    grid.SetColCount(first + 4);
    if (grid.FixedRows() > 0) {
        grid.SetCells(first, 0, RepText("Shape", "Mode", "Рекламирует"));
        grid.SetCells(first + 1, 0, RepText("Shape", "Dictor", "Диктор"));
        grid.SetCells(first + 2, 0, RepText("Shape", "Author", "Автор"));
        grid.SetCells(first + 3, 0, RepText("Shape", "Maker", "Изготовитель"));
    }
    std::map<std::string, std::vector<std::string>> details;
    TQuery query;
    query.SQL.Add("SELECT FName, FMode, FAnnouncer, FAuthor, FProducer FROM \"" +
                  OfficeSettings.TablePaths[kAdvRollTable] + "\"");
    query.Open();
    // The key is the roll's name in upper case, without its client. emplace keeps the entry
    // already there, so of names that differ only in case the first one read counts.
    for (query.First(); !query.Eof(); query.Next())
        details.emplace(
            AnsiUpperCase(query.Fields(0).AsString()),
            std::vector<std::string>{query.Fields(1).AsString(), query.Fields(2).AsString(),
                                     query.Fields(3).AsString(), query.Fields(4).AsString()});
    query.Close();
    for (int row = grid.FixedRows(); row < grid.RowCount(); ++row) {
        // Cleared first, because a row without a roll or with an unknown roll leaves the loop body
        // early and would otherwise rely on what the widened grid holds.
        for (int c = 0; c < 4; ++c)
            grid.SetCells(first + c, row, "");
        const std::string& roll = grid.Cells(rollCol, row);
        if (roll.empty())
            continue;
        const auto found = details.find(AnsiUpperCase(roll));
        if (found == details.end())
            continue;
        for (int c = 0; c < 4; ++c)
            grid.SetCells(first + c, row, found->second[static_cast<size_t>(c)]);
    }
}

// Uses the total length left by the latest ReadAirings, so it must come after it. The value goes
// right of the label, which has to be the size column of that report.
void TAdvReports::AppendTotalRow(const std::string& label, int labelCol)
{
    const int row = grid_.AddRow({});
    grid_.SetCells(labelCol, row, label);
    // Mode 4 writes hours, minutes, seconds and tenths: 65.5 seconds become 00:01:05.5.
    grid_.SetCells(labelCol + 1, row, DurationToText(4, totalSize_));
}

// To be called after the filling step, or the page shows the figures of the report made before.
void TAdvReports::SetTotalVariables() const
{
    HTMLSetText("Total_Count", std::to_string(totalCount_));
    HTMLSetText("Total", DurationToText(4, totalSize_));
}

namespace {

// Reads the advertising rows of `range` that meet `where` into the grid below its header,
// counting them and summing their lengths.
void ReadAirings(TReportGrid& grid, const TRepRange& range, const std::vector<TAdvColumn>& columns,
                 const std::string& where, const std::vector<TRepParam>& params,
                 const std::string& order, int& count, double& size)
{
    // Reset before reading, so that a range without airings gives zeros and not the sums of the
    // previous report.
    count = 0;
    size = 0;
    // The subject's texts travel as parameters and not inside the condition, so a quotation mark
    // in a client's name cannot break the query.
    ReadReportRows(range, {rtAdv}, where, params, order, [&](const TRepRow& row) {
        grid.AddRow(RowTexts(columns, row));
        ++count;
        size += row.Size;
    });
}

}  // namespace

void TAdvReports::Common_RepGetAdv1Roll(const std::string& client, const std::string& roll)
{
    grid_ = HeaderGrid(OneRollColumns);
    ShowProgress("", 30);
    // Both roll and client are compared, since two clients may have rolls of the same name.
    // Sorting by date and time lists the airings as they went out.
    ReadAirings(grid_, Range, OneRollColumns, "FName = :Roll AND FCategory = :Client",
                {{"Roll", roll}, {"Client", client}}, "FDate, FTime", totalCount_, totalSize_);
    AppendTotalRow(RepText("Shape", "Total", "Итого"), 3);
    ShowProgress("", 50);
}

void TAdvReports::Common_RepGetAdvBlock(const std::string& date, const std::string& time)
{
    grid_ = HeaderGrid(BlockColumns);
    ShowProgress("", 30);
    // Set here as well as in ReadAirings, because a date text that cannot be parsed skips the
    // reading. The report then has a header and a zero total.
    totalCount_ = 0;
    totalSize_ = 0;
    TDateTime day = 0;
    // The date serves twice: parsed, it chooses the month to read; as text, it is compared with
    // the planned date. Positions are sorted as texts, so 10 comes before 2.
    if (TryStrToDate(date, day))
        ReadAirings(grid_, MonthOf(day), BlockColumns, "FStyle = :Date AND FSex = :Time",
                    {{"Date", date}, {"Time", time}}, "FLanguage", totalCount_, totalSize_);
    ShowProgress("", 40);
    // Must stand before AppendTotalRow, so that the lookup runs over airing rows alone; 1 is the
    // roll's index in BlockColumns.
    if (Full)
        GetExtendedInfoRoll(grid_, 1);
    AppendTotalRow(RepText("Shape", "Total", "Итого:"), 3);
}

void TAdvReports::Common_RepGetAdvOrder(const std::string& client, const std::string& order)
{
    grid_ = HeaderGrid(OrderColumns);
    // The order text is matched together with its client, so an equal order text of another client
    // stays out.
    ReadAirings(grid_, Range, OrderColumns, "FAlbum = :Order AND FCategory = :Client",
                {{"Order", order}, {"Client", client}}, "FDate, FTime", totalCount_, totalSize_);
    if (Full)
        GetExtendedInfoRoll(grid_, 2);
    ShowProgress("", 50);
    AppendTotalRow(RepText("Shape", "Total", "Итого:"), 3);
}

void TAdvReports::Common_RepGetAdvClient(const std::string& client)
{
    grid_ = HeaderGrid(ClientColumns);
    // Filters by client alone, which is why this table shows both the order and the roll of each
    // airing.
    ReadAirings(grid_, Range, ClientColumns, "FCategory = :Client", {{"Client", client}},
                "FDate, FTime", totalCount_, totalSize_);
    if (Full)
        GetExtendedInfoRoll(grid_, 3);
    ShowProgress("", 50);
    AppendTotalRow(RepText("Shape", "Total", "Итого:"), 4);
}

// One pass fills the detail grid and the summary entries. Its sums go to totals_ and grandTotal_;
// totalCount_ and totalSize_ are left as the previous report set them.
void TAdvReports::Common_RepGetAdvAll()
{
    grid_ = HeaderGrid(AllColumns);
    // Cleared along with the grand total, because the loop below adds to both and a second run
    // would count the airings twice.
    totals_.clear();
    grandTotal_ = {};
    ShowProgress("", 10);
    ReadReportRows(Range, {rtAdv}, "", {}, "FDate, FTime, FLanguage", [&](const TRepRow& row) {
        grid_.AddRow(RowTexts(AllColumns, row));
        // A linear search over a vector keeps the entries in the order of their first airing,
        // which the summary shows. Its cost grows with airings times pairs.
        auto entry = std::find_if(totals_.begin(), totals_.end(), [&row](const TRGAAItog& e) {
            return e.Roll == row.Name && e.Client == row.Category;
        });
        // Inserting may move the vector's storage, so the iterator is taken anew from insert; the
        // counting below then works for new and known pairs alike.
        if (entry == totals_.end())
            entry = totals_.insert(totals_.end(), TRGAAItog{row.Name, row.Category, 0, 0});
        ++entry->Count;
        entry->Size += row.Size;
        ++grandTotal_.Count;
        grandTotal_.Size += row.Size;
    });
    // Without airings the table keeps one empty row under its header.
    if (grid_.RowCount() < 2)
        grid_.AddRow({});
}

// Replaces the detail grid, so the caller has to write that one out first. Needs the entries
// gathered by Common_RepGetAdvAll and reads no airings itself.
void TAdvReports::Common2_RepGetAdvAll()
{
    grid_ = TReportGrid(4, 1, 1);
    grid_.SetCells(0, 0, RepText("Shape", "Client", "Клиент"));
    grid_.SetCells(1, 0, RepText("Shape", "Roll", "Ролик"));
    grid_.SetCells(2, 0, RepText("Shape", "Count", "Выходов"));
    grid_.SetCells(3, 0, RepText("Shape", "Size", "Размер"));
    for (const TRGAAItog& entry : totals_)
        grid_.AddRow(
            {entry.Client, entry.Roll, std::to_string(entry.Count), DurationToText(1, entry.Size)});
    ShowProgress("", 70);
    if (Full)
        GetExtendedInfoRoll(grid_, 1);
    // Not AppendTotalRow, because this total has two values, count and size, and they come from
    // grandTotal_.
    const int row = grid_.AddRow({});
    grid_.SetCells(1, row, RepText("Shape", "Total", "Итого:"));
    grid_.SetCells(2, row, std::to_string(grandTotal_.Count));
    grid_.SetCells(3, row, DurationToText(0, grandTotal_.Size));
}

// --- Outputs ------------------------------------------------------------------------------

bool TAdvReports::RepGetAdv1Roll(const std::string& client, const std::string& roll)
{
    // Without a roll nothing is made and no message appears, unlike the block report.
    if (roll.empty())
        return false;
    return OfficeOutputIsWorkbook() ? Excel_RepGetAdv1Roll(client, roll)
                                    : Html_RepGetAdv1Roll(client, roll);
}

bool TAdvReports::Html_RepGetAdv1Roll(const std::string& client, const std::string& roll)
{
    return RunHtmlReport("AdvOneRoll", [&] {
        HTMLSetText("Title", RepText("MSG", "OneRoll", "Отчет по ролику"));
        SetPeriodVariables(Range.DateFrom, Range.DateTo);
        HTMLSetText("Roll_Name", roll);
        HTMLSetText("Client_Name", client);
        // Fills grid_ and the totals that the lines below write out, so it cannot move down.
        Common_RepGetAdv1Roll(client, roll);
        SetTotalVariables();
        HtmlTablePair("Table", grid_, HeaderStyles(grid_, true),
                      {"15%", "15%", "20%", "15%", "20%", "15%"});
    });
}

bool TAdvReports::Excel_RepGetAdv1Roll(const std::string& client, const std::string& roll)
{
    return RunWorkbookReport("Report_AdvOneRoll", [&] {
        PutRequiredText("Title", RepText("MSG", "OneRoll", "Отчет по ролику"));
        PutRequiredText("OutDate", ReportPeriodText(Range.DateFrom, Range.DateTo));
        ShowProgress("", 10);
        PutRequiredText("Name", AsText(roll));
        ShowProgress("", 20);
        PutRequiredText("ClientName", AsText(client));
        Common_RepGetAdv1Roll(client, roll);
        ShowProgress("", 80);
        // One format per column of OneRollColumns, in the same order; 3 is the column of the total
        // label.
        ExportWithTotal(grid_, {8, 2, 0, 1, 5, 2}, 3);
    });
}

bool TAdvReports::RepGetAdvBlock(const std::string& date, const std::string& time)
{
    // A block is known only by date and time together, so either one missing stops the report. The
    // message comes from the language texts when they are loaded, otherwise from the built-in
    // Russian text.
    if (date.empty() || time.empty()) {
        if (Lang)
            Lang->ShowMessageDlg("SelectBlock", mtWarning, mbOKOnly, ReportTexts.get());
        else
            DataBaseMessage("Выберите рекламный блок", mtWarning, mbOKOnly);
        return false;
    }
    return OfficeOutputIsWorkbook() ? Excel_RepGetAdvBlock(date, time)
                                    : Html_RepGetAdvBlock(date, time);
}

bool TAdvReports::Html_RepGetAdvBlock(const std::string& date, const std::string& time)
{
    return RunHtmlReport("AdvBlock", [&] {
        HTMLSetText("Title", RepText("MSG", "AdvBlock", "Отчет по рекламному блоку"));
        HTMLSetText("Date", date);
        HTMLSetText("Time", time);
        HTMLSetText("DateTime", date + " " + time);
        Common_RepGetAdvBlock(date, time);
        SetTotalVariables();
        // Kept in a variable because the same grid is written twice: as it is, and with Border set
        // to 1 under a second name, so a page can use either.
        THTMLGrid styles = HeaderStyles(grid_, true);
        HTMLGridToTable("Table", grid_, styles, {"10%", "25%", "25%", "12%", "13%", "15%"}, true);
        styles.Border = 1;
        HTMLGridToTable("Table_Border", grid_, styles, {"10%", "30%", "30%", "15%", "15%"}, true);
    });
}

bool TAdvReports::Excel_RepGetAdvBlock(const std::string& date, const std::string& time)
{
    return RunWorkbookReport("Report_AdvBlock", [&] {
        // The heading names the block, as in 14.03.2024 в 09:00:00, and not the period, because
        // this report does not use Range.
        PutRequiredText("OutDate", date + " в " + time);
        Common_RepGetAdvBlock(date, time);
        ShowProgress("", 80);
        ExportWithTotal(grid_, {1, 0, 0, 0, 5, 2}, 3);
    });
}

bool TAdvReports::RepGetAdvOrder(const std::string& client, const std::string& order)
{
    return OfficeOutputIsWorkbook() ? Excel_RepGetAdvOrder(client, order)
                                    : Html_RepGetAdvOrder(client, order);
}

bool TAdvReports::Html_RepGetAdvOrder(const std::string& client, const std::string& order)
{
    return RunHtmlReport("AdvOrder", [&] {
        HTMLSetText("Title", RepText("MSG", "AdvOrder", "Отчет по заказу"));
        SetPeriodVariables(Range.DateFrom, Range.DateTo);
        HTMLSetText("Client_Name", client);
        HTMLSetText("Order", order);
        Common_RepGetAdvOrder(client, order);
        SetTotalVariables();
        const TOrderTextParts parts = SplitOrderText(order);
        HTMLSetText("Order_Number", std::to_string(parts.Number));
        // Padded with zeros to six digits: 125 becomes 000125.
        HTMLSetText("Order_Number_6", Format("%6.6d", {parts.Number}));
        HTMLSetText("Order_Year", std::to_string(parts.Year));
        HTMLSetText("Order_Year_2", Format("%2.2d", {parts.Year % 1000}));
        HtmlTablePair("Table", grid_, HeaderStyles(grid_, true),
                      {"15%", "15%", "35%", "10%", "15%", "10%"});
    });
}

bool TAdvReports::Excel_RepGetAdvOrder(const std::string& client, const std::string& order)
{
    return RunWorkbookReport("Report_AdvOrder", [&] {
        // Older order templates have no title or period; they are filled where present.
        PutNamedText("Title", RepText("MSG", "AdvOrder", "Отчет по заказу"));
        PutNamedText("OutDate", ReportPeriodText(Range.DateFrom, Range.DateTo));
        ShowProgress("", 10);
        // Written before the airings are read, so a template lacking this cell stops the report
        // early.
        PutRequiredText("Order", AsText(order));
        ShowProgress("", 20);
        PutRequiredText("ClientName", AsText(client));
        ShowProgress("", 30);
        Common_RepGetAdvOrder(client, order);
        ShowProgress("", 80);
        ExportWithTotal(grid_, {8, 2, 0, 1, 5, 2}, 3);
    });
}

bool TAdvReports::RepGetAdvClient(const std::string& client)
{
    return OfficeOutputIsWorkbook() ? Excel_RepGetAdvClient(client) : Html_RepGetAdvClient(client);
}

bool TAdvReports::Html_RepGetAdvClient(const std::string& client)
{
    return RunHtmlReport("AdvClient", [&] {
        HTMLSetText("Title", RepText("MSG", "AdvClient", "Отчёт по клиенту"));
        SetPeriodVariables(Range.DateFrom, Range.DateTo);
        HTMLSetText("Client_Name", client);
        Common_RepGetAdvClient(client);
        SetTotalVariables();
        HtmlTablePair("Table", grid_, HeaderStyles(grid_, true),
                      {"10%", "10%", "15%", "35%", "10%", "10%", "10%"});
    });
}

bool TAdvReports::Excel_RepGetAdvClient(const std::string& client)
{
    return RunWorkbookReport("Report_AdvClient", [&] {
        PutRequiredText("OutDate", ReportPeriodText(Range.DateFrom, Range.DateTo));
        ShowProgress("", 10);
        PutRequiredText("ClientName", AsText(client));
        ShowProgress("", 20);
        Common_RepGetAdvClient(client);
        ShowProgress("", 80);
        // Seven formats for seven columns; the label index is 4 here because the roll column
        // pushes the size to 5.
        ExportWithTotal(grid_, {8, 2, 0, 0, 1, 5, 2}, 4);
    });
}

bool TAdvReports::RepGetAdvAll()
{
    return OfficeOutputIsWorkbook() ? Excel_RepGetAdvAll() : Html_RepGetAdvAll();
}

bool TAdvReports::Html_RepGetAdvAll()
{
    return RunHtmlReport("AllRolls", [&] {
        HTMLSetText("Title", RepText("MSG", "AdvRolls", "Отчет по роликам"));
        HTMLSetText("Title_Detail", RepText("MSG", "AdvRollsEx", "Подробный отчет по роликам"));
        SetPeriodVariables(Range.DateFrom, Range.DateTo);
        Common_RepGetAdvAll();
        // The detail must go out before the summary step below replaces grid_. HeaderStyles gets
        // false here, as this grid has no total row.
        HtmlTablePair("Table_Detail", grid_, HeaderStyles(grid_, false),
                      {"10%", "10%", "20%", "20%", "10%", "10%", "10%", "10%"});
        ShowProgress("", 80);
        Common2_RepGetAdvAll();
        HTMLSetText("Total_Count1", std::to_string(grandTotal_.Count));
        HTMLSetText("Total", DurationToText(0, grandTotal_.Size));
        HtmlTablePair("Table", grid_, HeaderStyles(grid_, true), {"40%", "40%", "10%", "10%"});
    });
}

bool TAdvReports::Excel_RepGetAdvAll()
{
    return RunWorkbookReport("Report_AllRolls", [&] {
        const std::string period = ReportPeriodText(Range.DateFrom, Range.DateTo);
        // The detail sheet is written first although it is the second one, since the summary is
        // derived from the detail filling and then takes over grid_.
        ExcelSelectSheet(2, "");
        PutRequiredText("AOutDate", period);
        Common_RepGetAdvAll();
        ShowProgress("", 50);
        ExportAdvTable(grid_, {8, 2, 0, 0, 0, 1, 5, 2}, "ATable", false);
        ShowProgress("", 60);
        // Leaves the detail sheet at its top cell before changing over, and the first sheet
        // remains the selected one at the end.
        ExcelSelectCell(1, 1);
        ExcelSelectSheet(1, "");
        ShowProgress("", 70);
        PutRequiredText("IOutDate", period);
        ShowProgress("", 80);
        Common2_RepGetAdvAll();
        const TCellAddress table = ExportAdvTable(grid_, {0, 0, 1, 2}, "ITable", true);
        ShowProgress("", 90);
        const int col = table.col;
        // Counted from the header as in ExportWithTotal: a table at row 3 with header, four
        // entries and total has its total in row 3 + 6 - 1 = 8.
        const int totalRow = table.row + grid_.RowCount() - 1;
        ExcelFormatRange(totalRow, col, totalRow, col + grid_.ColCount() - 1, 1, 0, 0, 0);
        ExcelSetBorders(totalRow, col + 1, totalRow, col + 3, 0, 1, 1, 1, 1, 1, 3, 1);
        ShowProgress("", 99);
        // Label, count and size are all filled here, whereas BoxTotal fills the value cell alone;
        // that is why this total is dressed separately.
        ExcelFillCells(totalRow, col + 1, totalRow, col + 3, 19);
    });
}
