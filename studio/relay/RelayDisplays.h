#pragma once

// What the relay frame shows, computed without the frame: the detector's status text, the
// state of a source column and the remote value that sums the columns up.

#include <array>
#include <cstdint>
#include <string>

// States of a source column.
enum TColumnState : uint8_t {
    csNone = 0,
    csFault = 1,
    csIdle = 3,
    csLive = 4,
    csSilence = 5,
    csNew = 6,
};

// The built-in status texts of the detector, by index (see StatusTextIndex).
inline constexpr std::array<const char*, 5> kDetectorStatusTexts = {
    "Поиск влета", "Поиск вылета", "Сведение", "Эмуляция", "Отключен"};
// Index of the status text for the detector's override and mode.
int StatusTextIndex(int override, int mode);

// A column's state from the source's module group (CheckTheGroup) and the age of its data.
TColumnState SourceColumnState(int group, uint64_t dataAgeMs);

// "RR": four bits a source, source 0 lowest.
int RemoteColumns(const std::array<TColumnState, 4>& states);

// The status panel's count-down to a pending recognition: a negative count of seconds.
std::string PendingCountdown(uint64_t now, uint64_t due);

// The info strip of the relay title: its line, the time in the right box (minutes, seconds
// and tenths; negative while the title still runs), how much of the left part the progress
// covers (0..1) and whether the title is over.
struct TTitleStrip {
    std::string Line;
    std::string Time;
    double Progress = 0;
    bool Over = true;
    bool HasLength = false;
};
// `arrivedMs` and `lengthMs` of the title, 0 before the first one.
TTitleStrip TitleStrip(const std::string& line, uint64_t arrivedMs, uint64_t lengthMs,
                       uint64_t nowMs);

// The channel view's name in the sample grid, or the load state's mark.
std::string SampleViewText(int loadState, int view);

// Width of the relay frame's vertical meter: 7 pixels a bar for one or two bars, and the
// column of its marks when they are shown (18 pixels, or more when the font's "-90" needs
// it), at least 14 in all.
int VerticalMeterWidth(bool mono, bool marksShown, int marksTextWidth);
