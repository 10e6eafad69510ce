/*
 * Turns played music rows into report grids and sends them to an HTML page or a workbook. A public
 * GenFile method picks the output, and OutputHtml or OutputWorkbook then runs the filling steps,
 * which read rows through ReadMusic and leave their table in grid_. While rows arrive, plays and
 * seconds are also summed into summary_, groups_ and totals_. The Common2_ steps build the summary
 * from those sums and replace grid_, so they must follow their Common_ step and come before Clear.
 */
#include "office/reports/MusicReports.h"

#include <algorithm>
#include <tuple>

#include "office/reports/ReportOutput.h"
#include "office/reports/ReportTexts.h"
#include "office/reports/UExcel.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/station/FRMessage.h"

namespace {

// The values index Outputs, so the two lists must keep the same order.
enum TMusicKind : int { mkOneSong, mkArtist, mkParameter, mkGroup };

// These three arrays run parallel and are indexed by TSongParameter; a new parameter needs an
// entry in each, at the same position.
const char* const ParameterColumns[spCount] = {"FCategory", "FStyle", "FMood", "FLanguage", "FSex"};
const char* const ParameterKeys[spCount] = {"Category", "Style", "Mood", "Lang", "Sex"};
const char* const ParameterDefaults[spCount] = {"Категория", "Стиль", "Настроение", "Язык", "Пол"};

std::string Caption(const char* key, const char* fallback)
{
    return RepText("Shape", key, fallback);
}

// Takes moments in days. A negative previous means there was no earlier play, and the cell stays
// empty. From 1 March 10:00:05 to 2 March 09:00:00 gives 22:59:55.
std::string PlayInterval(TDateTime previous, TDateTime current)
{
    return previous < 0 ? std::string() : DayTimeToText(0, current - previous);
}

}  // namespace

std::string ShareText(double part, double total)
{
    // Tested before the division, which would otherwise give infinity or not-a-number. For 370.8
    // of 570.8 seconds the result is " 65.0", padded to five characters.
    if (total == 0)
        return {};
    return Format("%5.1f", {part * 100 / total});
}

std::string TMusicReports::ParameterCaption(int parameter)
{
    // Keeps the index inside the arrays: -1 is taken as 0 and 9 as 4.
    const int p = std::clamp(parameter, 0, spCount - 1);
    return Caption(ParameterKeys[p], ParameterDefaults[p]);
}

// Returns a reference into the row, so the value must be used or copied while that row still
// exists. Category has no case of its own and is served by the default.
const std::string& TMusicReports::ParameterValue(const TRepRow& row, int parameter)
{
    switch (parameter) {
        case spStyle:
            return row.Style;
        case spMood:
            return row.Mood;
        case spLanguage:
            return row.Language;
        case spSex:
            return row.Sex;
        default:
            return row.Category;
    }
}

// The single way in to the rows: it fixes the kind to music, and the callers add their own
// condition, its parameters and the order. Only the grouped report asks for progress.
void TMusicReports::ReadMusic(const std::string& where, const std::vector<TRepParam>& params,
                              const std::string& order,
                              const std::function<void(const TRepRow&)>& row, bool progress) const
{
    ReadReportRows(Range, {rtMusic}, where, params, order, row, [progress](int table, int count) {
        if (progress)
            SetProgress(static_cast<float>(10 + 50 * table / count));
    });
}

// Resets the sums, which would otherwise carry over into the next report. The grids are kept, so
// Grid() still returns the last table after an output has finished.
void TMusicReports::Clear()
{
    summary_.clear();
    groups_.clear();
    totals_ = {};
}

// Finds the line for a key or appends an empty one, so a list keeps the order in which its keys
// first appeared. Callers leave the parts they don't group by empty. The reference lasts only
// until the next new key is added to the same list, because growing a vector can move its
// elements.
TMusicSummary& TMusicReports::Entry(std::vector<TMusicSummary>& list, const std::string& artist,
                                    const std::string& title, const std::string& value)
{
    for (TMusicSummary& entry : list)
        if (entry.Artist == artist && entry.Title == title && entry.Value == value)
            return entry;
    list.push_back({artist, title, value, 0, 0});
    return list.back();
}

