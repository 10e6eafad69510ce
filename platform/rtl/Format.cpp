/*
 * Builds text from a percent-style format and typed arguments, and converts whole and floating
 * numbers to and from text. Format drives a FormatReader, which holds the position in the format
 * and the index of the next argument; a directive is parsed first, then rendered, and padded to
 * its width last. Finite floating numbers go through ToDecimal and RoundDigits, so rounding works
 * on decimal digits and the writers only place the point. For reading, the integer parsers share
 * ValInt and the float parsers share TryStrToFloat; a failure shows as an error position, false, a
 * fallback or EConvertError.
 */
#include "platform/rtl/Format.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// Marked noreturn so that a function with a result, such as DirectiveText in its default case, may
// end on this call without a return statement.
[[noreturn]] void InvalidFormat(std::string_view format)
{
    throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

[[noreturn]] void ArgumentMissing(std::string_view format)
{
    throw EConvertError("No argument for format '" + std::string(format) + "'");
}

// A value rounded to decimal digits the way the original did: from its 15 significant
// digits, halves away from zero (so 2.675 shows as 2.68 although its binary value is below).
struct Decimal {
    // Stays set when rounding removes the last digit, so the writers also test for empty digits to
    // avoid showing "-0.0".
    bool negative = false;
    std::string digits;   // significant digits, no leading zeros (empty for zero)
    // For example, 1234.5 is held as "12345" with exponent 4, and 0.05 as "5" with exponent -1.
    int exponent = 0;     // value = 0.digits * 10^exponent
};

// Takes finite values only: the callers send NaN and infinities to SpecialFloat first, because
// to_chars would write a word without the exponent part that is parsed here.
Decimal ToDecimal(double value)
{
    Decimal d;
    d.negative = std::signbit(value) && value != 0;
    if (value == 0)
        return d;
    // to_chars ignores the C locale (Qt sets it from the environment, e.g. a "," separator).
    char buffer[64];
    // One digit before the point and fourteen after it make the 15 significant digits; 2.675 comes
    // out as 2.67500000000000e+00.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                       std::chars_format::scientific, 14);
    // D.DDDDDDDDDDDDDDe[+-]XX
    const std::string text(buffer, written.ptr);
    const size_t e = text.find('e');
    d.digits = text.substr(0, 1) + text.substr(2, e - 2);
    // The written exponent belongs to D.DDD while the struct counts from 0.DDD, hence the extra
    // one: 1234.5 is written with e+03 and stored with exponent 4.
    d.exponent = std::atoi(text.c_str() + e + 1) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps `count` significant digits (count may be 0 or negative: rounds to zero or one digit).
void RoundDigits(Decimal& d, int count)
{
    // Here the value is below a tenth of the last place shown, so it cannot round up: 1e-7 with
    // five decimals has exponent -6 and count -1.
    if (count < 0) {
        d.digits.clear();
        return;
    }
    if (static_cast<int>(d.digits.size()) <= count)
        return;
    // Only the first dropped digit decides. With count 0 that is the leading digit: 0.5 without
    // decimals holds "5" and becomes "1" with exponent 1.
    const bool up = d.digits[static_cast<size_t>(count)] >= '5';
    d.digits.resize(static_cast<size_t>(count));
    if (up) {
        // Carries through nines: 99.96 to one decimal keeps "999", which turns into "000", and the
        // inserted 1 with the raised exponent gives 100.0. With count 0, i starts at -1 and the
        // insertion follows at once.
        int i = count - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') {
            d.digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[static_cast<size_t>(i)];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exponent = 0;
}

// Reads the digits as if zeros went on at both ends, so the writers may ask for places before the
// first digit or past the last one.
char DigitAt(const Decimal& d, int index)
{
    return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(index)] : '0';
}

std::string SpecialFloat(double value)
{
    // NaN must be tested first, since it compares false with 0 and would come out as "-INF".
    if (std::isnan(value))
        return "NAN";
    return value > 0 ? "INF" : "-INF";
}

std::string FixedText(double value, int decimals, bool thousands)
{
    if (!std::isfinite(value))
        return SpecialFloat(value);
    Decimal d = ToDecimal(value);
    // The exponent is the number of digits before the point, so adding the decimals gives the
    // digits to keep: 2.675 with two decimals has exponent 1 and keeps three, "268".
    RoundDigits(d, d.exponent + decimals);
    std::string intPart;
    if (d.digits.empty() || d.exponent <= 0) {
        intPart = "0";
    } else {
        for (int i = 0; i < d.exponent; ++i)
            intPart += DigitAt(d, i);
    }
    if (thousands) {
        std::string grouped;
        const int n = static_cast<int>(intPart.size());
        // A blank goes in where the number of digits left is a multiple of three, except before
        // the first digit: 1234567 gets one at i = 1 and one at i = 4.
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                grouped += ' ';
            grouped += intPart[static_cast<size_t>(i)];
        }
        intPart = grouped;
    }
    // A value rounded away entirely loses its sign, so -0.01 to one decimal shows as "0.0".
    std::string out = (d.negative && !d.digits.empty()) ? "-" : "";
    out += intPart;
    if (decimals > 0) {
        out += '.';
        // Below 0.1 the exponent is negative and the index starts under zero, which yields the
        // zeros after the point: 0.05 with two decimals reads indexes -1 and 0, giving "05".
        for (int i = 0; i < decimals; ++i)
            out += DigitAt(d, d.exponent + i);
    }
    return out;
}

// minDigits also picks the style: zero writes no plus sign and no padding, as in "1E20", while a
// positive number gives both, as in "E+003".
std::string ExponentText(int exponent, int minDigits)
{
    std::string digits = std::to_string(std::abs(exponent));
    while (static_cast<int>(digits.size()) < minDigits)
        digits.insert(digits.begin(), '0');
    return std::string(exponent < 0 ? "-" : (minDigits > 0 ? "+" : "")) + digits;
}

// Scientific with `precision` significant digits: d.ddddE+ddd.
std::string ScientificText(double value, int precision)
{
    if (!std::isfinite(value))
        return SpecialFloat(value);
    // ToDecimal supplies at most 15 digits, so a higher precision only adds zeros.
    precision = std::clamp(precision, 1, 18);
    Decimal d = ToDecimal(value);
    RoundDigits(d, precision);
    std::string out = d.negative && !d.digits.empty() ? "-" : "";
    out += DigitAt(d, 0);
    if (precision > 1) {
        out += '.';
        for (int i = 1; i < precision; ++i)
            out += DigitAt(d, i);
    }
    // Going from 0.ddd to d.ddd lowers the exponent by one; zero has no digits and would otherwise
    // show an exponent of -1.
    return out + "E" + ExponentText(d.digits.empty() ? 0 : d.exponent - 1, 3);
}

// Shortest of fixed or scientific with at most `precision` significant digits.
std::string GeneralText(double value, int precision, int minExponentDigits)
{
    if (!std::isfinite(value))
        return SpecialFloat(value);
    precision = std::clamp(precision, 1, 18);
    Decimal d = ToDecimal(value);
    RoundDigits(d, precision);
    if (d.digits.empty())
        return "0";
    std::string out = d.negative ? "-" : "";
    const int digits = static_cast<int>(d.digits.size());
    // Fixed form holds while the whole part fits the precision and at most four zeros follow the
    // point. With precision 15, 123456789012345 has exponent 15 and stays fixed, 1e20 has 21 and
    // becomes "1E20", and 1.5e-7 has -6 and becomes "1.5E-7".
    if (d.exponent > precision || d.exponent < -4) {
        out += d.digits[0];
        if (digits > 1)
            out += "." + d.digits.substr(1);
        return out + "E" + ExponentText(d.exponent - 1, minExponentDigits);
    }
    if (d.exponent <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-d.exponent), '0');
        return out + d.digits;
    }
    for (int i = 0; i < d.exponent; ++i)
        out += DigitAt(d, i);
    if (digits > d.exponent)
        out += "." + d.digits.substr(static_cast<size_t>(d.exponent));
    return out;
}

