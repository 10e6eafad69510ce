#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/ui/Graphics.h"

class QListWidget;
class TImage;
class TStringGrid;

// The toolbox both programs call everywhere. Where the office program's build differed,
// the behaviour follows ProgramKind() (shared/ProgramKind.h).

// --- Ticks and idle steps -------------------------------------------------------------
// Milliseconds from the clock's 32-bit tick, counting its wraps, so the value never goes
// back. It must be called at least once every 49.7 days (the main timers call it often).
uint64_t TickCount64();

// Unless forced, does nothing (false) when no more than 100 ms passed since the last idle
// step that ran. Otherwise sleeps 10 ms (20 ms in the office program), processes all
// pending events and returns true. Long loops call it once per item.
bool IdleStep(bool force = false);
// Sleeps, then processes all pending events.
void Delay(int milliseconds);
// The phase of an indicator blinking at 1..10 Hz (clamped).
bool BlinkPhase(int frequency);

// --- Paths and folders ----------------------------------------------------------------
// Folders of the settings are stored paths ending in "\"; a folder of the disk that
// already ends in "/" counts as ended too.
std::string IncludeBackslash(std::string_view path);
// One trailing "\" (or "/", unless it is the whole path) removed.
std::string ExcludeBackslash(std::string_view path);
// True when the folder (a stored path) exists; otherwise asks ("ConfirmCreateFolder" with
// the description and the folder) and creates it with its parents; a failed creation is
// reported ("ErrorCreateFolder") and gives false. Without a language service it asks
// nothing and creates nothing.
bool EnsureFolder(std::string_view description, std::string_view folder);

// --- Lists of records -----------------------------------------------------------------
// A list of records it owns; the variable that holds it may hold none.
template <typename T>
using TRecordList = std::vector<std::unique_ptr<T>>;

// Releases every record from the last to the first and empties the list; when asked, the
// list itself goes too. Nothing when the variable holds no list.
template <typename T>
void FreeListItems(std::unique_ptr<TRecordList<T>>& list, bool freeList)
{
    if (!list)
        return;
    while (!list->empty())
        list->pop_back();
    if (freeList)
        list.reset();
}

// The halving search of a sorted list: compareAt(i) compares the item at i with the key
// (negative: the item sorts before it, 0: equal, positive: after). The index of an equal
// item, -1 when there is none.
int ListBinarySearchIndex(int count, const std::function<int(int index)>& compareAt);

template <typename List, typename Key, typename Compare>
int ListBinarySearch(const List* list, const Key& key, Compare compare)
{
    if (!list)
        return -1;
    return ListBinarySearchIndex(static_cast<int>(list->size()),
                                 [&](int i) { return compare((*list)[static_cast<size_t>(i)], key); });
}

// --- Numbers and levels ---------------------------------------------------------------
double AbsDiff(double a, double b);
double AbsDelta(double a, double b);
double Exp10(double x);
// The level of a sample in dB of full scale (128 for 8-bit audio, else 32768).
double LevelToDb(int sample, bool eightBit);

// --- Time -----------------------------------------------------------------------------
double DateTimeToSeconds(TDateTime value);
// ERangeError beyond 65535 days.
TDateTime SecondsToDateTime(double seconds);
int64_t DateTimeToMs(TDateTime value);
// The time texts of every grid and label; see the mode table in Engine.cpp. Values beyond
// 65535 days (DayTimeToText) or 2^31 seconds (DurationToText) raise ERangeError; an
// unknown mode gives "!FORMAT!".
// A time split into days, hours, minutes, seconds, tenths and milliseconds.
struct TTimeParts {
    int64_t d = 0;
    int64_t h = 0;
    int64_t m = 0;
    int64_t s = 0;
    int64_t t = 0;
    int64_t ms = 0;
};
// A number of milliseconds split into days, hours, minutes, seconds, tenths and milliseconds.
TTimeParts SplitMilliseconds(int64_t milliseconds);
// Days plus the time of day of the parts (tenths ignored).
TDateTime PartsToDateTime(const TTimeParts& parts);
// The whole milliseconds of a non-negative number of seconds, cut as decimal arithmetic cuts
// them: 1.001 s, held as 1.000999..., is 1001 ms, not 1000.
int64_t WholeMilliseconds(double seconds);
// The time-text modes both families of time texts share (0 to 6 and 8, hours counting the
// days where the mode says so); "!FORMAT!" for any other mode.
std::string FormatTimeParts(int mode, const TTimeParts& parts);
std::string DayTimeToText(int mode, TDateTime value);
std::string DurationToText(int mode, double seconds);

// --- Texts ----------------------------------------------------------------------------
std::string UpperText(std::string_view text);
// Every byte as two lower-case hexadecimal digits.
std::string TextToHex(std::string_view bytes);
int HexDigitValue(char c);
// The access passwords' stored form: the first 16 characters (code page 1251) XOR-ed with
// a fixed table, as hexadecimal digits. Not a protection, only what stored settings hold.
std::string ScrambleText(std::string_view text);
std::string UnscrambleText(std::string_view hex);
std::string Unquote(std::string_view text);
std::string QuotesToApostrophes(std::string_view text);
// Words are maximal runs of characters other than the separator ('\0' means a blank).
int WordCount(std::string_view text, char separator);
std::string ExtractWord(std::string_view text, int n, char separator);
// The 1-based character position of the n-th word's first character; 0 when none.
int WordPos(std::string_view text, int n, char separator);

// --- Colours and drawing --------------------------------------------------------------
TColor ContrastTextColor(TColor color);
TColor ScaleColor(TColor color, double factor);
void FillGradient(TCanvas& canvas, TRect rect, TColor topColor, TColor bottomColor);
// Lines separated by "\r"; leading control characters of a line: \x01 right-align,
// \x02 centre, \x03 + four bytes a big-endian colour, \x04 bold, \x05 regular.
void DrawMarkedText(TCanvas& canvas, const TRect& rect, std::string_view text, bool centreVertically);
// Gives the image's bitmap the control's size and, when asked, fills it with the colour.
void ImageFitBitmap(TImage* image, TColor color, bool fill);

// --- String grids and list boxes ------------------------------------------------------
void GridClear(TStringGrid& grid);
void GridSetColPercents(TStringGrid* grid, std::initializer_list<int16_t> percents);
void GridSelectRow(TStringGrid& grid, int row);
void GridPaintCell(TStringGrid& grid, int col, int row, const TRect& rect, uint8_t state,
                   TColor selectionColor, bool centred, bool bold);
bool GridFindPrefix(std::string_view text, TStringGrid& grid, int col);
bool ListBoxFindPrefix(QListWidget& listBox, std::string_view text);
