#include "shared/PlainFileName.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/testing/TempFolder.h"

namespace fs = std::filesystem;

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
        // Characters that hide what a name is (turning its direction, taking no room,
        // breaking the line) are named by their code; visible letters of any script stay.
        {"news\u202Eftr.exe.RTF", "U+202E"},
        {"a\u202Ab", "U+202A"},
        {"a\u2066b\u2069", "U+2066"},
        {"a\u200Fb", "U+200F"},
        {"a\u061Cb", "U+061C"},
        {"a\u200Bb", "U+200B"},
        {"a\u200Db", "U+200D"},
        {"a\u2060b", "U+2060"},
        {"a\u00ADb", "U+00AD"},
        {"\uFEFFnews", "U+FEFF"},
        {"a\u2028b", "U+2028"},
        {"a\u2029b", "U+2029"},
        {"a\u0085b", "U+0085"},
        {"a\u0080b", "U+0080"},
        {"a\u009Fb", "U+009F"},
        {"\u00A0\u3000 ", "пробелов"},
        {"Ελληνικά – 日本.txt", nullptr},
        {"a\u00A0b.rtf", nullptr},
    };
    for (const auto& [name, reason] : cases) {
        const std::string refusal = PlainFileNameRefusal(name);
        if (!reason)
            EXPECT_EQ(refusal, "") << name;
        else
            EXPECT_NE(refusal.find(reason), std::string::npos) << name << ": " << refusal;
    }
    EXPECT_NE(PlainFileNameRefusal("a\u202Eb").find("направления"), std::string::npos);
    EXPECT_NE(PlainFileNameRefusal("a\u200Bb").find("невидимых"), std::string::npos);
    EXPECT_NE(PlainFileNameRefusal("a\u2029b").find("перевода строки"), std::string::npos);
}

TEST(PlainFileName, ANameNotInUtf8IsShownInCodePage1251)
{
    EXPECT_EQ(ShownFileName("news.rtf"), "news.rtf");
    EXPECT_EQ(ShownFileName("Утро.rtf"), "Утро.rtf");
    EXPECT_EQ(ShownFileName("\xD3\xF2\xF0\xEE.rtf"), "Утро.rtf");
}

// The file being renamed is no twin of its own new name: "news.rtf" may become "News.rtf".
TEST(PlainFileName, ATwinDiffersOnlyByCaseAndTheRenamedFileIsNone)
{
    TempFolder folder;
    folder.write("news.rtf", "");
    fs::create_directories(folder.file("Spots"));
    EXPECT_EQ(CaseTwinOf(folder.path(), "NEWS.RTF"), "news.rtf");
    EXPECT_EQ(CaseTwinOf(folder.path(), "news.rtf"), "");
    EXPECT_EQ(CaseTwinOf(folder.path(), "news.txt"), "");
    EXPECT_EQ(CaseTwinOf(folder.path(), "SPOTS"), "Spots");
    EXPECT_EQ(CaseTwinOf(folder.path(), "News.rtf", "news.rtf"), "");
    EXPECT_EQ(CaseTwinRefusal(folder.path(), "news.txt"), "");
    EXPECT_NE(CaseTwinRefusal(folder.path(), "NEWS.rtf").find("\"news.rtf\""), std::string::npos);
}

TEST(PlainFileName, APathIsShownNameByName)
{
    EXPECT_EQ(ShownPath("/st/Тексты/news.rtf"), "/st/Тексты/news.rtf");
    EXPECT_EQ(ShownPath("/st/Тексты/\xD3\xF2\xF0\xEE.rtf"), "/st/Тексты/Утро.rtf");
    EXPECT_EQ(ShownPath("/st/\xD3\xF2\xF0\xEE/"), "/st/Утро/");
}

// Why a file or folder could not be made is said in Russian: a file in the place of a folder of
// the path is told apart from a folder that is not there.
TEST(PlainFileName, AFailureIsToldInRussian)
{
    const struct {
        int error;
        const char* told;
    } cases[] = {
        {EACCES, "нет доступа"},
        {ENOENT, "нет такой папки"},
        {ENOTDIR, "в пути вместо папки файл"},
        {EISDIR, "это папка"},
        {ENOSPC, "нет места на диске"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileFailureReason(c.error), c.told) << c.error;
}
