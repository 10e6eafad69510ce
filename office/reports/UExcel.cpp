/*
 * Keeps one report workbook in memory and offers calls to fill, style and save it. ExcelStart or
 * ExcelOpenTemplate creates the workbook, the writing calls work on its current sheet with rows
 * and columns counted from 1, and ExcelShow saves it as an .xlsx file, opens that file and lets
 * the workbook go. The calls share the state behind State(), so starting a workbook drops the one
 * before. Most calls that touch cells throw when no workbook is open, while ExcelSetBorders,
 * ExcelMerge and ExcelPageSetup quietly return.
 */
#include "office/reports/UExcel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include <QApplication>

#include "office/reports/ReportFiles.h"
#include "office/reports/XlsxFile.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Text.h"
#include "shared/ErrorReport.h"
#include "shared/station/DataBase.h"
#include "shared/station/FRMessage.h"

namespace {

// workbook is null between reports, and sheet is a zero-based index. baseName becomes part of the
// saved file's name; it and lastFile survive ExcelRelease.
struct TExcelState {
    std::unique_ptr<TWorkbook> workbook;
    int sheet = 0;
    std::string baseName = "Report";
    TCellArea selection{-1, 0, 0, 0};
    std::filesystem::path lastFile;
};

TExcelState& State()
{
    static TExcelState state;
    return state;
}

void ForgetSelection()
{
    // No real area starts at row -1, so the next selected range differs from this one and is
    // recorded.
    State().selection = {-1, 0, 0, 0};
}

TSheet& CurrentSheet()
{
    // Throwing here turns a cell call made before ExcelStart into a clear error instead of a null
    // access.
    TExcelState& state = State();
    if (!state.workbook)
        throw Exception("no workbook is open");
    state.workbook->EnsureSheets(state.sheet + 1);
    return state.workbook->sheets[static_cast<size_t>(state.sheet)];
}

// The 31-character limit of sheet names, kept as the service always did: a longer name is
// cut to its first 30 characters.
std::string SheetName(const std::string& name)
{
    const std::string trimmed = Trim(name);
    return CharCount(trimmed) > 31 ? CharLeft(trimmed, 30) : trimmed;
}

// Translates Excel's own negative alignment constants; any other value is taken to be one of the
// ha codes already and passes unchanged.
int AlignCode(int align)
{
    switch (align) {
        case -4131:
            return haLeft;
        case -4108:
            return haCenter;
        case -4152:
            return haRight;
        case -4130:
            return haJustify;
        default:
            return align;
    }
}

// Switches are only turned on: code 1 on an italic cell makes it bold italic. Codes outside 1 to 6
// change nothing.
void ApplyStyle(TCellLook& look, uint8_t style)
{
    switch (style) {
        case 1:
            look.bold = true;
            break;
        case 2:
            look.italic = true;
            break;
        case 3:
            look.underline = true;
            break;
        case 4:
            look.bold = look.italic = true;
            break;
        case 5:
            look.bold = look.underline = true;
            break;
        case 6:
            look.italic = look.underline = true;
            break;
        default:
            break;
    }
}

// Font size and colour where given (0 keeps them) and the style code's switches.
void ApplyFont(TCellLook& look, uint8_t fontSize, uint8_t fontColor, uint8_t style)
{
    if (fontSize != 0)
        look.fontSize = fontSize;
    if (fontColor != 0)
        look.fontColor = PaletteRgb(fontColor);
    ApplyStyle(look, style);
}

// Changes the look of every cell of the area, each look met changed once.
template <typename Change>
void ForEachCell(int firstRow, int firstCol, int lastRow, int lastCol, Change change)
{
    ExcelSelectRange(firstRow, firstCol, lastRow, lastCol);
    TSheet& sheet = CurrentSheet();
    TLookChanger changer(sheet, std::move(change));
    // The corners may come in either order, so the loops run from the smaller to the larger row
    // and column.
    for (int r = std::min(firstRow, lastRow); r <= std::max(firstRow, lastRow); ++r)
        sheet.ForRowCells(r, std::min(firstCol, lastCol), std::max(firstCol, lastCol),
                          [&](int, TCell& cell) { changer(cell); });
}

uint32_t WindowsColorToRgb(int32_t color)
{
    // Windows keeps red in the lowest byte and the sheet's colours keep it in the highest:
    // 0x0000FF becomes 0xFF0000. The top byte is dropped.
    const auto value = static_cast<uint32_t>(color) & 0xFFFFFFu;
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

// A text of a formatted grid column as the sheet program reads a typed value: a date, a
// time or duration, or a number, by the column's format; nothing when it does not read.
// Durations may run past a day's hours or an hour's minutes ("75:03.2"), as the reports
// write them; their formats keep the running count ([h], [mm]).
std::optional<double> ReadTypedValue(const std::string& text, int format)
{
    // Dates, times and numbers begin with a digit, a sign or a separator: any other text (the
    // names and captions of a report's columns) is text, known without copying it.
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos ||
        std::string_view("0123456789+-.,").find(text[first]) == std::string_view::npos)
        return std::nullopt;
    const std::string value = Trim(text);
    if (value.empty())
        return std::nullopt;
    // The format numbers are positions in ExcelNumberFormats: 8 is the date, 2 to 7 are times and
    // durations, and the rest are read as numbers.
    if (format == 8) {
        TDateTime date = 0;
        if (TryStrToDate(value, date))
            return date;
        return std::nullopt;
    }
    // Brings a number to the form strtod reads: "1 234,5" becomes "1234.5".
    std::string number = StringReplaceAll(value, ",", ".");
    number = StringReplaceAll(number, " ", "");
    if (format >= 2 && format <= 7) {
        double days = 0;
        std::string rest = number;
        // Searched in value, because number has already lost its blanks. "1 02:30:00" gives 1 day
        // and leaves "02:30:00" to be split.
        if (const size_t blank = value.find(' '); blank != std::string::npos) {
            // "d hh:nn:ss": whole days first.
            char* end = nullptr;
            days = std::strtod(value.substr(0, blank).c_str(), &end);
            rest = StringReplaceAll(Trim(value.substr(blank + 1)), ",", ".");
        }
        std::array<double, 3> parts{};
        size_t count = 0;
        size_t start = 0;
        // Splits at the colons into at most three parts. An empty, negative or unreadable piece or
        // a fourth part makes the whole entry plain text; "12:" fails because its last piece is
        // empty.
        while (start <= rest.size()) {
            const size_t colon = rest.find(':', start);
            const std::string piece =
                rest.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            char* end = nullptr;
            const double part = std::strtod(piece.c_str(), &end);
            if (piece.empty() || *end != '\0' || part < 0 || count == parts.size())
                return std::nullopt;
            parts[count++] = part;
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
        double seconds = 0;
        // "75:03.2" gives 75 * 60 + 3.2 = 4503.2 seconds. A single part is refused, since it could
        // mean minutes or seconds.
        if (format == 4 || format == 5) {  // minutes and seconds
            // A total of the column comes with its hours first, as the sheet program reads it.
            if (count == 3)
                seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
            else if (count == 2)
                seconds = parts[0] * 60 + parts[1];
            else
                return std::nullopt;
        } else if (format == 7) {  // seconds
            if (count != 1)
                return std::nullopt;
            seconds = parts[0];
        } else {  // hours first
            // The seconds may be missing: "1:30" is 5400 seconds. A lone number is refused.
            if (count < 2)
                return std::nullopt;
            seconds = parts[0] * 3600 + parts[1] * 60 + (count == 3 ? parts[2] : 0);
        }
        // The sheet stores times as fractions of a day, so 5400 seconds become 0.0625.
        return days + seconds / 86400.0;
    }
    bool percent = false;
    // Percent formats show the stored value times 100, so "12,5%" is stored as 0.125. A value
    // without the sign is stored as it stands.
    if (format == 12 && !number.empty() && number.back() == '%') {
        percent = true;
        number.pop_back();
    }
    char* end = nullptr;
    const double parsed = std::strtod(number.c_str(), &end);
    // The whole text must be read, so "12 шт" stays text. The finite check also refuses "-inf" and
    // values too large for a double.
    if (number.empty() || *end != '\0' || !std::isfinite(parsed))
        return std::nullopt;
    return percent ? parsed / 100.0 : parsed;
}

}  // namespace

// Callers pass positions in this table as column formats and ReadTypedValue tests for the same
// positions, so entries must not be reordered or inserted between existing ones.
const std::vector<std::string>& ExcelNumberFormats()
{
    // The stored codes of the file format: the spreadsheet program shows them with the
    // user's own separators, as the locale-built table of the desktop program did.
    static const std::vector<std::string> formats = {
        "General", "0",          "[h]:mm:ss", "[h]:mm:ss.0", "[mm]:ss", "[mm]:ss.0", "hh:mm",
        "ss.0",    "dd.mm.yyyy", "#,##0.00",  "0.00",        "0.0",     "0.0%",
    };
    return formats;
}

// The extension is replaced before the search, so a name with .xlt and one without an extension
// lead to the same file. When the template is not found the user is told, and a workbook already
// open is left alone.
bool ExcelOpenTemplate(const std::string& name)
{
    // Stations keep their templates as .xlsx (converted once from the .xlt files).
    const std::string fileName = std::filesystem::path(name).replace_extension(".xlsx").string();
    const std::filesystem::path found = FindReportTemplate(fileName);
    if (found.empty()) {
        ShowProgress("", 0);
        DataBaseMessage("Выполнение невозможно: не найден шаблон " + fileName, mtError, mbOKOnly);
        return false;
    }
    ShowProgress("Запуск Excel-а", 0);
    const bool started = ExcelStart(1, "", found.string(), 3);
    ShowProgress("", -1);
    // ExcelStart has just set the base name to its default because no sheet name was passed, so
    // the template's name has to be put in afterwards.
    if (started)
        State().baseName = std::filesystem::path(fileName).stem().string();
    return started;
}

bool ExcelStart(int sheetIndex, const std::string& sheetName, const std::string& templatePath,
                int sheetsInNew)
{
    // Checked before anything is released: a bad index reaches the caller as an exception and
    // keeps the current workbook. Failures further down are shown to the user and give false.
    if (sheetIndex < 0 || sheetIndex > 255)
        throw ERangeError("sheet index out of range");
    ExcelRelease();
    TExcelState& state = State();
    try {
        // Built in a local pointer and moved into the state when complete, so a template that
        // fails to read leaves no partial workbook behind.
        auto workbook = std::make_unique<TWorkbook>();
        if (!Trim(templatePath).empty())
            *workbook = ReadXlsxFile(Trim(templatePath));
        else
            workbook->EnsureSheets(std::max(sheetsInNew, 1));
        // 0 and 1 both mean the first sheet. The sheet is added when the template has fewer.
        const int index = std::max(sheetIndex, 1) - 1;
        workbook->EnsureSheets(index + 1);
        if (!SheetName(sheetName).empty())
            workbook->sheets[static_cast<size_t>(index)].name = SheetName(sheetName);
        state.workbook = std::move(workbook);
        state.sheet = index;
        state.baseName = !SheetName(sheetName).empty() ? SheetName(sheetName) : "Report";
        ForgetSelection();
        return true;
    } catch (const std::exception& e) {
        ExcelRelease();
        DataBaseMessage(std::string("MS Excel: ") + FailureText(e), mtError, mbOKOnly);
        return false;
    }
}

bool ExcelShow()
{
    TExcelState& state = State();
    // Done before the workbook check and before any message box, so the busy cursor set for the
    // report is taken off on every path. One override is removed per call.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (!state.workbook)
        return false;
    // Taking the workbook out empties the state before writing begins. A failed save therefore
    // also gives the workbook up, and a second call returns false.
    const std::unique_ptr<TWorkbook> workbook = std::move(state.workbook);
    ExcelRelease();
    const std::filesystem::path file = NewReportFileName(state.baseName, ".xlsx");
    // error keeps the first failure: a folder that cannot be prepared skips the writing and goes
    // straight to the message.
    std::string error = PrepareReportFolder(file);
    // Written beside its place and moved there only when complete, so that a failure never
    // leaves a half-written report under the report's name.
    const std::filesystem::path partial = file.string() + ".part";
    if (error.empty()) {
        try {
            WriteXlsxFile(*workbook, partial.string());
            // With an error code, rename reports a failure without throwing, so the message can
            // name the file together with the cause.
            std::error_code moveError;
            std::filesystem::rename(partial, file, moveError);
            if (moveError)
                error = file.string() + ": " +
                        FileErrorCauseText(moveError.value(), file.filename().string());
        } catch (const std::exception& e) {
            error = FailureText(e);
        }
    }
    if (!error.empty()) {
        // A failure to remove the partial file is ignored, because the user should see the error
        // that stopped the report.
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        DataBaseMessage("Не удалось записать отчет: " + error, mtError, mbOKOnly);
        return false;
    }
    // Set after a complete save, so a failed report leaves the path of the previous good one in
    // place.
    state.lastFile = file;
    OpenReportFile(file);
    return true;
}

void ExcelRelease()
{
    TExcelState& state = State();
    state.workbook.reset();
    state.sheet = 0;
    ForgetSelection();
}

// 0 and 1 both select the first sheet, and missing sheets up to the number are added. A blank name
// keeps the sheet's present name.
bool ExcelSelectSheet(int number, const std::string& name)
{
    if (number < 0 || number > 255)
        throw ERangeError("sheet number out of range");
    TExcelState& state = State();
    if (!state.workbook)
        throw Exception("no workbook is open");
    const int index = std::max(number, 1) - 1;
    state.workbook->EnsureSheets(index + 1);
    ForgetSelection();
    if (!SheetName(name).empty())
        state.workbook->sheets[static_cast<size_t>(index)].name = SheetName(name);
    state.sheet = index;
    return true;
}

bool ExcelFindName(const std::string& name, int& row, int& col)
{
    TExcelState& state = State();
    if (Trim(name).empty() || !state.workbook)
        return false;
    const std::optional<TNamedCell> found = state.workbook->FindName(Trim(name));
    // A name that lies on another sheet counts as not found. On any false result row and col keep
    // the caller's values.
    if (!found || found->sheet != state.sheet)
        return false;
    row = found->cell.row;
    col = found->cell.col;
    state.selection = {row, col, row, col};
    return true;
}

// On false the old selection stays. The two writing calls ignore the result, so a value written
// beyond column 26 is still stored.
bool ExcelSelectCell(int row, int col)
{
    // The service addresses cells by "A1" with one letter: columns 1 to 26.
    if (!State().workbook || row < 1 || col < 1 || col > 26)
        return false;
    State().selection = {row, col, row, col};
    return true;
}

void ExcelSelectRange(int firstRow, int firstCol, int lastRow, int lastCol)
{
    const TCellArea area{firstRow, firstCol, lastRow, lastCol};
    if (State().selection == area)
        return;
    State().selection = area;
}

void ExcelPutText(int row, int col, const std::string& text, uint8_t fontColor, uint8_t align,
                  uint8_t fontSize, uint8_t style)
{
    TSheet& sheet = CurrentSheet();
    TCell& cell = sheet.At(row, col);
    // A leading apostrophe only tells the sheet program to keep the entry as text.
    sheet.SetText(cell, !text.empty() && text[0] == '\'' ? std::string_view(text).substr(1)
                                                         : std::string_view(text));
    // Zero for size, colour, alignment or style keeps what the cell already has, which lets a
    // template's own look show through.
    sheet.ChangeLook(cell, [&](TCellLook& look) {
        ApplyFont(look, fontSize, fontColor, style);
        if (align != 0)
            look.hAlign = AlignCode(align);
    });
    ExcelSelectCell(row, col);
}

void ExcelPutNumber(int row, int col, double value, uint8_t decimals, uint8_t fontColor,
                    uint8_t align, uint8_t fontSize, uint8_t style)
{
    TSheet& sheet = CurrentSheet();
    TCell& cell = sheet.At(row, col);
    TSheet::SetNumber(cell, value);
    sheet.ChangeLook(cell, [&](TCellLook& look) {
        ApplyFont(look, fontSize, fontColor, style);
        // Unlike ExcelPutText, this sets the alignment for 0 as well.
        look.hAlign = AlignCode(align);
        // The format repeats the requested decimals: 2 gives "0.00" and 0 gives "0".
        look.numberFormat = decimals > 0 ? "0." + std::string(decimals, '0') : "0";
    });
    ExcelSelectCell(row, col);
}

void ExcelSetFont(int firstRow, int firstCol, int lastRow, int lastCol, uint8_t fontSize,
                  uint8_t style, uint8_t align, uint8_t fontColor, const std::string& fontName,
                  uint8_t fillColor)
{
    const std::string name = Trim(fontName);
    // Each zero or empty argument leaves its attribute as it was, so a caller can change the fill
    // alone or the style alone.
    ForEachCell(firstRow, firstCol, lastRow, lastCol, [&](TCellLook& look) {
        ApplyFont(look, fontSize, fontColor, style);
        if (align != 0)
            look.hAlign = AlignCode(align);
        if (!name.empty())
            look.fontName = name;
        if (fillColor != 0)
            look.fill = PaletteRgb(fillColor);
    });
}

void ExcelSetFontStyle(int firstRow, int firstCol, int lastRow, int lastCol,
                       const TExcelCellStyle& style)
{
    // The fields are wider than the bytes ExcelSetFont takes: 256 would be cut to 0, which there
    // means to keep the old value. The check runs before any cell is changed.
    for (int32_t value :
         {style.HAlign, style.Style, style.FontColor, style.FillColor, style.FontSize})
        if (value < 0 || value > 255)
            throw ERangeError("cell style value out of range");
    ExcelSetFont(firstRow, firstCol, lastRow, lastCol, static_cast<uint8_t>(style.FontSize),
                 static_cast<uint8_t>(style.Style), static_cast<uint8_t>(style.HAlign),
                 static_cast<uint8_t>(style.FontColor), "", static_cast<uint8_t>(style.FillColor));
}

void ExcelFormatRange(int firstRow, int firstCol, int lastRow, int lastCol, uint8_t style,
                      uint8_t align, uint8_t fontColor, uint8_t fontSize)
{
    ExcelSetFont(firstRow, firstCol, lastRow, lastCol, fontSize, style, align, fontColor, "", 0);
}

void ExcelFillCells(int firstRow, int firstCol, int lastRow, int lastCol, uint8_t colorIndex)
{
    ForEachCell(firstRow, firstCol, lastRow, lastCol,
                [&](TCellLook& look) { look.fill = PaletteRgb(colorIndex); });
}

void ExcelSetInteriorColor(int firstRow, int firstCol, int lastRow, int lastCol, int32_t color)
{
    ForEachCell(firstRow, firstCol, lastRow, lastCol,
                [&](TCellLook& look) { look.fill = WindowsColorToRgb(color); });
}

void ExcelSetFontColor(int firstRow, int firstCol, int lastRow, int lastCol, int32_t color)
{
    ForEachCell(firstRow, firstCol, lastRow, lastCol,
                [&](TCellLook& look) { look.fontColor = WindowsColorToRgb(color); });
}

namespace {

// Sets one line of the area's frame or grid on every cell edge it runs along.
enum class TLine : uint8_t { Left, Top, Bottom, Right, InnerVertical, InnerHorizontal };

// Expects an ordered area, because its loops run upwards; swapped corners would draw nothing.
// Callers pass their corners through Ordered first.
void DrawLine(TSheet& sheet, const TCellArea& a, TLine line,
              const std::function<void(TCellEdge&)>& set)
{
    // One changer a side: a cell's look changes once for each look met on that side.
    const auto sideChanger = [&](TCellEdgeSide side) {
        // side is copied because it is a parameter of this lambda and is gone once the changer is
        // returned; set lives as long as DrawLine runs.
        return TLookChanger(sheet, [&set, side](TCellLook& look) { set(look.edges[side]); });
    };
    switch (line) {
        case TLine::Left: {
            auto left = sideChanger(ceLeft);
            for (int r = a.firstRow; r <= a.lastRow; ++r)
                left(sheet.At(r, a.firstCol));
            break;
        }
        case TLine::Right: {
            auto right = sideChanger(ceRight);
            for (int r = a.firstRow; r <= a.lastRow; ++r)
                right(sheet.At(r, a.lastCol));
            break;
        }
        case TLine::Top: {
            auto top = sideChanger(ceTop);
            sheet.ForRowCells(a.firstRow, a.firstCol, a.lastCol,
                              [&](int, TCell& cell) { top(cell); });
            break;
        }
        case TLine::Bottom: {
            auto bottom = sideChanger(ceBottom);
            sheet.ForRowCells(a.lastRow, a.firstCol, a.lastCol,
                              [&](int, TCell& cell) { bottom(cell); });
            break;
        }
        case TLine::InnerVertical: {
            auto left = sideChanger(ceLeft);
            auto right = sideChanger(ceRight);
            for (int r = a.firstRow; r <= a.lastRow; ++r)
                sheet.ForRowCells(r, a.firstCol, a.lastCol, [&](int c, TCell& cell) {
                    // A line between two columns is stored in both neighbours. For columns 2 to 4,
                    // column 2 gets a right edge, column 3 both edges and column 4 a left one, so
                    // the outer frame is not touched.
                    if (c < a.lastCol)
                        right(cell);
                    if (c > a.firstCol)
                        left(cell);
                });
            break;
        }
        case TLine::InnerHorizontal: {
            auto top = sideChanger(ceTop);
            auto bottom = sideChanger(ceBottom);
            for (int r = a.firstRow; r <= a.lastRow; ++r)
                sheet.ForRowCells(r, a.firstCol, a.lastCol, [&](int, TCell& cell) {
                    // The same for rows: a bottom edge in the upper row and a top edge in the
                    // lower one.
                    if (r < a.lastRow)
                        bottom(cell);
                    if (r > a.firstRow)
                        top(cell);
                });
            break;
        }
    }
}

TCellArea Ordered(int firstRow, int firstCol, int lastRow, int lastCol)
{
    return {std::min(firstRow, lastRow), std::min(firstCol, lastCol), std::max(firstRow, lastRow),
            std::max(firstCol, lastCol)};
}

}  // namespace

void ExcelRangeBorders(int firstRow, int firstCol, int lastRow, int lastCol, uint8_t lineStyle,
                       uint8_t weight, uint8_t colorIndex)
{
    // Weights above 4 are drawn as 4.
    const int limited = std::min<int>(weight, 4);
    const TCellArea area = Ordered(firstRow, firstCol, lastRow, lastCol);
    TSheet& sheet = CurrentSheet();
    // Replaces the whole edge, its style, weight and colour, whatever was there before.
    const auto set = [&](TCellEdge& edge) { edge = {lineStyle, limited, colorIndex}; };
    for (TLine line : {TLine::Left, TLine::Top, TLine::Bottom, TLine::Right})
        DrawLine(sheet, area, line, set);
    if (area.lastCol > area.firstCol)
        DrawLine(sheet, area, TLine::InnerVertical, set);
    if (area.lastRow > area.firstRow)
        DrawLine(sheet, area, TLine::InnerHorizontal, set);
}

void ExcelSetBorders(int firstRow, int firstCol, int lastRow, int lastCol, uint8_t innerHorizontal,
                     uint8_t innerVertical, uint8_t top, uint8_t left, uint8_t bottom,
                     uint8_t right, uint8_t lineMode, uint8_t colorIndex)
{
    if (!State().workbook)
        return;
    ExcelSelectRange(firstRow, firstCol, lastRow, lastCol);
    const TCellArea area = Ordered(firstRow, firstCol, lastRow, lastCol);
    // A single row has no horizontal inner line and a single column no vertical one, whatever the
    // caller asked for.
    if (area.firstRow == area.lastRow)
        innerHorizontal = 0;
    if (area.firstCol == area.lastCol)
        innerVertical = 0;
    TSheet& sheet = CurrentSheet();
    const struct {
        uint8_t flag;
        TLine line;
        bool inner;
    } lines[] = {{innerVertical, TLine::InnerVertical, true},
                 {innerHorizontal, TLine::InnerHorizontal, true},
                 {top, TLine::Top, false},
                 {left, TLine::Left, false},
                 {bottom, TLine::Bottom, false},
                 {right, TLine::Right, false}};
    for (const auto& entry : lines) {
        // Only the value 1 draws a line. Any other flag leaves that edge as it is and does not
        // erase it.
        if (entry.flag != 1)
            continue;
        DrawLine(sheet, area, entry.line, [&](TCellEdge& edge) {
            edge.lineStyle = 1;
            // Modes 1, 3 and 4 set the weight of a plain line, and 9 changes the line style too.
            // Any other mode keeps the weight the edge already had.
            switch (lineMode) {
                case 1:
                    edge.weight = 2;
                    break;
                case 3:
                    edge.weight = -4138;
                    break;
                case 4:
                    edge.weight = 4;
                    break;
                case 9:
                    edge.lineStyle = -4119;
                    edge.weight = 4;
                    break;
                default:
                    break;
            }
            // The frame takes the colour in every mode, the inner lines only with double lines.
            if (!entry.inner || lineMode == 9)
                edge.colorIndex = colorIndex;
        });
    }
}

void ExcelMerge(int firstRow, int firstCol, int lastRow, int lastCol)
{
    if (!State().workbook)
        return;
    const TCellArea area = Ordered(firstRow, firstCol, lastRow, lastCol);
    // Merging centres the area, replacing an alignment set earlier; a caller who wants another one
    // must set it after this call.
    ForEachCell(area.firstRow, area.firstCol, area.lastRow, area.lastCol,
                [](TCellLook& look) { look.hAlign = haCenter; });
    TSheet& sheet = CurrentSheet();
    // The file format does not allow merged areas to overlap, so older ones sharing a cell with
    // the new area are removed first. Two areas overlap when their row ranges and their column
    // ranges both meet.
    std::erase_if(sheet.merges, [&](const TCellArea& other) {
        return other.firstRow <= area.lastRow && other.lastRow >= area.firstRow &&
               other.firstCol <= area.lastCol && other.lastCol >= area.firstCol;
    });
    sheet.merges.push_back(area);
}

void ExcelColumnWidth(int col, double width)
{
    CurrentSheet().columnWidths[col] = width;
}

void ExcelInsertRow(int row)
{
    ExcelInsertRows(row, 1);
    ForgetSelection();
}

void ExcelInsertRows(int row, int count)
{
    if (count <= 0)
        return;
    // Called for its checks alone: it throws without a workbook and makes sure the current sheet
    // exists before the state is used directly.
    CurrentSheet();
    // The insertion is asked for at row + 1, so the given row keeps its place and the new ones
    // come below it.
    State().workbook->InsertRows(State().sheet, row + 1, count);
}

void ExcelDeleteRow(int row)
{
    CurrentSheet();
    State().workbook->DeleteRow(State().sheet, row);
    // The recorded selection may point at cells that have moved, so it is dropped.
    ForgetSelection();
}

void ExcelPageSetup(int orientation, double left, double bottom, double right, double top)
{
    if (!State().workbook)
        return;
    TPageSetup& page = CurrentSheet().page;
    // Margins come in centimetres and are kept in inches: 1.27 becomes 0.5. Zero or less keeps the
    // present margin, and an orientation other than 2 or 3 keeps the present one.
    if (left > 0)
        page.left = left / 2.54;
    if (bottom > 0)
        page.bottom = bottom / 2.54;
    if (right > 0)
        page.right = right / 2.54;
    if (top > 0)
        page.top = top / 2.54;
    if (orientation == 2)
        page.landscape = true;
    else if (orientation == 3)
        page.landscape = false;
}

// Writes the grid with its top left cell at row and col. formats gives a position in
// ExcelNumberFormats for each column; columns past the end of the list are written as text. An
// empty grid changes nothing, not even the selection.
void ExcelExportGrid(const TReportGrid& grid, const std::vector<int>& formats, int row, int col,
                     bool insertRows, bool titles, uint8_t titleColor, uint8_t fontSize)
{
    const int rows = grid.RowCount();
    const int cols = grid.ColCount();
    if (rows == 0 || cols == 0)
        return;
    // The first grid row uses the existing row, so one row fewer is inserted: a grid of 10 rows
    // adds 9. This comes before the styling, which works on final positions.
    if (insertRows && rows > 1)
        ExcelInsertRows(row, rows - 1);
    // Fills and borders go on first; the cell loop below changes only the font size and number
    // format, so they are kept.
    if (titles) {
        if (grid.FixedRows() > 0) {
            ExcelFillCells(row, col, row + grid.FixedRows() - 1, col + cols - 1, titleColor);
            ExcelRangeBorders(row, col, row + grid.FixedRows() - 1, col + cols - 1, 1, 2, 0);
        }
        if (grid.FixedCols() > 0)
            ExcelFillCells(row, col, row + rows - 1, col + grid.FixedCols() - 1, titleColor);
    }
    TSheet& sheet = CurrentSheet();
    const auto& numberFormats = ExcelNumberFormats();
    // The looks a column's cells get: the title rows only the font size, the others also
    // the column's number format.
    const auto withSize = [fontSize](TCellLook& look) {
        if (fontSize != 0)
            look.fontSize = fontSize;
    };
    TLookChanger titleLook(sheet, withSize);
    using TColumnChange = std::function<void(TCellLook&)>;
    // std::function gives the column lambdas a type that can be named, so that one changer per
    // column fits in the vector.
    std::vector<TLookChanger<TColumnChange>> columnLooks;
    std::vector<int> columnFormats;
    for (int c = 0; c < cols; ++c) {
        const int index =
            c < static_cast<int>(formats.size()) ? formats[static_cast<size_t>(c)] : -1;
        // A position outside the format table is treated like no format at all: the column stays
        // text.
        const bool typed = index >= 0 && index < static_cast<int>(numberFormats.size());
        columnFormats.push_back(typed ? index : -1);
        // Position 0 still reads numbers, but is stored as an empty format instead of the table's
        // "General".
        const std::string format =
            typed && index > 0 ? numberFormats[static_cast<size_t>(index)] : std::string();
        columnLooks.emplace_back(sheet, [withSize, typed, format](TCellLook& look) {
            withSize(look);
            if (typed)
                look.numberFormat = format;
        });
    }
    for (int r = 0; r < rows; ++r) {
        const bool titleRow = r < grid.FixedRows();
        sheet.ForRowCells(row + r, col, col + cols - 1, [&](int sheetCol, TCell& cell) {
            const int c = sheetCol - col;
            const std::string& text = grid.Cells(c, r);
            if (titleRow) {
                titleLook(cell);
            } else {
                columnLooks[static_cast<size_t>(c)](cell);
                const int formatIndex = columnFormats[static_cast<size_t>(c)];
                if (formatIndex >= 0) {
                    // A text that does not fit its column's format, such as "Итого:" in a column
                    // of numbers, falls through and is stored as text.
                    if (const std::optional<double> value = ReadTypedValue(text, formatIndex)) {
                        TSheet::SetNumber(cell, *value);
                        return;
                    }
                }
            }
            // An empty grid text clears what the template had in the cell, while the look set
            // above remains.
            if (text.empty())
                TSheet::SetEmpty(cell);
            else
                sheet.SetText(cell, text);
        });
    }
    // The title fills recorded smaller areas, so the whole exported table is selected at the end.
    ExcelSelectRange(row, col, row + rows - 1, col + cols - 1);
}

void GridColumnToExcel(const TReportGrid& grid, int format, int row, int col, bool insertRows,
                       int gridCol)
{
    // A copy of one column that keeps the fixed rows, so its heading is still styled as a title;
    // fixed columns are dropped.
    TReportGrid part(1, grid.RowCount(), grid.FixedRows(), 0);
    for (int r = 0; r < grid.RowCount(); ++r)
        part.SetCells(0, r, grid.Cells(gridCol, r));
    ExcelExportGrid(part, {format}, row, col, insertRows, true, 15, 9);
}

void GridRowToExcel(const TReportGrid& grid, int row, int col, bool insertRows, int gridRow)
{
    GridRangeToExcel(grid, row, col, insertRows, gridRow, gridRow);
}

void GridRangeToExcel(const TReportGrid& grid, int row, int col, bool insertRows, int firstRow,
                      int lastRow)
{
    // When lastRow lies before firstRow the copy has no rows and the export does nothing. No row
    // is fixed, so even a copied heading is written as data, while fixed columns keep their
    // shading.
    TReportGrid part(grid.ColCount(), std::max(lastRow - firstRow + 1, 0), 0, grid.FixedCols());
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
            part.SetCells(c, r - firstRow, grid.Cells(c, r));
    ExcelExportGrid(part, {}, row, col, insertRows, true, 15, 9);
}

int ColorToExcelIndex(int32_t color)
{
    uint32_t value = static_cast<uint32_t>(color);
    // A value with anything in its top byte is not a plain red-green-blue colour and is treated as
    // white.
    if (value & 0xFF000000u)
        value = 0xFFFFFF;
    // This colour has a fixed index and skips the palette search.
    if (value == 0x40FFFF)
        return 19;
    const int index = PaletteIndexOfRgb(WindowsColorToRgb(static_cast<int32_t>(value)));
    // A search result of 0 becomes 2, because 0 passed on to calls such as ExcelSetFont would mean
    // that the colour is kept.
    return index == 0 ? 2 : index;
}

int32_t ExcelIndexToColor(int index)
{
    const uint32_t rgb = PaletteRgb(index);
    // Swaps red and blue back into the Windows order: 0xFF0000 becomes 0x0000FF.
    return static_cast<int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// Null when no workbook is open. The state still owns the workbook, so the pointer must not be
// used after ExcelShow, ExcelRelease or another ExcelStart.
const TWorkbook* ExcelWorkbook()
{
    return State().workbook.get();
}

// Zero-based, whereas ExcelSelectSheet counts sheets from 1.
int ExcelCurrentSheet()
{
    return State().sheet;
}

// Empty until a report has been saved successfully.
const std::filesystem::path& ExcelLastFile()
{
    return State().lastFile;
}
