#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

// One argument of Format: a whole number, a floating number or a text. Any other type does
// not compile, and a directive that does not fit the argument is an EConvertError at run time.
class FormatArg {
public:
    enum class Kind { Integer, Unsigned, Float, Text };

    template <typename T>
        requires(std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, bool>)
    FormatArg(T value) : kind_(Kind::Integer), integer_(value) {}
    template <typename T>
        requires(std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
    FormatArg(T value) : kind_(Kind::Unsigned), unsigned_(value) {}
    // A Boolean has no directive of its own; it would otherwise slip in as a number.
    FormatArg(bool) = delete;
    FormatArg(double value) : kind_(Kind::Float), float_(value) {}
    FormatArg(float value) : kind_(Kind::Float), float_(value) {}
    FormatArg(const char* value) : kind_(Kind::Text), text_(value ? value : "") {}
    FormatArg(const std::string& value) : kind_(Kind::Text), text_(value) {}
    FormatArg(std::string_view value) : kind_(Kind::Text), text_(value) {}

    Kind kind() const { return kind_; }
    int64_t integer() const { return integer_; }
    uint64_t unsignedValue() const { return unsigned_; }
    double floating() const { return float_; }
    std::string_view text() const { return text_; }

private:
    Kind kind_;
    int64_t integer_ = 0;
    uint64_t unsigned_ = 0;
    double float_ = 0;
    std::string_view text_;
};

// The original runtime's Format: %[index:][-][width][.precision]type with the types
// d u x (whole numbers), e f g n m (floating numbers; m money, "1 234.50 р."), s (text),
// p is not supported;
// "*" takes width or precision from the arguments; "%%" is a percent sign.
// Throws EConvertError naming the format on a bad directive or a wrong or missing argument.
std::string Format(std::string_view format, std::initializer_list<FormatArg> args);

// The original runtime's Val for whole numbers: leading blanks, an optional sign, decimal
// digits or hexadecimal digits after "$", "x", "X", "0x" or "0X". Reading stops at the first
// character that does not belong; `value` holds what was read up to there and `errorPos` is
// that character's 1-based position (0 when the whole text was read). An empty text, or one
// with no digits, has errorPos past the blanks and sign. Values beyond 64 bits stop too.
struct ValResult {
    int64_t value;
    size_t errorPos;
};
ValResult ValInt(std::string_view text);

// Whole text must be a 32-bit number (Val way); EConvertError otherwise.
int StrToInt(std::string_view text);
int StrToIntDef(std::string_view text, int fallback);
bool TryStrToInt(std::string_view text, int& result);
int64_t StrToInt64(std::string_view text);
int64_t StrToInt64Def(std::string_view text, int64_t fallback);
std::string IntToStr(int64_t value);
// Upper-case hexadecimal, at least `digits` digits.
std::string IntToHex(uint64_t value, int digits);

// Accepts "." or "," as the decimal separator, leading and trailing blanks and an exponent.
double StrToFloat(std::string_view text);
double StrToFloatDef(std::string_view text, double fallback);
bool TryStrToFloat(std::string_view text, double& result);
// Shortest text that reads back as the same value (15 significant digits), "." separator.
std::string FloatToStr(double value);