std::vector<std::pair<std::string, std::string>> TMusicReports::PickList(int mode) const
{
    std::vector<std::pair<std::string, std::string>> entries;
    ReadMusic("", {}, mode == 0 ? "FArtist, FName" : "FArtist", [&](const TRepRow& row) {
        // Names are cut before duplicates are removed, so two titles of one artist that differ
        // only after character 96 become one entry.
        entries.emplace_back(CharLeft(row.Artist, 64),
                             mode == 0 ? CharLeft(row.Name, 96) : std::string());
        IdleStep();
    });
    // unique drops only equal neighbours, so the sort must come first.
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
}

void TMusicReports::Common_GenFile1Music(const std::string& artist, const std::string& title)
{
    // The grid starts with its caption row alone, and AddRow puts each play below it.
    grid_ = TReportGrid(4, 1, 1);
    grid_.SetCells(0, 0, Caption("Date", "Дата"));
    grid_.SetCells(1, 0, Caption("Run", "Запуск"));
    grid_.SetCells(2, 0, Caption("Category", "Категория"));
    grid_.SetCells(3, 0, Caption("Interval", "Интервал"));
    // No real moment here is negative, so -1 marks that no play has been seen yet.
    TDateTime previous = -1;
    // The order by date and time matters beyond looks: each interval is measured from the row read
    // just before.
    ReadMusic("FArtist = :Artist AND FName = :Title", {{"Artist", artist}, {"Title", title}},
              "FDate, FTime", [&](const TRepRow& row) {
                  // The date counts whole days and the time is a fraction of a day, so their sum
                  // can be subtracted across midnight and across months.
                  const TDateTime moment = row.Date + row.Time;
                  grid_.AddRow({DateToStr(row.Date), DayTimeToText(1, row.Time), row.Category,
                                PlayInterval(previous, moment)});
                  previous = moment;
              });
}

// Fills the list of plays and, in the same pass, sums plays and seconds per title for
// ArtistSummary.
void TMusicReports::Common_GenFileArtist(const std::string& artist)
{
    Clear();
    grid_ = TReportGrid(5, 1, 1);
    const std::vector<std::string> headers = {
        Caption("Date", "Дата"), Caption("Run", "Запуск"), Caption("Title", "Наименование"),
        Caption("Category", "Категория"), Caption("Size", "Длина")};
    for (int c = 0; c < 5; ++c)
        grid_.SetCells(c, 0, headers[static_cast<size_t>(c)]);
    ReadMusic("FArtist = :Artist", {{"Artist", artist}}, "FDate, FTime", [&](const TRepRow& row) {
        grid_.AddRow({DateToStr(row.Date), DayTimeToText(1, row.Time), row.Name, row.Category,
                      DurationToText(6, row.Size)});
        // The artist is the same for every row, so the title alone is the key.
        TMusicSummary& entry = Entry(summary_, "", row.Name, "");
        ++entry.Count;
        entry.Time += row.Size;
    });
}

// Reads only summary_, so it must be called after Common_GenFileArtist and before Clear. The
// result is a separate grid, which leaves the list of plays in grid_ untouched.
TReportGrid TMusicReports::ArtistSummary() const
{
    TReportGrid summary(3, 1, 1);
    summary.SetCells(0, 0, Caption("Title", "Наименование"));
    summary.SetCells(1, 0, Caption("Count", "Выходов"));
    summary.SetCells(2, 0, Caption("Time", "Время"));
    for (const TMusicSummary& entry : summary_)
        summary.AddRow({entry.Title, std::to_string(entry.Count), DurationToText(0, entry.Time)});
    return summary;
}