// The precision is a minimum and never cuts: "125" with precision 2 stays as it is. Zero or a
// negative precision adds nothing.
std::string ZeroPad(std::string digits, int precision)
{
    if (precision > 0 && static_cast<int>(digits.size()) < precision)
        digits.insert(0, static_cast<size_t>(precision - static_cast<int>(digits.size())), '0');
    return digits;
}

std::string Hex(uint64_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Zero needs its own case because the loop below would not run and would leave the text empty.
    if (value == 0)
        return "0";
    std::string out;
    while (value) {
        out.insert(out.begin(), kDigits[value & 0xF]);
        value >>= 4;
    }
    return out;
}

// Negative values show as their two's complement of 32 bits when they fit, else of 64.
uint64_t AsUnsigned(const FormatArg& arg)
{
    // A FormatArg fills only the field of its own kind, so the kind must be checked before either
    // number is read.
    if (arg.kind() == FormatArg::Kind::Unsigned)
        return arg.unsignedValue();
    const int64_t v = arg.integer();
    if (v < 0 && v >= std::numeric_limits<int32_t>::min())
        return static_cast<uint32_t>(static_cast<int32_t>(v));
    return static_cast<uint64_t>(v);
}

// Money as the Russian settings of the original's machines wrote it: the number with
// thousands grouped, two decimals unless told, the sign in front and the rouble sign after
// a blank ("-1 234.50 р.").
const char* const MoneySuffix = " р.";

