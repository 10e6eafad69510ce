/*
 * Keeps a report's cells in memory in a compact form and moves them when rows come or go. A sheet
 * is a vector of rows sorted by column, and a cell holds a number or an offset into the sheet's
 * one text string, plus an index into its table of looks. At creates the cell it is asked for,
 * while CellAt and Find leave the sheet alone. Row changes start in TWorkbook, which has the sheet
 * move its cells and merges and then moves the names pointing at them.
 */
#include "office/reports/Workbook.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/rtl/Text.h"

// The size adds up as 8 bytes of number or text offset, 4 of look index, 2 of column, 1 of kind
// and 1 of padding; a 32-bit column would make it 24.
static_assert(sizeof(TCell) == 16, "a month's report holds a million cells");

// Equal looks must hash alike, so this may mix in nothing that operator== does not compare.
// Unequal looks may collide, as font sizes 9.1 and 9.2 both give 36 quarter points, and equality
// then tells them apart.
size_t TCellLookHash::operator()(const TCellLook& look) const
{
    size_t hash = std::hash<std::string>{}(look.numberFormat);
    const auto mix = [&hash](uint64_t value) {
        hash ^= std::hash<uint64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    };
    mix(static_cast<uint64_t>(look.bold) | static_cast<uint64_t>(look.italic) << 1 |
        static_cast<uint64_t>(look.underline) << 2 | static_cast<uint64_t>(look.hAlign) << 3);
    mix(static_cast<uint64_t>(look.fontSize * 4));
    // An absent colour is mixed as 0x1000000, one above the largest 0xRRGGBB value, so that it
    // differs from black.
    mix(look.fontColor ? *look.fontColor : 0x1000000);
    mix(look.fill ? *look.fill : 0x1000000);
    mix(std::hash<std::string>{}(look.fontName));
    for (const TCellEdge& edge : look.edges)
        mix(static_cast<uint64_t>(static_cast<uint32_t>(edge.lineStyle)) << 32 ^
            static_cast<uint64_t>(static_cast<uint32_t>(edge.weight)) << 8 ^
            static_cast<uint64_t>(edge.colorIndex));
    return hash;
}

TSheetRow& TSheet::RowAt(int row)
{
    if (row < 1 || row > kMaxSheetRow)
        throw std::out_of_range("row " + std::to_string(row) + " is outside the sheet");
    if (static_cast<size_t>(row) > rows_.size())
        rows_.resize(static_cast<size_t>(row));
    return rows_[static_cast<size_t>(row - 1)];
}

void TSheet::CheckCol(int col)
{
    if (col < 1 || col > kMaxSheetCol)
        throw std::out_of_range("column " + std::to_string(col) + " is outside the sheet");
}

TCell& TSheet::At(int row, int col)
{
    // The column is checked first so that a refused one does not leave the sheet with added rows.
    CheckCol(col);
    TSheetRow& cells = RowAt(row);
    // The row stays sorted because a missing cell goes in at the first place whose column is not
    // lower. The insertion can move the row's other cells, so references to them must not be kept
    // across it.
    auto place = std::lower_bound(cells.begin(), cells.end(), col,
                                  [](const TCell& cell, int c) { return cell.col < c; });
    if (place == cells.end() || place->col != col) {
        place = cells.insert(place, TCell{});
        place->col = static_cast<uint16_t>(col);
    }
    return *place;
}

const TCell* TSheet::CellAt(int row, int col) const
{
    if (row < 1 || static_cast<size_t>(row) > rows_.size())
        return nullptr;
    const TSheetRow& cells = rows_[static_cast<size_t>(row - 1)];
    const auto place = std::lower_bound(cells.begin(), cells.end(), col,
                                        [](const TCell& cell, int c) { return cell.col < c; });
    return place == cells.end() || place->col != col ? nullptr : &*place;
}

std::optional<TCellView> TSheet::Find(int row, int col) const
{
    const TCell* cell = CellAt(row, col);
    if (!cell)
        return std::nullopt;
    return TCellView{cell->kind, Text(*cell), cell->kind == TCell::Kind::Number ? cell->number : 0,
                     Look(*cell)};
}

void TSheet::SetText(TCell& cell, std::string_view text)
{
    // A text goes up to its first zero byte, as the file keeps it.
    text = text.substr(0, text.find('\0'));
    cell.kind = TCell::Kind::Text;
    // The offset is taken before the append. A cell set again gets a new offset and its old text
    // stays in the store unused.
    cell.textAt = texts_.size();
    texts_.append(text);
    texts_.push_back('\0');
}

void TSheet::SetNumber(TCell& cell, double value)
{
    cell.kind = TCell::Kind::Number;
    cell.number = value;
}

const char* TSheet::Text(const TCell& cell) const
{
    return cell.kind == TCell::Kind::Text ? texts_.data() + cell.textAt : "";
}

uint32_t TSheet::LookIndex(const TCellLook& look)
{
    // The look is offered with the index it would get, the present table size, so one search both
    // finds and adds; the push_back then keeps looks_ and lookIndex_ in step.
    const auto [place, added] = lookIndex_.try_emplace(look, static_cast<uint32_t>(looks_.size()));
    if (added)
        looks_.push_back(look);
    return place->second;
}

