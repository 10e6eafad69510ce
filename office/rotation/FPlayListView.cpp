/*
 * Turns compact view strings into the column layout of a play list grid. A view is a list of
 * words, each a column letter with an optional number: a share for percent columns, a format from
 * 0 to 2 for time columns, nothing for fixed ones. Two views live in the global PlayListViews,
 * which is loaded from and saved to ZM.ini. NormalizePlayListView brings outside text into valid
 * form, and ApplyPlayListView turns a view into captions and widths.
 */
#include "office/rotation/FPlayListView.h"

#include <algorithm>
#include <cctype>

#include "office/shell/OfficeSettings.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

std::array<std::string, 2> PlayListViews;
const std::array<const char*, 2> kDefaultPlayListViews = {"P A40 B30 C30 D0 E0",
                                                          "P A20 B20 C20 D0 E0 G2 H2 I2 J15 K15 L15 M15 N15 Q O"};

namespace {

std::vector<TPlayListColumn> columns;

// CatalogueEntry finds an entry by letter - 'A', so the entries must stay in letter order without
// gaps, and its upper limit 'Q' must follow the last one.
const TPlayListColumn kCatalogue[] = {
    {'A', "Наименование", pckPercent, 0, 40}, {'B', "Исполнитель", pckPercent, 0, 30},
    {'C', "Категория", pckPercent, 0, 30},    {'D', "Старт", pckTime, 0, 50},
    {'E', "Длина", pckTime, 0, 50},           {'F', "Стоп", pckTime, 0, 50},
    {'G', "Intro", pckTime, 2, 40},           {'H', "Outro", pckTime, 2, 40},
    {'I', "Микс", pckTime, 2, 50},            {'J', "Стиль", pckPercent, 0, 15},
    {'K', "Язык", pckPercent, 0, 15},         {'L', "Настроение", pckPercent, 0, 15},
    {'M', "Темп", pckPercent, 0, 15},         {'N', "Пол", pckPercent, 0, 15},
    {'O', "Лайнер", pckPercent, 0, 10},       {'P', "№", pckFixed, 0, 18},
    {'Q', "Штраф", pckFixed, 0, 24},
};

std::filesystem::path ZmIni() { return ResolveStoredPath(OfficeSettings.Bases + "\\ZM.ini"); }

std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ') {
            // Runs of spaces yield no empty words, which lets callers read word[0] without a
            // check.
            if (!word.empty())
                words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is collected.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

const TPlayListColumn* CatalogueEntry(char letter)
{
    // Lower-case letters are not found either, so text from outside has to be converted to upper
    // case first, as LoadPlayListViews does.
    if (letter < 'A' || letter > 'Q')
        return nullptr;
    return &kCatalogue[letter - 'A'];
}

}  // namespace

const std::vector<TPlayListColumn>& PlayListColumns() { return columns; }

const TPlayListColumn* PlayListColumn(char letter) { return CatalogueEntry(letter); }

void PlayListViewInitColumns()
{
    columns.assign(std::begin(kCatalogue), std::end(kCatalogue));
    LoadPlayListViews();
}

void PlayListViewFreeColumns()
{
    columns.clear();
    PlayListViews = {};
}

int PlayListViewNumber(std::string_view word, int fallback)
{
    if (word.size() < 2)
        return fallback;
    int value = 0;
    size_t i = 1;
    // At most six digits are read, which keeps the value within int. "J15" gives 15, "A12x" gives
    // 12, and "Q" or "A-5" give the fallback because no digit follows the letter.
    for (; i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])) && i < 7; ++i)
        value = value * 10 + (word[i] - '0');
    return i == 1 ? fallback : value;
}

std::string NormalizePlayListView(std::string_view view)
{
    std::string result;
    // Words with an unknown letter are dropped, and bad numbers fall back to 0 for a format or 50
    // for a share. "P5 A0 D7 Z1" becomes "P A50 D0".
    for (const std::string& word : Words(view)) {
        const auto first = static_cast<unsigned char>(word[0]);
        const TPlayListColumn* column = first <= 64 ? nullptr : CatalogueEntry(static_cast<char>(first));
        if (!column)
            continue;
        std::string kept(1, column->Letter);
        if (column->Kind == pckTime) {
            const int format = PlayListViewNumber(word, 0);
            kept += std::to_string(format < 0 || format > 2 ? 0 : format);
        } else if (column->Kind == pckPercent) {
            const int share = PlayListViewNumber(word, 50);
            kept += std::to_string(share <= 0 || share > 100 ? 50 : share);
        }
        result += (result.empty() ? "" : " ") + kept;
    }
    return result;
}