bool IsWhole(const FormatArg& arg)
{
    return arg.kind() == FormatArg::Kind::Integer || arg.kind() == FormatArg::Kind::Unsigned;
}

// One directive: "%" [index ":"] ["-"] [width] ["." precision] type.
struct Directive {
    bool leftAlign = false;
    int width = -1;
    // As with width, -1 means not given, which differs from 0: "%.0f" shows no decimals while "%f"
    // falls back to two.
    int precision = -1;
    char type = 0;
};

// Walks the format text and its arguments.
class FormatReader {
public:
    // The arguments are copied for access by index, but their texts and the format stay views, so
    // the caller's strings must outlive the reader.
    FormatReader(std::string_view format, std::initializer_list<FormatArg> list) : format_(format), args_(list) {}

    bool AtEnd() const { return pos_ >= format_.size(); }

    // The plain text up to the next directive (with "%%" as "%"); false at the end.
    bool CopyTextTo(std::string& out)
    {
        for (;;) {
            const size_t percent = format_.find('%', pos_);
            if (percent == std::string_view::npos) {
                out.append(format_.substr(pos_));
                pos_ = format_.size();
                return false;
            }
            out.append(format_.substr(pos_, percent - pos_));
            pos_ = percent + 1;
            if (AtEnd())
                InvalidFormat(format_);
            // On true, pos_ stands just past the percent sign, which is where ReadDirective has to
            // start.
            if (format_[pos_] != '%')
                return true;
            out += '%';
            ++pos_;
        }
    }

    // Call only after CopyTextTo returned true. Any "*" takes its argument here, before
    // DirectiveText fetches the value, so "%*d" with 4 and 7 uses 4 as the width and 7 as the
    // number.
    Directive ReadDirective()
    {
        Directive d;
        int number = 0;
        const size_t specStart = pos_;
        // A leading number is an index only if a colon follows, which shows only after reading it;
        // otherwise the position goes back and the number is read again as the width.
        if (ReadNumber(number) && !AtEnd() && format_[pos_] == ':') {
            if (number < 0)
                InvalidFormat(format_);
            // Later directives without an index go on from the argument after this one.
            argIndex_ = static_cast<size_t>(number);
            ++pos_;
        } else {
            pos_ = specStart;
            // "*" consumed an argument in the attempt above; read it again as the width.
            if (specStart < format_.size() && format_[specStart] == '*')
                --argIndex_;
        }
        if (!AtEnd() && format_[pos_] == '-') {
            d.leftAlign = true;
            ++pos_;
        }
        if (ReadNumber(number)) {
            d.width = number;
            // A literal minus was taken above, so a negative number can only come from "*"; it
            // means left alignment in the positive width.
            if (d.width < 0) {
                d.leftAlign = true;
                d.width = -d.width;
            }
        }
        if (!AtEnd() && format_[pos_] == '.') {
            ++pos_;
            if (!ReadNumber(d.precision))
                d.precision = 0;
        }
        if (AtEnd())
            InvalidFormat(format_);
        // The cast to unsigned char is required because tolower is undefined for negative values
        // other than EOF.
        d.type = static_cast<char>(std::tolower(static_cast<unsigned char>(format_[pos_])));
        ++pos_;
        return d;
    }

    const FormatArg& NextArg()
    {
        if (argIndex_ >= args_.size())
            ArgumentMissing(format_);
        return args_[argIndex_++];
    }

