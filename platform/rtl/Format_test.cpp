/*
 * Checks formatting and number conversion through the public functions, mostly with tables that
 * pair an input with its exact result. Successful directives come first, then those that must
 * throw, then independence from the locale, the stopping position of ValInt, and the whole-number
 * and float conversions. One test switches the numeric locale of the whole process and puts it
 * back; the others share no state.
 */
#include "platform/rtl/Format.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>

TEST(Format, Directives)
{
    // Five Cyrillic letters take ten bytes in UTF-8, so the rows with this text fail if width or
    // precision counts bytes: "%7s" must add two blanks.
    const std::string text = "текст";
    // The results are computed while the table is built, so a row that throws ends the test before
    // any comparison runs.
    const struct {
        std::string result;
        std::string expected;
    } cases[] = {
        {Format("%d", {42}), "42"},
        {Format("%d", {-42}), "-42"},
        {Format("%2.2d", {5}), "05"},
        {Format("%2.2d", {125}), "125"},             // grows past the precision
        {Format("%2.2d:%2.2d", {125, 7}), "125:07"},
        {Format("%.3d", {-5}), "-005"},
        {Format("%5d", {42}), "   42"},
        {Format("%-5d|", {42}), "42   |"},
        {Format("%5d", {1234567}), "1234567"},
        {Format("%3d%%", {75}), " 75%"},
        {Format("100%%", {}), "100%"},
        {Format("%d", {int64_t{1} << 40}), "1099511627776"},
        {Format("%d", {std::numeric_limits<int64_t>::min()}), "-9223372036854775808"},
        {Format("%d", {uint16_t{65535}}), "65535"},
        {Format("%u", {-1}), "4294967295"},
        {Format("%x", {255}), "FF"},
        {Format("%4.4x", {255}), "00FF"},
        {Format("%x", {-1}), "FFFFFFFF"},
        {Format("%x", {uint64_t{0x123456789A}}), "123456789A"},
        {Format("%f", {1.0}), "1.00"},
        {Format("%.1f", {2.25}), "2.3"},             // halves away from zero
        {Format("%.1f", {-2.25}), "-2.3"},
        {Format("%.2f", {2.675}), "2.68"},           // from 15 digits, not the binary value
        {Format("%.1f", {0.04}), "0.0"},
        {Format("%.0f", {0.5}), "1"},
        {Format("%.1f", {99.96}), "100.0"},
        {Format("%8.3f", {3.14159}), "   3.142"},
        {Format("%.5f", {1e-7}), "0.00000"},
        {Format("%.1f", {-0.01}), "0.0"},
        {Format("%e", {1234.5}), "1.23450000000000E+003"},
        {Format("%.3e", {-0.00012345}), "-1.23E-004"},
        {Format("%g", {0.5}), "0.5"},
        {Format("%g", {1e20}), "1E20"},
        {Format("%n", {1234567.891}), "1 234 567.89"},
        {Format("%m", {1234.5}), "1 234.50 р."},
        {Format("%m", {-1234.5}), "-1 234.50 р."},
        {Format("%.0m", {0.4}), "0 р."},
        {Format("%12.1m|", {99.95}), "    100.0 р.|"},
        {Format("%s", {"abc"}), "abc"},
        {Format("%s", {text}), "текст"},
        {Format("%s", {std::string_view("вид")}), "вид"},
        {Format("%7s|", {text}), "  текст|"},          // width counts characters
        {Format("%-7s|", {text}), "текст  |"},
        {Format("%.3s", {text}), "тек"},
        {Format("%s=%d", {"a", 1}), "a=1"},
        {Format("%1:s %0:s", {"a", "b"}), "b a"},
        {Format("%*d", {4, 7}), "   7"},
        {Format("%.*f", {1, 2.0}), "2.0"},
        {Format("%d", {1, 2}), "1"},                 // extra arguments are ignored
        {Format("%S %D %X", {"a", 10, 10}), "a 10 A"},
        {Format("%s", {static_cast<const char*>(nullptr)}), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected);
}

TEST(Format, WrongOrMissingArgumentsAreClearErrors)
{
    // The rows fail at different points: the kind check of a renderer ("%d" with 1.5), a directive
    // that ends early ("%5"), an unknown type ("%q"), a "*" without a whole number, and an index
    // past the list ("%3:d").
    const struct {
        const char* format;
        std::initializer_list<FormatArg> args;
    } cases[] = {
        {"%d", {}},
        {"%d %d", {1}},
        {"%d", {"text"}},
        {"%d", {1.5}},
        {"%f", {1}},
        {"%s", {1}},
        {"%x", {2.0}},
        {"%", {1}},
        {"abc %", {}},
        {"%q", {1}},
        {"%p", {1}},
        {"%5", {1}},
        {"%*d", {"a", 1}},
        {"%3:d", {1}},
    };
    for (const auto& c : cases) {
        try {
            Format(c.format, c.args);
            // Records the failure and goes on, so one wrongly accepted format does not hide the
            // rows after it.
            ADD_FAILURE() << "no error for " << c.format;
        } catch (const EConvertError& e) {
            // The message names the format, so the fault can be found.
            EXPECT_NE(e.message().find(c.format), std::string::npos) << e.message();
        }
    }
}

TEST(Format, FloatsIgnoreTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string behind the returned pointer.
    const std::string saved = previous ? previous : "C";
    // A failed setlocale leaves the locale as it was, so nothing has to be restored before
    // skipping.
    if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    // EXPECT checks continue after a mismatch, so a wrong result still reaches the call that
    // restores the locale.
    EXPECT_EQ(Format("%.1f", {1.5}), "1.5");
    EXPECT_EQ(StrToFloat("2.5"), 2.5);
    EXPECT_EQ(FloatToStr(0.25), "0.25");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Format, ValReadsUpToTheFirstCharacterOutsideTheNumber)
{
    // Both fields matter in each row because a partial read still returns its value: "$FG" gives
    // 15 from the F and position 3 for the G. For three blanks, position 4 lies past the end and
    // means that digits were missing.
    const struct {
        const char* text;
        int64_t value;
        size_t errorPos;
    } cases[] = {
        {"123", 123, 0},
        {"  42", 42, 0},
        {"-17", -17, 0},
        {"+8", 8, 0},
        {"12abc", 12, 3},
        {"1 2", 1, 2},
        {"42 ", 42, 3},                 // trailing blanks are not part of a number
        {"$FF", 255, 0},
        {"0x1f", 31, 0},
        {"x10", 16, 0},
        {"-$10", -16, 0},
        {"$FG", 15, 3},
        {"", 0, 1},
        {"   ", 0, 4},
        {"-", 0, 2},
        {"abc", 0, 1},
        {"$", 0, 2},
        {"3.5", 3, 2},
        {"9223372036854775807", std::numeric_limits<int64_t>::max(), 0},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min(), 0},
        {"92233720368547758070", std::numeric_limits<int64_t>::max(), 20},   // stops before overflowing
        {"$FFFFFFFFFFFFFFFF", -1, 0},
    };
    for (const auto& c : cases) {
        const ValResult r = ValInt(c.text);
        // The quotes make blanks and the empty text visible in a failure message.
        EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(r.errorPos, c.errorPos) << '"' << c.text << '"';
    }
}