void TSheet::ShiftRows(int row, int count)
{
    // Only the rows from `row` on move: a report that inserts rows below each block it
    // writes moves the few template rows under it, not every row written before.
    const size_t from = static_cast<size_t>(std::max(row, 1) - 1);
    if (count > 0 && from < rows_.size()) {
        // Checked before anything moves, so a refused insertion leaves cells and merges as they
        // were.
        if (rows_.size() + static_cast<size_t>(count) > static_cast<size_t>(kMaxSheetRow))
            throw std::out_of_range("the rows would run past the end of the sheet");
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(from), static_cast<size_t>(count),
                     TSheetRow{});
    } else if (count < 0 && from < rows_.size() + static_cast<size_t>(-count)) {
        // Rows moved above the first row are lost.
        const size_t lostFrom = from >= static_cast<size_t>(-count) ? from + count : 0;
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(lostFrom),
                    rows_.begin() + static_cast<std::ptrdiff_t>(std::min(from, rows_.size())));
    }
    for (TCellArea& area : merges) {
        if (area.firstRow >= row)
            area.firstRow += count;
        if (area.lastRow >= row)
            area.lastRow += count;
    }
}

void TSheet::DeleteRow(int row)
{
    // Merges lying wholly on the row go before the shift; after it a merge from the next row would
    // carry the same number and be erased instead.
    std::erase_if(merges, [row](const TCellArea& area) {
        return area.firstRow == row && area.lastRow == row;
    });
    ShiftRows(row + 1, -1);
}

void TWorkbook::EnsureSheets(int count)
{
    while (static_cast<int>(sheets.size()) < count) {
        TSheet sheet;
        sheet.name = "Лист" + std::to_string(sheets.size() + 1);
        sheets.push_back(std::move(sheet));
    }
}

std::optional<TNamedCell> TWorkbook::FindName(const std::string& name) const
{
    const auto it = names.find(AnsiUpperCase(name));
    if (it == names.end())
        return std::nullopt;
    return it->second;
}

void TWorkbook::AddName(const std::string& name, int sheet, TCellAddress cell)
{
    names[AnsiUpperCase(name)] = {sheet, cell};
}

void TWorkbook::InsertRows(int sheet, int row, int count)
{
    if (count <= 0 || sheet < 0 || sheet >= static_cast<int>(sheets.size()))
        return;
    sheets[static_cast<size_t>(sheet)].ShiftRows(row, count);
    for (auto& [key, named] : names)
        if (named.sheet == sheet && named.cell.row >= row)
            named.cell.row += count;
}

void TWorkbook::DeleteRow(int sheet, int row)
{
    if (sheet < 0 || sheet >= static_cast<int>(sheets.size()))
        return;
    sheets[static_cast<size_t>(sheet)].DeleteRow(row);
    // Names on the row go before the others move up; in the other order a name from the next row
    // would land on this number and be erased.
    std::erase_if(names, [sheet, row](const auto& entry) {
        return entry.second.sheet == sheet && entry.second.cell.row == row;
    });
    for (auto& [key, named] : names)
        if (named.sheet == sheet && named.cell.row > row)
            --named.cell.row;
}

namespace {
constexpr uint32_t Palette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};
}  // namespace

uint32_t PaletteRgb(int index)
{
    if (index < 1)
        return Palette[0];
    if (index > 56)
        return Palette[1];
    return Palette[index - 1];
}

int PaletteIndexOfRgb(uint32_t rgb)
{
    // The first match wins, and some colours stand twice: 0x000080 is at 11 and 25 and gives 11,
    // which PaletteRgb turns back into the same colour.
    for (int i = 0; i < 56; ++i)
        if (Palette[i] == rgb)
            return i + 1;
    return 0;
}

std::string ColumnLetters(int col)
{
    std::string letters;
    while (col > 0) {
        // The letters have no zero digit, hence the less one: 28 gives rest 1, which is B, then
        // col 1, which is A, so "AB".
        const int rest = (col - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + rest));
        col = (col - 1) / 26;
    }
    return letters;
}

bool ParseCellReference(const std::string& text, TCellAddress& cell)
{
    size_t i = 0;
    if (i < text.size() && text[i] == '$')
        ++i;
    int col = 0;
    const size_t lettersStart = i;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
        col = col * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
        ++i;
    }
    if (i == lettersStart || i - lettersStart > 3)
        return false;
    if (i < text.size() && text[i] == '$')
        ++i;
    int row = 0;
    const size_t digitsStart = i;
    // The loop stops once row passes kMaxSheetRow, which keeps the number inside an int however
    // many digits follow; the check below then refuses it.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) &&
           row <= kMaxSheetRow) {
        row = row * 10 + (text[i] - '0');
        ++i;
    }
    if (i == digitsStart || i != text.size() || row < 1 || row > kMaxSheetRow || col > kMaxSheetCol)
        return false;
    cell = {row, col};
    return true;
}