// Lists each play and sums it twice: per value for the summary lines, and in totals_, which the
// shares are later divided by.
void TMusicReports::Common_GenFileType(int parameter)
{
    Clear();
    grid_ = TReportGrid(5, 1, 1);
    const std::vector<std::string> headers = {
        Caption("Date", "Дата"), Caption("Run", "Запуск"), Caption("Artist", "Исполнитель"),
        Caption("Title", "Наименование"), ParameterCaption(parameter)};
    for (int c = 0; c < 5; ++c)
        grid_.SetCells(c, 0, headers[static_cast<size_t>(c)]);
    ReadMusic("", {}, "FDate, FTime", [&](const TRepRow& row) {
        const std::string& value = ParameterValue(row, parameter);
        grid_.AddRow(
            {DateToStr(row.Date), DayTimeToText(1, row.Time), row.Artist, row.Name, value});
        // An empty value is a key like any other, so songs without the parameter share one line
        // with an empty name.
        TMusicSummary& entry = Entry(summary_, "", "", value);
        ++entry.Count;
        entry.Time += row.Size;
        ++totals_.Count;
        totals_.Time += row.Size;
    });
    HTMLSetText("Type", ParameterCaption(parameter));
}

void TMusicReports::SummaryGrid(int parameter, const std::string& totalLabel)
{
    // The list of plays is saved before grid_ is overwritten, since the HTML output writes it
    // afterwards. A second call without refilling would replace the saved list with the summary.
    detail_ = grid_;
    grid_ = TReportGrid(5, 1, 1);
    const std::vector<std::string> headers = {
        ParameterCaption(parameter), Caption("Cnts", "Количество"),
        Caption("CntsPerc", "% количества"), Caption("Time", "Время"),
        Caption("TimePerc", "% времени")};
    for (int c = 0; c < 5; ++c)
        grid_.SetCells(c, 0, headers[static_cast<size_t>(c)]);
    for (const TMusicSummary& entry : summary_)
        grid_.AddRow({entry.Value, std::to_string(entry.Count),
                      ShareText(entry.Count, totals_.Count), DurationToText(0, entry.Time),
                      ShareText(entry.Time, totals_.Time)});
    // The totals must stay the last row, because OutputWorkbook finds the row to highlight from
    // the row count.
    grid_.AddRow(
        {totalLabel, std::to_string(totals_.Count), "", DurationToText(0, totals_.Time), ""});
}

void TMusicReports::Common2_GenFileType(int parameter)
{
    SummaryGrid(parameter, Caption("Total", "Итого:"));
}

void TMusicReports::Common_GenFileTypeGroup(int parameter)
{
    Clear();
    const std::string column = ParameterColumns[std::clamp(parameter, 0, spCount - 1)];
    // summary_ is not sorted later, so the order in which rows arrive decides the order of its
    // lines; groups_ gets a sort of its own below.
    ReadMusic(
        "", {}, column,
        [&](const TRepRow& row) {
            const std::string& value = ParameterValue(row, parameter);
            // Each play counts once in its value, artist and title group and once in its value's
            // summary line. Both pointers are taken before either is used, which works because
            // they point into different vectors: adding to one cannot move the other's elements.
            for (TMusicSummary* entry :
                 {&Entry(groups_, row.Artist, row.Name, value), &Entry(summary_, "", "", value)}) {
                ++entry->Count;
                entry->Time += row.Size;
            }
            ++totals_.Count;
            totals_.Time += row.Size;
        },
        true);
    // Entry keeps each combination of value, artist and title once, so no two elements compare
    // equal and the result does not depend on the sort being stable. An empty value comes first.
    std::sort(groups_.begin(), groups_.end(), [](const TMusicSummary& a, const TMusicSummary& b) {
        return std::tie(a.Value, a.Artist, a.Title) < std::tie(b.Value, b.Artist, b.Title);
    });
    grid_ = TReportGrid(5, 1, 1);
    const std::vector<std::string> headers = {
        ParameterCaption(parameter), Caption("Artist", "Исполнитель"),
        Caption("Title", "Наименование"), Caption("Count", "Выходов"), Caption("Time", "Время")};
    for (int c = 0; c < 5; ++c)
        grid_.SetCells(c, 0, headers[static_cast<size_t>(c)]);
    for (const TMusicSummary& entry : groups_)
        grid_.AddRow({entry.Value, entry.Artist, entry.Title, std::to_string(entry.Count),
                      DurationToText(0, entry.Time)});
    HTMLSetText("Type", ParameterCaption(parameter));
}

void TMusicReports::Common2_GenFileTypeGroup(int parameter)
{
    SummaryGrid(parameter, "Итого:");
}