TEST(Format, WholeNumberConversions)
{
    EXPECT_EQ(StrToInt(" 12"), 12);
    EXPECT_EQ(StrToInt("-2147483648"), std::numeric_limits<int>::min());
    // Hexadecimal wraps into 32 bits, whereas the decimal 2147483648 below, one past the maximum,
    // must throw.
    EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
    EXPECT_THROW(StrToInt("12a"), EConvertError);
    EXPECT_THROW(StrToInt("2147483648"), EConvertError);
    EXPECT_THROW(StrToInt(""), EConvertError);
    // A lone "x" is a hexadecimal prefix without digits, so the fallback applies.
    EXPECT_EQ(StrToIntDef("x", 7), 7);
    EXPECT_EQ(StrToIntDef("0x10", 7), 16);
    EXPECT_EQ(StrToInt64("-5000000000"), -5000000000);
    // ValInt reads the 5 and stops at the "e"; the fallback replaces such a partial value.
    EXPECT_EQ(StrToInt64Def("5e", -1), -1);
    EXPECT_EQ(IntToStr(-15), "-15");
    EXPECT_EQ(IntToHex(0xAB, 4), "00AB");
    EXPECT_EQ(IntToHex(0x12345, 2), "12345");
}

TEST(Format, FloatConversions)
{
    const std::pair<const char*, double> good[] = {
        {"1.5", 1.5}, {"1,5", 1.5}, {" -2.25 ", -2.25}, {"1e3", 1000}, {"+4", 4}, {"0", 0},
    };
    // Exact comparison works because all these values have an exact binary form.
    for (const auto& [text, value] : good)
        EXPECT_EQ(StrToFloat(text), value) << text;
    // The character filter stops "inf", "nan" and "0x10"; "1.2.3" and "--1" contain only permitted
    // characters and are refused at the from_chars step.
    for (const char* bad : {"", "abc", "1.5x", "inf", "nan", "0x10", "1.2.3", "--1"}) {
        // None of the texts could yield 7, so finding it afterwards shows that a failed call left
        // the output alone.
        double result = 7;
        EXPECT_FALSE(TryStrToFloat(bad, result)) << bad;
        EXPECT_EQ(result, 7);
    }
    EXPECT_THROW(StrToFloat("x"), EConvertError);
    EXPECT_EQ(StrToFloatDef("", 3.5), 3.5);

    // The rows lie on both sides of the switch to scientific form: fifteen whole digits stay
    // fixed, while 1e20 and 1.5e-7 get an exponent.
    const std::pair<double, const char*> texts[] = {
        {0, "0"}, {1.5, "1.5"}, {-0.1, "-0.1"}, {100, "100"}, {1.0 / 3, "0.333333333333333"},
        {1e20, "1E20"}, {1.5e-7, "1.5E-7"}, {123456789012345.0, "123456789012345"},
    };
    for (const auto& [value, text] : texts)
        EXPECT_EQ(FloatToStr(value), text);
}
