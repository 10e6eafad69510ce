// The demo station's language files (scripts/demo) load and carry the texts the shared
// dialogs need; neither they nor the programs' built-in texts write a Russian word with Latin
// letters.
#include "shared/ZMLanguage.h"

#include "platform/rtl/Text.h"
#include "platform/testing/SourceTree.h"
#include "platform/testing/TempFolder.h"
#include "shared/ProgramKind.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include <QString>

namespace {

const std::filesystem::path DemoFolder = SourceTreeFolder() / "scripts" / "demo";

} // namespace

TEST(DemoLanguage, FilesCarryTheConstantsAndDialogTexts)
{
    for (const char* program : {"ZMOffice", "ZMStudio"}) {
        SCOPED_TRACE(program);
        const std::filesystem::path source = DemoFolder / (std::string(program) + ".Russian.lng");
        const std::string bytes = ReadWholeFile(source);
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(IsValidUtf8(bytes));

        TempFolder home;
        home.write(source.filename().string(), bytes);
        setenv("ZM_HOME", home.path().c_str(), 1);
        ScopedProgramKind kind(std::string(program) == "ZMOffice" ? TProgramKind::Office : TProgramKind::Studio);
        TLanguage lang(std::string(program) + ".");
        ScriptedDialogService dialogs;
        ScopedDialogService installed(dialogs);
        ASSERT_TRUE(lang.Init("", "Language", "Russian.lng"));
        EXPECT_EQ(lang.GetConst("Language", ""), "Русский");
        EXPECT_EQ(lang.GetConstInt("Locale"), 1049);
        EXPECT_GE(lang.GetConstInt("Version"), 134);
        for (const char* title : {"Warning", "Error", "Information", "Confirm", "Custom"})
            EXPECT_NE(lang.GetSectionText("Dialog", title, ""), "") << title;
        for (const char* button : {"OK", "Cancel", "Yes", "No", "Help", "Ignore", "Retry", "Abort", "All",
                                   "YesToAll", "NoToAll"})
            EXPECT_NE(lang.GetSectionText("Button", button, ""), "") << button;
        lang.MessageDlgFmt("ConfirmCreateFolder", mtConfirmation, mbYesNo, nullptr, {"Музыка", "/srv/music"});
        lang.MessageDlgFmt("ErrorCreateFolder", mtError, mbOKOnly, nullptr, {"/srv/music"});
        ASSERT_EQ(dialogs.asked().size(), 2u);
        EXPECT_EQ(dialogs.asked()[0].message.type, mtConfirmation);   // found and formatted
        EXPECT_EQ(dialogs.asked()[0].message.title, "Подтверждение");
        EXPECT_EQ(dialogs.asked()[1].message.text, "Не удалось создать папку\r\n/srv/music");
        unsetenv("ZM_HOME");
    }
}

namespace {

// Words of the file that mix Cyrillic and Latin letters ("Cетка" with a Latin "C"), each as
// "file:line: word". An escape ("\rГде") or a format mark ("%sпапка") parts two words.
std::vector<std::string> MixedWords(const std::filesystem::path& file)
{
    // Typed so on purpose: the Ukrainian "під" as keyboards without its letter give it, and
    // the tables of the letters of both alphabets.
    static const std::set<QString> intended = {
        "ПIД", "пiд", "abcdefghijklmnopqrstuvwxyzабвгдеёжзийклмнопрстуфхцчшщъыьэюяієїґ",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯІЄЇҐ"};
    const QString text = QString::fromUtf8(ReadWholeFile(file));
    std::vector<std::string> found;
    int line = 1;
    QString word;
    const auto endWord = [&] {
        bool cyrillic = false;
        bool latin = false;
        for (const QChar c : word) {
            cyrillic = cyrillic || c.script() == QChar::Script_Cyrillic;
            latin = latin || c.script() == QChar::Script_Latin;
        }
        if (cyrillic && latin && !intended.contains(word))
            found.push_back(file.string() + ":" + std::to_string(line) + ": " + word.toStdString());
        word.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isLetter()) {
            word += c;
            continue;
        }
        endWord();
        if (c == '\\') {
            ++i;
        } else if (c == '%') {
            while (i + 1 < text.size() &&
                   (text[i + 1].isDigit() || QString("-.:*").contains(text[i + 1])))
                ++i;
            ++i;
        } else if (c == '\n') {
            ++line;
        }
    }
    endWord();
    return found;
}

}  // namespace

// The texts the programs show, in their sources (the built-in texts of every language key
// among them) and in the shipped language files.
TEST(DemoLanguage, NoRussianWordIsWrittenWithLatinLetters)
{
    std::vector<std::string> found;
    const auto check = [&](const std::filesystem::path& file) {
        const std::vector<std::string> mixed = MixedWords(file);
        found.insert(found.end(), mixed.begin(), mixed.end());
    };
    for (const char* folder : {"platform", "shared", "office", "studio", "tablefix", "tools"})
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(SourceTreeFolder() / folder)) {
            const std::string name = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            if ((ext == ".cpp" || ext == ".h") && name.find("_test.") == std::string::npos &&
                name.find("_bench.") == std::string::npos)
                check(entry.path());
        }
    for (const auto& entry : std::filesystem::directory_iterator(DemoFolder))
        if (entry.path().extension() == ".lng")
            check(entry.path());
    EXPECT_EQ(found, std::vector<std::string>{});
}
