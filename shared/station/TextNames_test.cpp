// Presenter text names both programs make and list: a new text's name and file, names that
// differ only by letter case, and names on disk that are not UTF-8.
#include "shared/station/TextNames.h"

#include <gtest/gtest.h>

#include "platform/testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(NewTexts, TheNameIsTrimmedAndAnExtensionIsAskedForWhenMissing)
{
    TempFolder folder;
    EXPECT_TRUE(PlanNewText(folder.path(), "").Path.empty());
    EXPECT_EQ(PlanNewText(folder.path(), "").Refusal, "");
    const TNewTextPlan plain = PlanNewText(folder.path(), " news.txt ");
    EXPECT_EQ(plain.Path, folder.file("news.txt"));
    EXPECT_FALSE(plain.AskRich);
    EXPECT_TRUE(PlanNewText(folder.path(), "morning").AskRich);
    // Refused names say why; line ends and tabs at the ends are trimmed away, inside they
    // are refused; the extension asked for counts towards the length.
    const std::pair<std::string, const char*> refusals[] = {
        {"../x.txt", "папок"},
        {"/tmp/x.txt", "папок"},
        {"sub\\x", "папок"},
        {"..", "папки"},
        {"   ", "пробелов"},
        {"a\nb.txt", "управляющих"},
        {"a\rb.txt", "управляющих"},
        {"a\r\nb", "управляющих"},
        {"a\tb.rtf", "управляющих"},
        {"a\x7f"
         "b.rtf",
         "управляющих"},
        {"news\u202Eftr.exe.RTF", "U+202E"},
        {"\uFEFFnews", "U+FEFF"},
        {std::string(256, 'x') + ".txt", "255 байт"},
        {std::string(252, 'x'), "255 байт"},
    };
    for (const auto& [name, reason] : refusals) {
        const TNewTextPlan refused = PlanNewText(folder.path(), name);
        EXPECT_NE(refused.Refusal.find(reason), std::string::npos)
            << name << ": " << refused.Refusal;
        EXPECT_TRUE(refused.Path.empty()) << name;
    }
    EXPECT_EQ(PlanNewText(folder.path(), "\tnews\r\n").Path, folder.file("news"));
    EXPECT_EQ(PlanNewText(folder.path(), std::string(251, 'x')).Path,
              folder.file(std::string(251, 'x')));
    EXPECT_EQ(CreateEmptyText(plain.Path).Outcome, TTextCreation::Created);
    EXPECT_TRUE(fs::exists(plain.Path));
    EXPECT_EQ(CreateEmptyText(plain.Path).Outcome, TTextCreation::Exists);
    const TTextCreation missing = CreateEmptyText(folder.file("missing") / "x.txt");
    EXPECT_EQ(missing.Outcome, TTextCreation::Failed);
    EXPECT_EQ(missing.Reason, "нет такой папки");
}

// One name, one text: a new text whose name differs from another's only by letter case is
// refused, naming the other; Cyrillic letters count as well.
TEST(NewTexts, ANameThatDiffersOnlyByCaseIsRefusedNamingTheOther)
{
    TempFolder folder;
    folder.write("news.rtf", "");
    folder.write("Утро.txt", "");
    for (const auto& [name, twin] : {std::pair<const char*, const char*>{"NEWS.RTF", "news.rtf"},
                                     {"News.rtf", "news.rtf"},
                                     {"УТРО.TXT", "Утро.txt"}}) {
        const TTextCreation refused = CreateEmptyText(folder.file(name));
        EXPECT_EQ(refused.Outcome, TTextCreation::Refused) << name;
        EXPECT_NE(refused.Reason.find(std::string("\"") + twin + "\""), std::string::npos)
            << refused.Reason;
        EXPECT_NE(refused.Reason.find("регистром"), std::string::npos) << refused.Reason;
        EXPECT_FALSE(fs::exists(folder.file(name)));
    }
    EXPECT_EQ(CreateEmptyText(folder.file("news.txt")).Outcome, TTextCreation::Created);
    EXPECT_EQ(ListTextFiles(folder.path()).size(), 3u);
}

// A name written in code page 1251 by another program is listed read in that code page, and
// keeps its bytes to be opened by; the texts sort by the shown names without regard to case.
TEST(TextLists, ANameNotInUtf8IsShownInCodePage1251AndKeepsItsBytes)
{
    TempFolder folder;
    const std::string news1251 = "\xED\xEE\xE2\xEE\xF1\xF2\xE8.rtf";  // "новости.rtf"
    folder.write(news1251, "{\\rtf1 x}");
    folder.write("Anons.TXT", "");
    folder.write("zz.Rtf", "");
    folder.write("note.doc", "");
    fs::create_directories(folder.file("folder.txt"));
    const std::vector<TListedFile> files = ListTextFiles(folder.path());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].Shown, "Anons.TXT");
    EXPECT_FALSE(files[0].Foreign());
    EXPECT_EQ(files[1].Shown, "zz.Rtf");
    EXPECT_EQ(files[2].Shown, "новости.rtf");
    EXPECT_EQ(files[2].OnDisk, news1251);
    EXPECT_TRUE(files[2].Foreign());
    EXPECT_TRUE(fs::exists(folder.path() / files[2].OnDisk));
    // The same name in UTF-8 and other letter case is a second thing of the same name.
    const TTextCreation refused = CreateEmptyText(folder.file("НОВОСТИ.rtf"));
    EXPECT_EQ(refused.Outcome, TTextCreation::Refused);
    EXPECT_NE(refused.Reason.find("новости.rtf"), std::string::npos) << refused.Reason;
}

}  // namespace
