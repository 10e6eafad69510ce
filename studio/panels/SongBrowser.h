#pragma once

// The music library page's logic apart from its window: the songs of BaseSong narrowed by two
// freely chosen song fields (root and second), hidden categories left out, a title filter,
// three orders, and the song handed to the hour playlist or to pre-listening with its path
// under the music folder. It only reads the table.

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "shared/media/SongCard.h"
#include "studio/onair/AirBlocks.h"
#include "studio/panels/ElementBrowsers.h"

inline constexpr int SongFieldCount = 12;

// The two field codes kept apart: equal codes move the second one on (the last wraps).
void CheckFieldCodes(int& root, int& second);

// The lines of the song information strip: the left column, then the right one.
enum TSongInfoLine : int {
    siPath,
    siArtist,
    siCategory,
    siStyle,
    siMood,
    siTempo,
    siLangSex,
    siAdded,
    siUsed,
    siIntroOutro,
    siTime,
    SongInfoLineCount
};
// A caption of the page's language section by key, with its built-in default.
using TSongInfoCaption = std::function<std::string(const char* key, const char* fallback)>;
// Each line is its caption, a blank and the song's value; without a song the values are
// empty and the intro and outro line is empty as a whole.
std::array<std::string, SongInfoLineCount> SongInfoLines(const TSongCard* song,
                                                         const TSongInfoCaption& caption);
// The last use of a song: its date and hour in the "FormatUsed" form, "|-> hour <-|" for a
// reserved date, "---" when it was never used.
std::string SongUsedText(double lastUse, const std::string& format);

class TSongBrowser {
public:
    int Root = sfArtist;
    int Second = sfCategory;
    // The chosen values; empty: any value.
    std::string RootValue;
    std::string SecondValue;
    std::vector<TFilterValue> RootValues;  // in the order read
    std::vector<TFilterValue> SecondValues;
    std::vector<TSongCard> Songs;
    int SortMode = 0;       // 0 title, 1 play length, 2 last use
    std::string Filter;     // upper case, without quotes and apostrophes
    bool Filtered = false;  // the filter left a song out

    void LoadRoot();
    void LoadSecond();
    // Loads the songs; `stop` is asked between rows and ends the load with no songs.
    void LoadSongs(const std::function<bool()>& stop = {});
    void Sort();
    // The song with its path under the music folder, kind music.
    TMediaFileRec Element(int index) const;
    TAirBlockPtr Block(int index) const;
    // The filter as typed, without double quotes and apostrophes, in upper case.
    static std::string CleanFilter(const std::string& typed);

private:
    std::set<std::string> LoadHidden() const;
    std::vector<TFilterValue> LoadValues(int code, const std::string& whereColumn,
                                         const std::string& whereValue,
                                         const std::set<std::string>& hidden) const;
};
