#include "shared/PlainFileName.h"

#include <gtest/gtest.h>

#include <string>

TEST(PlainFileName, TakesOnlyOneNameWithoutAWayOut)
{
    const std::pair<std::string, bool> cases[] = {
        {"Утро.RTF", true},
        {"news", true},
        {"..x", true},
        {"a..b.txt", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"..\\x", false},
        {"/tmp/x.txt", false},
        {"sub/x.txt", false},
        {"C:\\x.txt", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& [name, plain] : cases)
        EXPECT_EQ(IsPlainFileName(name), plain) << name;
}

// Each refused name says why, so the user knows what to change; the name's length counts in
// bytes, as the file system counts it (a Cyrillic letter takes two).
TEST(PlainFileName, RefusalSaysWhyTheNameCannotBeAFileName)
{
    const std::string longest(MaxFileNameBytes, 'x');
    std::string cyrillic;
    while (cyrillic.size() + 2 <= MaxFileNameBytes + 1)
        cyrillic += "ж";
    const std::pair<std::string, const char*> cases[] = {
        {"Утро.RTF", nullptr},
        {"Утро вечер.txt", nullptr},
        {longest, nullptr},
        {"", "не указано"},
        {"   ", "пробелов"},
        {"..", "папки"},
        {"../Взлом", "папок"},
        {"a\\b", "папок"},
        {"a\nb.rtf", "управляющих"},
        {"a\rb.rtf", "управляющих"},
        {"a\r\nb.rtf", "управляющих"},
        {"a\tb.rtf", "управляющих"},
        {"a\x7f"
         "b.rtf",
         "управляющих"},
        {std::string("a\0b", 3), "управляющих"},
        {longest + "x", "255 байт"},
        {cyrillic, "255 байт"},
    };
    for (const auto& [name, reason] : cases) {
        const std::string refusal = PlainFileNameRefusal(name);
        if (!reason)
            EXPECT_EQ(refusal, "") << name;
        else
            EXPECT_NE(refusal.find(reason), std::string::npos) << name << ": " << refusal;
    }
}
