#pragma once

// The air week (WeekAir): a day template for each weekday, dated days and special modes, and
// the reserved day numbers those rows use.

#include <array>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "shared/station/StationCodes.h"

inline constexpr int kLastUserDay = 73034;  // 15.12.2099, the last date a user enters

struct TDatedDay {
    double Day = 0;
    std::string Pattern;
};

struct TAirWeek {
    std::array<std::string, 7> Weekdays;                 // 0 Monday .. 6 Sunday
    std::array<std::string, kSpecialModeCount + 1> Modes;  // index = mode 1..5
    std::vector<TDatedDay> Dated;                        // in date order
};

TAirWeek ReadAirWeek();
// The only writer of WeekAir: a weekday 0..6, a dated day or a mode's reserved day gets the
// template, or loses its row without one. A row of the standby day goes with the same change.
bool ReplaceWeekAir(double day, const std::string& pattern);
// The day number of a date typed by the user; false (after the error) for a text that is no
// date, a date past 15.12.2099, or one of the first days 0..6 (their numbers mark weekday rows).
bool ParseAirDate(const std::string& text, int& day);
// The weekday 0 Monday .. 6 Sunday of a day number.
int AirWeekday(double day);