    std::string_view Text() const { return format_; }

private:
    // A number written in the directive, or "*" taking a whole-number argument.
    bool ReadNumber(int& value)
    {
        if (!AtEnd() && format_[pos_] == '*') {
            ++pos_;
            const FormatArg& arg = NextArg();
            if (!IsWhole(arg))
                InvalidFormat(format_);
            // An unsigned value is limited before the cast, since one beyond the signed range
            // would turn negative.
            const int64_t given = arg.kind() == FormatArg::Kind::Integer
                                      ? arg.integer()
                                      : static_cast<int64_t>(std::min<uint64_t>(arg.unsignedValue(), 4096));
            value = static_cast<int>(std::clamp<int64_t>(given, -4096, 4096));
            return true;
        }
        bool any = false;
        value = 0;
        while (!AtEnd() && format_[pos_] >= '0' && format_[pos_] <= '9') {
            // The cap keeps the next step within int however many digits follow: 100000 * 10 + 9
            // still fits.
            value = std::min(value * 10 + (format_[pos_] - '0'), 100000);
            ++pos_;
            any = true;
        }
        return any;
    }

    std::string_view format_;
    std::vector<FormatArg> args_;
    size_t argIndex_ = 0;
    size_t pos_ = 0;
};

std::string WholeText(const Directive& d, const FormatArg& arg, std::string_view format)
{
    if (!IsWhole(arg))
        InvalidFormat(format);
    if (d.type == 'x')
        return ZeroPad(Hex(AsUnsigned(arg)), d.precision);
    if (d.type == 'u' || arg.kind() == FormatArg::Kind::Unsigned)
        return ZeroPad(std::to_string(AsUnsigned(arg)), d.precision);
    const int64_t v = arg.integer();
    // Negating as unsigned also covers the 64-bit minimum, whose magnitude 9223372036854775808 has
    // no signed form.
    const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    // The sign stays outside the padding, so -5 with precision 3 gives "-005".
    return (v < 0 ? "-" : "") + ZeroPad(std::to_string(magnitude), d.precision);
}

std::string FloatText(const Directive& d, const FormatArg& arg, std::string_view format)
{
    // Whole numbers are not converted: "%f" needs 1.0, and 1 is an error.
    if (arg.kind() != FormatArg::Kind::Float)
        InvalidFormat(format);
    const double v = arg.floating();
    const int decimals = std::min(d.precision < 0 ? 2 : d.precision, 18);
    // For "e" and "g" the precision counts significant digits, 15 if not given; for "f", "n" and
    // "m" it counts decimals, 2 if not given and 18 at most.
    switch (d.type) {
    case 'e': return ScientificText(v, d.precision < 0 ? 15 : d.precision);
    case 'f': return FixedText(v, decimals, false);
    case 'n': return FixedText(v, decimals, true);
    case 'm': return FixedText(v, decimals, true) + MoneySuffix;
    default: return GeneralText(v, d.precision < 0 ? 15 : d.precision, 0);
    }
}

std::string StringText(const Directive& d, const FormatArg& arg, std::string_view format)
{
    if (arg.kind() != FormatArg::Kind::Text)
        InvalidFormat(format);
    return d.precision >= 0 ? CharLeft(arg.text(), static_cast<size_t>(d.precision)) : std::string(arg.text());
}

std::string DirectiveText(const Directive& d, FormatReader& reader)
{
    // The argument is fetched only for a known type, so an unknown type is reported as an invalid
    // format even when no argument is left.
    switch (d.type) {
    case 'd':
    case 'u':
    case 'x': return WholeText(d, reader.NextArg(), reader.Text());
    case 'e':
    case 'f':
    case 'g':
    case 'm':
    case 'n': return FloatText(d, reader.NextArg(), reader.Text());
    case 's': return StringText(d, reader.NextArg(), reader.Text());
    default: InvalidFormat(reader.Text());
    }
}

void AppendPadded(std::string& out, const std::string& text, const Directive& d)
{
    const size_t length = CharCount(text);
    const size_t padding = d.width > 0 && length < static_cast<size_t>(d.width) ? static_cast<size_t>(d.width) - length : 0;
    if (!d.leftAlign)
        out.append(padding, ' ');
    out += text;
    if (d.leftAlign)
        out.append(padding, ' ');
}

} // namespace

std::string Format(std::string_view format, std::initializer_list<FormatArg> list)
{
    FormatReader reader(format, list);
    std::string out;
    while (reader.CopyTextTo(out)) {
        const Directive d = reader.ReadDirective();
        AppendPadded(out, DirectiveText(d, reader), d);
    }
    return out;
}

