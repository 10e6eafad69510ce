/*
 * Turns SQL values into the form a column kind stores or compares, reads dates, times and logicals
 * from text, and writes values as SQL literals. ToColumnValue and ToComparableValue both go
 * through Convert, which picks a converter by kind; they differ in the strict flag, which decides
 * whether a misfit throws or passes on. Dates travel as whole days from 30 December 1899, times as
 * milliseconds of the day, numbers and timestamps as doubles. The text readers write their result
 * only on success, so a converter can try one after another. Nothing is kept between calls.
 */
#include "platform/db/sql/SqlValue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"

namespace {

// Paradox day 1 is 1 January 0001; the last day we accept is 31 December 9999.
constexpr int64_t FirstDay = -693593;
constexpr int64_t LastDay = 2958465;
constexpr int64_t MsPerDay = 86400000;

// False for an empty string too, so std::stoi in ParseIsoDate never meets a part without digits.
bool AllDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// y-m-d, which the d.m.y reader of the runtime does not take.
bool ParseIsoDate(std::string_view text, int64_t& days)
{
    size_t first = text.find('-');
    // The year must have exactly four characters. "05-06-2020" has its first dash at 2 and is left
    // to the runtime's reader.
    if (first != 4)
        return false;
    size_t second = text.find('-', first + 1);
    if (second == std::string_view::npos)
        return false;
    std::string_view y = text.substr(0, first);
    std::string_view m = text.substr(first + 1, second - first - 1);
    std::string_view d = text.substr(second + 1);
    // Month and day may have one digit ("2024-1-5"). The length limits also turn away a time after
    // the day and keep std::stoi from overflowing.
    if (!AllDigits(y) || !AllDigits(m) || !AllDigits(d) || m.size() > 2 || d.size() > 2)
        return false;
    TDateTime value = 0;
    if (!TryEncodeDate(std::stoi(std::string(y)), std::stoi(std::string(m)),
                       std::stoi(std::string(d)), value))
        return false;
    days = static_cast<int64_t>(value);
    return true;
}

bool ParseLogical(std::string_view text, int64_t& result)
{
    std::string upper = UpperCaseAscii(Trim(text));
    if (upper == "TRUE" || upper == "T" || upper == "1" || upper == "YES") {
        result = 1;
        return true;
    }
    if (upper == "FALSE" || upper == "F" || upper == "0" || upper == "NO") {
        result = 0;
        return true;
    }
    return false;
}

// The day of a TDateTime; before 30.12.1899 the whole part still names the day.
int64_t WholeDays(double dateTime) { return static_cast<int64_t>(std::trunc(dateTime)); }

// The fraction counts forward from midnight even when the number is negative: -1.25 gives 0.25,
// which is 21600000 ms or 06:00. The remainder keeps a fraction that rounds up to a full day below
// MsPerDay, as 0.
int64_t TimeOfDayMs(double dateTime)
{
    double fraction = std::fabs(dateTime - std::trunc(dateTime));
    return std::llround(fraction * MsPerDay) % MsPerDay;
}

std::string Describe(const SqlValue& value)
{
    if (IsNull(value))
        return "NULL";
    if (auto* i = std::get_if<int64_t>(&value))
        return IntToStr(*i);
    if (auto* d = std::get_if<double>(&value))
        return FloatToStr(*d);
    return "\"" + std::get<std::string>(value) + "\"";
}

const char* KindName(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Alpha: return "Alpha";
    case ColumnKind::Short: return "Short";
    case ColumnKind::Long: return "Long";
    case ColumnKind::AutoInc: return "AutoInc";
    case ColumnKind::Number: return "Number";
    case ColumnKind::Money: return "Money";
    case ColumnKind::Bcd: return "BCD";
    case ColumnKind::Logical: return "Logical";
    case ColumnKind::Date: return "Date";
    case ColumnKind::Time: return "Time";
    case ColumnKind::Timestamp: return "Timestamp";
    case ColumnKind::Memo: return "Memo";
    case ColumnKind::Blob: return "Blob";
    case ColumnKind::Bytes: return "Bytes";
    case ColumnKind::Unknown: break;
    }
    return "Unknown";
}

[[noreturn]] void CannotConvert(const SqlValue& value, ColumnKind kind)
{
    throw EConvertError(std::string(Describe(value)) + " is not a valid " + KindName(kind) +
                        " value");
}

[[noreturn]] void OutOfRange(const SqlValue& value, ColumnKind kind)
{
    throw ERangeError(std::string(Describe(value)) + " is out of range for a " +
                      KindName(kind) + " column");
}

// The limit is compared with the absolute value, so it is the same on both sides: a Short takes
// -32767 to 32767, and -32768 is refused.
int64_t IntegerLimit(ColumnKind kind) { return kind == ColumnKind::Short ? 32767 : 2147483647; }

