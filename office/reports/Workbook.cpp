#include "office/reports/Workbook.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "platform/rtl/Text.h"

const TCell* TSheet::Find(int row, int col) const
{
    const auto it = cells.find({row, col});
    return it == cells.end() ? nullptr : &it->second;
}

void TSheet::ShiftRows(int row, int count)
{
    // Only the cells from `row` on move: a report that inserts rows below each block it
    // writes touches the few template rows under it, not every cell written before.
    std::vector<std::map<TCellAddress, TCell>::node_type> moved;
    for (auto it = cells.lower_bound({row, std::numeric_limits<int>::min()}); it != cells.end();)
        moved.push_back(cells.extract(it++));
    for (auto& node : moved) {
        node.key().row += count;
        if (node.key().row >= 1)
            cells.insert(std::move(node));
    }
    for (TCellArea& area : merges) {
        if (area.firstRow >= row)
            area.firstRow += count;
        if (area.lastRow >= row)
            area.lastRow += count;
    }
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
    TSheet& target = sheets[static_cast<size_t>(sheet)];
    std::erase_if(target.cells, [row](const auto& entry) { return entry.first.row == row; });
    std::erase_if(target.merges, [row](const TCellArea& area) {
        return area.firstRow == row && area.lastRow == row;
    });
    target.ShiftRows(row + 1, -1);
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
    for (int i = 0; i < 56; ++i)
        if (Palette[i] == rgb)
            return i + 1;
    return 0;
}

std::string ColumnLetters(int col)
{
    std::string letters;
    while (col > 0) {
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
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && row < 10000000) {
        row = row * 10 + (text[i] - '0');
        ++i;
    }
    if (i == digitsStart || i != text.size() || row < 1)
        return false;
    cell = {row, col};
    return true;
}
