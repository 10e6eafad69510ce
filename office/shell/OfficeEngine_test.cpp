// Level conversion, weekday texts, the XOR scramble and the remote-control password form.

#include "office/shell/OfficeEngine.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/testing/TempFolder.h"
#include "shared/Engine.h"
#include "shared/ZMSetIni.h"

namespace {

// The -200 dB case shows the truncation: the amplitude is far below 1 and becomes 0. The -6 dB
// cases show it too: 16422.9 gives 16422 and, in 8 bits, 64.15 gives 64.
TEST(OfficeEngine, DbToLevel)
{
    const struct {
        double db;
        bool eightBit;
        int level;
    } cases[] = {
        {0, false, 32768}, {-6, false, 16422}, {0, true, 128}, {-6, true, 64}, {-200, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DbToLevel(c.db, c.eightBit), c.level) << c.db;
    // 400 dB is a factor of 10^20, far beyond 32 bits.
    EXPECT_THROW(DbToLevel(400, false), ERangeError);
    // The inverse of the shared level conversion up to the cut.
    EXPECT_NEAR(LevelToDb(DbToLevel(-12, false), false), -12, 0.01);
}

TEST(OfficeEngine, WeekdayText)
{
    const TDateTime monday = EncodeDate(2024, 3, 4);
    // Expected names come from the formatter itself, so the test does not depend on the language
    // of the weekday names.
    EXPECT_EQ(WeekdayText(monday, false), FormatDateTime("dddd", monday));
    EXPECT_EQ(WeekdayText(monday, true), FormatDateTime("ddd", monday));
    EXPECT_NE(WeekdayText(monday, false), WeekdayText(monday + 1, false));
}

TEST(OfficeEngine, XorWithKeyRepeatsTheKey)
{
    // Ten characters over a key of three: the key starts again at 3, 6 and 9, so the last
    // character meets "x".
    const std::string text = "abcdefghij";
    const std::string once = XorWithKey(text, "xyz");
    ASSERT_EQ(once.size(), 10u);
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(once[i], char(text[i] ^ "xyz"[i % 3])) << i;
    EXPECT_EQ(XorWithKey(once, "xyz"), text);
    EXPECT_EQ(XorWithKey("", "xyz"), "");
    // An empty key still scrambles, with the one-character key.
    EXPECT_NE(XorWithKey("abc", ""), "abc");
    EXPECT_EQ(XorWithKey(XorWithKey("abc", ""), ""), "abc");
}

TEST(OfficeEngine, HexToText)
{
    EXPECT_EQ(HexToText("4142"), "AB");
    EXPECT_EQ(HexToText("41424"), "AB");   // the odd digit is ignored
    EXPECT_EQ(HexToText(""), "");
    // The length is given because the second byte is zero and would end a plain literal.
    EXPECT_EQ(HexToText("ff00"), std::string("\xff\x00", 2));
    // Covers multi-byte letters, bytes outside the printable range and the empty text.
    for (const std::string& text : {std::string("пароль"), std::string("\x01\x02\xfe", 3), std::string()})
        EXPECT_EQ(HexToText(TextToHex(text)), text);
}

TEST(OfficeEngine, RemotePasswordStoredForm)
{
    // The wire form: 1251 bytes XOR-ed with the key word, lower-case hexadecimal.
    EXPECT_EQ(ScrambleRemotePassword("ab", "ZMLink"), TextToHex(std::string{char('a' ^ 'Z'), char('b' ^ 'M')}));
    // Includes Cyrillic letters, which pass through code page 1251, and a password longer than the
    // key word, which makes the key repeat.
    for (const char* password : {"secret", "Пароль123", "", "a much longer password than the key"})
        EXPECT_EQ(UnscrambleRemotePassword(ScrambleRemotePassword(password, "ZMLink"), "ZMLink"), password);
    EXPECT_NE(ScrambleRemotePassword("secret", "ZMLink"), ScrambleRemotePassword("secret", "Другое"));
}

TEST(OfficeEngine, RemoteKeyWordIsAnInstallationSetting)
{
    TempFolder home;
    const std::string saved = ProductIniPath;
    // Points the product ini into the temporary folder, where no such file exists yet, so the next
    // line checks the built-in word.
    ProductIniPath = home.file("Zelmora.ini").string();
    EXPECT_EQ(RemoteKeyWord(), "ZMLink");
    TIniFile(ProductIniPath).WriteString("Remote", "KeyWord", "Studio");
    // The word is read from the ini at each call, so the new one is seen without a restart.
    EXPECT_EQ(RemoteKeyWord(), "Studio");
    ProductIniPath = saved;
}

} // namespace
