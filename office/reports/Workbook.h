#pragma once

// The workbook the report service builds in memory: sheets of cells with their texts or
// numbers and looks, merged areas, column widths, the page set-up and the named cells of the
// template it came from. A template (.xlsx) is read into it and the finished workbook is
// written out as .xlsx (XlsxFile.h); nothing here touches a file.
//
// Rows and columns count from 1, as the sheet's own addressing does.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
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

struct TCell {
    enum class Kind : uint8_t { Empty, Text, Number };
    Kind kind = Kind::Empty;
    std::string text;
    double number = 0;
    TCellLook look;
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

struct TSheet {
    std::string name;
    std::map<TCellAddress, TCell> cells;  // only cells with a value or a look
    std::vector<TCellArea> merges;
    std::map<int, double> columnWidths;  // character units
    TPageSetup page;

    // The cell, created empty when missing.
    TCell& At(int row, int col) { return cells[{row, col}]; }
    // The cell, or nullptr when it holds nothing.
    const TCell* Find(int row, int col) const;
    // Rows from `row` on move down by `count`; merges and names follow (names are the
    // workbook's, so the caller moves them: TWorkbook::InsertRows).
    void ShiftRows(int row, int count);
};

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
