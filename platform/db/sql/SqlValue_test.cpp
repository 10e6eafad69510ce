/*
 * Checks how values are converted on their way into a column and into a comparison. Results are
 * rendered as SQL literals and compared as text, so one string shows both the value and its type.
 * Writes must convert or throw, while comparisons hand back what they cannot read.
 */
#include "platform/db/sql/SqlValue.h"

#include <gtest/gtest.h>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

namespace {

// The literal keeps types apart: real 3.0 differs from integer 3, and text '42' from integer 42.
std::string Show(const SqlValue& v) { return SqlLiteral(v); }

TEST(SqlValue, WritesTakeTheColumnsKind)
{
    struct Case {
        SqlValue in;
        ColumnKind kind;
        // Counts characters, not UTF-8 bytes: size 7 keeps the seven Cyrillic letters of
        // "Длинная", which take 14 bytes. Matters to Alpha only, so other kinds pass 0.
        int size;
        std::string stored;
    } cases[] = {
        {std::string(""), ColumnKind::Short, 0, "NULL"},
        {std::string("  "), ColumnKind::Number, 0, "NULL"},
        {std::string("12"), ColumnKind::Short, 0, "12"},
        {std::string("-800"), ColumnKind::Short, 0, "-800"},
        {2.0, ColumnKind::Long, 0, "2"},
        {std::string("1,5"), ColumnKind::Number, 0, "1.5"},
        {int64_t{3}, ColumnKind::Number, 0, "3.0"},
        {std::string("True"), ColumnKind::Logical, 0, "1"},
        {std::string("false"), ColumnKind::Logical, 0, "0"},
        {int64_t{5}, ColumnKind::Logical, 0, "1"},
        {std::string("12.05.2024"), ColumnKind::Date, 0, "45424"},
        {std::string("2024-05-12"), ColumnKind::Date, 0, "45424"},
        {45424.75, ColumnKind::Date, 0, "45424"},
        {std::string("01:30"), ColumnKind::Time, 0, "5400000"},
        {std::string("23:59:59.999"), ColumnKind::Time, 0, "86399999"},
        {0.5, ColumnKind::Time, 0, "43200000"},
        {45424.25, ColumnKind::Time, 0, "21600000"},
        {std::string("12.05.2024 06:00"), ColumnKind::Timestamp, 0, "45424.25"},
        {int64_t{42}, ColumnKind::Alpha, 10, "'42'"},
        {std::string("Длинная строка"), ColumnKind::Alpha, 7, "'Длинная'"},
        {SqlValue{}, ColumnKind::Alpha, 7, "NULL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(ToColumnValue(c.in, c.kind, c.size)), c.stored) << Show(c.in);
}

TEST(SqlValue, WritesThatCannotBeStoredAreRefused)
{
    EXPECT_THROW(ToColumnValue(std::string("abc"), ColumnKind::Short, 0), EConvertError);
    // A real goes into an integer column only when it is whole: 2.0 is stored as 2 above.
    EXPECT_THROW(ToColumnValue(1.5, ColumnKind::Long, 0), EConvertError);
    EXPECT_THROW(ToColumnValue(int64_t{32768}, ColumnKind::Short, 0), ERangeError);
    // Refused although 16 bits can hold it, so the lowest Short is no less than -32767.
    EXPECT_THROW(ToColumnValue(int64_t{-32768}, ColumnKind::Short, 0), ERangeError);
    // One past the last millisecond of a day, 24 * 60 * 60 * 1000 - 1 = 86399999.
    EXPECT_THROW(ToColumnValue(int64_t{86400000}, ColumnKind::Time, 0), ERangeError);
    // Well formed but no such day, hence a conversion error and not a range error.
    EXPECT_THROW(ToColumnValue(std::string("31.02.2024"), ColumnKind::Date, 0), EConvertError);
    EXPECT_THROW(ToColumnValue(std::string("maybe"), ColumnKind::Logical, 0), EConvertError);
}

TEST(SqlValue, ComparisonsKeepWhatCannotBeRead)
{
    EXPECT_EQ(Show(ToComparableValue(std::string("abc"), ColumnKind::Short)), "'abc'");
    EXPECT_EQ(Show(ToComparableValue(std::string("13.05.2024"), ColumnKind::Date)), "45425");
    EXPECT_EQ(Show(ToComparableValue(std::string("Длинная строка"), ColumnKind::Alpha)), "'Длинная строка'");
}

TEST(SqlValue, DayZeroIsADate)
{
    // Day 0 must stay distinct from a blank, which would show as NULL.
    EXPECT_EQ(Show(ToColumnValue(0.0, ColumnKind::Date, 0)), "0");
    // Starts at -1 so that the 0 expected below can only come from the parser.
    int64_t days = -1;
    ASSERT_TRUE(ParseSqlDate("30.12.1899", days));
    EXPECT_EQ(days, 0);
}

}  // namespace
