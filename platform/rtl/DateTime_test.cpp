/*
 * Checks the date functions against fixed day numbers and texts: encoding and decoding, month
 * arithmetic, formatting, and parsing. The tests are mostly tables walked by a loop, where a trace
 * or message names the failing row. Expected day numbers are written out, so an error shared by
 * encoding and decoding would still show. The last two tests feed in values no calendar date has,
 * expecting either EConvertError or the text of a zero date.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace {

struct DateCase {
    int year, month, day;
    double serial;
    int dayOfWeek;   // Sunday = 1
};

const DateCase kDates[] = {
    {1899, 12, 30, 0, 7},
    {1899, 12, 29, -1, 6},
    {1900, 3, 1, 61, 5},
    {2000, 2, 29, 36585, 3},        // leap year divisible by 400
    {2024, 2, 29, 45351, 5},
    {2026, 12, 14, 46370, 2},
    {2099, 12, 31, 73050, 5},       // the reserved day numbers count down from here
    {1, 1, 1, -693593, 2},
    {9999, 12, 31, 2958465, 6},
};

} // namespace

TEST(DateTime, EncodeDecodeAndDayOfWeek)
{
    for (const DateCase& c : kDates) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        // Whole day numbers are exact in a double, so plain equality is enough.
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.serial);
        uint16_t y = 0, m = 0, d = 0;
        // The time of day adds to a day on or after 30.12.1899 and subtracts before it.
        DecodeDate(c.serial >= 0 ? c.serial + 0.75 : c.serial - 0.75, y, m, d);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
        EXPECT_EQ(DayOfWeek(c.serial), c.dayOfWeek);
    }
}

TEST(DateTime, DatesThatDoNotExistAreRefused)
{
    // Covers 29 February in common and century years, days past the end of a month, and each field
    // just outside its range.
    const int invalid[][3] = {
        {1900, 2, 29}, {2100, 2, 29}, {2023, 2, 29}, {2024, 2, 30}, {2024, 4, 31},
        {2024, 13, 1}, {2024, 0, 1}, {2024, 1, 0}, {0, 1, 1}, {10000, 1, 1},
    };
    for (const auto& d : invalid) {
        // The odd starting value shows that a refused date leaves the result untouched.
        TDateTime result = -5;
        EXPECT_FALSE(TryEncodeDate(d[0], d[1], d[2], result)) << d[0] << "-" << d[1] << "-" << d[2];
        EXPECT_EQ(result, -5);
        EXPECT_THROW(EncodeDate(d[0], d[1], d[2]), EConvertError);
    }
}

TEST(DateTime, TimeEncodingAndDecoding)
{
    // Halves and quarters of a day are exact in binary, so these compare without a tolerance.
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);

    uint16_t h = 0, m = 0, s = 0, ms = 0;
    // Adding the date costs the fraction some precision; rounding to the nearest millisecond has
    // to bring back 999 and not 998.
    DecodeTime(EncodeDate(2024, 5, 6) + EncodeTime(23, 59, 59, 999), h, m, s, ms);
    EXPECT_EQ((std::array<int, 4>{h, m, s, ms}), (std::array<int, 4>{23, 59, 59, 999}));

    // Half a millisecond before midnight rounds into the next day, date and time alike.
    const TDateTime almost = EncodeDate(2024, 5, 6) + (MSecsPerDay - 0.4) / MSecsPerDay;
    DecodeTime(almost, h, m, s, ms);
    EXPECT_EQ((std::array<int, 4>{h, m, s, ms}), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(DateOf(almost), EncodeDate(2024, 5, 7));

    // Before 30.12.1899 the fraction still counts forward from midnight.
    DecodeTime(-1.25, h, m, s, ms);
    EXPECT_EQ(h, 6);
    uint16_t y = 0, mo = 0, d = 0;
    DecodeDate(-1.25, y, mo, d);
    EXPECT_EQ((std::array<int, 3>{y, mo, d}), (std::array<int, 3>{1899, 12, 29}));
}

TEST(DateTime, IncMonthClampsToTheLastDayAndKeepsTheTime)
{
    struct Case {
        std::array<int, 3> from;
        int months;
        std::array<int, 3> to;
    };
    // Month ends are cut to 28 or 29 February, 3 and -13 months cross year boundaries, and 0
    // months must change nothing.
    const Case cases[] = {
        {{2024, 1, 31}, 1, {2024, 2, 29}},
        {{2023, 1, 31}, 1, {2023, 2, 28}},
        {{2024, 3, 31}, -1, {2024, 2, 29}},
        {{2024, 11, 15}, 3, {2025, 2, 15}},
        {{2024, 1, 15}, -13, {2022, 12, 15}},
        {{2024, 5, 31}, 0, {2024, 5, 31}},
        {{2099, 12, 31}, 1, {2100, 1, 31}},
    };
    const TDateTime time = EncodeTime(13, 14, 15, 0);
    for (const Case& c : cases) {
        const TDateTime result = IncMonth(EncodeDate(c.from[0], c.from[1], c.from[2]) + time, c.months);
        // Date and time are compared apart, since their sum in a double need not equal an expected
        // sum bit for bit.
        EXPECT_EQ(DateOf(result), EncodeDate(c.to[0], c.to[1], c.to[2])) << c.from[0] << "-" << c.from[1] << " " << c.months;
        EXPECT_EQ(TimeToStr(result), "13:14:15");
    }
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
}

TEST(DateTime, FormatDateTimePatterns)
{
    // Monday 05.02.2024 09:07:03.045
    const TDateTime v = EncodeDate(2024, 2, 5) + EncodeTime(9, 7, 3, 45);
    // The fields of the value are small, so padded and unpadded forms differ: "dd" gives 05 where
    // "d" gives 5, and 45 ms needs a leading zero in "zzz".
    const std::pair<const char*, const char*> cases[] = {
        {"dd.mm.yyyy", "05.02.2024"},
        {"d.m.yy", "5.2.24"},
        {"dd/mm/yy", "05.02.24"},
        {"hh:nn:ss", "09:07:03"},
        {"h:n:s", "9:7:3"},
        {"hh:mm", "09:07"},             // "m" after an hour is minutes
        {"hh:nn:ss.zzz", "09:07:03.045"},
        {"mmm", "фев"},
        {"mmmm", "Февраль"},
        {"dd mmmm yy", "05 Февраль 24"},
        {"ddd", "Пн"},
        {"dddd", "понедельник"},
        {"ddd, dd.mm.yy", "Пн, 05.02.24"},
        {"yymmdd", "240205"},
        {"yymm", "2402"},
        {"dd.mm.yy hh:nn", "05.02.24 09:07"},
        {"\"Дата:\" dd 'mm' mm", "Дата: 05 mm 02"},
        {"c", "05.02.2024 09:07:03"},
        {"ddddd", "05.02.2024"},
        {"t", "09:07"},
        {"tt", "09:07:03"},
        {"hh am/pm", "09 am"},
        {"\"unterminated", "unterminated"},
        {"", "05.02.2024 09:07:03"},
    };
    for (const auto& [pattern, expected] : cases)
        EXPECT_EQ(FormatDateTime(pattern, v), expected) << pattern;
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 2, 5)), "05.02.2024");
    // The marker keeps the capitals of the pattern, and its presence alone turns 15 into 03.
    EXPECT_EQ(FormatDateTime("hh AM/PM", EncodeTime(15, 0, 0, 0)), "03 PM");
    // Sunday and December sit at opposite ends of their tables, so an index off by one would show
    // here.
    EXPECT_EQ(FormatDateTime("dddd", EncodeDate(2024, 2, 4)), "воскресенье");
    EXPECT_EQ(FormatDateTime("mmmm", EncodeDate(2024, 12, 4)), "Декабрь");
}

TEST(DateTime, StandardTexts)
{
    const TDateTime v = EncodeDate(2099, 12, 31) + EncodeTime(23, 5, 0, 0);
    EXPECT_EQ(DateToStr(v), "31.12.2099");
    EXPECT_EQ(TimeToStr(v), "23:05:00");
    EXPECT_EQ(DateTimeToStr(v), "31.12.2099 23:05:00");
}

TEST(DateTime, ReadingDatesAndTimes)
{
    // The rows vary the separators, surrounding blanks and year length: "24" is read as 2024 and
    // "99" as 1999.
    const std::pair<const char*, double> dates[] = {
        {"31.12.2099", 73050},
        {" 1.1.1900 ", 2},
        {"29/02/2000", 36585},
        {"05-02-24", 45327},
        {"05.02.99", 36196},
    };
    for (const auto& [text, serial] : dates) {
        TDateTime result = 0;
        EXPECT_TRUE(TryStrToDate(text, result)) << text;
        EXPECT_EQ(result, serial) << text;
    }
    // Each text fails at a different point: no digits at all, a day the month lacks, a missing
    // year, trailing text, letters, an empty month and a three-digit day.
    for (const char* bad : {"", "31.02.2024", "1.1", "1.1.2024x", "a.b.c", "1..2024", "123.1.2024"}) {
        TDateTime result = 0;
        EXPECT_FALSE(TryStrToDate(bad, result)) << bad;
    }
    EXPECT_THROW(StrToDate("32.01.2024"), EConvertError);

    // In "0:00:01.5" the single fraction digit stands for 500 ms, which makes 1500 ms in all.
    const std::pair<const char*, double> times[] = {
        {"12:00", 0.5},
        {"06:00:00", 0.25},
        {"0:00:01.5", 1500 / MSecsPerDay},
        {"23:59:59.999", EncodeTime(23, 59, 59, 999)},
    };
    for (const auto& [text, value] : times) {
        TDateTime result = -1;
        EXPECT_TRUE(TryStrToTime(text, result)) << text;
        EXPECT_DOUBLE_EQ(result, value) << text;
    }
    // "24:00" and "12:60" have the right form and are refused by their ranges; the others break
    // the form itself.
    for (const char* bad : {"", "24:00", "12", "12:60", "1:2:3:4", "12:00x"}) {
        TDateTime result = 0;
        EXPECT_FALSE(TryStrToTime(bad, result)) << bad;
    }
    EXPECT_THROW(StrToTime("x"), EConvertError);
}

TEST(DateTime, ValuesOutsideTheCalendarAreErrorsNotCrashes)
{
    uint16_t y = 0, m = 0, d = 0;
    EXPECT_THROW(DecodeDate(1e300, y, m, d), EConvertError);
    EXPECT_THROW(DecodeDate(std::numeric_limits<double>::quiet_NaN(), y, m, d), EConvertError);
    // -1e9 is finite, but lies beyond the 3,000,000 days a value may be from day 0.
    EXPECT_THROW(FormatDateTime("dd", -1e9), EConvertError);
}

// Any double reaching a date text (a damaged DATE cell) gives the zero date's text or a
// conversion error, never a month name read from outside its table.
TEST(DateTime, EveryDateTextTakesAnyDouble)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The finite values lie on and just past the calendar's ends, at the limit of 3,000,000 days
    // that is still accepted, and far beyond it.
    const double values[] = {-693594, -693594.5, -700000, 2958466, 3000000, -3000000, 1e300,
                             -1e300,  nan,       inf,     -inf,    -693593, 2958465.99};
    const char* patterns[] = {"mmmm", "mmm", "dddd", "ddd", "c", "ddddd", "dddddd", "yyyy mm dd", "t"};
    for (const double value : values) {
        // The text is not compared in these loops; they fail only if something other than
        // EConvertError gets out.
        for (const char* pattern : patterns) {
            try {
                FormatDateTime(pattern, value);
            } catch (const EConvertError&) {
            }
        }
        try {
            DateToStr(value);
            DateTimeToStr(value);
        } catch (const EConvertError&) {
        }
    }
    EXPECT_EQ(FormatDateTime("mmmm", -693594), "");
    // The month name is empty, so the two blanks around it meet, and the zero year is padded to
    // four digits.
    EXPECT_EQ(FormatDateTime("d mmm yyyy", -700000), "0  0000");
    EXPECT_EQ(FormatDateTime("mmmm", 3000000), "");
    EXPECT_EQ(DateToStr(-693594), "00.00.0000");
    EXPECT_EQ(FormatDateTime("mmmm yyyy", -693593), "Январь 0001");   // the first day there is
    EXPECT_EQ(FormatDateTime("mmm", 2958465.99), "дек");               // and the last
    EXPECT_THROW(FormatDateTime("mmmm", nan), EConvertError);
    EXPECT_THROW(FormatDateTime("mmmm", -inf), EConvertError);
}
