#pragma once

#include <string>
#include <string_view>

// The few office conversions the records need for their table mapping. The office keeps its
// own module of them above this layer; these follow the same rules and stay private to the
// records (own namespace, so the two never meet at link time).
namespace MediaConversions {

// days × 86400; a negative value gives 0.
double DaysToSeconds(double days);
// Seconds as a time of day (days added for more than a day): rounded to four decimals
// (halves to even) and cut to whole milliseconds. ERangeError when the days exceed 16 bits.
double SecondsToTime(double seconds);
// The office's upper-casing of stored paths: Latin, Russian (with Ё) and Ukrainian (І, Є, Ї,
// Ґ) letters only; every other character stays.
std::string UpperCaseText(std::string_view text);

}  // namespace MediaConversions