// One value on its way to a column's kind. `strict` (a value to store) throws where the
// comparison form keeps the value as it is, for SQLite to compare as given.
struct Conversion {
    // Held by reference, and the pointers below point into it, so a Conversion must not outlive
    // the value. It has to stay the first member because their initializers read it.
    const SqlValue& value;
    ColumnKind kind;
    bool strict;
    // Convert returns nulls before it builds a Conversion, so the converters take a value that is
    // neither integer nor real to be text and dereference this pointer unchecked.
    const std::string* text = std::get_if<std::string>(&value);
    const int64_t* integer = std::get_if<int64_t>(&value);
    const double* real = std::get_if<double>(&value);

    bool BlankText() const { return text && Trim(*text).empty(); }
    SqlValue Fail() const
    {
        if (strict)
            CannotConvert(value, kind);
        return value;
    }
    // Unlike Fail, this does not end the conversion: in comparison form an out-of-range value is
    // still converted and returned.
    void CheckRange(bool inside) const
    {
        if (strict && !inside)
            OutOfRange(value, kind);
    }
};

SqlValue ToAlpha(const Conversion& c, int size)
{
    // Only a value to store is cut to the column size; a comparison keeps the whole text, so
    // "abcdef" does not turn into "abc" and match it.
    if (c.text)
        return c.strict && size > 0 ? CharLeft(*c.text, static_cast<size_t>(size)) : *c.text;
    return c.integer ? IntToStr(*c.integer) : FloatToStr(*c.real);
}

SqlValue ToInteger(const Conversion& c)
{
    if (c.integer) {
        c.CheckRange(std::llabs(*c.integer) <= IntegerLimit(c.kind));
        return *c.integer;
    }
    // Blank text becomes an empty value, not an error, here and in the other converters except
    // ToAlpha.
    if (c.BlankText())
        return SqlValue{};
    double number = 0;
    if (c.real)
        number = *c.real;
    else if (!TryStrToFloat(*c.text, number))
        return c.Fail();
    // 3.0 and "3" pass, 3.5 fails. NaN differs from itself and infinity exceeds the bound, so both
    // fail here, before the cast to int64_t, which is undefined for numbers that do not fit.
    if (number != std::trunc(number) || std::fabs(number) > 9.2e18)
        return c.Fail();
    const auto result = static_cast<int64_t>(number);
    c.CheckRange(std::llabs(result) <= IntegerLimit(c.kind));
    return result;
}

// Numbers and timestamps: kept as doubles, texts read by `parse`.
SqlValue ToReal(const Conversion& c, bool (*parse)(std::string_view, double&))
{
    // For a timestamp column an integer is a day number, so it means midnight of that day.
    if (c.integer)
        return static_cast<double>(*c.integer);
    if (c.real)
        return *c.real;
    if (c.BlankText())
        return SqlValue{};
    double number = 0;
    if (!parse(*c.text, number))
        return c.Fail();
    return number;
}

SqlValue ToLogical(const Conversion& c)
{
    // Every nonzero number counts as true, while text must be one of the words ParseLogical knows:
    // the number 2 gives 1, the text "2" fails.
    if (c.integer)
        return static_cast<int64_t>(*c.integer != 0);
    if (c.real)
        return static_cast<int64_t>(*c.real != 0);
    if (c.BlankText())
        return SqlValue{};
    int64_t flag = 0;
    if (!ParseLogical(*c.text, flag))
        return c.Fail();
    return flag;
}

SqlValue ToDate(const Conversion& c)
{
    int64_t days = 0;
    if (c.integer) {
        days = *c.integer;
    } else if (c.real) {
        days = WholeDays(*c.real);
    } else {
        if (c.BlankText())
            return SqlValue{};
        double stamp = 0;
        // Text that is no date may still be a timestamp, whose time is dropped: "2024-01-05 10:30"
        // gives day 45296.
        if (!ParseSqlDate(*c.text, days)) {
            if (!ParseSqlTimestamp(*c.text, stamp))
                return c.Fail();
            days = WholeDays(stamp);
        }
    }
    c.CheckRange(days >= FirstDay && days <= LastDay);
    return days;
}

SqlValue ToTime(const Conversion& c)
{
    int64_t ms = 0;
    // An integer is taken as milliseconds, a real as a fraction of a day: 0.5 gives 43200000. The
    // day part of a real is ignored.
    if (c.integer) {
        ms = *c.integer;
    } else if (c.real) {
        ms = TimeOfDayMs(*c.real);
    } else {
        if (c.BlankText())
            return SqlValue{};
        if (!ParseSqlTime(*c.text, ms))
            return c.Fail();
    }
    c.CheckRange(ms >= 0 && ms < MsPerDay);
    return ms;
}

