#pragma once

// The workbook the report service builds in memory: sheets of cells with their texts or
// numbers and looks, merged areas, column widths, the page set-up and the named cells of the
// template it came from. A template (.xlsx) is read into it and the finished workbook is
// written out as .xlsx (XlsxFile.h); nothing here touches a file.
//
// Rows and columns count from 1, as the sheet's own addressing does.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One edge of a cell's frame, in the codes the service passes on: the line style (1
// continuous, -4119 double, -4142 none; 0 never drawn), the weight (1 hairline, 2 thin,
// -4138 medium, 4 thick) and the palette colour index (0 automatic).
struct TCellEdge {
    int lineStyle = 0;
    int weight = 2;
    int colorIndex = 0;
    bool operator==(const TCellEdge&) const = default;
};

enum TCellEdgeSide : uint8_t { ceLeft, ceTop, ceBottom, ceRight, ceSideCount };

// The look of a cell. Colours are 0xRRGGBB values; an empty optional is the default.
struct TCellLook {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    double fontSize = 0;   // points; 0 the workbook's default
    std::string fontName;  // empty: the default font
    std::optional<uint32_t> fontColor;
    std::optional<uint32_t> fill;
    int hAlign = 0;            // the sheet program's alignment code; 0 or 1 general
    std::string numberFormat;  // empty: general
    TCellEdge edges[ceSideCount];
    bool operator==(const TCellLook&) const = default;
};

struct TCellLookHash {
    size_t operator()(const TCellLook& look) const;
};

// A cell as the sheet keeps it: 16 bytes. Its text lies in the sheet's text store and its
// look in the sheet's table of looks, each look once: a month's report holds a million
// cells, and a cell carrying its own strings and look would take some 240 bytes.
struct TCell {
    enum class Kind : uint8_t { Empty, Text, Number };
    union {
        double number;    // Kind::Number
        uint64_t textAt;  // Kind::Text: where the text begins in the sheet's text store
    };
    uint32_t look = 0;  // index into the sheet's looks; 0 the default look
    uint16_t col = 0;
    Kind kind = Kind::Empty;

    TCell() : number(0) {}
};

// What a cell holds, as a reader of the sheet sees it.
struct TCellView {
    TCell::Kind kind;
    std::string_view text;  // empty unless a text
    double number;          // 0 unless a number
    const TCellLook& look;
};

struct TCellAddress {
    int row = 1;
    int col = 1;
    auto operator<=>(const TCellAddress&) const = default;
};

struct TCellArea {
    int firstRow = 1;
    int firstCol = 1;
    int lastRow = 1;
    int lastCol = 1;
    bool operator==(const TCellArea&) const = default;
    bool Contains(int row, int col) const
    {
        return row >= firstRow && row <= lastRow && col >= firstCol && col <= lastCol;
    }
};

struct TPageSetup {
    bool landscape = false;
    // Margins in inches; an empty optional keeps the default.
    std::optional<double> left, right, top, bottom;
};

// The sheet program's limits: 1,048,576 rows and 16,384 columns.
inline constexpr int kMaxSheetRow = 1048576;
inline constexpr int kMaxSheetCol = 16384;

// The cells of one row, ordered by column.
using TSheetRow = std::vector<TCell>;

class TSheet {
public:
    std::string name;
    std::vector<TCellArea> merges;
    std::map<int, double> columnWidths;  // character units
    TPageSetup page;

    // The cell, created empty when missing; throws std::out_of_range outside the sheet's
    // limits.
    TCell& At(int row, int col);
    // The cells of a row from the first to the last column, created where missing, handed to
    // `visit(col, cell)` in order: one search a row, as a report writes and frames its rows.
    template <typename Visit>
    void ForRowCells(int row, int firstCol, int lastCol, Visit visit);
    // What the cell holds, or nothing when it holds neither a value nor a look.
    std::optional<TCellView> Find(int row, int col) const;
    // The cell as kept, or nullptr.
    const TCell* CellAt(int row, int col) const;

    void SetText(TCell& cell, std::string_view text);
    void SetText(int row, int col, std::string_view text) { SetText(At(row, col), text); }
    static void SetNumber(TCell& cell, double value);
    void SetNumber(int row, int col, double value) { SetNumber(At(row, col), value); }
    static void SetEmpty(TCell& cell) { cell.kind = TCell::Kind::Empty; }
    // A text cell's text; empty for the other kinds. Valid until the next text is set.
    const char* Text(const TCell& cell) const;

