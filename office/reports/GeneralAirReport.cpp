/*
 * Reads report rows in date and time order, gathers one day at a time in a reused grid and writes
 * each day as an HTML table or a block of workbook cells. Read does the filtering and the
 * splitting into days; BuildHtml and BuildWorkbook pass it a callback that fills the two top rows,
 * writes the grid and cuts it back. The two GenFileByType methods run these builders through the
 * output helpers. Groups and Range must be set beforehand, as building only reads them.
 */
#include "office/reports/GeneralAirReport.h"

#include <cmath>

#include "office/reports/ReportOutput.h"
#include "office/reports/ReportTexts.h"
#include "office/reports/UExcel.h"
#include "office/reports/ZMHTML.h"
#include "office/shell/OfficeTDate.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/station/FRMessage.h"

namespace {

// Indexed by row kind. The five empty entries hold the places of kinds 25 to 29, so that "Особый
// режим" stays at 30 and the last entry at 34.
const char* const Captions[kLastCaptionedReportCode + 1] = {
    "Запуск",
    "Выход",
    "Старт часа",
    "Стоп часа",
    "Музыка",
    "Реклама",
    "Минилист",
    "Джингл",
    "Переход",
    "Лайнер",
    "Влет",
    "Вылет",
    "Добивка",
    "Детектор",
    "Детектор",
    "Подложка",
    "Эффект",
    "VoiceTrack",
    "Нарезка",
    "Пустышка",
    "Детектор",
    "Набор",
    "Данные",
    "Дежурный плейлист",
    "Переход часа",
    "",
    "",
    "",
    "",
    "",
    "Особый режим",
    "Вещание",
    "Ретранс",
    "Старт источника",
    "Стоп источника",
};

// One width for each of the six columns Read fills, in the same order; they add up to 100%.
const std::vector<std::string> DayWidths = {"10%", "25%", "25%", "20%", "10%", "10%"};

// Palette colour 37 (red 0x99, green 0xCC, blue 0xFF) as a Windows colour value.
constexpr int32_t DayTitleColor = 0xFFCC99;

}  // namespace

// The result is 0 to 9 for any input, which lets CheckType index Groups without a test. Kinds not
// listed, such as 18, 24 or 34, go to group 8 with the other events.
int TGeneralAirReport::GroupOfKind(int kind)
{
    switch (kind) {
        case 0:
        case 1:
        case 2:
        case 3:
            return 0;
        case 4:
            return 1;
        case 7:
            return 2;
        case 6:
        case 8:
            return 3;
        case 5:
        case 10:
        case 11:
        case 12:
        case 19:
        case 31:
        case 32:
            return 4;
        case 13:
        case 14:
        case 20:
        case 21:
        case 22:
            return 5;
        case 15:
        case 16:
            return 6;
        case 9:
        case 17:
            return 7;
        case rtError:
            return 9;
        default:
            return 8;
    }
}

std::string TGeneralAirReport::DefaultCaption(int kind)
{
    return kind >= 0 && kind <= kLastCaptionedReportCode ? Captions[kind] : std::string();
}

// The built-in captions are filled in here, so a report can run without LoadCaptions, as the
// benchmark does.
TGeneralAirReport::TGeneralAirReport()
{
    Groups.fill(true);
    Groups[9] = false;
    Range.OrderTimes = false;
    for (int kind = 0; kind <= kLastCaptionedReportCode; ++kind)
        captions_[static_cast<size_t>(kind)] = Captions[kind];
    errorCaption_ = "ОШИБКА !";
}

void TGeneralAirReport::LoadCaptions()
{
    for (int kind = 0; kind <= kLastCaptionedReportCode; ++kind)
        captions_[static_cast<size_t>(kind)] =
            RepText("Type", std::to_string(kind), Captions[kind]);
    errorCaption_ = RepText("Type", "Error", "ОШИБКА !");
}

bool TGeneralAirReport::CheckType(int kind) const
{
    return Groups[static_cast<size_t>(GroupOfKind(kind))];
}

std::string TGeneralAirReport::KindText(int kind) const
{
    if (kind == rtError)
        return errorCaption_;
    if (kind >= 0 && kind <= kLastCaptionedReportCode)
        return captions_[static_cast<size_t>(kind)];
    // The studio writes no other kind; a row of one still says what it is.
    return std::to_string(kind);
}