SqlValue Convert(const SqlValue& value, ColumnKind kind, int size, bool strict)
{
    if (IsNull(value))
        return value;
    const Conversion c{value, kind, strict};
    switch (kind) {
    case ColumnKind::Alpha: return ToAlpha(c, size);
    case ColumnKind::Short:
    case ColumnKind::Long:
    case ColumnKind::AutoInc: return ToInteger(c);
    case ColumnKind::Number:
    case ColumnKind::Money:
    case ColumnKind::Bcd: return ToReal(c, TryStrToFloat);
    case ColumnKind::Logical: return ToLogical(c);
    case ColumnKind::Date: return ToDate(c);
    case ColumnKind::Time: return ToTime(c);
    case ColumnKind::Timestamp: return ToReal(c, ParseSqlTimestamp);
    case ColumnKind::Memo:
    case ColumnKind::Blob:
    case ColumnKind::Bytes:
    case ColumnKind::Unknown: break;
    }
    // Memo, Blob, Bytes and Unknown values pass unchanged, even in strict mode.
    return value;
}

}  // namespace

// Logical, Date and Time values are also held as int64_t, but they do not count as integer kinds.
bool IsIntegerKind(ColumnKind kind)
{
    return kind == ColumnKind::Short || kind == ColumnKind::Long || kind == ColumnKind::AutoInc;
}

bool IsFloatKind(ColumnKind kind)
{
    return kind == ColumnKind::Number || kind == ColumnKind::Money || kind == ColumnKind::Bcd;
}

// Memo counts as text here although Convert, unlike for Alpha, does not turn numbers into text for
// it.
bool IsTextKind(ColumnKind kind) { return kind == ColumnKind::Alpha || kind == ColumnKind::Memo; }

bool ParseSqlDate(std::string_view text, int64_t& days)
{
    std::string trimmed = Trim(text);
    if (ParseIsoDate(trimmed, days))
        return true;
    TDateTime value = 0;
    // A separator is required, so a bare number such as "12" is never read as a date.
    if (trimmed.find_first_of(".-/") == std::string::npos || !TryStrToDate(trimmed, value))
        return false;
    days = WholeDays(value);
    return true;
}

bool ParseSqlTime(std::string_view text, int64_t& msOfDay)
{
    std::string trimmed = Trim(text);
    TDateTime value = 0;
    // The colon is required for the same reason: "12" alone is not a time.
    if (trimmed.find(':') == std::string::npos || !TryStrToTime(trimmed, value))
        return false;
    msOfDay = TimeOfDayMs(value);
    return true;
}

bool ParseSqlTimestamp(std::string_view text, double& dateTime)
{
    std::string trimmed = Trim(text);
    size_t blank = trimmed.find(' ');
    int64_t days = 0;
    int64_t ms = 0;
    // Without a blank the text must be a date and the time stays 0, midnight.
    if (blank == std::string::npos) {
        if (!ParseSqlDate(trimmed, days))
            return false;
    } else if (!ParseSqlDate(trimmed.substr(0, blank), days) ||
               !ParseSqlTime(trimmed.substr(blank + 1), ms)) {
        return false;
    }
    double fraction = static_cast<double>(ms) / MsPerDay;
    // Before day 0 the time is subtracted so that the whole part keeps naming the day. Day -1 at
    // 06:00 is -1.25, which WholeDays and TimeOfDayMs split back into -1 and 21600000; adding
    // would give -0.75, which reads as day 0 at 18:00.
    dateTime = days >= 0 ? days + fraction : days - fraction;
    return true;
}

SqlValue ToColumnValue(const SqlValue& value, ColumnKind kind, int size)
{
    return Convert(value, kind, size, true);
}

SqlValue ToComparableValue(const SqlValue& value, ColumnKind kind)
{
    // Size 0 means no cut, and without strict neither Fail nor CheckRange throws.
    return Convert(value, kind, 0, false);
}

std::string SqlLiteral(const SqlValue& value)
{
    if (IsNull(value))
        return "NULL";
    if (auto* i = std::get_if<int64_t>(&value))
        return std::to_string(*i);
    if (auto* d = std::get_if<double>(&value)) {
        char buffer[40];
        // Seventeen significant digits are enough to read the same double back. 7.0 prints as "7",
        // which gets ".0" below; otherwise 7/2 would give 3 in SQLite.
        std::snprintf(buffer, sizeof buffer, "%.17g", *d);
        std::string text = buffer;
        // Keep it a real for SQLite, so that integer division does not creep in.
        if (text.find_first_of(".eEn") == std::string::npos)
            text += ".0";
        return text;
    }
    std::string quoted = "'";
    for (char c : std::get<std::string>(value)) {
        quoted += c;
        // A quote inside the text is doubled, as SQL requires: O'Neil becomes 'O''Neil'.
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}
