#pragma once

#include <string>
#include <string_view>

// The office's own conversions that the records need for their table mapping, kept at this
// level so that the records and the office module share one implementation.

// Parallel case tables, 64 characters each: Latin, Russian with Ё, Ukrainian (І, Є, Ї, Ґ),
// and a final "0" that maps to itself.
extern const std::string_view LowerLetters;
extern const std::string_view UpperLetters;

// days × 86400; a negative value gives 0.
double DaysToSeconds(double days);
// Seconds as a date-time (days added for more than a day): rounded to four decimals
// (halves to even) and cut to whole milliseconds. ERangeError when the days exceed 16 bits.
double SecondsToTime(double seconds);
// Letters of LowerLetters become their partners in UpperLetters; everything else stays.
// Used for every stored song path.
std::string UpperCaseText(std::string_view text);
// First letter of each word upper, the rest lower, by the same tables; blanks, digits and
// $&(),-./?[]\_`~ separate words.
std::string CapitalizeWords(std::string_view text);
