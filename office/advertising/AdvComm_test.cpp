/*
 * Checks the amount spelling, the rounding to kopecks, the sum-to-pay line and the phone filter,
 * mostly as tables of cases fed to parameterized tests. The tests that need words build the
 * section "Numbers" in memory and pass its address, so they depend on neither a language file nor
 * the global Lang. The sum-to-pay cases go through RoundMoney first and so cover rounding and
 * spelling together.
 */
#include "office/advertising/AdvComm.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"

namespace {

// The section "Numbers" as a station's language file holds it.
TLanguageList Numbers()
{
    TLanguageList list;
    // Numbers the words one after another from `first`, so add("D", ..., 2) yields the keys "D.2"
    // to "D.9".
    auto add = [&](const char* letter, std::initializer_list<const char*> words, int first) {
        int n = first;
        for (const char* word : words)
            list.push_back({std::string(letter) + "." + std::to_string(n++), word});
    };
    add("H",
        {"сто", "двести", "триста", "четыреста", "пятьсот", "шестьсот", "семьсот", "восемьсот",
         "девятьсот"},
        1);
    // Tens begin at 2 because 10 to 19 are single words under "E"; a tens digit of 1 is never
    // looked up here.
    add("D",
        {"двадцать", "тридцать", "сорок", "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят",
         "девяносто"},
        2);
    // The empty word at 0 lets a round number end after its tens: 20000 asks for D.2, E.0 and T.3
    // and reads "Двадцать тысяч".
    add("E", {"",           "одна",        "две",        "три",          "четыре",
              "пять",       "шесть",       "семь",       "восемь",       "девять",
              "десять",     "одиннадцать", "двенадцать", "тринадцать",   "четырнадцать",
              "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"},
        0);
    // Masculine words differ only for 1 and 2; from 3 on the words of "E" serve both genders.
    add("F", {"", "один", "два"}, 0);
    add("T", {"тысяча", "тысячи", "тысяч"}, 1);
    add("M", {"миллион", "миллиона", "миллионов"}, 1);
    add("G", {"миллиард", "миллиарда", "миллиардов"}, 1);
    // N.0 is said when no other word but the sign was added, N.1 before a negative amount.
    add("N", {"ноль", "минус"}, 0);
    return list;
}

// One amount in whole units, the gender mode (0 masculine, else feminine) and the text expected
// for them.
struct WordsCase {
    int64_t amount;
    uint8_t mode;
    const char* words;
};

class AmountInWordsTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(AmountInWordsTest, SpellsTheWholeAmount)
{
    const TLanguageList numbers = Numbers();
    EXPECT_EQ(AmountInWords(GetParam().mode, GetParam().amount, &numbers), GetParam().words);
}

// 1234567 is cut into 1, 234 and 567: F.1 M.1, then H.2 D.3 E.4 T.2, then H.5 D.6 E.7. Thousands
// stay feminine under mode 0 and millions masculine under mode 1. In 5011000000 the group 11 takes
// the third form, "миллионов", since it is matched as 11 and not by its last digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, AmountInWordsTest,
    ::testing::Values(
        WordsCase{0, 0, "Ноль"}, WordsCase{0, 1, "Ноль"}, WordsCase{1, 0, "Один"},
        WordsCase{1, 1, "Одна"}, WordsCase{2, 0, "Два"}, WordsCase{2, 1, "Две"},
        WordsCase{5, 0, "Пять"}, WordsCase{11, 0, "Одиннадцать"}, WordsCase{12, 1, "Двенадцать"},
        WordsCase{21, 0, "Двадцать один"}, WordsCase{21, 1, "Двадцать одна"},
        WordsCase{1000, 0, "Одна тысяча"}, WordsCase{2500, 0, "Две тысячи пятьсот"},
        WordsCase{15000, 0, "Пятнадцать тысяч"}, WordsCase{20000, 0, "Двадцать тысяч"},
        WordsCase{999999, 0, "Девятьсот девяносто девять тысяч девятьсот девяносто девять"},
        // Millions and milliards are spelled, not dropped.
        WordsCase{1000000, 0, "Один миллион"}, WordsCase{1000000, 1, "Один миллион"},
        WordsCase{1234567, 0, "Один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь"},
        WordsCase{2000000000, 1, "Два миллиарда"},
        WordsCase{5011000000, 0, "Пять миллиардов одиннадцать миллионов"},
        WordsCase{-5, 0, "Минус пять"}, WordsCase{-21, 1, "Минус двадцать одна"}));

