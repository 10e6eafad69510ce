#pragma once

// The office program's shared types, constants and small routines: numbers, seconds and
// date-time values, time texts, its own upper-casing and word capitalisation, folder checks,
// window places, header colours, the halving search and the table paths (quoting for SQL and
// the extension tests come from the station layer). The shared utilities have routines of the
// same kind; these differ from them where the office always differed, so the two sets stay apart.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"
#include "platform/ui/Graphics.h"
#include "shared/Engine.h"
#include "shared/media/MediaConversions.h"
#include "shared/station/StationCodes.h"
#include "shared/station/StationTypes.h"

class QComboBox;
class TAPHeadLabel;
class TIniFile;

// --- Constants --------------------------------------------------------------------------
inline constexpr std::string_view UnknownText = "-?UNKNOWN?-";
inline constexpr std::string_view ExplorerText = "-?Проводник?-";
// The standby list (0) and the special modes 1..5, for the reserved days SpecialModeDay(k).
inline constexpr const auto& SpecialModeNames = kReservedListNames;
extern const std::array<std::string_view, 9> WindowSectionNames;

// The program's version, filled once at start-up from the version information.
struct TMainVersion {
    int32_t Major = 0;
    int32_t Minor = 0;
    int32_t Release = 0;
    int32_t Build = 0;
    std::string Text;    // "major.minor.release"
    std::string Suffix;
};
extern TMainVersion MainVersion;

// --- Numbers ----------------------------------------------------------------------------
double MaxFloat(double a, double b);
double MinFloat(double a, double b);
// 1 when a > b, -1 when a < b, 0 when equal.
int CompareFloat(double a, double b);
// The time of day rebuilt from some of its parts: 0 and 4 all, 1 without milliseconds,
// 2 hours and minutes, 3 minutes and seconds, 6 minutes, seconds and milliseconds; any other
// mode gives 0.
TDateTime TruncTime(int mode, TDateTime value);
// The office's time texts (modes 0..10, see OfficeTypes.cpp); "!FORMAT!" for other modes.
// ERangeError when the days exceed 16 bits.
std::string TimeToText(int mode, TDateTime value);
std::string SecondsToText(int mode, double seconds);
// Each of red, green and blue drawn from 0, 32, ..., 224, 255.
TColor RandomColor();
// "RRGGBB", upper-case digits.
std::string ColorToHex(TColor color);
// 0 Monday ... 6 Sunday.
int DayOfWeekMon0(TDateTime date);

// --- Texts ------------------------------------------------------------------------------
// An empty box text becomes the first item; then the first item equal to the text (trimmed,
// upper-cased) is selected, else the first. Nothing on an empty box.
void MatchComboText(QComboBox& box);

// --- Files and folders ------------------------------------------------------------------
// Creates the folder (a stored path) with its missing parents; true when it exists
// afterwards. A path of two characters or less counts as existing.
bool ForceFolder(std::string_view path);
// True for an empty or existing folder; otherwise asks to create it and creates it.
bool CheckCreateFolder(std::string_view description, std::string_view folder);

// --- Lists ------------------------------------------------------------------------------
// The halving search of a sorted list; compare(item, key) negative, zero or positive.
template <typename List, typename Key, typename Compare>
int FindInSortedList(const List& list, const Key& key, Compare compare)
{
    return ListBinarySearch(&list, key, compare);
}

// --- Windows ----------------------------------------------------------------------------
// Screen and desktop sizes the stored window places are checked against.
struct TScreenArea {
    int ScreenWidth = 0;
    int ScreenHeight = 0;
    int DesktopWidth = 0;
    int DesktopHeight = 0;
};
TScreenArea CurrentScreenArea();

// Values in the order Left, Top, Width, Height, Splitter, Splitter2; 4, 5 or 6 of them. An
// index outside 0..8 reads or writes nothing. The product ini holds the places.
void ReadWindowPos(int index, std::span<int> values);
void WriteWindowPos(int index, std::span<const int> values);
// The same on a given ini and screen.
void ReadWindowPosFrom(TIniFile& ini, const TScreenArea& area, int index, std::span<int> values);
void WriteWindowPosTo(TIniFile& ini, int index, std::span<const int> values);

// Header colours by a state code (1..7, 100, 200, 201, 1024, 2048, others).
void SetHeadLabelStyle(TAPHeadLabel& label, int state);

// --- Paths ------------------------------------------------------------------------------
// Fills the table paths of the settings from their data folders and checks every data
// folder (asking to create missing ones); false when any check failed.
bool BuildTablePaths();
