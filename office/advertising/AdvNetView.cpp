/*
 * Turns the layout text of the weekly grid into columns, pixel widths and cell texts, and keeps
 * that text in an ini file. Layout text is first put through NormalizeNetView, after which each
 * word starts with a known column letter; NetViewLetters and NetViewWidths rely on this and use
 * the looked-up column without a null check. The column list is built once, on first use, from the
 * table below and the language file, and the other functions read it through AdvNetColumn.
 */
#include "office/advertising/AdvNetView.h"

#include <algorithm>

#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ZMLanguage.h"
#include "shared/station/AdvFollow.h"
#include "shared/station/TablePaths.h"

namespace {

// A width of 0 is the mark of a per-cent column: AdvNetColumns derives Fixed from it.
struct TColumnDef {
    char letter;
    const char* caption;
    uint16_t width;  // 0: per cent
};
// The letters are what stored layouts consist of, so giving a letter to another column changes the
// meaning of layouts already saved.
const TColumnDef ColumnDefs[] = {
    {'A', "Время", 40},
    {'B', "Длина", 40},
    {'C', "Ждет", 40},
    {'D', "Очередь", 49},
    {'E', "Шаблон", 0},
    {'F', "Шаблон добивок", 0},
    {'G', "Режимы", 50},
    {'H', "Предзагрузка", 36},
    {'I', "Резерв добивки", 40},
    {'J', "Образцы", 0},
    {'K', "Управление блока", 50},
    {'L', "Влет", 0},
    {'M', "Вылет", 0},
    {'N', "Пустышка", 0},
    {'O', "Вылет 2", 0},
    {'P', "Минилист перед", 0},
    {'Q', "Минилист после", 0},
    {'R', "Запреты", 54},
};

// The share written after a word's letter: "E7" gives 7, while "E", "Ex", "E0" and "E150" give 50.
// The word must not be empty.
int ShareOf(const std::string& word)
{
    const std::string digits = word.substr(1);
    // The length is checked before the conversion, so that a long run of digits cannot overflow
    // std::stoi.
    if (digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), ::isdigit))
        return 50;
    const int share = std::stoi(digits);
    return share < 1 || share > 100 ? 50 : share;
}

}  // namespace

const std::vector<TAdvNetColumn>& AdvNetColumns()
{
    // Built by the first call and never changed afterwards: Lang has to be loaded by then for its
    // captions to be used, and the pointers AdvNetColumn returns stay valid.
    static const std::vector<TAdvNetColumn> columns = [] {
        std::vector<TAdvNetColumn> list;
        TLanguageListVar section;
        if (Lang)
            Lang->LoadSection("AdvNetView", section);
        for (const TColumnDef& def : ColumnDefs) {
            std::string caption = def.caption;
            if (Lang && section)
                caption =
                    Lang->GetText("View", std::string(1, def.letter), section.get(), def.caption);
            list.push_back({def.letter, caption, def.width != 0, def.width});
        }
        return list;
    }();
    return columns;
}

// The match is exact, so a lower-case letter finds nothing and gives nullptr.
const TAdvNetColumn* AdvNetColumn(char letter)
{
    for (const TAdvNetColumn& column : AdvNetColumns())
        if (column.Letter == letter)
            return &column;
    return nullptr;
}

// Normalising a text twice gives the same text. A column named twice stays twice, and whatever
// follows the letter of a fixed column is dropped.
std::string NormalizeNetView(const std::string& text)
{
    std::string out;
    const int count = WordCount(text, ' ');
    for (int i = 1; i <= count; ++i) {
        const std::string word = ExtractWord(text, i, ' ');
        if (word.empty())
            continue;
        const TAdvNetColumn* column = AdvNetColumn(word[0]);
        if (!column)
            continue;
        out += word[0];
        if (!column->Fixed)
            out += std::to_string(ShareOf(word));
        out += ' ';
    }
    return out;
}

