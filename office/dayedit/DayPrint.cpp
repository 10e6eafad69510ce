/*
 * Turns one day of the edit list into a printable playlist as text lines, an HTML report or a
 * workbook. ReadPrintRows fetches and sorts the elements, and FillDayPrintGrid lays them out under
 * hour headings and works out start and stop times. The three outputs differ only in how they draw
 * that grid. Kinds runs parallel to the grid, one entry per row, and the HTML and workbook outputs
 * choose their colours from it.
 */
#include "office/dayedit/DayPrint.h"

#include <algorithm>
#include <fstream>

#include "office/dayedit/Fr_PlistDay.h"
#include "office/reports/ReportOutput.h"
#include "office/reports/UExcel.h"
#include "office/reports/ZMHTML.h"
#include "office/shell/OfficeTDate.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/station/DataBase.h"
#include "shared/station/FRMessage.h"

namespace {

// The columns are hour, number, name, artist, category, length, start and stop. Code below uses
// these positions as plain indexes, so a new column means checking the widths and the loops that
// start at column 5.
constexpr int kColumns = 8;
// Heading and title rows share the Kinds list with element kinds; negative values keep them apart.
constexpr int kHeaderRow = -1;
constexpr int kTitleRow = -2;
constexpr double kMsPerDay = 86400000.0;

// DayTimeToText takes a fraction of a day: 180000 ms becomes 180000 / 86400000, about 0.00208,
// which is three minutes.
std::string TimeText(int mode, int64_t ms)
{
    return DayTimeToText(mode, static_cast<double>(ms) / kMsPerDay);
}

// Number is the stored position, counted from 0. NetMs is the time by which the element moves the
// start of the next one.
struct TPrintRow {
    int Hour;
    int Number;
    int Kind;
    int64_t NetMs;
    std::string Name, Artist, Category;
};

std::vector<TPrintRow> ReadPrintRows(TDateTime date)
{
    auto table = DayTable(kEditListTable);
    const TDayRowCodec codec(table->Fields());
    auto snapshot = table->Snapshot();
    const int64_t day = static_cast<int64_t>(date);
    std::vector<TPrintRow> rows;
    for (size_t id = 0; id < snapshot->RecordCount(); ++id) {
        const paradox::Record row = snapshot->GetRecord(id);
        // Besides other days, this skips rows with a negative hour or number, which have no place
        // in the printed order.
        if (codec.Date(row) != day || codec.Hour(row) < 0 || codec.Number(row) < 0)
            continue;
        rows.push_back({codec.Hour(row), codec.Number(row), codec.Kind(row), codec.NetMs(row),
                        row[codec.fName].asText(), row[codec.fArtist].asText(),
                        row[codec.fCategory].asText()});
    }
    // FillDayPrintGrid opens a heading whenever the hour changes, so rows of one hour must stand
    // together. The stable sort keeps table order for rows with equal hour and number.
    std::stable_sort(rows.begin(), rows.end(), [](const TPrintRow& a, const TPrintRow& b) {
        return a.Hour != b.Hour ? a.Hour < b.Hour : a.Number < b.Number;
    });
    return rows;
}

// A cell as "%-N.Ns" writes it, counted in characters; a leading apostrophe is dropped first.
std::string Column(std::string text, size_t width)
{
    if (!text.empty() && text.front() == '\'')
        text.erase(0, 1);
    // Text of exactly the given width passes unchanged. The check also keeps the subtraction below
    // from going under zero, which would wrap in an unsigned type.
    if (CharCount(text) > width)
        return CharLeft(text, width);
    return text + std::string(width - CharCount(text), ' ');
}

std::string WeekdayName(TDateTime date)
{
    // DayOfWeek counts from Sunday = 1, while the name index starts at Monday: Monday gives (2 +
    // 5) % 7 = 0 and Sunday (1 + 5) % 7 = 6.
    return DayName((DayOfWeek(date) + 5) % 7);
}

// Palette colours of the workbook rows.
constexpr uint8_t kExcelHeaderFill = 15;
constexpr uint8_t kExcelJingleFill = 20;
constexpr uint8_t kExcelCommandFill = 19;

}  // namespace