void LoadPlayListViews()
{
    TIniFile ini(ZmIni());
    for (size_t i = 0; i < 2; ++i) {
        std::string view = NormalizePlayListView(
            UpperText(ini.ReadString("PlayListShow", "ListView_" + std::to_string(i), kDefaultPlayListViews[i])));
        // The default passed to ReadString covers a missing key. This covers a stored text in
        // which no word survived normalizing.
        PlayListViews[i] = view.empty() ? NormalizePlayListView(kDefaultPlayListViews[i]) : view;
    }
}

void SavePlayListViews()
{
    TIniFile ini(ZmIni());
    for (size_t i = 0; i < 2; ++i) {
        // An empty view is replaced in memory as well, so the global and the file agree
        // afterwards.
        if (PlayListViews[i].empty())
            PlayListViews[i] = kDefaultPlayListViews[i];
        ini.WriteString("PlayListShow", "ListView_" + std::to_string(i), UpperText(PlayListViews[i]));
    }
}

std::vector<int> PlayListViewWidths(const std::string& view, int clientWidth, int minTimeWidth)
{
    const std::vector<std::string> words = Words(view);
    std::vector<int> widths(words.size(), 0);
    int rest = clientWidth;
    // Fixed and time columns come first, because percent columns share what these leave. With
    // width 600, minimum 60 and "P A40 D0", P takes 18 + 1 and D 60 + 1, so 520 remain and A gets
    // 208 - 1 = 207.
    for (size_t i = 0; i < words.size(); ++i) {
        const TPlayListColumn* column = CatalogueEntry(words[i][0]);
        if (column && column->Kind != pckPercent) {
            widths[i] = column->Kind == pckTime ? std::max<int>(column->Width, minTimeWidth) : column->Width;
            rest -= widths[i] + 1;
        }
    }
    for (size_t i = 0; i < words.size(); ++i) {
        const TPlayListColumn* column = CatalogueEntry(words[i][0]);
        if (!column || column->Kind != pckPercent)
            continue;
        const int share = std::clamp(PlayListViewNumber(words[i], 50), 5, 100);
        const int w = rest * share / 100;
        // The floor of 20 pixels keeps a column visible even when the other columns have used up
        // the width and rest is negative.
        widths[i] = w > 20 ? w - 1 : 20;
    }
    return widths;
}

void ApplyPlayListView(TStringGrid& grid, int view)
{
    // A reference, so the normalized text is written back to the global and is what
    // SavePlayListViews stores later.
    std::string& text = PlayListViews[static_cast<size_t>(std::clamp(view, 0, 1))];
    text = NormalizePlayListView(text);
    if (text.empty())
        text = NormalizePlayListView(kDefaultPlayListViews[static_cast<size_t>(std::clamp(view, 0, 1))]);
    const std::vector<std::string> words = Words(text);
    // The catalogue's pixel widths were made for a smaller font than today's desktops use:
    // a time column is never narrower than its longest text.
    const int timeWidth = grid.Canvas().TextWidth("00:00:00.0") + 6;
    const std::vector<int> widths = PlayListViewWidths(text, grid.ClientWidth(), timeWidth);
    grid.SetColCount(static_cast<int>(words.size()));
    for (size_t i = 0; i < words.size(); ++i) {
        if (const TPlayListColumn* column = CatalogueEntry(words[i][0]))
            grid.SetCells(static_cast<int>(i), 0, column->Caption);
        grid.SetColWidths(static_cast<int>(i), widths[i]);
    }
}

// Scales the percent shares to add up to 100 and leaves the other words as they are. For "A30 B30
// C30" the sum is 90, so A and B get 33 each and C takes the remaining 34.
std::string CorrectPlayListViewTo100(const std::string& view)
{
    std::vector<std::string> words = Words(view);
    int sum = 0;
    int last = -1;
    for (size_t i = 0; i < words.size(); ++i) {
        const TPlayListColumn* column = CatalogueEntry(words[i][0]);
        if (column && column->Kind == pckPercent) {
            sum += std::max(PlayListViewNumber(words[i], 0), 0);
            last = static_cast<int>(i);
        }
    }
    // Without any share there is nothing to scale, and the division by sum below would be by zero.
    if (sum <= 0)
        return view;
    int given = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const TPlayListColumn* column = CatalogueEntry(words[i][0]);
        if (!column || column->Kind != pckPercent)
            continue;
        int share;
        if (static_cast<int>(i) == last) {
            // The last percent column takes the remainder instead of its own quotient, which
            // absorbs the rounding of the integer divisions before it. No column gets less than 5,
            // the same minimum that PlayListViewWidths applies.
            share = std::max(100 - given, 5);
        } else {
            share = std::max(100 * std::max(PlayListViewNumber(words[i], 0), 0) / sum, 5);
            given += share;
        }
        words[i] = std::string(1, column->Letter) + std::to_string(share);
    }
    std::string result;
    for (const std::string& word : words)
        result += (result.empty() ? "" : " ") + word;
    return result;
}