ValResult ValInt(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    bool hex = false;
    if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
        hex = true;
        ++pos;
    } else if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        hex = true;
        pos += 2;
    }
    const size_t digitsStart = pos;
    uint64_t magnitude = 0;
    // Negative numbers may go one further, as the 64-bit minimum lies one further from zero than
    // the maximum.
    const uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                                    : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    while (pos < text.size()) {
        const char c = text[pos];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        const uint64_t base = hex ? 16 : 10;
        // Hexadecimal may fill all 64 bits (as $FFFFFFFFFFFFFFFF = -1); decimal may not overflow.
        const uint64_t max = hex ? std::numeric_limits<uint64_t>::max() : limit;
        // Tested before multiplying so that magnitude cannot wrap. In "92233720368547758070" the
        // first 19 digits make the maximum, the twentieth would pass it, and errorPos becomes 20.
        if (magnitude > (max - static_cast<uint64_t>(digit)) / base)
            break;
        magnitude = magnitude * base + static_cast<uint64_t>(digit);
        ++pos;
    }
    int64_t value = static_cast<int64_t>(magnitude);
    if (negative)
        value = static_cast<int64_t>(0 - magnitude);
    // Without digits the position is reported even at the end of the text, so errorPos is not 0
    // here: "-" gives 2.
    if (pos == digitsStart)
        return {0, pos + 1};
    return {value, pos == text.size() ? 0 : pos + 1};
}

bool TryStrToInt(std::string_view text, int& result)
{
    const ValResult r = ValInt(text);
    // Decimal "2147483648" is refused, while "$80000000", the same number, wraps to the 32-bit
    // minimum; the prefix in the text tells them apart.
    if (r.errorPos != 0 || r.value < std::numeric_limits<int32_t>::min()
        || r.value > std::numeric_limits<int32_t>::max()) {
        // Hexadecimal up to 8 digits wraps into 32 bits, as $FFFFFFFF reads as -1.
        if (r.errorPos == 0 && r.value > 0 && r.value <= 0xFFFFFFFFLL
            && Trim(text).find_first_of("$xX") != std::string::npos) {
            result = static_cast<int32_t>(static_cast<uint32_t>(r.value));
            return true;
        }
        return false;
    }
    result = static_cast<int>(r.value);
    return true;
}

int StrToInt(std::string_view text)
{
    int result = 0;
    if (!TryStrToInt(text, result))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return result;
}

int StrToIntDef(std::string_view text, int fallback)
{
    int result = 0;
    return TryStrToInt(text, result) ? result : fallback;
}

int64_t StrToInt64(std::string_view text)
{
    const ValResult r = ValInt(text);
    if (r.errorPos != 0)
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return r.value;
}

int64_t StrToInt64Def(std::string_view text, int64_t fallback)
{
    const ValResult r = ValInt(text);
    return r.errorPos == 0 ? r.value : fallback;
}

std::string IntToStr(int64_t value)
{
    return std::to_string(value);
}

std::string IntToHex(uint64_t value, int digits)
{
    return ZeroPad(Hex(value), digits);
}

// The result is assigned only on success, so after false the caller's variable keeps its value.
bool TryStrToFloat(std::string_view text, double& result)
{
    std::string s = Trim(text);
    if (s.empty())
        return false;
    // A comma is always a decimal separator: "1,234" reads as 1.234, and "1,234.5" gets two points
    // and is refused below.
    for (char& c : s)
        if (c == ',')
            c = '.';
    // Only plain decimal forms: no hexadecimal floats, infinities or NaN from outside text.
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
            return false;
    std::string_view digits(s);
    // from_chars does not accept a leading plus sign.
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops without an error at a character it cannot use, so the end is compared too:
    // "1.2.3" yields 1.2 with text left over. A number too large for a double, such as 1e999,
    // comes back as an error code.
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
        return false;
    result = value;
    return true;
}

double StrToFloat(std::string_view text)
{
    double result = 0;
    if (!TryStrToFloat(text, result))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return result;
}

double StrToFloatDef(std::string_view text, double fallback)
{
    double result = 0;
    return TryStrToFloat(text, result) ? result : fallback;
}

std::string FloatToStr(double value)
{
    return GeneralText(value, 15, 0);
}
