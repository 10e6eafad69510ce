#include "platform/rtl/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(Text, Cp1251RoundTripOfEveryByte)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Cp1251ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(CharCount(utf8), 255u);
    EXPECT_EQ(Utf8ToCp1251(utf8), all);
}

TEST(Text, Cp1251Characters)
{
    const std::pair<std::string, std::string> cases[] = {
        {"\xC0\xE1\xE2", "Абв"},
        {"\xA8\xB8", "Ёё"},
        {"\xB9", "№"},
        {"\x88", "€"},
        {"\xA5\xB4", "Ґґ"},
        {"\xAB\xBB\x96\x97", "«»–—"},
        {"Radio 1", "Radio 1"},
    };
    for (const auto& [cp1251, utf8] : cases) {
        EXPECT_EQ(Cp1251ToUtf8(cp1251), utf8);
        EXPECT_EQ(Utf8ToCp1251(utf8), cp1251);
    }
    // Characters outside the code page, and broken UTF-8, become '?'.
    EXPECT_EQ(Utf8ToCp1251("a日b"), "a?b");
    EXPECT_EQ(Utf8ToCp1251("a\xFF" "b"), "a?b");
    EXPECT_EQ(Utf8ToCp1251("\xD0"), "?");
}

TEST(Text, Utf8Validity)
{
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain", true},
        {"Привет", true},
        {"\xF0\x9F\x8E\xB5", true},          // a 4-byte character
        {"\xC0\xAF", false},                 // over-long form
        {"\xED\xA0\x80", false},             // surrogate
        {"\xF4\x90\x80\x80", false},         // beyond U+10FFFF
        {"\xD0", false},                     // cut short
        {"\xCF\xF0\xE8\xE2\xE5\xF2", false}, // code page 1251 text
        {std::string("a\0b", 3), true},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(IsValidUtf8(text), valid) << text;
    EXPECT_EQ(Utf8OrCp1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
    EXPECT_EQ(Utf8OrCp1251ToUtf8("\xEF\xBB\xBFПривет"), "Привет");
    EXPECT_EQ(Utf8OrCp1251ToUtf8("Привет"), "Привет");
    // Code page 1251 that happens to be valid UTF-8 ("ТЁ ВЁ" would read as "Ҩ ¨").
    EXPECT_EQ(Utf8OrCp1251ToUtf8("\xD2\xA8 \xC2\xA8"), "ТЁ ВЁ");
    EXPECT_EQ(Utf8OrCp1251ToUtf8("\xEF\xBB\xBF\xD2\xA8"), "Ҩ");   // a byte-order mark decides
    // UTF-8 text keeps its reading, also with characters outside Russian texts.
    for (const char* utf8 : {"Київ", "Ωa=omega", "Café «Ёлка» № 5 — да…", "Р«", "ПРИВЕТ"})
        EXPECT_EQ(Utf8OrCp1251ToUtf8(utf8), utf8) << utf8;
}

TEST(Text, LetterCase)
{
    const std::pair<std::string, std::string> lowerUpper[] = {
        {"abc xyz", "ABC XYZ"},
        {"абвгдеёжзийклмнопрстуфхцчшщъыьэюя", "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
        {"ґєіїў", "ҐЄІЇЎ"},
        {"àéöß", "ÀÉÖß"},
        {"αβγ", "ΑΒΓ"},
        {"čšž", "ČŠŽ"},
        {"1-2 #", "1-2 #"},
    };
    for (const auto& [lower, upper] : lowerUpper) {
        EXPECT_EQ(AnsiUpperCase(lower), upper);
        EXPECT_EQ(AnsiLowerCase(upper), lower);
    }
    EXPECT_EQ(AnsiUpperCase("a\xFFб"), "A\xFFБ");   // invalid bytes are kept
    EXPECT_EQ(UpperCaseAscii("abcЯя"), "ABCЯя");
    EXPECT_EQ(LowerCaseAscii("ABCЯя"), "abcЯя");
}

TEST(Text, Comparisons)
{
    EXPECT_TRUE(SameText("Станция", "СТАНЦИЯ"));
    EXPECT_TRUE(SameText("ёлка", "ЁЛКА"));
    EXPECT_FALSE(SameText("ёлка", "елка"));
    EXPECT_LT(AnsiCompareText("абв", "АБГ"), 0);
    EXPECT_LT(AnsiCompareText("Елена", "ёж"), 0);
    EXPECT_LT(AnsiCompareText("ёж", "Жанна"), 0);
    EXPECT_GT(AnsiCompareText("abcd", "ABC"), 0);
    EXPECT_EQ(AnsiCompareText("", ""), 0);
    EXPECT_NE(AnsiCompareText("a\xFF", "a\xFE"), 0);
    EXPECT_LT(AnsiCompareStr("A", "a"), 0);
}

TEST(Text, TheRuntimesCompareTextAndCompareStr)
{
    const struct {
        const char* a;
        const char* b;
        int text;   // CompareText
        int str;    // CompareStr
    } cases[] = {
        {"Radio", "RADIO", 0, 'a' - 'A'},
        {"ab", "abc", -1, -1},                  // lengths in characters
        {"Я", "я", 0xDF - 0xFF, 0xDF - 0xFF},   // Cyrillic does not fold
        {"ё", "а", 0xB8 - 0xE0, 0xB8 - 0xE0},   // 1251 codes, not UTF-8 bytes
        {"№", "Я", 0xB9 - 0xDF, 0xB9 - 0xDF},
        {"a", "_", 'A' - '_', 'a' - '_'},       // letters fold before comparing
        {"", "", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareText(c.a, c.b), c.text) << c.a << " " << c.b;
        EXPECT_EQ(CompareTextAscii(c.a, c.b), c.text) << c.a << " " << c.b;
        EXPECT_EQ(CompareStr(c.a, c.b), c.str) << c.a << " " << c.b;
    }
}

TEST(Text, Cp1251ByteOrder)
{
    // In code page 1251 "Ё" (0xA8) sorts before "А" (0xC0), "ё" (0xB8) before "а" (0xE0),
    // capitals before small letters, Latin before Cyrillic.
    std::vector<std::string> words = {"я", "а", "Я", "А", "Ё", "ё", "z", "Z", "1"};
    std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return CompareCp1251(a, b) < 0;
    });
    EXPECT_EQ(words, (std::vector<std::string>{"1", "Z", "z", "Ё", "ё", "А", "Я", "а", "я"}));
    EXPECT_EQ(CompareCp1251("Аб", "Аб"), 0);
    EXPECT_LT(CompareCp1251("Аб", "Абв"), 0);
}