// ---------------------------------------------------------------------------------------
// Output

namespace {

struct TMusicOutput {
    const char* htmlType;
    const char* workbook;
    const char* titleKey;
    const char* titleDefault;
};

// Indexed by TMusicKind. The title key and default are read only for the HTML page; the workbook
// output uses just the workbook name.
const TMusicOutput Outputs[] = {
    {"OneSong", "Report_OneSong", "OneSong", "Отчет о выходе композиции"},
    {"OneArtist", "Report_OneArtist", "MusArtist", "Отчет по исполнителю"},
    {"ParmSong", "Report_ParmSong", "MusParm", "Отчет по параметру"},
    {"GroupSong", "Report_GroupSong", "MusGroup", "Сгруппированный отчет"},
};

// The summary's totals row: bold, centred, filled, with inner vertical lines and an outline.
void TotalsRowLooks(int row, int col, int cols)
{
    // The last column is inclusive, hence the -1: five columns from column 2 end at column 6.
    ExcelSetFont(row, col, row, col + cols - 1, 0, 1, 3, 1, "", 0);
    ExcelFillCells(row, col, row, col + cols - 1, 15);
    ExcelSetBorders(row, col, row, col + cols - 1, 0, 1, 0, 0, 0, 0, 1, 1);
    ExcelSetBorders(row, col, row, col + cols - 1, 0, 0, 1, 1, 1, 1, 3, 1);
}

}  // namespace

bool TMusicReports::OutputHtml(int kind, const std::string& subject, const std::string& title,
                               int parameter)
{
    const TMusicOutput& output = Outputs[kind];
    // All reading and table building happens inside the callback, so the result of RunHtmlReport
    // covers the filling too.
    return RunHtmlReport(output.htmlType, [&] {
        HTMLSetText("Title", RepText("MSG", output.titleKey, output.titleDefault));
        SetPeriodVariables(Range.DateFrom, Range.DateTo);
        switch (kind) {
            case mkOneSong:
                HTMLSetText("Artist", subject);
                HTMLSetText("Song_Name", title);
                HTMLSetText("Name", title);
                Common_GenFile1Music(subject, title);
                HtmlTablePair("Table", grid_, HeaderStyles(grid_, false),
                              {"20%", "20%", "30%", "30%"});
                break;
            case mkArtist: {
                HTMLSetText("Artist", subject);
                Common_GenFileArtist(subject);
                HtmlTablePair("Table_Detail", grid_, HeaderStyles(grid_, false),
                              {"10%", "25%", "25%", "30%", "10%"});
                // Taken from the sums of the filling step just above, so it has to precede the
                // Clear at the end.
                const TReportGrid summary = ArtistSummary();
                HtmlTablePair("Table", summary, HeaderStyles(summary, false), {"50%", "25%", "25%"},
                              1);
                break;
            }
            // Both parameter reports end up in the same shape: after the Common2_ step detail_
            // holds the long list and grid_ the summary.
            default: {
                if (kind == mkParameter) {
                    Common_GenFileType(parameter);
                    Common2_GenFileType(parameter);
                } else {
                    Common_GenFileTypeGroup(parameter);
                    Common2_GenFileTypeGroup(parameter);
                }
                const std::vector<std::string> widths = {"25%", "25%", "10%", "10%", "20%"};
                HtmlTablePair("Table_Detail", detail_, HeaderStyles(detail_, false), widths);
                HtmlTablePair("Table", grid_, HeaderStyles(grid_, true), widths, 1);
                break;
            }
        }
        Clear();
    });
}