// The html flag adds a title row and picks another format for the length. Each AddRow is paired
// with a push to Kinds, and the two must stay in step. A day without elements gives an empty grid,
// or just the title row for html.
TDayPrintGrid FillDayPrintGrid(TDateTime date, bool html)
{
    TDayPrintGrid out;
    out.Grid = TReportGrid(kColumns, 0);
    if (html) {
        out.Grid.AddRow(
            {"Час", "№", "Композиция", "Исполнитель", "Категория", "Длина", "Старт", "Стоп"});
        out.Kinds.push_back(kTitleRow);
    }
    int header = -1;
    int hour = -1;
    int64_t start = 0;
    // Writes the hour's total into the length cell of its heading, which was added before the
    // total was known. It captures by reference and so must run before header and start move on to
    // the next hour. With header at -1 no hour is open and it does nothing.
    const auto finishHour = [&] {
        if (header >= 0)
            out.Grid.SetCells(5, header, TimeText(1, start));
    };
    for (const TPrintRow& row : ReadPrintRows(date)) {
        if (row.Hour != hour) {
            finishHour();
            hour = row.Hour;
            // Times are counted from the beginning of the hour. Elements of 180000 and 200000 ms
            // start at 0 and 180000, and the heading gets 380000.
            start = 0;
            // The heading fills the hour cell and leaves the number cell empty; DayPrintTextLines
            // recognises headings by that.
            header = out.Grid.AddRow({std::to_string(hour)});
            out.Kinds.push_back(kHeaderRow);
        }
        const int64_t stop = start + row.NetMs;
        out.Grid.AddRow({std::to_string(hour), std::to_string(row.Number + 1), row.Name, row.Artist,
                         row.Category, TimeText(html ? 3 : 6, row.NetMs), TimeText(1, start),
                         TimeText(1, stop)});
        out.Kinds.push_back(row.Kind);
        start = stop;
    }
    // The last hour has no following row to close it.
    finishHour();
    return out;
}

std::vector<std::string> DayPrintTextLines(TDateTime date, const TReportGrid& grid,
                                           bool withCategory)
{
    const std::string rule(80, '=');
    std::vector<std::string> lines{"Плейлист на " + WeekdayName(date) + ", " +
                                   DateToLongText(date)};
    for (int r = 0; r < grid.RowCount(); ++r) {
        // An empty number cell marks an hour heading, so a rule is drawn above it.
        if (grid.Cells(1, r).empty())
            lines.push_back(rule);
        // The fixed widths add up to 97 characters, or 121 with the category.
        std::string line = Column(grid.Cells(0, r), 3) + Column(grid.Cells(1, r), 3) +
                           Column(grid.Cells(2, r), 32) + Column(grid.Cells(3, r), 32);
        if (withCategory)
            line += Column(grid.Cells(4, r), 24);
        for (int c = 5; c < kColumns; ++c)
            line += Column(grid.Cells(c, r), 9);
        lines.push_back(line);
    }
    // For a grid without rows the result is the title line and this rule.
    lines.push_back(rule);
    return lines;
}

bool WriteDayPrintText(const std::filesystem::path& file, const std::vector<std::string>& lines)
{
    // Binary mode keeps the "\r\n" below as written; text mode on Windows would turn it into
    // "\r\r\n".
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    for (const std::string& line : lines)
        out << Utf8ToCp1251(line) << "\r\n";
    // Closing flushes the buffer, so a write error that appears only then still counts in the
    // result.
    out.close();
    return !out.fail();
}

