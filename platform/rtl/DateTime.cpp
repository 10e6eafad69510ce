/*
 * Converts between day-number doubles, calendar fields and text. Decoding goes through SplitValue,
 * which rounds to whole milliseconds first, so the date, time and weekday of one value agree.
 * Encoding goes the other way, through DaysFromCivil shifted to the 30.12.1899 base. Formatting
 * decodes the value once and then walks the pattern, while parsing reads the fields and leaves
 * their ranges to TryEncodeDate and TryEncodeTime. The Try functions return false and leave the
 * result untouched on a refusal; their counterparts throw EConvertError.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

#include <array>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// 30.12.1899 counted from 01.01.1970.
constexpr int64_t kDelphiEpochFromUnix = -25569;
constexpr int64_t kMsPerDay = 86400000;

// Days from 01.01.1970 in the proleptic Gregorian calendar (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, so the leap day falls at its end. 29.02.2000 becomes year
    // 1999, era 4, yoe 399, doy 365 and doe 146096, which gives 11016 days from 1970, or 36585
    // from 30.12.1899.
    y -= m <= 2;
    // Division truncates towards zero; taking off 399 first makes negative years round down, which
    // keeps yoe within 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, using the same eras of 146097 days and years starting in March.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing by 365. The last one matters on the
    // final day of an era: for doe 146096 it leaves 145999 / 365 = 399, where 146000 would give
    // year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// The original splits a value by rounding it to whole milliseconds first, so a value a
// fraction of a millisecond before midnight belongs to the next day.
struct Split {
    int64_t day;      // whole days, towards zero
    int64_t msOfDay;  // 0 .. kMsPerDay - 1
};

// Day and time of day are taken from one rounded total, so a carry past midnight reaches both. For
// -1.25 the total is -108000000 ms: the day is -1 and the remainder, taken without its sign, is
// 21600000 ms or 06:00.
Split SplitValue(TDateTime value)
{
    // Rejects NaN and infinities, and keeps the product below 2.6e14 so that the conversion to
    // int64_t cannot overflow. The limit reaches past the year 9999, so DecodeDate still has to
    // check the year.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        throw EConvertError("Invalid date/time value");
    const auto total = static_cast<int64_t>(std::llround(value * static_cast<double>(kMsPerDay)));
    return {total / kMsPerDay, std::llabs(total) % kMsPerDay};
}

const std::array<const char*, 12> kShortMonthNames = {
    "янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};
const std::array<const char*, 12> kLongMonthNames = {
    "Январь", "Февраль", "Март", "Апрель", "Май", "Июнь",
    "Июль", "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
// Sunday comes first in both day tables, because they are indexed by DayOfWeek - 1.
const std::array<const char*, 7> kShortDayNames = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
const std::array<const char*, 7> kLongDayNames = {
    "воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"};

// A date outside the years 1 to 9999 decodes to month 0, which has no name.
const char* MonthName(const std::array<const char*, 12>& names, uint16_t month)
{
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

// Pads on the left with zeros; a value with more digits than asked for is written whole.
std::string Pad(int value, int digits)
{
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<size_t>(digits - static_cast<int>(text.size())), '0');
    return text;
}

// Changes A to Z only, so the bytes of non-ASCII text in a pattern pass through unchanged whatever
// the locale.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
}

// Counts how many times the (case-insensitive) letter repeats from `pos`.
size_t RunLength(std::string_view pattern, size_t pos)
{
    size_t n = 1;
    while (pos + n < pattern.size() && LowerAscii(pattern[pos + n]) == LowerAscii(pattern[pos]))
        ++n;
    return n;
}

// Only `text` is folded to lower case, so `prefix` must already be lower case.
bool StartsWithNoCase(std::string_view text, size_t pos, std::string_view prefix)
{
    if (pos + prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[pos + i]) != prefix[i])
            return false;
    return true;
}

// Holds one value decoded into its fields, so that nested patterns print the same moment. The
// constructor throws EConvertError for a value SplitValue refuses; the value itself is kept for
// the weekday.
class DateTimeFormatter {
public:
    explicit DateTimeFormatter(TDateTime value) : value_(value)
    {
        DecodeDate(value, year_, month_, day_);
        DecodeTime(value, hour_, min_, sec_, msec_);
    }

    void Append(std::string_view pattern, std::string& out, int depth)
    {
        // "c", "ddddd", "t" and "tt" expand to patterns; they never nest deeper than two.
        if (depth > 2)
            return;
        bool lastWasHour = false;
        // As in the original, an am/pm marker anywhere makes the hours count to 12.
        bool twelveHours = false;
        for (size_t i = 0; i < pattern.size(); ++i)
            twelveHours = twelveHours || StartsWithNoCase(pattern, i, "am/pm") || StartsWithNoCase(pattern, i, "a/p");
        size_t pos = 0;
        while (pos < pattern.size()) {
            const char c = pattern[pos];
            const char lower = LowerAscii(c);
            if (c == '"' || c == '\'') {
                const size_t end = pattern.find(c, pos + 1);
                // A quote that is never closed takes the rest of the pattern as literal text.
                const size_t stop = end == std::string_view::npos ? pattern.size() : end;
                out.append(pattern.substr(pos + 1, stop - pos - 1));
                pos = stop == pattern.size() ? stop : stop + 1;
                continue;
            }
            if (c == '/') {
                out += '.';
                ++pos;
                continue;
            }
            if (c == ':') {
                out += ':';
                ++pos;
                continue;
            }
            if (lower == 'a' && (StartsWithNoCase(pattern, pos, "am/pm") || StartsWithNoCase(pattern, pos, "a/p"))) {
                const bool full = StartsWithNoCase(pattern, pos, "am/pm");
                const bool pm = hour_ >= 12;
                if (full) {
                    // The marker is copied from the pattern, which keeps its letter case: with
                    // "AM/PM" at 15:00 the two characters from offset 3 give "PM".
                    const std::string_view token = pm ? pattern.substr(pos + 3, 2) : pattern.substr(pos, 2);
                    out.append(token);
                    pos += 5;
                } else {
                    out += pm ? pattern[pos + 2] : pattern[pos];
                    pos += 3;
                }
                continue;
            }
            const size_t n = RunLength(pattern, pos);
            switch (lower) {
            case 'y':
                out += n <= 2 ? Pad(year_ % 100, 2) : Pad(year_, 4);
                break;
            case 'm':
                // "hh:mm" prints minutes, but three or more letters still mean the month name.
                // This run also clears lastWasHour, so a second "mm" after it is the month again.
                if (lastWasHour && n <= 2)
                    out += Pad(min_, n == 1 ? 1 : 2);
                else if (n == 1)
                    out += std::to_string(month_);
                else if (n == 2)
                    out += Pad(month_, 2);
                else if (n == 3)
                    out += MonthName(kShortMonthNames, month_);
                else
                    out += MonthName(kLongMonthNames, month_);
                break;
            case 'd':
                if (n == 1)
                    out += std::to_string(day_);
                else if (n == 2)
                    out += Pad(day_, 2);
                else if (n == 3)
                    out += kShortDayNames[DayOfWeek(value_) - 1];
                else if (n == 4)
                    out += kLongDayNames[DayOfWeek(value_) - 1];
                else if (n == 5)
                    Append("dd/mm/yyyy", out, depth + 1);
                else
                    Append("d mmmm yyyy", out, depth + 1);
                break;
            case 'h':
                // On the 12-hour count both 0 and 12 print as 12, and 15 prints as 3.
                out += Pad(twelveHours ? (hour_ % 12 == 0 ? 12 : hour_ % 12) : hour_, n == 1 ? 1 : 2);
                break;
            case 'n':
                out += Pad(min_, n == 1 ? 1 : 2);
                break;
            case 's':
                out += Pad(sec_, n == 1 ? 1 : 2);
                break;
            case 'z':
                out += Pad(msec_, n >= 3 ? 3 : 1);
                break;
            case 't':
                Append(n == 1 ? "hh:nn" : "hh:nn:ss", out, depth + 1);
                break;
            case 'c':
                Append("dd/mm/yyyy", out, depth + 1);
                // Milliseconds count here although they are not printed: half a second past
                // midnight still adds " 00:00:00".
                if (hour_ || min_ || sec_ || msec_) {
                    out += ' ';
                    Append("hh:nn:ss", out, depth + 1);
                }
                break;
            default:
                out.append(pattern.substr(pos, n));
                break;
            }
            // Only letters end the reading of "m" as minutes; blanks, digits and punctuation keep
            // it. In "hh:nn mm" the "nn" ends it, so "mm" is the month.
            if (lower == 'h')
                lastWasHour = true;
            else if (lower != ' ' && lower != ':' && lower != '.' && std::isalpha(static_cast<unsigned char>(lower)))
                lastWasHour = false;
            pos += n;
        }
    }

private:
    TDateTime value_;
    uint16_t year_ = 0, month_ = 0, day_ = 0;
    uint16_t hour_ = 0, min_ = 0, sec_ = 0, msec_ = 0;
};

// Reads an unsigned decimal number of 1..maxDigits digits at pos.
bool ReadNumber(std::string_view text, size_t& pos, size_t maxDigits, int& value)
{
    size_t digits = 0;
    value = 0;
    while (pos < text.size() && digits < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

// Control characters count as blanks too. The unsigned cast keeps bytes above 127 from comparing
// as negative and being trimmed.
std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Returns 0 for a month outside 1..12, so no day fits in it.
int DaysInAMonth(int year, int month)
{
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    result = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))
                                 - kDelphiEpochFromUnix);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError(Format("Invalid date: %d.%d.%d", {day, month, year}));
    return result;
}

void DecodeDate(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day)
{
    const Split split = SplitValue(value);
    int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(split.day + kDelphiEpochFromUnix, y, m, d);
    // Dates outside the years 1 to 9999 come back as 0, 0, 0 and not as an error. The check
    // precedes the casts, which would wrap a negative or large year into a plausible one.
    if (y < 1 || y > 9999) {
        year = month = day = 0;
        return;
    }
    year = static_cast<uint16_t>(y);
    month = static_cast<uint16_t>(m);
    day = static_cast<uint16_t>(d);
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    // The 60.0 factors keep the sum in floating point; 12:00 gives 43200000 / 86400000 = 0.5.
    result = (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime result = 0;
    if (!TryEncodeTime(hour, min, sec, msec, result))
        throw EConvertError(Format("Invalid time: %d:%d:%d.%d", {hour, min, sec, msec}));
    return result;
}

void DecodeTime(TDateTime value, uint16_t& hour, uint16_t& min, uint16_t& sec, uint16_t& msec)
{
    const int64_t ms = SplitValue(value).msOfDay;
    // For 09:07:03.045 the count is 32823045 ms: 9 hours, 547 % 60 = 7 minutes, 32823 % 60 = 3
    // seconds and 45 ms.
    hour = static_cast<uint16_t>(ms / 3600000);
    min = static_cast<uint16_t>(ms / 60000 % 60);
    sec = static_cast<uint16_t>(ms / 1000 % 60);
    msec = static_cast<uint16_t>(ms % 1000);
}

int DayOfWeek(TDateTime value)
{
    // Day 0 (30.12.1899) was a Saturday.
    const int64_t day = SplitValue(value).day;
    // The remainder of a negative day is negative, so 7 is added before the shift by 6. Day 0
    // gives 6 + 1 = 7, Saturday, and day -1 gives 12 % 7 + 1 = 6, Friday.
    return static_cast<int>(((day % 7) + 7 + 6) % 7) + 1;
}

TDateTime IncMonth(TDateTime value, int months)
{
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    // Months are counted from zero, which makes year carries plain division: January 2024 less 13
    // is 24288 - 13 = 24275, that is year 2022, remainder 11, December.
    const int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
    const int year = static_cast<int>(total / 12);
    const int month = static_cast<int>(total % 12) + 1;
    // Checked before the month is used, because a negative total leaves a remainder that is no
    // month.
    if (year < 1 || year > 9999)
        throw EConvertError("IncMonth: the date leaves the years 1 to 9999");
    const int day = std::min<int>(d, DaysInAMonth(year, month));
    const TDateTime date = EncodeDate(year, month, day);
    const double time = std::fabs(TimeOf(value));
    // Before 30.12.1899 the time moves the value away from zero, so it is subtracted. One month
    // after -1.25 crosses that day: the date is 30 and the result 30.25.
    return date >= 0 ? date + time : date - time;
}

TDateTime DateOf(TDateTime value)
{
    return static_cast<double>(SplitValue(value).day);
}

TDateTime TimeOf(TDateTime value)
{
    return static_cast<double>(SplitValue(value).msOfDay) / MSecsPerDay;
}

TDateTime Now()
{
    return CurrentClock().NowDateTime();
}

// Date and Time each read the clock, so two calls can fall on different sides of midnight. Code
// needing a matching pair has to split a single Now.
TDateTime Date()
{
    return DateOf(Now());
}

TDateTime Time()
{
    return TimeOf(Now());
}

std::string FormatDateTime(std::string_view pattern, TDateTime value)
{
    std::string out;
    DateTimeFormatter formatter(value);
    formatter.Append(pattern.empty() ? std::string_view("c") : pattern, out, 0);
    return out;
}

std::string DateToStr(TDateTime value)
{
    return FormatDateTime("dd/mm/yyyy", value);
}

std::string TimeToStr(TDateTime value)
{
    return FormatDateTime("hh:nn:ss", value);
}

std::string DateTimeToStr(TDateTime value)
{
    return FormatDateTime("c", value);
}

bool TryStrToDate(std::string_view text, TDateTime& result)
{
    text = TrimBlanks(text);
    size_t pos = 0;
    int day = 0, month = 0, year = 0;
    auto separator = [&] {
        if (pos < text.size() && (text[pos] == '.' || text[pos] == '/' || text[pos] == '-')) {
            ++pos;
            return true;
        }
        return false;
    };
    // The reads run from left to right and each one moves `pos`, so the order of these conditions
    // is the grammar itself.
    if (!ReadNumber(text, pos, 2, day) || !separator() || !ReadNumber(text, pos, 2, month) || !separator())
        return false;
    const size_t yearStart = pos;
    if (!ReadNumber(text, pos, 4, year) || pos != text.size())
        return false;
    // The number of digits decides, not the value: "24" becomes 2024 and "99" becomes 1999, while
    // "0024" stays the year 24.
    if (pos - yearStart <= 2)
        // Two-digit years: the original's window of 50 years (00..49 -> 2000s).
        year += year < 50 ? 2000 : 1900;
    return TryEncodeDate(year, month, day, result);
}

bool TryStrToTime(std::string_view text, TDateTime& result)
{
    text = TrimBlanks(text);
    size_t pos = 0;
    int hour = 0, min = 0, sec = 0, msec = 0;
    if (!ReadNumber(text, pos, 2, hour) || pos >= text.size() || text[pos] != ':')
        return false;
    ++pos;
    if (!ReadNumber(text, pos, 2, min))
        return false;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        if (!ReadNumber(text, pos, 2, sec))
            return false;
        if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
            ++pos;
            const size_t start = pos;
            if (!ReadNumber(text, pos, 3, msec))
                return false;
            // Scales a short fraction to milliseconds: ".5" becomes 500 and ".05" becomes 50.
            for (size_t i = pos - start; i < 3; ++i)
                msec *= 10;
        }
    }
    // Whatever is left over refuses the text, such as the last part of "1:2:3:4".
    if (pos != text.size())
        return false;
    return TryEncodeTime(hour, min, sec, msec, result);
}

TDateTime StrToDate(std::string_view text)
{
    TDateTime result = 0;
    // The trimming is done on the callee's own view, so the message quotes the text as it was
    // given, blanks included.
    if (!TryStrToDate(text, result))
        throw EConvertError("'" + std::string(text) + "' is not a valid date");
    return result;
}

TDateTime StrToTime(std::string_view text)
{
    TDateTime result = 0;
    if (!TryStrToTime(text, result))
        throw EConvertError("'" + std::string(text) + "' is not a valid time");
    return result;
}