    const TCellLook& Look(uint32_t index) const { return looks_[index]; }
    const TCellLook& Look(const TCell& cell) const { return looks_[cell.look]; }
    // The index of the look in the sheet's table, added when new.
    uint32_t LookIndex(const TCellLook& look);
    size_t LookCount() const { return looks_.size(); }
    // Gives the cell the look `change` makes of its own.
    template <typename Change>
    void ChangeLook(TCell& cell, Change change)
    {
        TCellLook look = looks_[cell.look];
        change(look);
        cell.look = LookIndex(look);
    }
    void SetLook(int row, int col, const TCellLook& look) { At(row, col).look = LookIndex(look); }

    // Rows from 1, each with its cells; a row's index is its number less one.
    const std::vector<TSheetRow>& Rows() const { return rows_; }

    // Rows from `row` on move down by `count` (up when negative; rows moved above the first
    // are lost); merges follow (names are the workbook's, so the caller moves them:
    // TWorkbook::InsertRows).
    void ShiftRows(int row, int count);
    // Removes the row's cells and moves the rows below up.
    void DeleteRow(int row);

private:
    // The row, made room for when missing; throws outside the sheet's limits.
    TSheetRow& RowAt(int row);
    static void CheckCol(int col);

    std::vector<TSheetRow> rows_;
    std::string texts_;  // every text set, each ended by a zero byte
    std::vector<TCellLook> looks_ = {TCellLook{}};
    std::unordered_map<TCellLook, uint32_t, TCellLookHash> lookIndex_ = {{TCellLook{}, 0}};
};

// A change of look applied to many cells: each look met is changed and looked up only once,
// so a change over a large area costs a table step a cell.
template <typename Change>
class TLookChanger {
public:
    TLookChanger(TSheet& sheet, Change change) : sheet_(sheet), change_(std::move(change)) {}
    void operator()(TCell& cell)
    {
        if (cell.look >= changed_.size())
            changed_.resize(sheet_.LookCount(), kUnknown);
        uint32_t& to = changed_[cell.look];
        if (to == kUnknown) {
            TCellLook look = sheet_.Look(cell.look);
            change_(look);
            to = sheet_.LookIndex(look);
        }
        cell.look = to;
    }

private:
    static constexpr uint32_t kUnknown = UINT32_MAX;
    TSheet& sheet_;
    Change change_;
    std::vector<uint32_t> changed_;
};

template <typename Visit>
void TSheet::ForRowCells(int row, int firstCol, int lastCol, Visit visit)
{
    CheckCol(firstCol);
    CheckCol(lastCol);
    TSheetRow& cells = RowAt(row);
    if (cells.empty())
        cells.reserve(static_cast<size_t>(std::max(lastCol - firstCol + 1, 0)));
    auto place = std::lower_bound(cells.begin(), cells.end(), firstCol,
                                  [](const TCell& cell, int col) { return cell.col < col; });
    for (int c = firstCol; c <= lastCol; ++c, ++place) {
        if (place == cells.end() || place->col != c) {
            place = cells.insert(place, TCell{});
            place->col = static_cast<uint16_t>(c);
        }
        visit(c, *place);
    }
}

// A named cell of the template: its sheet (index from 0) and its top-left cell.
struct TNamedCell {
    int sheet = 0;
    TCellAddress cell;
};

class TWorkbook {
public:
    std::vector<TSheet> sheets;
    std::map<std::string, TNamedCell> names;  // keyed by the name in upper case

    // Adds sheets named "Лист<n>" until there are `count`.
    void EnsureSheets(int count);
    // Named cells compare without regard to case, as the sheet program's names do.
    std::optional<TNamedCell> FindName(const std::string& name) const;
    void AddName(const std::string& name, int sheet, TCellAddress cell);
    // Inserts `count` whole rows before `row` of the sheet: cells, merges and names below
    // move down.
    void InsertRows(int sheet, int row, int count);
    // Deletes the whole row: cells below move up, merges lose the row, names on it go.
    void DeleteRow(int sheet, int row);
};

// Horizontal alignment codes of the model (the sheet program's short codes; the service
// turns its long codes, such as -4108 for centred, into these).
enum THAlign : int {
    haGeneral = 1,
    haLeft = 2,
    haCenter = 3,
    haRight = 4,
    haFill = 5,
    haJustify = 6,
    haCenterAcross = 7
};

// The sheet program's default palette of 56 colours, by index 1..56, as 0xRRGGBB; an index
// outside counts as black below and white above.
uint32_t PaletteRgb(int index);
// The palette index of a 0xRRGGBB colour; 0 when it is not in the palette.
int PaletteIndexOfRgb(uint32_t rgb);

// "A1" style column letters: 1 A, 26 Z, 27 AA.
std::string ColumnLetters(int col);
// Reads "B12" or "$B$12"; false when the text is no cell reference.
bool ParseCellReference(const std::string& text, TCellAddress& cell);