bool HTML_OutPlaylist(TDateTime date)
{
    const TDayPrintGrid print = FillDayPrintGrid(date, true);
    // The title row is present even for an empty day, so a count of 1 means there are no elements.
    if (print.Grid.RowCount() <= 1) {
        ShowProgress("", -1);
        DataBaseMessage("Плейлист отсутствует!", mtError, mbOKOnly);
        return false;
    }
    return RunHtmlReport("PlayList", [&] {
        HTMLSetVariable("Title", "Плейлист на сутки", true);
        HTMLSetText("Date_String", DateToLongText(date));
        HTMLSetText("Date", DateToStr(date));
        HTMLSetText("Day_Of_Week", WeekdayName(date));
        ShowProgress("Формирование отчета", 10);
        THTMLGrid styles;
        // Styles are addressed with the same column and row as the grid, so both must have the
        // same size. Rows of other kinds keep the default style.
        styles.SetSize(kColumns, print.Grid.RowCount());
        for (int r = 0; r < print.Grid.RowCount(); ++r) {
            const int kind = print.Kinds[static_cast<size_t>(r)];
            for (int c = 0; c < kColumns; ++c) {
                if (kind == kTitleRow) {
                    HTMLGridSetBgColor(styles, c, r, RGB(128, 128, 128));
                    HTMLGridSetFontColor(styles, c, r, RGB(255, 255, 255));
                    HTMLGridSetStyle(styles, c, r, 1);
                } else if (kind == kHeaderRow) {
                    HTMLGridSetBgColor(styles, c, r, RGB(192, 192, 192));
                    HTMLGridSetStyle(styles, c, r, 1);
                } else if (kind == etJingle) {
                    HTMLGridSetBgColor(styles, c, r, RGB(192, 255, 255));
                } else if (kind == etCommand) {
                    HTMLGridSetBgColor(styles, c, r, RGB(255, 255, 64));
                }
            }
        }
        ShowProgress("Формирование отчета", 90);
        // One width per column, together 100%.
        HtmlTablePair("Table", print.Grid, styles,
                      {"5%", "5%", "22%", "24%", "20%", "8%", "8%", "8%"});
        ShowProgress("Формирование отчета", 99);
    });
}

// An empty day is not refused here, unlike in the HTML report: the workbook is still produced,
// with the date filled in and no table rows.
bool Excel_OutPlaylist(TDateTime date)
{
    return RunWorkbookReport("PlayList", [&] {
        ExcelSelectSheet(1, "Плейлист на " + FormatDateTime("dd.mm.yy", date));
        PutNamedText("OutDate", WeekdayName(date) + ", " + DateToLongText(date));
        int top = 0;
        int left = 0;
        // Supplies the row and column where the table begins; all cell positions below are offsets
        // from them.
        NamedCell("Table", top, left);
        ShowProgress("Формирование отчета", 4);
        const TDayPrintGrid print = FillDayPrintGrid(date, false);
        const int last = left + kColumns - 1;
        for (int r = 0; r < print.Grid.RowCount(); ++r) {
            const int kind = print.Kinds[static_cast<size_t>(r)];
            if (kind == kHeaderRow) {
                ExcelFillCells(top + r, left, top + r, last, kExcelHeaderFill);
                // Progress follows the hour in the heading: 4 for hour 0 and 4 + 3 * 23 = 73 for
                // hour 23, which stays below the 80 reported next. The conversion relies on
                // headings holding a plain number in column 0.
                ExcelSetFont(top + r, left, top + r, last, 0, 1, 0, 0, "", 0);
                ShowProgress("Формирование отчета",
                             static_cast<float>(4 + 3 * std::stoi(print.Grid.Cells(0, r))));
            } else if (kind == etJingle) {
                ExcelFillCells(top + r, left, top + r, last, kExcelJingleFill);
            } else if (kind == etCommand) {
                ExcelFillCells(top + r, left, top + r, last, kExcelCommandFill);
            }
        }
        ShowProgress("Формирование отчета", 80);
        ExcelExportGrid(print.Grid, {1, 1, 0, 0, 0, 5, 2, 2}, top, left, false, false, 0, 0);
        // Without rows, bottom would lie above top and the ranges would be invalid.
        if (print.Grid.RowCount() > 0) {
            const int bottom = top + print.Grid.RowCount() - 1;
            // The first row is the heading of the first hour, since this grid is built without a
            // title row.
            ExcelSetFont(top, left, top, last, 0, 1, 3, 0, "", 0);
            ShowProgress("Формирование отчета", 90);
            ExcelSetBorders(top, left, bottom, last, 1, 1, 0, 0, 0, 0, 1, 0);
            ShowProgress("Формирование отчета", 95);
            ExcelSetBorders(top, left, bottom, last, 0, 0, 1, 1, 1, 1, 3, 0);
        }
        ExcelSelectCell(1, 1);
        ShowProgress("Формирование отчета", 100);
    });
}