std::vector<char> NetViewLetters(const std::string& layout)
{
    std::vector<char> letters;
    const std::string normal = NormalizeNetView(layout);
    const int count = WordCount(normal, ' ');
    for (int i = 1; i <= count; ++i)
        letters.push_back(ExtractWord(normal, i, ' ')[0]);
    return letters;
}

// No tabs count as one, which keeps the division defined. With 470 pixels and 7 tabs the share is
// 67 - 10 = 57, so a widest name of 83 decides.
int DayTabWidth(int gridWidth, int tabs, int widestCaption)
{
    return std::max({40, gridWidth / std::max(1, tabs) - 10, widestCaption});
}

// Works in two passes, because a share can be taken only when the widths of the fixed columns are
// known. For "A E5 F" in 200 pixels, A takes 40 and one more, leaving 159; E gets 7 - 1 = 6,
// raised to 20, and F gets 79 - 1 = 78.
std::vector<int> NetViewWidths(const std::string& layout, int clientWidth,
                               const std::function<int(char)>& captionWidth)
{
    const std::string normal = NormalizeNetView(layout);
    const int count = WordCount(normal, ' ');
    std::vector<int> widths(static_cast<size_t>(count), 0);
    int free = clientWidth;
    for (int i = 1; i <= count; ++i) {
        const TAdvNetColumn* column = AdvNetColumn(ExtractWord(normal, i, ' ')[0]);
        if (column->Fixed) {
            const int width = captionWidth
                                  ? std::max<int>(column->Width, captionWidth(column->Letter))
                                  : column->Width;
            widths[static_cast<size_t>(i - 1)] = width;
            free -= width + 1;
        }
    }
    for (int i = 1; i <= count; ++i) {
        const std::string word = ExtractWord(normal, i, ' ');
        if (AdvNetColumn(word[0])->Fixed)
            continue;
        const int share = std::clamp(ShareOf(word), 5, 100);
        // When the fixed columns need more than the client width, `free` is negative and the
        // minimum of 20 still gives a usable column.
        widths[static_cast<size_t>(i - 1)] = std::max(20, free * share / 100 - 1);
    }
    return widths;
}

std::string LoadNetView()
{
    TIniFile ini(DataBaseIniFile());
    // Capitals come first, since normalising drops lower-case letters. A text without one known
    // column ends up empty and gives way to the default.
    const std::string layout =
        NormalizeNetView(AnsiUpperCase(ini.ReadString("AdvShow", "NetView", DefaultNetView)));
    return layout.empty() ? NormalizeNetView(DefaultNetView) : layout;
}

// Stores the text without normalising it; LoadNetView does that when reading.
void SaveNetView(const std::string& layout)
{
    TIniFile ini(DataBaseIniFile());
    ini.WriteString("AdvShow", "NetView", AnsiUpperCase(layout));
}

std::string NetViewCellText(char letter, const TAdvNetRow& row, const TAdvShapeRec* shape)
{
    // Stands in for a missing template, so that the cases below need no null check.
    const TAdvShapeRec none;
    const TAdvShapeRec& s = shape ? *shape : none;
    switch (letter) {
        case 'A':
            return DayTimeText(row.FTime);
        case 'B':
            return ShapeTimeText(s.FSize);
        case 'C':
            return ShapeTimeText(s.FWaitTime);
        case 'D':
            return FollowToText(s.FFollow, true);
        case 'E':
            return s.FName;
        case 'F':
            return s.FAddShape;
        case 'H':
            return ShapeTimeText(s.FPreload);
        case 'I':
            return ShapeTimeText(s.FAddReserv);
        case 'J':
            return s.FShape;
        case 'L':
            return s.FStart[0];
        case 'M':
            return s.FEnd[0];
        case 'N':
            return s.FFreeG;
        case 'O':
            return s.FEnd2G;
        case 'P':
            return s.FAnn;
        case 'Q':
            return s.FAnn2;
        // G, K and R have no text of their own and give a dot, as does an unknown letter.
        default:
            return ".";
    }
}