// Without a list every lookup gives an empty word, the one for zero included, so nothing is left
// to join.
TEST(AmountInWords, WithoutTheSectionGivesAnEmptyText)
{
    EXPECT_EQ(AmountInWords(0, 125, nullptr), "");
}

// 10^12 is the first magnitude refused; 999 999 999 999 still has words.
TEST(AmountInWords, AThousandMilliardsIsRefused)
{
    const TLanguageList numbers = Numbers();
    EXPECT_THROW(AmountInWords(0, 1000000000000LL, &numbers), ERangeError);
}

struct RoundCase {
    double amount;
    int64_t kopecks;
};

class RoundMoneyTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundMoneyTest, RoundsToKopecksHalvesToEven)
{
    EXPECT_EQ(RoundMoney(GetParam().amount).kopecks, GetParam().kopecks);
}

// 0.025 is 2.5 kopecks and goes to the even 2, while 0.015 is 1.5 and also goes to 2; 100.125 is
// 10012.5 and gives 10012.
INSTANTIATE_TEST_SUITE_P(Cases, RoundMoneyTest,
                         ::testing::Values(RoundCase{0.005, 0}, RoundCase{0.015, 2},
                                           RoundCase{0.025, 2}, RoundCase{-0.005, 0},
                                           RoundCase{-0.015, -2}, RoundCase{0.999, 100},
                                           RoundCase{0.994, 99}, RoundCase{1234.5, 123450},
                                           RoundCase{100.125, 10012}));

// The quotient is finite here, so it is the magnitude limit that throws, before the cast to 64
// bits.
TEST(RoundMoney, AnAmountBeyondKopecksIsAnError)
{
    EXPECT_THROW(RoundMoney(1e300), ERangeError);
}

struct PayCase {
    double amount;
    const char* currency;
    const char* line;
};

class SumToPayLineTest : public ::testing::TestWithParam<PayCase> {};

TEST_P(SumToPayLineTest, StatesWordsCurrencyAndKopecks)
{
    const TLanguageList numbers = Numbers();
    EXPECT_EQ(SumToPayLine(RoundMoney(GetParam().amount), GetParam().currency, &numbers),
              GetParam().line);
}

// 21.07 becomes 2107 kopecks: 21 units, feminine for "ГРН", and 7 padded to "07". For -0.5 the
// units are 0, so the minus comes from the sign of the kopecks.
INSTANTIATE_TEST_SUITE_P(
    Cases, SumToPayLineTest,
    ::testing::Values(PayCase{1234.5, "руб.", "Одна тысяча двести тридцать четыре руб. 50 коп."},
                      // 0.999 is one whole unit, never "100 коп.".
                      PayCase{0.999, "руб.", "Один руб. 00 коп."},
                      PayCase{2, "грн.", "Две грн. 00 коп."},
                      PayCase{21.07, "ГРН", "Двадцать одна ГРН 07 коп."},
                      PayCase{1000000, "руб.", "Один миллион руб. 00 коп."},
                      PayCase{-0.5, "руб.", "Минус ноль руб. 50 коп."}));

struct FilterCase {
    const char* text;
    int mode;
    size_t maxLength;
    const char* kept;
};

class FilterPhoneDigitsTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterPhoneDigitsTest, KeepsWhatTheModeAllows)
{
    EXPECT_EQ(FilterPhoneDigits(GetParam().text, GetParam().mode, GetParam().maxLength),
              GetParam().kept);
}

// The limit counts kept characters, not those read, so dropped signs use up no room. Mode 0 loses
// the outer blanks to the trim but keeps the one inside the number.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterPhoneDigitsTest,
    ::testing::Values(FilterCase{"  (044) 123-45-67  ", 1, PhoneDigitsLength, "0441234567"},
                      FilterCase{"  (044) 123-45-67  ", 0, PhoneDigitsLength, "(044) 123-45-67"},
                      FilterCase{"12ab-3", 0, PhoneDigitsLength, "12-3"},
                      FilterCase{"123", 2, PhoneDigitsLength, ""},
                      FilterCase{"40702810900000012345678901234567", 1, PhoneDigitsLength,
                                 "407028109000000123456789"},
                      // A bank account keeps all of its 32 digits.
                      FilterCase{"40702810900000012345678901234567", 1, 32,
                                 "40702810900000012345678901234567"}));

}  // namespace