TEST(Text, Cp1251OrderOfTextsWithACommonBeginning)
{
    // Texts that agree for a while and then differ inside a character, or at an invalid
    // byte: the order is the one of their code page 1251 bytes.
    struct Pair {
        std::string a, b;
    };
    for (const Pair& p : {Pair{"Исполнитель 12", "Исполнитель 1000"}, Pair{"ПесняЁ", "ПесняА"},
                          Pair{"ПесняÐ", "ПесняÐ"}, Pair{"Жz", "Ж"},
                          Pair{"аб€", "абЂ"}, Pair{"ab", "abc"}, Pair{"Рок", "Рок"}, Pair{"xâ", "xâ¬"}}) {
        const int want = std::clamp(Utf8ToCp1251(p.a).compare(Utf8ToCp1251(p.b)), -1, 1);
        EXPECT_EQ(CompareCp1251(p.a, p.b), want) << p.a << " / " << p.b;
        EXPECT_EQ(CompareCp1251(p.b, p.a), -want) << p.b << " / " << p.a;
    }
}

TEST(Text, Cp1251OrderWhereTextsPartAtAnyByte)
{
    // Beginnings of every length, of one- and two-byte characters, so that the place where two
    // texts part falls at every byte of a word and inside a character that spans two words.
    const std::string beginning = "Ёж and Ёлка №7 «Рок» z";
    for (size_t cut = 0; cut <= beginning.size(); ++cut) {
        const std::string common = beginning.substr(0, cut);
        for (const char* tail : {"А", "Ё", "a", "ё", "€", "я", ""}) {
            for (const char* other : {"Б", "Ђ", "b", "", "\xD0"}) {
                const std::string a = common + tail, b = common + other;
                const int want = std::clamp(Utf8ToCp1251(a).compare(Utf8ToCp1251(b)), -1, 1);
                if (Utf8ToCp1251(a) == Utf8ToCp1251(b) && a != b)
                    continue;  // an invalid byte: its order is its own (the case above)
                EXPECT_EQ(CompareCp1251(a, b), want) << a << " / " << b;
                EXPECT_EQ(CompareCp1251(b, a), -want) << b << " / " << a;
            }
        }
    }
}

TEST(Text, CharacterCounts)
{
    EXPECT_EQ(CharCount(""), 0u);
    EXPECT_EQ(CharCount("Радио 1"), 7u);
    EXPECT_EQ(CharCount("a\xFF" "b"), 3u);
    EXPECT_EQ(CharLeft("Радио", 3), "Рад");
    EXPECT_EQ(CharLeft("Радио", 10), "Радио");
    EXPECT_EQ(CharLeft("Радио", 0), "");
    EXPECT_EQ(CharCopy("Радио", 2, 3), "ади");
    EXPECT_EQ(CharCopy("Радио", 0, 2), "Ра");
    EXPECT_EQ(CharCopy("Радио", 9, 2), "");
    EXPECT_EQ(CharCopy("Радио", 4, 100), "ио");
}

TEST(Text, TrimAndReplace)
{
    EXPECT_EQ(Trim(" \t abc \r\n"), "abc");
    EXPECT_EQ(TrimLeft("  a b "), "a b ");
    EXPECT_EQ(TrimRight("  a b "), "  a b");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim(" Привет "), "Привет");
    EXPECT_EQ(StringReplaceAll("a\"b\"", "\"", "\"\""), "a\"\"b\"\"");
    EXPECT_EQ(StringReplaceAll("aaa", "aa", "a"), "aa");
    EXPECT_EQ(StringReplaceAll("abc", "", "x"), "abc");
}
