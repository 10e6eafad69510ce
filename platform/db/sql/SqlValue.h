#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// The value model shared by SQL, the virtual table and the field objects.
//
// | column                | SQL value                    | blank        |
// |-----------------------|------------------------------|--------------|
// | Alpha                 | text, cut to its size        | '' (empty)   |
// | Short, Long, AutoInc  | integer                      | NULL         |
// | Number, Money, BCD    | real                         | NULL         |
// | Logical               | integer 0 / 1                | NULL         |
// | Date                  | integer TDateTime days       | NULL         |
// | Time                  | integer milliseconds of day  | NULL         |
// | Timestamp             | real TDateTime               | NULL         |

enum class ColumnKind {
    Alpha, Short, Long, AutoInc, Number, Money, Bcd, Logical, Date, Time, Timestamp,
    Memo, Blob, Bytes, Unknown
};

// NULL, integer, real or text (UTF-8).
using SqlValue = std::variant<std::monostate, int64_t, double, std::string>;

inline bool IsNull(const SqlValue& v) { return std::holds_alternative<std::monostate>(v); }

bool IsIntegerKind(ColumnKind kind);   // Short, Long, AutoInc
bool IsFloatKind(ColumnKind kind);     // Number, Money, Bcd
bool IsTextKind(ColumnKind kind);      // Alpha, Memo

// Reads a date, time or timestamp text as the local SQL took it: d.m.y (also "/" and "-"),
// y-m-d, h:n[:s[.z]]. False when the text is none of them.
bool ParseSqlDate(std::string_view text, int64_t& days);
bool ParseSqlTime(std::string_view text, int64_t& msOfDay);
bool ParseSqlTimestamp(std::string_view text, double& dateTime);

// The stored form of a value written into a column of that kind (INSERT, UPDATE, field
// writes): texts are read as the kind's values ("" and NULL give a blank), Alpha texts are
// cut to `size` characters, a real written into a Time column is a TDateTime whose time of
// day is taken. Throws EConvertError naming the value when it cannot be one of the kind's
// values, ERangeError when it lies outside the kind's range.
SqlValue ToColumnValue(const SqlValue& value, ColumnKind kind, int size);

// A value compared with a column of that kind (a literal or parameter in WHERE): the same
// reading as ToColumnValue, except that a value that cannot be read is left as it is (it
// then simply matches nothing) and Alpha texts are not cut.
SqlValue ToComparableValue(const SqlValue& value, ColumnKind kind);

// The value as a SQL literal (NULL, 12, 1.5, 'text').
std::string SqlLiteral(const SqlValue& value);
