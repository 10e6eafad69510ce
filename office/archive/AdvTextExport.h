#pragma once

// The advertising placements of a date range as plain text, one file a day named
// "YYYY-MM-DD.txt": every block becomes a start sting line, its spots in their order and an
// end sting line matching the start sting. Each line is the day's short date text, a blank,
// the block's long time text, a tab and the quoted path behind the marker "Pgiflxp*". The
// files are written in code page 1251 with CR LF line ends. Nothing is written to the tables.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

struct TAdvPlacement {
    TDateTime Date = 0;
    TDateTime Time = 0;  // the block's air time (fraction of the day)
    int Number = 0;      // position in the block
    std::string Path;    // the spot's file as stored, at most 160 characters
};

struct TAdvStings {
    std::vector<std::string> Starts;  // upper case, in the order of their names
    std::vector<std::string> Ends;
};

// Picks one of `count` (count > 0) stings; the export picks uniformly at random.
using TStingChooser = std::function<size_t(size_t count)>;
TStingChooser RandomStingChooser();

// Empty when the range may be exported, else the message to show.
std::string CheckAdvTextRange(TDateTime start, TDateTime end);
// The start and end stings of the sting tables.
TAdvStings LoadAdvStings();
// The placements of executed orders between the two days (both included), ordered by time
// and then by position in the block.
std::vector<TAdvPlacement> LoadAdvPlacements(TDateTime start, TDateTime end);

// The end sting of a start sting: its "OUT." form when the end list holds it, else one
// chosen; empty when there is no end sting at all.
std::string MatchingEndSting(const std::string& start, const TAdvStings& stings,
                             const TStingChooser& choose);
// One line in the program's text (UTF-8), or empty for a path that is empty once one
// leading backslash is removed.
std::string AdvTextLine(TDateTime day, TDateTime time, const std::string& path);
// The lines of one day. A block gets stings only when there are start stings: without them
// its spots stand alone, and without end stings it has no end line.
std::vector<std::string> AdvTextDayLines(TDateTime day,
                                         const std::vector<TAdvPlacement>& placements,
                                         const TAdvStings& stings, const TStingChooser& choose);
// "YYYY-MM-DD.txt" in the folder.
std::filesystem::path AdvTextFileName(const std::filesystem::path& folder, TDateTime day);

// What a finished export tells: how many day files it wrote, which, and into which folder.
std::string AdvTextWrittenText(const std::filesystem::path& folder, TDateTime start, TDateTime end);

// Writes one file a day from start to end into the folder (created when missing); each file
// goes through a temporary file put in its place. Empty on success, else the message naming
// the file that could not be written; the days before it stay written. `progress` gets the
// percentage before each day.
std::string WriteAdvTextDays(const std::filesystem::path& folder, TDateTime start, TDateTime end,
                             const std::vector<TAdvPlacement>& placements, const TAdvStings& stings,
                             const TStingChooser& choose,
                             const std::function<void(int percent)>& progress);
