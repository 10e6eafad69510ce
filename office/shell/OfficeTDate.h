#pragma once

// The office program's date texts on top of the current-date record: long dates with the
// month in the genitive and weekday names from the language file.

#include <array>
#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"

class QDate;

// "января" ... "декабря".
extern const std::array<std::string_view, 12> MonthNames;

// "05 марта 2024".
std::string DateToLongText(TDateTime date);
// Day 0 Monday ... 6 Sunday: the [Constants] text "Day.<day + 1>", else the date formatting's
// long weekday name; empty for any other number.
std::string DayName(int day);
// Likewise with "DaySh.<day + 1>" and the short name.
std::string DayShortName(int day);

// A day of the date edits and the day number the tables keep (its time of day dropped).
QDate ToQDate(TDateTime date);
TDateTime FromQDate(const QDate& date);