// A day is handed over when the first row of another date arrives, so the rows must come sorted by
// date. Ticked rows on 1, 1 and 3 March give two calls: the 1st when the row of the 3rd is read,
// the 3rd after the reading ends. The 2nd gets no call.
void TGeneralAirReport::Read(bool workbookTimes,
                             const std::function<void(TDateTime, TReportGrid&)>& day) const
{
    TReportGrid grid(6, 2);
    // Stands for "no day yet": the first ticked row opens a day, and rows being 0 keeps an empty
    // grid from being handed over.
    TDateTime current = -1;
    int rows = 0;
    ReadReportRows(Range, {}, "", {}, "FDate, FTime", [&](const TRepRow& row) {
        // Left before the date test, so a day with only unticked kinds gets no table.
        if (!CheckType(row.Type))
            return;
        std::string kind = KindText(row.Type);
        if (workbookTimes)
            kind = CharLeft(kind, 64);
        if (row.Date != current) {
            if (rows > 0)
                day(current, grid);
            // Drops the previous day's rows but keeps rows 0 and 1 for the callback's title and
            // headers.
            grid.SetRowCount(2);
            rows = 0;
            current = row.Date;
        }
        // A row without a length gets an empty cell, not a zero duration.
        grid.AddRow({DayTimeToText(workbookTimes ? 4 : 1, row.Time), row.Name, row.Artist,
                     row.Category, kind,
                     row.Size > 0 ? DurationToText(6, row.Size) : std::string()});
        ++rows;
    });
    // No later row follows the last day to hand it over.
    if (rows > 0)
        day(current, grid);
}

void TGeneralAirReport::DayHeader(TReportGrid& grid, TDateTime day) const
{
    // The grid is reused and only column 0 is set next, so the row is cleared first.
    grid.ClearRow(0);
    grid.SetCells(0, 0, DateToLongText(day));
    const char* keys[] = {"Time", "Title", "Artist", "Category", "Type", "Size"};
    const char* defaults[] = {"Время", "Наименование", "Исполнитель", "Категория", "Тип", "Длина"};
    for (int c = 0; c < 6; ++c)
        grid.SetCells(c, 1, RepText("Shape", keys[c], defaults[c]));
}

void TGeneralAirReport::DayProgress(TDateTime day) const
{
    // Both end days count, so a one-day range divides by 1. For 1 to 31 March, 16 March has 15
    // days done: 1500 / 31 gives 48 in whole numbers. The last day stays below 100.
    const int days =
        static_cast<int>(std::floor(Range.LastDay()) - std::floor(Range.FirstDay())) + 1;
    const int done = static_cast<int>(std::floor(day) - std::floor(Range.FirstDay()));
    ShowProgress(RepText("MSG", "OutDay", "Вывод данных за") + " " + DateToLongText(day),
                 static_cast<float>(done * 100 / days));
}

void TGeneralAirReport::BuildHtml() const
{
    HTMLSetText("Title", RepText("MSG", "Report_All", "Отчет об эфире"));
    SetPeriodVariables(Range.DateFrom, Range.DateTo);
    Read(false, [this](TDateTime day, TReportGrid& grid) {
        DayProgress(day);
        DayHeader(grid, day);
        THTMLGrid styles;
        // Only column 0 of the title row holds text, the date, which is to span the table.
        styles.TitleMerged = true;
        styles.SetSize(grid.ColCount(), grid.RowCount());
        for (int c = 0; c < grid.ColCount(); ++c) {
            HTMLGridSetBgColor(styles, c, 0, DayTitleColor);
            HTMLGridSetFontColor(styles, c, 0, 0);
            HTMLGridSetStyle(styles, c, 0, 1);
        }
        HTMLGridMarkRows(styles, 1);
        HtmlTablePair("Table", grid, styles, DayWidths);
        grid.SetRowCount(2);
    });
}

void TGeneralAirReport::BuildWorkbook() const
{
    PutNamedText("Title", RepText("MSG", "Report_All", "Отчет об эфире"));
    PutNamedText("OutDate", ReportPeriodText(Range.DateFrom, Range.DateTo));
    int row = 0, col = 0;
    NamedCell("Table", row, col);
    ShowProgress("", 50);
    Read(true, [&](TDateTime day, TReportGrid& grid) {
        DayProgress(day);
        DayHeader(grid, day);
        // Counts title and headers too. Three report rows make 5: title at row, headers at row +
        // 1, data to row + 4, where the frame ends; the next day starts at row + 5.
        const int rows = grid.RowCount();
        ExcelExportGrid(grid, {2, 0, 0, 0, 0, 5}, row, col, true, true, 15, 9);
        ExcelSetFont(row, col, row, col + 5, 10, 1, 3, 1, "", 37);
        ExcelMerge(row, col, row, col + 5);
        ExcelSetFont(row + 1, col, row + 1, col + 5, 9, 1, 3, 1, "", 15);
        FrameCells(row + 1, col, row + rows - 1, col + 5);
        row += rows;
        grid.SetRowCount(2);
    });
}

bool TGeneralAirReport::HTML_GenFileByType() const
{
    return RunHtmlReport("AllAir", [this] { BuildHtml(); });
}

bool TGeneralAirReport::Excel_GenFileByType() const
{
    return RunWorkbookReport("Report_AllAir", [this] { BuildWorkbook(); });
}