// Fills a named template. NamedCell sets row and col to the top left cell of the next table, and
// the export, the frame and the totals row are all placed from there.
bool TMusicReports::OutputWorkbook(int kind, const std::string& subject, const std::string& title,
                                   int parameter)
{
    const TMusicOutput& output = Outputs[kind];
    return RunWorkbookReport(output.workbook, [&] {
        const std::string period = ReportPeriodText(Range.DateFrom, Range.DateTo);
        int row = 0, col = 0;
        switch (kind) {
            case mkOneSong:
                PutNamedText("OutDate", period);
                // In Excel a leading apostrophe marks an entry as text, so a name such as 1999 is
                // not turned into a number.
                PutNamedText("Artist", "'" + subject);
                PutNamedText("SongName", "'" + title);
                NamedCell("Table", row, col);
                Common_GenFile1Music(subject, title);
                ExcelExportGrid(grid_, {8, 2, 0, 2}, row, col, true, true, 15, 9);
                // The last row is inclusive: a caption and three plays starting at row 5 are
                // framed down to row 8, and the selection then goes to row 9, just below.
                FrameCells(row, col, row + grid_.RowCount() - 1, col + 3);
                ExcelSelectCell(row + grid_.RowCount(), col);
                break;
            case mkArtist: {
                // The list of plays goes to sheet 2 first and the summary to sheet 1 last, so
                // sheet 1 is the one left selected.
                ExcelSelectSheet(2, "");
                PutNamedText("AOutDate", period);
                PutNamedText("AArtist", "'" + subject);
                NamedCell("ATable", row, col);
                Common_GenFileArtist(subject);
                ExcelExportGrid(grid_, {8, 2, 0, 0, 5}, row, col, true, true, 15, 9);
                FrameCells(row, col, row + grid_.RowCount() - 1, col + 4);
                ExcelSelectSheet(1, "");
                PutNamedText("IOutDate", period);
                PutNamedText("IArtist", "'" + subject);
                NamedCell("ITable", row, col);
                const TReportGrid summary = ArtistSummary();
                ExcelExportGrid(summary, {0, 0, 2}, row, col, true, true, 15, 9);
                FrameCells(row, col, row + summary.RowCount() - 1, col + 2);
                break;
            }
            default: {
                ExcelSelectSheet(2, "");
                PutNamedText("AOutDate", period);
                NamedCell("ATable", row, col);
                if (kind == mkParameter)
                    Common_GenFileType(parameter);
                else
                    Common_GenFileTypeGroup(parameter);
                // The list has to be exported at this point, because the Common2_ step further
                // down replaces grid_ with the summary.
                ExcelExportGrid(
                    grid_,
                    kind == mkParameter ? std::vector<int>{} : std::vector<int>{0, 0, 0, 1, 2}, row,
                    col, false, true, 15, 9);
                FrameCells(row, col, row + grid_.RowCount() - 1, col + 4);
                ExcelSelectSheet(1, "");
                PutNamedText("IOutDate", period);
                NamedCell("ITable", row, col);
                if (kind == mkParameter)
                    Common2_GenFileType(parameter);
                else
                    Common2_GenFileTypeGroup(parameter);
                ExcelExportGrid(grid_, {0, 1, 11, 2, 11}, row, col, false, true, 15, 9);
                FrameCells(row, col, row + grid_.RowCount() - 1, col + 4);
                // The totals are the summary's last row: with two values, the table has four rows,
                // and from row 5 the highlighted one is row 8.
                TotalsRowLooks(row + grid_.RowCount() - 1, col, 5);
                break;
            }
        }
        Clear();
    });
}

bool TMusicReports::GenFile1Music(const std::string& artist, const std::string& title)
{
    return OfficeOutputIsWorkbook() ? OutputWorkbook(mkOneSong, artist, title, 0)
                                    : OutputHtml(mkOneSong, artist, title, 0);
}

bool TMusicReports::GenFileArtist(const std::string& artist)
{
    return OfficeOutputIsWorkbook() ? OutputWorkbook(mkArtist, artist, "", 0)
                                    : OutputHtml(mkArtist, artist, "", 0);
}

// Subject and title stay empty here and in the grouped report, as both cover all music rows in the
// range.
bool TMusicReports::GenFileType(int parameter)
{
    return OfficeOutputIsWorkbook() ? OutputWorkbook(mkParameter, "", "", parameter)
                                    : OutputHtml(mkParameter, "", "", parameter);
}

bool TMusicReports::GenFileTypeGroup(int parameter)
{
    return OfficeOutputIsWorkbook() ? OutputWorkbook(mkGroup, "", "", parameter)
                                    : OutputHtml(mkGroup, "", "", parameter);
}
