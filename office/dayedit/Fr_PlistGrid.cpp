/*
 * Turns one hour's elements into display text and background colours, keeping no state between
 * calls. The view string is cut into words; each word becomes a column, its first letter choosing
 * the content and its number the time format. Start, length and stop come from one pass of
 * ComputeRunningTimes over the whole hour, so cells depend on neighbouring elements as well as
 * their own. Colours are worked out separately, from a single element.
 */
#include "office/dayedit/Fr_PlistGrid.h"

#include <cmath>

#include "office/dayedit/DayRows.h"
#include "office/rotation/FPlayListView.h"
#include "shared/Engine.h"

namespace {

// The space appended to the text flushes the last word, and runs of spaces add nothing. No
// returned word is empty, which the word[0] lookups below rely on.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// Time of day texts (start, length, stop): 1 minutes:seconds, 2 with tenths, else hours.
std::string DayTime(int precision, int64_t ms)
{
    const int mode = precision == 1 ? 3 : precision == 2 ? 6 : 1;
    try {
        // The converter takes a fraction of a day: 180000 ms / 86400000 is about 0.00208, shown as
        // 03:00 at precision 1.
        return DayTimeToText(mode, static_cast<double>(ms) / 86400000.0);
    } catch (const std::exception&) {
        // A value that cannot be converted leaves its own cell blank instead of losing the whole
        // grid.
        return {};
    }
}

std::string Duration(int precision, double seconds)
{
    const int mode = precision == 1 ? 3 : precision == 2 ? 6 : 1;
    try {
        return DurationToText(mode, seconds);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

THourGridText HourGridText(const std::vector<TMediaFileRec>& hour, const std::string& view,
                           const std::function<std::string(int)>& penalty)
{
    const std::vector<std::string> words = Words(view);
    int64_t total = 0;
    const std::vector<TRunningTime> times = ComputeRunningTimes(hour, &total);
    THourGridText text;
    for (size_t i = 0; i < hour.size(); ++i) {
        const TMediaFileRec& e = hour[i];
        const bool music = e.Kind == etMusic;
        std::vector<std::string> row;
        for (const std::string& word : words) {
            const int precision = PlayListViewNumber(word, 0);
            std::string cell;
            // An unknown letter still yields an empty cell, so rows and the total keep one entry
            // per word.
            switch (word[0]) {
            case 'A': cell = e.Title.str(); break;
            case 'B': cell = e.Artist.str(); break;
            case 'C': cell = e.Category.str(); break;
            case 'D': cell = DayTime(precision, times[i].StartMs); break;
            case 'E': cell = DayTime(precision, times[i].LengthMs); break;
            case 'F': cell = DayTime(precision, times[i].StopMs); break;
            case 'G': cell = music ? Duration(precision, e.Mix.Intro) : ""; break;
            case 'H': cell = music ? Duration(precision, e.Mix.Outro) : ""; break;
            case 'I': cell = Duration(precision, e.Mix.MixOut); break;
            case 'J': cell = music ? e.Style.str() : ""; break;
            case 'K': cell = music ? e.Language.str() : ""; break;
            case 'L': cell = music ? e.Mood.str() : ""; break;
            case 'M': cell = music ? e.Tempo.str() : ""; break;
            case 'N': cell = music ? e.Sex.str() : ""; break;
            case 'O': cell = music ? e.Mix.Liner.str() : ""; break;
            case 'P': cell = std::to_string(i + 1); break;
            // The callback gets the zero-based index, while column P shows it plus one; an empty
            // callback gives blank cells.
            case 'Q': cell = penalty ? penalty(static_cast<int>(i)) : ""; break;
            default: break;
            }
            row.push_back(std::move(cell));
        }
        text.Rows.push_back(std::move(row));
    }
    for (const std::string& word : words) {
        const int precision = PlayListViewNumber(word, 0);
        // Only start and stop columns carry the total, each in its own word's precision.
        text.Total.push_back(word[0] == 'D' || word[0] == 'F' ? DayTime(precision, total) : "");
    }
    return text;
}

TColor HourRowColor(const TMediaFileRec& e)
{
    // Tested before the kind, so a command or jingle without a path is red too.
    if (e.Path.empty())
        return RGB(255, 0, 0);
    switch (e.Kind) {
    case etVoiceTrack: return RGB(128, 255, 128);
    case etJingle: return RGB(160, 255, 255);
    case etUnderlay: return RGB(192, 192, 64);
    case etCommand: return RGB(255, 192, 192);
    default: return kRowPlain;
    }
}

TColor HourCellColor(const TMediaFileRec& e, int column)
{
    if (!e.Path.empty() && !e.Mix.Liner.empty() && (column == 1 || column == 2))
        return RGB(255, 255, 128);
    return HourRowColor(e);
}
