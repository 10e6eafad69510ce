/*
 * Keeps the two column layouts of the day grid as short texts such as "A40 B30 D", stores them in
 * the ini file and turns them into column widths. EditDayViewWords is the one parser: loading,
 * normalizing and layout go through it, so they agree on which words count. Its result holds only
 * letters found in the column table, which lets the layout look them up again without a null
 * check.
 */
#include "office/assembly/EditDayView.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"
#include "shared/station/TablePaths.h"

TEditDayViews EditDayViews;

namespace {

constexpr std::string_view kSection = "EditDayShow";
constexpr int kFirstColumnWidth = 18;
constexpr int kDefaultShare = 50;

std::string ViewKey(int view)
{
    return "NetView_" + std::to_string(view);
}

}  // namespace

// The letters are the link to EditDayCell, which picks a cell's text by the same letter, so a new
// column needs a case there too.
const std::array<TEditDayColumn, 15>& EditDayColumns()
{
    static const std::array<TEditDayColumn, 15> columns{{
        {'A', "Наименование", 40, false},
        {'B', "Исполнитель", 30, false},
        {'C', "Категория", 30, false},
        {'D', "Старт", 50, true},
        {'E', "Длина", 50, true},
        {'F', "Стоп", 50, true},
        {'G', "Intro", 40, true},
        {'H', "Outro", 40, true},
        {'I', "Микс", 50, true},
        {'J', "Стиль", 15, false},
        {'K', "Язык", 15, false},
        {'L', "Настроение", 15, false},
        {'M', "Темп", 15, false},
        {'N', "Пол", 15, false},
        {'O', "Лайнер", 10, false},
    }};
    return columns;
}

const TEditDayColumn* FindEditDayColumn(char letter)
{
    const char upper =
        (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    for (const TEditDayColumn& column : EditDayColumns())
        if (column.Letter == upper)
            return &column;
    return nullptr;
}

std::string_view DefaultEditDayView(int view)
{
    return view == edvExtended ? "A20 B20 C20 D E G H I J15 K15 L10" : "A40 B30 C30 D E";
}

// Skips words with an unknown letter and keeps repeated ones. A fixed column gets share 0 and
// loses any number written after it, so "D30" comes back as D.
std::vector<TEditDayViewWord> EditDayViewWords(std::string_view description)
{
    std::vector<TEditDayViewWord> words;
    std::istringstream in{std::string(description)};
    std::string word;
    while (in >> word) {
        const TEditDayColumn* column = FindEditDayColumn(word[0]);
        if (!column)
            continue;
        if (column->Fixed) {
            words.push_back({column->Letter, 0});
            continue;
        }
        int share = 0;
        const char* begin = word.data() + 1;
        const char* end = word.data() + word.size();
        const auto [stop, error] = std::from_chars(begin, end, share);
        // The whole rest of the word must be a number from 1 to 100; "A", "A150" and "A5X" all
        // become 50.
        if (begin == end || error != std::errc() || stop != end || share <= 0 || share > 100)
            share = kDefaultShare;
        words.push_back({column->Letter, share});
    }
    return words;
}

std::string EditDayViewText(const std::vector<TEditDayViewWord>& words)
{
    std::string text;
    for (const TEditDayViewWord& w : words) {
        text += w.Letter;
        // Share 0 marks a fixed column, which is written as its bare letter.
        if (w.Share > 0)
            text += std::to_string(w.Share);
        text += ' ';
    }
    return text;
}

std::string NormalizeEditDayView(std::string_view description)
{
    return EditDayViewText(EditDayViewWords(description));
}

void TEditDayViews::Load()
{
    TIniFile ini(DataBaseIniFile());
    for (int view = 0; view < 2; ++view) {
        const std::string stored =
            ini.ReadString(kSection, ViewKey(view), DefaultEditDayView(view));
        std::string normal = NormalizeEditDayView(AnsiUpperCase(stored));
        // A stored text without one known column would leave the view empty, so the default
        // replaces it.
        Views[static_cast<size_t>(view)] =
            normal.empty() ? NormalizeEditDayView(DefaultEditDayView(view)) : normal;
    }
}

void TEditDayViews::Save() const
{
    TIniFile ini(DataBaseIniFile());
    ini.BeginUpdate();
    for (int view = 0; view < 2; ++view) {
        const std::string& text = Views[static_cast<size_t>(view)];
        // Trim also takes off the blank that EditDayViewText leaves after the last word.
        const std::string value =
            Trim(text).empty() ? std::string(DefaultEditDayView(view)) : Trim(text);
        ini.WriteString(kSection, ViewKey(view), AnsiUpperCase(value));
    }
    ini.EndUpdate();
}

// Works in two passes, because the shares are percentages of what remains once all fixed columns
// are taken off. At width 618 and scale 1, "A40 B30 C30 D E" leaves 600 - 51 - 51 = 498, so A gets
// 199 - 1 = 198.
std::vector<TEditDayGridColumn> LayoutEditDayGrid(std::string_view description, int view,
                                                  int clientWidth, double scale)
{
    std::vector<TEditDayViewWord> words = EditDayViewWords(description);
    if (words.empty())
        words = EditDayViewWords(DefaultEditDayView(view));
    std::vector<TEditDayGridColumn> grid{{0, "", kFirstColumnWidth}};
    int free = clientWidth - kFirstColumnWidth;
    for (const TEditDayViewWord& w : words) {
        const TEditDayColumn* column = FindEditDayColumn(w.Letter);
        const int width = column->Fixed ? static_cast<int>(column->Width * scale) : 0;
        grid.push_back({w.Letter, column->Caption, width});
        if (column->Fixed)
            free -= width + 1;
    }
    for (size_t i = 0; i < words.size(); ++i) {
        if (FindEditDayColumn(words[i].Letter)->Fixed)
            continue;
        const int share = std::clamp(words[i].Share, 5, 100);
        const int width = free * share / 100;
        // Entry 0 of the grid is the narrow first column, hence i + 1. The floor of 20 also
        // catches a negative `free` in a narrow window, where the columns may then exceed the
        // client width.
        grid[i + 1].Width = width > 20 ? width - 1 : 20;
    }
    return grid;
}

// Returns the letters in table order. The comparison is exact, so the words must carry capitals,
// as those from EditDayViewWords do.
std::vector<char> MissingEditDayColumns(const std::vector<TEditDayViewWord>& words)
{
    std::vector<char> missing;
    for (const TEditDayColumn& column : EditDayColumns())
        if (std::none_of(words.begin(), words.end(), [&column](const TEditDayViewWord& w) {
                return w.Letter == column.Letter;
            }))
            missing.push_back(column.Letter);
    return missing;
}
