/*
 * Compares planned spot placements with the air log and counts aired rolls per order for an act of
 * serves. GatherPlacements fills skipped_ and issued_, and both outputs of RepNotUsed, page and
 * workbook, call it before they turn those lists into tables. The act keeps no state: ActRows
 * returns its rows, ActTable lays them out, and Act_Of_Collation puts the grid into a workbook.
 * The comparison functions carry the matching and the grouping, so a change to one of them changes
 * which rows meet. ActColumns decides the act's columns for the grid, widths and formats alike.
 */
#include "office/reports/AdvReconciliation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "office/reports/ReportOutput.h"
#include "office/reports/ReportTexts.h"
#include "office/reports/UExcel.h"
#include "office/reports/ZMHTML.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/Selradio.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ZMSetIni.h"
#include "shared/station/FRMessage.h"
#include "shared/station/StationTables.h"

namespace {

// Indexed by TActCollation, so the captions must stand in the order of that enum.
const char* const CollationCaptions[acCollationCount] = {
    "Агент-Клиент-Заказ",
    "Клиент-Агент-Заказ",
    "Клиент-Заказ-Агент",
    "Клиент-Заказ (без агента)",
};

// The block's moment in whole milliseconds: the times of the block tables and the time
// texts of the air log then meet exactly.
int64_t Moment(const TPlacementRec& placement)
{
    // Days become milliseconds and the day fraction is added: 09:00 is 0.375, which gives
    // 32400000. The date must be a whole day, because rounding would lift a date with an afternoon
    // time in it to the next day.
    return std::llround(placement.Date) * 86400000LL + std::llround(placement.Time * 86400000.0);
}

// Compares instead of subtracting, so distant values cannot overflow.
int CompareInts(int64_t a, int64_t b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// The year weighs more than the number: order 200 of 2023 comes before order 1 of 2024.
int CompareOrders(int yearA, int orderA, int yearB, int orderB)
{
    const int year = CompareInts(yearA, yearB);
    return year != 0 ? year : CompareInts(orderA, orderB);
}

// A whole number of the text; false when the text is none.
bool ReadWholeNumber(const std::string& text, int& value)
{
    const std::string trimmed = Trim(text);
    // Nine digits at most, so the largest result is 999999999 and the int below cannot overflow.
    if (trimmed.empty() || trimmed.size() > 9)
        return false;
    // From here on a failure leaves the digits read so far in value: "20x4" returns false with 20
    // in it. Callers must therefore put in their own fallback instead of relying on the old value.
    value = 0;
    for (char c : trimmed) {
        // Signs, inner spaces and decimal points fail here too.
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The act's columns, left to right, by the row order.
enum TActColumn : int { acAgent, acClient, acOrder, acRoll, acRSize, acCount, acTotal, acContract };

// The leading columns repeat the key order of CompareActRows, so the table reads in the order it
// is sorted by. An unknown collation falls to agent, client, order in both places.
std::vector<TActColumn> ActColumns(int collation, bool contract)
{
    std::vector<TActColumn> columns;
    switch (collation) {
        case acClientAgentOrder:
            columns = {acClient, acAgent, acOrder};
            break;
        case acClientOrderAgent:
            columns = {acClient, acOrder, acAgent};
            break;
        case acClientOrderNoAgent:
            columns = {acClient, acOrder};
            break;
        default:
            columns = {acAgent, acClient, acOrder};
            break;
    }
    // These four follow under every collation; the contractor, when there is one, is the last
    // column.
    columns.insert(columns.end(), {acRoll, acRSize, acCount, acTotal});
    if (contract)
        columns.push_back(acContract);
    return columns;
}

std::string ActHeader(TActColumn column)
{
    switch (column) {
        case acAgent:
            return RepText("Shape", "Agent", "Агент");
        case acClient:
            return RepText("Shape", "Client", "Клиент");
        case acOrder:
            return RepText("Shape", "Order", "Заказ");
        case acRoll:
            return RepText("Shape", "Roll", "Ролик");
        case acRSize:
            return RepText("Shape", "RSize", "Расч. время");
        case acCount:
            return RepText("Shape", "Count", "Выходов");
        case acTotal:
            return RepText("Shape", "Total", "Итого:");
        case acContract:
            break;
    }
    return RepText("Shape", "Contract", "Подрядчик");
}

std::string ActText(TActColumn column, const TActRow& row)
{
    switch (column) {
        case acAgent:
            return row.Agent;
        case acClient:
            return row.Client;
        case acOrder:
            // A row whose order could not be read shows as "0/0".
            return std::to_string(row.Order) + "/" + std::to_string(row.Year);
        case acRoll:
            return row.Roll;
        case acRSize:
            return DayTimeToText(6, row.CalcSize);
        case acCount:
            return std::to_string(row.Count);
        case acTotal:
            // The length is a fraction of a day, so the product is one too: 3 airings of 30.5
            // seconds make 91.5 seconds, shown as "00:01:31".
            return DayTimeToText(1, row.Count * row.CalcSize);
        case acContract:
            break;
    }
    return row.Contract;
}

// One row with a contractor is enough to give the whole table the column; an empty list gives
// none.
bool HasContract(const std::vector<TActRow>& rows)
{
    return std::any_of(rows.begin(), rows.end(),
                       [](const TActRow& row) { return !row.Contract.empty(); });
}

// Thin lines inside and around the cells.
void ThinLines(int firstRow, int firstCol, int lastRow, int lastCol)
{
    ExcelSetBorders(firstRow, firstCol, lastRow, lastCol, 1, 1, 1, 1, 1, 1, 1, 1);
}

// A title line over the table's columns: the text in its look, the cells merged.
void TitleLine(int row, int cols, const std::string& text, uint8_t fontColor, uint8_t fontSize,
               uint8_t fill)
{
    ExcelPutText(row, 1, text, fontColor, 0, fontSize, 1);
    // A fill of 0 leaves the cells without a background.
    if (fill != 0)
        ExcelFillCells(row, 1, row, cols, fill);
    ExcelMerge(row, 1, row, cols);
}

}  // namespace

// Serves both as the sort order of the planned list and as the search order for airings, and the
// two must agree. Order, client and position play no part: two placements of one roll in the same
// block compare as equal, and either can answer an airing.
int ComparePlacements(const TPlacementRec& a, const TPlacementRec& b)
{
    const int moment = CompareInts(Moment(a), Moment(b));
    return moment != 0 ? moment : CompareStr(a.Roll, b.Roll);
}

// Brings the airings of one roll under one order next to each other, which the counting in ActRows
// relies on.
int CompareServedRolls(const TServedRoll& a, const TServedRoll& b)
{
    const int order = CompareOrders(a.Year, a.Order, b.Year, b.Order);
    return order != 0 ? order : CompareStr(a.Roll, b.Roll);
}

int CompareActRows(const TActRow& a, const TActRow& b, int collation)
{
    const int agent = CompareStr(a.Agent, b.Agent);
    const int client = CompareStr(a.Client, b.Client);
    const int order = CompareOrders(a.Year, a.Order, b.Year, b.Order);
    // The default keys are agent, client, order; the cases below only rearrange them.
    int keys[3] = {agent, client, order};
    switch (collation) {
        case acClientAgentOrder:
            keys[0] = client;
            keys[1] = agent;
            break;
        case acClientOrderAgent:
            keys[0] = client;
            keys[1] = order;
            keys[2] = agent;
            break;
        case acClientOrderNoAgent:
            keys[0] = client;
            keys[1] = order;
            // A zero key never decides, so the agent has no influence on this order.
            keys[2] = 0;
            break;
        default:
            break;
    }
    // The first key that differs decides; the roll settles rows that agree in all of them.
    for (int key : keys)
        if (key != 0)
            return key;
    return CompareStr(a.Roll, b.Roll);
}

const char* TAdvReconciliation::CollationCaption(int collation)
{
    // A number outside the list gets the nearest caption: -1 the first, 99 the last.
    return CollationCaptions[std::clamp(collation, 0, acCollationCount - 1)];
}

// Works by elimination: load the plan, sort it, add the clients, then let each airing take its
// placement out. What remains at the end was skipped.
void TAdvReconciliation::GatherPlacements()
{
    std::vector<TPlacementRec> planned;
    // A range can reach into both tables, so their rows go into one list before the sort.
    for (int table : {kAdvStoreTable, kAdvBlockTable}) {
        TQuery query;
        query.SQL.Add("SELECT FDate, FTime, FNumber, FName, FOrder, FYearOrder FROM \"" +
                      OfficeSettings.TablePaths[static_cast<size_t>(table)] + "\"");
        // Both end days belong to the range.
        query.SQL.Add("WHERE FDate >= :DateFirst AND FDate <= :DateLast");
        query.ParamByName("DateFirst").SetAsDate(Range.FirstDay());
        query.ParamByName("DateLast").SetAsDate(Range.LastDay());
        query.Open();
        // The field numbers follow the SELECT, while the values in braces follow the members of
        // TPlacementRec; a change to either must be carried over to the other. The order becomes
        // text such as "125/2024", and the client stays empty until the rolls are read.
        for (query.First(); !query.Eof(); query.Next())
            planned.push_back({query.Fields(0).AsDateTime(), query.Fields(1).AsDateTime(),
                               query.Fields(2).AsInteger(),
                               query.Fields(4).AsString() + "/" + query.Fields(5).AsString(),
                               query.Fields(3).AsString(), std::string()});
        query.Close();
    }
    // The binary search below needs this order. Being stable, the sort keeps equal placements in
    // the order they were read.
    std::stable_sort(planned.begin(), planned.end(),
                     [](const auto& a, const auto& b) { return ComparePlacements(a, b) < 0; });

    std::map<std::string, std::string> clients;
    TQuery rolls;
    rolls.SQL.Add("SELECT FName, FClient FROM \"" + OfficeSettings.TablePaths[kAdvRollTable] +
                  "\"");
    rolls.Open();
    // If a roll name occurs twice, the later row's client wins.
    for (rolls.First(); !rolls.Eof(); rolls.Next())
        clients[rolls.Fields(0).AsString()] = rolls.Fields(1).AsString();
    rolls.Close();
    // A roll missing from the roll table keeps its placement, with an empty client.
    for (TPlacementRec& placement : planned)
        if (const auto found = clients.find(placement.Roll); found != clients.end())
            placement.Client = found->second;

    // Makes a repeated call start afresh; skipped_ is replaced as a whole at the end.
    issued_.clear();
    IdleStep();
    ReadReportRows(Range, {rtAdv}, "", {}, "", [&](const TRepRow& row) {
        TPlacementRec key;
        key.Roll = row.Name;
        key.Client = row.Category;
        key.Order = row.Album;
        // The air log row names its block by date and time texts. If either cannot be read, the
        // row matches nothing and its placement stays in the plan.
        if (!TryStrToDate(row.Style, key.Date) || !TryStrToTime(row.Sex, key.Time))
            return;
        int position = 0;
        // An unreadable place counts as 0 but does not prevent the match.
        key.Position = ReadWholeNumber(row.Language, position) ? position : 0;
        // A negative result means nothing was planned for this block and roll; such an airing
        // enters neither list.
        const int found = ListBinarySearch(&planned, key, ComparePlacements);
        if (found < 0)
            return;
        // Taking the placement out lets one airing use up just one placement: a roll planned twice
        // and aired once stays skipped once. Erasing keeps the rest sorted, so the next search
        // still works. The move must come before the erase, which invalidates the element.
        TPlacementRec placement = std::move(planned[static_cast<size_t>(found)]);
        planned.erase(planned.begin() + found);
        // The aired place replaces the planned one; order and client remain those of the plan.
        placement.Position = key.Position;
        issued_.push_back(std::move(placement));
    });
    skipped_ = std::move(planned);
}

TReportGrid TAdvReconciliation::PlacementTable(const std::vector<TPlacementRec>& list)
{
    TReportGrid grid(6, 1, 1);
    grid.SetCells(0, 0, RepText("Shape", "Date", "Дата"));
    grid.SetCells(1, 0, RepText("Shape", "Block", "Блок"));
    grid.SetCells(2, 0, RepText("Shape", "Position", "Позиция"));
    grid.SetCells(3, 0, RepText("Shape", "Roll", "Ролик"));
    grid.SetCells(4, 0, RepText("Shape", "Client", "Клиент"));
    grid.SetCells(5, 0, RepText("Shape", "Order", "Заказ"));
    // The cells must keep the order of the headers above, since both outputs give widths, and the
    // workbook also formats, by column position.
    for (const TPlacementRec& placement : list)
        grid.AddRow({DateToStr(placement.Date), TimeToStr(placement.Time),
                     std::to_string(placement.Position), placement.Roll, placement.Client,
                     placement.Order});
    // The grid thus has at least two rows, header included, and the workbook stacks its tables by
    // that count.
    if (list.empty())
        grid.AddRow({});
    return grid;
}

// Reads the airings, sorts and counts them, then fills in length, agent, client and contractor
// from four lookups. The final sort has to come last, because agent and client are not known
// before.
std::vector<TActRow> TAdvReconciliation::ActRows() const
{
    std::vector<TServedRoll> served;
    ReadReportRows(Range, {rtAdv}, "", {}, "", [&](const TRepRow& row) {
        TServedRoll entry{0, 0, row.Name, 1};
        const size_t slash = row.Album.find('/');
        // Exactly one slash is accepted: "125/2024" is an order, "1/2/3" is not.
        const bool twoParts =
            slash != std::string::npos && row.Album.find('/', slash + 1) == std::string::npos;
        // Both numbers are reset together, because a failed read may leave one of them half
        // filled: "125/20x4" would otherwise count under order 125 of year 20. All such airings
        // gather under order 0 of year 0.
        if (!twoParts || !ReadWholeNumber(row.Album.substr(0, slash), entry.Order) ||
            !ReadWholeNumber(row.Album.substr(slash + 1), entry.Year))
            entry.Order = entry.Year = 0;
        served.push_back(std::move(entry));
    });
    std::stable_sort(served.begin(), served.end(),
                     [](const auto& a, const auto& b) { return CompareServedRolls(a, b) < 0; });
    std::vector<TActRow> rows;
    for (const TServedRoll& entry : served) {
        // After the sort, equal airings are neighbours, so comparing with the last row is enough:
        // three airings of a roll under 125/2024 make one row with a count of 3.
        if (!rows.empty() && rows.back().Roll == entry.Roll && rows.back().Order == entry.Order &&
            rows.back().Year == entry.Year) {
            rows.back().Count += entry.Count;
            continue;
        }
        TActRow row;
        row.Order = entry.Order;
        row.Year = entry.Year;
        row.Roll = entry.Roll;
        row.Count = entry.Count;
        rows.push_back(std::move(row));
    }

    std::map<std::string, TDateTime> lengths;
    {
        TQuery query;
        query.SQL.Add("SELECT FName, FCalcSize FROM \"" + OfficeSettings.TablePaths[kAdvRollTable] +
                      "\"");
        query.Open();
        for (query.First(); !query.Eof(); query.Next())
            lengths[query.Fields(0).AsString()] = query.Fields(1).AsDateTime();
    }
    // The key is year, then number; an order number alone may recur in another year.
    std::map<std::pair<int, int>, std::pair<std::string, std::string>> orders;
    {
        TQuery query;
        query.SQL.Add("SELECT FYear, FOrder, FAgent, FClient FROM \"" +
                      OfficeSettings.TablePaths[kAdvOrderTable] + "\"");
        query.Open();
        for (query.First(); !query.Eof(); query.Next())
            orders[{query.Fields(0).AsInteger(), query.Fields(1).AsInteger()}] = {
                query.Fields(2).AsString(), query.Fields(3).AsString()};
    }
    // Nothing is dropped when a lookup fails: an unknown roll keeps length 0 and so a zero total,
    // and an unknown order leaves agent and client empty.
    for (TActRow& row : rows) {
        if (const auto found = lengths.find(row.Roll); found != lengths.end())
            row.CalcSize = found->second;
        if (const auto found = orders.find({row.Year, row.Order}); found != orders.end()) {
            row.Agent = found->second.first;
            row.Client = found->second.second;
        }
    }
    try {
        std::map<std::string, std::string> contracts;
        TQuery query;
        query.SQL.Add("SELECT FShortName, FContract FROM \"" +
                      OfficeSettings.TablePaths[kAdvClientTable] + "\"");
        query.Open();
        for (query.First(); !query.Eof(); query.Next())
            contracts[query.Fields(0).AsString()] = query.Fields(1).AsString();
        // Looks up by the client's short name, which the order lookup above has just filled in, so
        // this step cannot move before it.
        for (TActRow& row : rows)
            if (const auto found = contracts.find(row.Client); found != contracts.end())
                row.Contract = found->second;
    } catch (const std::exception&) {
        // The contractors are an addition: without the client table the act goes without them.
        for (TActRow& row : rows)
            row.Contract.clear();
    }
    // A local copy lets the lambda capture the value without capturing the object.
    const int collation = Collation;
    std::stable_sort(rows.begin(), rows.end(), [collation](const auto& a, const auto& b) {
        return CompareActRows(a, b, collation) < 0;
    });
    return rows;
}

TReportGrid TAdvReconciliation::ActTable(const std::vector<TActRow>& rows) const
{
    // Act_Of_Collation builds the same list from the same rows and collation; its widths and
    // formats fit the grid only while both calls agree.
    const std::vector<TActColumn> columns = ActColumns(Collation, HasContract(rows));
    TReportGrid grid(static_cast<int>(columns.size()), 1, 1);
    for (size_t c = 0; c < columns.size(); ++c)
        grid.SetCells(static_cast<int>(c), 0, ActHeader(columns[c]));
    for (const TActRow& row : rows) {
        std::vector<std::string> texts;
        for (TActColumn column : columns)
            texts.push_back(ActText(column, row));
        grid.AddRow(texts);
    }
    // Keeps one blank line under the header when nothing aired.
    if (rows.empty())
        grid.AddRow({});
    return grid;
}

bool TAdvReconciliation::RepNotUsed()
{
    return OfficeOutputIsWorkbook() ? Excel_RepNotUsed() : Html_RepNotUsed();
}

bool TAdvReconciliation::Html_RepNotUsed()
{
    return RunHtmlReport("AdvSkipped", [&] {
        HTMLSetText("Title",
                    RepText("MSG", "AdvRollSkipExec", "Отчет по пропущенным и выпущенным роликам"));
        SetPeriodVariables(Range.DateFrom, Range.DateTo);
        // Must run before the tables are built, since it fills the two lists they show.
        GatherPlacements();
        // One width per column of PlacementTable, adding up to 100%.
        const std::vector<std::string> widths = {"10%", "10%", "10%", "30%", "30%", "10%"};
        const TReportGrid skipped = PlacementTable(skipped_);
        HtmlTablePair("Table_Skip", skipped, HeaderStyles(skipped, false), widths);
        const TReportGrid issued = PlacementTable(issued_);
        HtmlTablePair("Table_Issue", issued, HeaderStyles(issued, false), widths);
    });
}

bool TAdvReconciliation::Excel_RepNotUsed()
{
    return RunBlankWorkbookReport("", [&] {
        GatherPlacements();
        // Six widths for the six columns of PlacementTable; the loop below counts on that number.
        const double widths[] = {9, 7, 8, 28, 28, 10};
        for (int c = 0; c < 6; ++c)
            ExcelColumnWidth(c + 1, widths[c]);
        TitleLine(1, 6, DateToStr(Range.DateFrom) + " - " + DateToStr(Range.DateTo), 1, 12, 15);
        // One format per column, in the order of PlacementTable; a new column needs an entry here
        // as well.
        const std::vector<int> formats = {8, 6, 1, 0, 0, 0};
        // Writes a title, the grid right below it and the lines around both, and returns the
        // grid's row count so that the caller can place the next table.
        const auto table = [&](int titleRow, const std::string& title, uint8_t fill,
                               const std::vector<TPlacementRec>& list) {
            TitleLine(titleRow, 6, title, 2, 0, fill);
            const TReportGrid grid = PlacementTable(list);
            ExcelExportGrid(grid, formats, titleRow + 1, 1, true, true, 15, 9);
            ExcelFormatRange(titleRow + 1, 1, titleRow + 1, 6, 1, 3, 0, 0);
            // The title adds one row to the grid, so the frame ends at titleRow plus the row
            // count.
            ThinLines(titleRow, 1, titleRow + grid.RowCount(), 6);
            return grid.RowCount();
        };
        const int skipped =
            table(2, RepText("MSG", "AdvRollSkip", "Пропущенные ролики"), 3, skipped_);
        // The first title is on row 2 and its grid fills rows 3 to skipped + 2. One row stays
        // blank, and the second title follows on skipped + 4: with one skipped spot the grid has 2
        // rows and the title lands on row 6.
        table(skipped + 4, RepText("MSG", "AdvRollExec", "Выпущенные ролики"), 10, issued_);
        ExcelSelectCell(1, 1);
        ExcelPageSetup(0, 1, 1.5, 1, 1);
    });
}

// Without its template the act is not made: the workbook service has said which file is
// missing, and no blank workbook stands in for a form the client signs.
bool TAdvReconciliation::Act_Of_Collation()
{
    return RunWorkbookReport("Report_AdvAct", [&] {
        ExcelPageSetup(2, 2, 1.5, 1, 1);
        const std::vector<TActRow> rows = ActRows();
        const TReportGrid grid = ActTable(rows);
        const bool agent = Collation != acClientOrderNoAgent;
        const bool contract = HasContract(rows);
        // Client and roll columns share out the room of missing columns. With agent and contractor
        // they are 20 and 30 wide; with one of the two missing, 30 and 45; with both missing the
        // factor 2.25 is cut to 1.8, which gives 36 and 54.
        double factor = agent ? 1 : 1.5;
        if (!contract)
            factor *= 1.5;
        factor = std::min(factor, 1.8);
        const std::vector<TActColumn> columns = ActColumns(Collation, contract);
        for (size_t c = 0; c < columns.size(); ++c) {
            // Order, count and total keep this width.
            double width = 8;
            switch (columns[c]) {
                case acAgent:
                case acContract:
                    width = 20;
                    break;
                case acClient:
                    width = std::trunc(20 * factor);
                    break;
                case acRoll:
                    width = std::trunc(30 * factor);
                    break;
                case acRSize:
                    width = 9;
                    break;
                default:
                    break;
            }
            ExcelColumnWidth(static_cast<int>(c) + 1, width);
        }
        const int cols = grid.ColCount();
        // Counts the lines as they are written, since the station name is optional: the table's
        // header falls on row 4 without it and on row 5 with it.
        int row = 1;
        if (SeveralStations)
            TitleLine(row++, cols, ZMIni.StationName, 7, 12, 0);
        TitleLine(row++, cols, RepText("MSG", "AdvActServes", "Акт сверки подач роликов"), 11, 16,
                  0);
        TitleLine(row++, cols, ReportPeriodText(Range.DateFrom, Range.DateTo), 11, 12, 0);
        ++row;
        // Formats are chosen by the kind of column, not by position, because the collation moves
        // the leading columns.
        std::vector<int> formats;
        for (TActColumn column : columns)
            formats.push_back(column == acRSize   ? 5
                              : column == acCount ? 1
                              : column == acTotal ? 2
                                                  : 0);
        ExcelExportGrid(grid, formats, row, 1, false, true, 15, 9);
        // The grid's header is already on this row, hence the minus one; the titles above stay
        // outside the frame.
        ThinLines(row, 1, row + grid.RowCount() - 1, cols);
        ExcelFormatRange(row, 1, row, cols, 1, 3, 0, 0);
        ExcelSelectCell(1, 1);
    });
}
