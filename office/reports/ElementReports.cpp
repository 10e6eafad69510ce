/*
 * Turns the logged play rows of one element kind into a list of distinct elements and into a
 * report on one element's plays. The kind number selects a table entry giving the caption, the row
 * kind to read, whether the artist counts and where catalogue lengths are kept. An entry from
 * ElementList goes to GenFileBeats, which heads the report through CatalogueLength and NameLine,
 * has Plays fill the grid and writes it to a workbook or an HTML page. Range must be set before
 * rows are read, and the grid holds the result of the last Plays call.
 */
#include "office/reports/ElementReports.h"

#include <algorithm>
#include <tuple>

#include "office/reports/ReportOutput.h"
#include "office/reports/ReportTexts.h"
#include "office/reports/UExcel.h"
#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/DateTime.h"
#include "shared/Engine.h"
#include "shared/station/StationTables.h"

namespace {

// A kind whose lengths come from no element table.
constexpr int kNoTable = -1;

// The table field is an index into OfficeSettings.TablePaths, except when it is kNoTable.
struct TKindInfo {
    const char* caption;
    int rowKind;
    bool artist;
    int table;
};

// Info indexes this by kind, so the rows must follow the order of TElementKind. A row left out at
// the end would be zero-filled and have a null caption.
const TKindInfo Kinds[ekCount] = {
    {"Джингл", rtJingle, false, kJinglesTable},
    {"Подложка", rtUnderlay, false, kUnderlaysTable},
    {"Инфоролик", rtMiniList, false, kInfoRollsTable},
    {"Влет", rtBlockBegin, false, kAdvStartsTable},
    {"Вылет", rtBlockEnd, false, kAdvEndsTable},
    {"Добивка", rtAddition, true, kAdvAddsTable},
    {"Лайнер", rtLiner, false, kNoTable},
    {"Детектор", rtDetector, true, kNoTable},
    {"Нарезка", rtHook, false, kNoTable},
};

// Out-of-range kinds are clamped rather than rejected: -1 gives the jingle entry, ekCount gives
// the last one, ekCut.
const TKindInfo& Info(int kind)
{
    return Kinds[std::clamp(kind, 0, ekCount - 1)];
}

}  // namespace

std::string TElementReports::KindCaption(int kind)
{
    return Info(kind).caption;
}

int TElementReports::RowKind(int kind)
{
    return Info(kind).rowKind;
}

bool TElementReports::KeepsArtist(int kind)
{
    return Info(kind).artist;
}

// Each row read becomes an entry with a count of 1, and equal neighbours are then added together.
std::vector<TElementEntry> TElementReports::ElementList(int kind) const
{
    std::vector<TElementEntry> list;
    ReadReportRows(Range, {RowKind(kind)}, "", {}, "FName", [&](const TRepRow& row) {
        list.push_back({row.Name, KeepsArtist(kind) ? row.Artist : std::string(), row.Category, 1});
        IdleStep();
    });
    // Name, artist and category together identify an element. The rows arrive ordered by name
    // alone, so the full sort is needed to bring equal keys side by side for the merge below,
    // which compares with the last merged entry only.
    const auto key = [](const TElementEntry& e) { return std::tie(e.Name, e.Artist, e.Category); };
    std::sort(list.begin(), list.end(),
              [&](const auto& a, const auto& b) { return key(a) < key(b); });
    std::vector<TElementEntry> merged;
    for (const TElementEntry& entry : list) {
        if (!merged.empty() && key(merged.back()) == key(entry))
            merged.back().Count += entry.Count;
        else
            merged.push_back(entry);
    }
    return merged;
}

void TElementReports::SortList(std::vector<TElementEntry>& list, int kind, int column,
                               bool descending)
{
    if (column == 1 && kind != ekFillUp)
        column = 0;
    // Ties fall back to the name, or to the artist when sorting by name. Plays of 1, 3, 1 come out
    // as 3, 1, 1, with the two single ones in name order.
    std::stable_sort(list.begin(), list.end(),
                     [column](const TElementEntry& a, const TElementEntry& b) {
                         switch (column) {
                             case 1:
                                 return std::tie(a.Artist, a.Name) < std::tie(b.Artist, b.Name);
                             case 2:
                                 return std::tie(a.Category, a.Name) < std::tie(b.Category, b.Name);
                             case 3:
                                 return a.Count != b.Count ? a.Count > b.Count : a.Name < b.Name;
                             default:
                                 return std::tie(a.Name, a.Artist) < std::tie(b.Name, b.Artist);
                         }
                     });
    // Reversing the finished order also turns the tie order round, and for the plays column it
    // puts the fewest first.
    if (descending)
        std::reverse(list.begin(), list.end());
}

