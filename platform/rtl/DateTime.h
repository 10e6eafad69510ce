#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Days since 30.12.1899 with the time of day as the fraction, as the stored tables and
// the reserved day numbers (73050 = 31.12.2099) expect. Negative values count back from
// that day; the fraction is then still the time of day (the original's convention).
using TDateTime = double;

inline constexpr double HoursPerDay = 24;
inline constexpr double MinsPerDay = 24 * 60;
inline constexpr double SecsPerDay = 24 * 60 * 60;
inline constexpr double MSecsPerDay = 24 * 60 * 60 * 1000.0;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

// Years 1..9999. Throws EConvertError for a date that does not exist.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
void DecodeDate(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day);

// Hours 0..23, minutes and seconds 0..59, milliseconds 0..999; throws EConvertError otherwise.
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
// Decodes the time of day to the nearest millisecond.
void DecodeTime(TDateTime value, uint16_t& hour, uint16_t& min, uint16_t& sec, uint16_t& msec);

// Sunday = 1 ... Saturday = 7.
int DayOfWeek(TDateTime value);

// The same day of the month `months` later (or earlier); a day that does not exist in the
// target month becomes its last day. The time of day is kept.
TDateTime IncMonth(TDateTime value, int months = 1);

// The whole day (time dropped) and the time of day (day dropped).
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// From the current clock (platform/rtl/Clock.h).
TDateTime Now();
TDateTime Date();
TDateTime Time();

// The original runtime's patterns: d dd ddd dddd (Russian day names), m mm mmm mmmm (Russian
// month names, nominative), yy yyyy, h hh, n nn, s ss, z zzz, am/pm, "c" (date and time),
// ddddd (short date), t/tt (short/long time), '/' the date separator ".", ':' the time
// separator, "..." and '...' literal text. "m" after "h" means minutes.
std::string FormatDateTime(std::string_view pattern, TDateTime value);

// dd.mm.yyyy, hh:nn:ss and both joined by a blank (time left out when it is midnight).
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value);

// Reads d.m.y (year of 2 or 4 digits; "/" and "-" also separate) and h:n[:s[.z]].
bool TryStrToDate(std::string_view text, TDateTime& result);
bool TryStrToTime(std::string_view text, TDateTime& result);
// Throw EConvertError on a text that is not a date/time.
TDateTime StrToDate(std::string_view text);
TDateTime StrToTime(std::string_view text);