// The category is not part of the look-up, so a name catalogued in two categories matches twice
// and gives 0.
double TElementReports::CatalogueLength(const TElementEntry& entry, int kind)
{
    // A fill-up that has an artist is looked up among the songs by name and artist; one without
    // stays in the fill-up table and is matched by name.
    int table = Info(kind).table;
    if (table == kAdvAddsTable && !entry.Artist.empty())
        table = kBaseSongTable;
    // This must come before TablePaths is indexed, because kNoTable is negative.
    if (table == kNoTable)
        return 0;
    try {
        TQuery query;
        query.SQL.Add("SELECT FTime, FStartTime, FMixOut, FMixIn FROM \"" +
                      OfficeSettings.TablePaths[static_cast<size_t>(table)] + "\"");
        query.SQL.Add(table == kBaseSongTable ? "WHERE FName = :Name AND FArtist = :Artist"
                                              : "WHERE FName = :Name");
        query.ParamByName("Name").SetAsString(entry.Name);
        // The Artist parameter exists only in the song form of the statement.
        if (table == kBaseSongTable)
            query.ParamByName("Artist").SetAsString(entry.Artist);
        query.Open();
        if (query.RecordCount() != 1)
            return 0;
        // The playing length is the full time less the start offset and both mixes: 30 s with a
        // start of 2, a mix-out of 3 and a mix-in of 0 gives 25. A result of zero or below counts
        // as no length.
        const double length = query.Fields(0).AsDateTime() - query.Fields(1).AsDateTime() -
                              query.Fields(2).AsDateTime() - query.Fields(3).AsDateTime();
        return length > 0 ? DateTimeToSeconds(length) : 0;
    } catch (const std::exception&) {
        // A missing table or column only leaves the name line without its length.
        return 0;
    }
}

std::string TElementReports::NameLine(const TElementEntry& entry, int kind, double length)
{
    std::string line = kind == ekFillUp
                           ? entry.Name + " - " + entry.Artist + " (" + entry.Category + ")"
                           : entry.Name + " (" + entry.Category + ")";
    // Zero means the length is unknown and is left off. The formatter takes a fraction of a day,
    // hence the division of the seconds.
    if (length != 0)
        line += " : " + DayTimeToText(6, length / 86400.0);
    return line;
}

// Starts a fresh grid on each call, so rows of an earlier element never remain.
void TElementReports::Plays(const TElementEntry& entry, int kind)
{
    grid_ = TReportGrid(4, 1, 1);
    grid_.SetCells(0, 0, RepText("Shape", "Date", "Дата"));
    grid_.SetCells(1, 0, RepText("Shape", "Run", "Запуск"));
    grid_.SetCells(2, 0, RepText("Shape", "Interval", "Интервал"));
    grid_.SetCells(3, 0, RepText("Shape", "Size", "Длина"));
    // A negative value marks that no play has been seen yet, which leaves the first interval
    // blank.
    TDateTime previous = -1;
    // The intervals are differences between neighbouring rows, so the rows must come in date and
    // time order.
    ReadReportRows(Range, {RowKind(kind)}, "", {}, "FDate, FTime", [&](const TRepRow& row) {
        if (row.Name != entry.Name || row.Category != entry.Category ||
            (!entry.Artist.empty() && row.Artist != entry.Artist))
            return;
        // Date and time are joined so that an interval can cross midnight: 23:00 to 01:00 the next
        // day is two hours.
        const TDateTime moment = row.Date + row.Time;
        grid_.AddRow({DateToStr(row.Date), DayTimeToText(1, row.Time),
                      previous < 0 ? std::string() : DayTimeToText(0, moment - previous),
                      DurationToText(6, row.Size)});
        previous = moment;
    });
}

bool TElementReports::GenFileBeats(const TElementEntry& entry, int kind)
{
    const std::string nameLine = NameLine(entry, kind, CatalogueLength(entry, kind));
    if (OfficeOutputIsWorkbook())
        return RunWorkbookReport("Report_Beats", [&] {
            PutNamedText("OutDate", ReportPeriodText(Range.DateFrom, Range.DateTo));
            PutNamedText("Type", KindCaption(kind));
            PutNamedText("Name", nameLine);
            int row = 0, col = 0;
            NamedCell("Table", row, col);
            Plays(entry, kind);
            ExcelExportGrid(grid_, {8, 2, 2, 5}, row, col, false, true, 15, 9);
            // RowCount includes the caption row, so three plays frame four rows; col + 3 is the
            // last of the four columns.
            FrameCells(row, col, row + grid_.RowCount() - 1, col + 3);
        });
    return RunHtmlReport("Report_Beats", [&] {
        HTMLSetText("Title", RepText("MSG", "Beats", "Отчет по отбивке"));
        SetPeriodVariables(Range.DateFrom, Range.DateTo);
        HTMLSetText("Type", KindCaption(kind));
        HTMLSetText("Name", nameLine);
        Plays(entry, kind);
        // The caption row is not a play and is taken off the total.
        HTMLSetText("Total_Count", std::to_string(grid_.RowCount() - 1));
        HtmlTablePair("Table", grid_, HeaderStyles(grid_, false), {"20%", "20%", "30%", "30%"});
    });
}
