/*
 * Checks the language service against real files in a temporary program folder, with a scripted
 * dialog service recording the requests. The fixture points ZM_HOME at the folder; a file has to
 * be written before a TLanguage is constructed if it is to be listed, since the constructor makes
 * the list. Tests then load a language and compare look-ups, translated widgets or recorded
 * dialogs. TestForm supplies the window, while TestSection and DialogFile supply texts. Where
 * Studio and Office behave differently, a ScopedProgramKind switches the program before the
 * service is built.
 */
#include "shared/ZMLanguage.h"

#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/Text.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "shared/ProgramKind.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <chrono>
#include <cstdlib>

namespace {

// The program folder of a test: a fresh temporary folder the language files are put in.
class LanguageTest : public testing::Test {
protected:
    // The folder member is already built when this body runs, so its path can be handed to the
    // environment here, ahead of the test body that creates the service.
    LanguageTest() { setenv("ZM_HOME", folder.path().c_str(), 1); }
    // The variable belongs to the whole process. It is removed while the folder member still
    // exists, so that no later code resolves the program folder to that of a finished test.
    ~LanguageTest() override { unsetenv("ZM_HOME"); }

    void WriteLanguage(const std::string& name, const std::string& content) { folder.write(name, content); }

    // A studio language with the file written first.
    std::unique_ptr<TLanguage> Loaded(const std::string& content)
    {
        WriteLanguage("ZMStudio.Russian.lng", content);
        auto lang = std::make_unique<TLanguage>("ZMStudio.");
        // LoadFile returns true for a missing file as well, so this shows that the name was
        // accepted, not that the content was read.
        EXPECT_TRUE(lang->LoadFile("Russian.lng"));
        return lang;
    }

    TempFolder folder;
    // Has to stay declared before `installed`, which is built from it: members are destroyed in
    // reverse order, so the scoped installation ends while the recorder is still there.
    ScriptedDialogService dialogs;
    ScopedDialogService installed{dialogs};
};

// A label class of our own: derived classes are not translated.
class HeaderLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

} // namespace

TEST_F(LanguageTest, ListsTheProgramsLanguageFilesSorted)
{
    WriteLanguage("ZMStudio.Russian.lng", "[Constants]\nLanguage=Русский\n");
    WriteLanguage("ZMStudio.english.lng", "[Constants]\n");
    WriteLanguage("ZMOffice.Russian.lng", "[Constants]\nLanguage=Other program\n");
    WriteLanguage("ZMStudio.notes.txt", "");
    // A folder whose name fits the pattern; the count of 2 below shows that it is not taken for a
    // language file.
    std::filesystem::create_directories(folder.file("ZMStudio.Folder.lng"));
    TLanguage lang("ZMStudio.");
    ASSERT_EQ(lang.LanguageCount(), 2);
    // The order ignores case: by plain character codes "R" (82) would come before "e" (101) and
    // Russian.lng would be first.
    EXPECT_EQ(lang.FileNameByIndex(0), "english.lng");
    EXPECT_EQ(lang.FileNameByIndex(1), "Russian.lng");
    EXPECT_EQ(lang.FileNameByIndex(2), "");
    // The old entry shows that GetLanguageNames replaces the content of the vector and does not
    // append to it.
    std::vector<std::string> names{"stale"};
    lang.GetLanguageNames(names);
    // english.lng has no Language key in its [Constants], so its file name without the extension
    // serves as the display name.
    EXPECT_EQ(names, (std::vector<std::string>{"english", "Русский"}));
}

TEST_F(LanguageTest, IndexOfLanguageByFileNamePlainNameOrDisplayName)
{
    WriteLanguage("ZMStudio.Russian.lng", "[Constants]\nLanguage=Русский\n");
    WriteLanguage("ZMStudio.English.lng", "[Constants]\nLanguage=English\n");
    TLanguage lang("ZMStudio.");
    // English.lng sorts first, so Russian has index 1 by each of its names. The display name is
    // compared without regard to case for Cyrillic letters too.
    EXPECT_EQ(lang.IndexOfLanguage("Russian.lng"), 1);
    EXPECT_EQ(lang.IndexOfLanguage("rUSSIAN"), 1);
    EXPECT_EQ(lang.IndexOfLanguage("русский"), 1);
    EXPECT_EQ(lang.IndexOfLanguage("German"), -1);
}

TEST_F(LanguageTest, InitWithoutLanguageFilesTellsAndFails)
{
    TLanguage lang("ZMStudio.");
    EXPECT_FALSE(lang.Init("", "Language", "Russian.lng"));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    const MessageDialogRequest& asked = dialogs.asked()[0].message;
    EXPECT_EQ(asked.type, mtError);
    EXPECT_EQ(asked.buttons, mbOKOnly);
    // The lines of the message are parted by a lone \r, and the second line is the full search
    // pattern, built from the program folder and the prefix.
    EXPECT_EQ(asked.text, "The language files don't exits!\r" + (folder.path() / "ZMStudio.*.lng").string());
}

TEST_F(LanguageTest, AnUnreadableProgramFolderIsToldAsSuch)
{
    // A program folder that cannot be listed (here a file in its place) holds language files
    // for all the program can tell: the message names the folder and why, not missing files.
    WriteLanguage("ZMStudio.Russian.lng", "[Constants]\n");
    const std::filesystem::path notAFolder = folder.path() / "ZMStudio.Russian.lng";
    setenv("ZM_HOME", notAFolder.c_str(), 1);
    TLanguage lang("ZMStudio.");
    EXPECT_FALSE(lang.Init("", "Language", "Russian.lng"));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    const std::string& text = dialogs.asked()[0].message.text;
    // rfind with position 0 can match at the very start alone, so this is a prefix test. What
    // follows the last \r is the reason, which is not compared because its wording is not fixed
    // here.
    EXPECT_EQ(text.rfind("The program folder can't be read!\r" + ProgramFolder().string() + "\r", 0), 0u) << text;
    EXPECT_EQ(text.find("language files"), std::string::npos);
}

TEST_F(LanguageTest, InitTakesTheOnlyFile)
{
    WriteLanguage("ZMStudio.Deutsch.lng", "[Constants]\nX=1\n");
    TLanguage lang("ZMStudio.");
    // The default names Russian.lng, which does not exist, yet Init succeeds: with a single file
    // there is nothing to choose, and that file is loaded.
    EXPECT_TRUE(lang.Init("", "Language", "Russian.lng"));
    EXPECT_EQ(lang.CurrentFile(), (folder.path() / "ZMStudio.Deutsch.lng").string());
    EXPECT_EQ(lang.GetConst("X", ""), "1");
}

TEST_F(LanguageTest, InitTakesTheIniChoiceElseTheFirstFile)
{
    WriteLanguage("ZMStudio.Russian.lng", "[Constants]\nWho=ru\n");
    WriteLanguage("ZMStudio.English.lng", "[Constants]\nWho=en\n");
    // The ini value differs from the file name in case. English.lng is both the default and the
    // first file in the sorted list, so the answer "ru" can come from the ini alone.
    folder.write("Zelmora.ini", "[Language]\nLanguage=russian.LNG\n");
    TLanguage lang("ZMStudio.");
    EXPECT_TRUE(lang.Init((folder.path() / "Zelmora.ini").string(), "Language", "English.lng"));
    EXPECT_EQ(lang.GetConst("Who", ""), "ru");

    // An ini value that matches no file leads to the first file of the list, English.lng, and not
    // to the default passed in. The default stands in for an absent ini key, not for a wrong
    // value.
    folder.write("Zelmora.ini", "[Language]\nLanguage=Missing.lng\n");
    EXPECT_TRUE(lang.Init("Zelmora.ini", "Language", "Russian.lng"));   // no folder: the program's
    EXPECT_EQ(lang.GetConst("Who", ""), "en");
}

TEST_F(LanguageTest, LoadFileBuildsThePathAndToleratesAMissingFile)
{
    TLanguage lang("ZMStudio.");
    EXPECT_FALSE(lang.LoadFile(""));
    EXPECT_TRUE(lang.LoadFile("Klingon"));
    EXPECT_EQ(lang.CurrentFile(), (folder.path() / "ZMStudio.Klingon.lng").string());
    EXPECT_EQ(lang.GetConst("Anything", "designed"), "designed");
    // The list of files is empty here, so index 0 is already out of range. Loading by name above
    // did not add an entry.
    EXPECT_FALSE(lang.LoadByIndex(0));
}

TEST_F(LanguageTest, SectionsReadAsTheLanguageFileSays)
{
    auto lang = Loaded("[Form]\n"
                       "; a comment\n"
                       "Blank=\n"
                       "Twice=first\n"
                       "TWICE=second\n"
                       "Quoted=\"  spaced  \"\n"
                       "Bare\n"
                       "Esc1=a\\nb\n"
                       "Esc2=a\\rb\n"
                       "Esc3=\\t\\0\\a\n");
    TLanguageListVar list;
    lang->LoadSection("Form", list);
    ASSERT_TRUE(list);
    // A key with nothing after the "=" counts as present: its empty text wins over the default.
    // Leaving a text empty in the file therefore blanks it.
    EXPECT_EQ(lang->GetValue("Blank", list.get(), "designed"), "");
    EXPECT_EQ(lang->GetValue("Bare", list.get(), "designed"), "designed");   // no "=": not a key
    // Twice and TWICE are one key because case is ignored, and of such duplicates the first in the
    // file wins.
    EXPECT_EQ(lang->GetValue("tWiCe", list.get(), ""), "first");
    // The surrounding quotes are dropped and the spaces inside them kept, which is how a text can
    // begin or end with spaces.
    EXPECT_EQ(lang->GetValue("Quoted", list.get(), ""), "  spaced  ");
    // The two escapes give different pairs: \n becomes CR LF, while \r in the next check becomes
    // LF CR.
    EXPECT_EQ(lang->GetValue("Esc1", list.get(), ""), "a\r\nb");
    EXPECT_EQ(lang->GetValue("Esc2", list.get(), ""), "a\n\rb");
    // The length 3 is needed because the expected text holds a NUL; built from the literal alone
    // the string would end after the tab.
    EXPECT_EQ(lang->GetValue("Esc3", list.get(), ""), std::string("\t\0\a", 3));
    EXPECT_EQ(lang->GetValue("Missing", list.get(), "x\\ny"), "x\r\ny");   // the default is escaped too
    EXPECT_EQ(lang->GetValue("", list.get(), "d"), "d");
    lang->FreeSection(list);
    EXPECT_FALSE(list);
}

TEST_F(LanguageTest, AnEmptyListReturnsTheDefaultUntouched)
{
    auto lang = Loaded("[Constants]\nX=1\n");
    TLanguageList empty;
    // With an empty list or none the default comes back raw: the escape stays and .X is not
    // replaced, although [Constants] has X=1. A filled list that merely lacks the key does process
    // its default.
    EXPECT_EQ(lang->GetValue("X", &empty, "a\\nb .X"), "a\\nb .X");
    EXPECT_EQ(lang->GetValue("X", nullptr, "a\\nb"), "a\\nb");
}

TEST_F(LanguageTest, LoadSectionWithoutAFileLeavesNoList)
{
    TLanguage lang("ZMStudio.");
    TLanguageListVar list;
    lang.LoadSection("Form", list);
    EXPECT_FALSE(list);
    // A variable that already holds a list keeps it, but the list is emptied, so entries of an
    // earlier language do not survive a load without a file.
    list = std::make_unique<TLanguageList>(TLanguageList{{"A", "1"}});
    lang.LoadSection("Form", list);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
}

TEST_F(LanguageTest, ReferencesStandForConstants)
{
    auto lang = Loaded("[Constants]\n"
                       "Station=Радио Один\n"
                       "Inner=.Station FM\n"
                       "Dialog.Title=Title\n"
                       "[Form]\n"
                       "Hello=Слушайте .Station!\n"
                       "End=The end.\n"
                       "Unknown=See .Nothing here\n"
                       "Number=3.5 list.txt\n"
                       "Nested=<.Inner>\n"
                       "Dotted=.Dialog.Title\n"
                       "Cased=.STATION\n");
    TLanguageListVar list;
    lang->LoadSection("Form", list);
    EXPECT_EQ(lang->GetValue("Hello", list.get(), ""), "Слушайте Радио Один!");
    // The point ends the text and no name follows it, so there is nothing to look up.
    EXPECT_EQ(lang->GetValue("End", list.get(), ""), "The end.");
    EXPECT_EQ(lang->GetValue("Unknown", list.get(), ""), "See .Nothing here");
    // Neither .5 nor .txt names a constant, so numbers and file names pass through unchanged.
    EXPECT_EQ(lang->GetValue("Number", list.get(), ""), "3.5 list.txt");
    // Two steps: .Inner gives ".Station FM", and .Station in it gives "Радио Один FM". The angle
    // brackets are not part of the name and stay around the result.
    EXPECT_EQ(lang->GetValue("Nested", list.get(), ""), "<Радио Один FM>");
    // A referenced name may itself contain points: the constant found is "Dialog.Title".
    EXPECT_EQ(lang->GetValue("Dotted", list.get(), ""), "Title");
    EXPECT_EQ(lang->GetValue("Cased", list.get(), ""), "Радио Один");
    EXPECT_EQ(lang->GetValue("Absent", list.get(), "on .Station"), "on Радио Один");
}

TEST_F(LanguageTest, EndlessReferencesStop)
{
    std::string content = "[Constants]\nSelf=.Self\nPing=.Pong\nPong=.Ping\n";
    // Each level doubles the work of the one below: without a bound this would never end.
    content += "Bomb=.Bomb.Bomb.Bomb.Bomb.Bomb.Bomb.Bomb.Bomb.Bomb.Bomb.Bomb.Bomb.Bomb.Bomb.Bomb.Bomb\n";
    auto lang = Loaded(content);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(lang->GetConst("Self", ""), ".Self");
    const std::string circle = lang->GetConst("Ping", "");
    // Either end of the circle is accepted. If Ping counts as being expanded from the start, .Pong
    // gives .Ping and stops there; if it does not, one more round is made and .Pong is left.
    EXPECT_TRUE(circle == ".Ping" || circle == ".Pong") << circle;
    const std::string bomb = lang->GetConst("Bomb", "");
    EXPECT_LT(bomb.size(), 1'000'000u);
    // Milliseconds when bounded; unbounded, the doubling runs for hours: a minute tells the two
    // apart however busy the machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(1));
}

TEST_F(LanguageTest, EveryTextWithoutACircleExpandsFully)
{
    std::string content = "[Constants]\nEnd=конец\nC0=.End\n";
    // Each constant refers to the one before, so C20 needs twenty steps to reach C0 and one more
    // to reach End. A small fixed limit on depth would break this.
    for (int i = 1; i <= 20; ++i)   // a chain of twenty references
        content += "C" + std::to_string(i) + "=.C" + std::to_string(i - 1) + "\n";
    std::string words;
    // These 300 references find nothing and stay as written. The .End after them still has to be
    // replaced, so failed look-ups must not use up what one text may spend.
    for (int i = 0; i < 300; ++i)   // words that look like references to nothing
        words += ".w" + std::to_string(i) + " ";
    content += "Long=" + words + ".End\n";
    content += "Twice=.C20 .C20 .Self\nSelf=x .Self\n";
    // Office keeps up to 2047 characters of an entry, Studio 192. The text of Long has 1694 (40 +
    // 450 + 1200 for the words, 4 for .End), so in Studio its end would be cut off together with
    // the reference.
    ScopedProgramKind office(TProgramKind::Office);
    auto lang = Loaded(content);
    EXPECT_EQ(lang->GetConst("C9", ""), "конец");
    EXPECT_EQ(lang->GetConst("C20", ""), "конец");
    EXPECT_EQ(lang->GetConst("Long", ""), words + "конец");
    // Only the circle stops, where it closes: the same constant twice side by side is no circle.
    EXPECT_EQ(lang->GetConst("Twice", ""), "конец конец x .Self");
}

TEST_F(LanguageTest, KeysOutsideCodePage1251StayApart)
{
    // Ω, Σ and Δ have no code in code page 1251. Were each turned into "?", the first three keys
    // would become one and the first would answer for all; the differing results show that their
    // own text decides.
    auto lang = Loaded("[Constants]\nΩa=omega\nΣa=sigma\n?a=question\n");
    EXPECT_EQ(lang->GetConst("Ωa", ""), "omega");
    EXPECT_EQ(lang->GetConst("Σa", ""), "sigma");
    EXPECT_EQ(lang->GetConst("?a", ""), "question");
    // Δa is not in the file, and it must give the default and not the text of "?a".
    EXPECT_EQ(lang->GetConst("Δa", "none"), "none");
    EXPECT_EQ(lang->GetConst("ΩA", ""), "omega");   // a-z still fold
}

TEST_F(LanguageTest, AHostileFileLoadsWhatCanBeRead)
{
    std::string content = "[Constants]\n";
    content += "Good=Хорошо\n";
    content += "Huge=";
    content.append(1'000'000, 'x');
    content += "\n";
    content.append(300, 'K');
    content += "=long key\n";
    content += "Nul=a";
    // Added as a single character, because a NUL within a C string literal would end the appended
    // text there.
    content.push_back('\0');
    content += "b\n";
    content += "=no key\n";
    content += "[Broken\n";
    // The bytes FF and FE cannot occur in valid UTF-8, so this one line decides how the whole file
    // is decoded.
    content += "Garbage\xff\xfe=\x80\x81\n";
    WriteLanguage("ZMStudio.Russian.lng", content);
    // Both kinds read the same file, as the longest entry text depends on the program. The kind is
    // set before each service is built.
    for (const TProgramKind kind : {TProgramKind::Studio, TProgramKind::Office}) {
        ScopedProgramKind program(kind);
        TLanguage lang("ZMStudio.");
        ASSERT_TRUE(lang.LoadFile("Russian"));
        // Not valid UTF-8: the whole file is read as code page 1251.
        EXPECT_EQ(lang.GetConst("Good", ""), Cp1251ToUtf8("Хорошо"));
        // The million characters of Huge are cut to the program's limit and the entry is kept, not
        // dropped.
        const size_t expected = kind == TProgramKind::Studio ? 192 : 2047;
        EXPECT_EQ(lang.GetConst("Huge", "").size(), expected);
        // The key of 300 characters is found whole, so the limit on texts does not shorten keys.
        // The lower-case k again shows that case is ignored.
        EXPECT_EQ(lang.GetConst(std::string(300, 'k'), ""), "long key");
    }
}

TEST_F(LanguageTest, GetConstIntReadsTheValWay)
{
    auto lang = Loaded("[Constants]\nLocale=1049\nVersion=134,140\nHex=$1F\nBad=x\n");
    EXPECT_EQ(lang->GetConstInt("Locale"), 1049);
    // Reading stops at the first character that is no digit, here the comma, and keeps the number
    // before it.
    EXPECT_EQ(lang->GetConstInt("Version"), 134);
    // The $ marks a hexadecimal number: 1 * 16 + 15 = 31.
    EXPECT_EQ(lang->GetConstInt("Hex"), 31);
    // A text that is no number gives 0, the same as an absent key, so a caller cannot tell these
    // from a real 0.
    EXPECT_EQ(lang->GetConstInt("Bad"), 0);
    EXPECT_EQ(lang->GetConstInt("Absent"), 0);
}

TEST_F(LanguageTest, SectionTextsAreDottedConstants)
{
    auto lang = Loaded("[Constants]\nFolder.Bases=Базы\n[Form]\nGrid.Title=Заголовок\n");
    TLanguageListVar list;
    lang->LoadSection("Form", list);
    // The section name here is a prefix inside [Constants], not a section in square brackets: the
    // key looked up is "Folder.Bases".
    EXPECT_EQ(lang->GetSectionText("Folder", "Bases", ""), "Базы");
    EXPECT_EQ(lang->GetText("Grid", "Title", list.get(), ""), "Заголовок");
}

// A dialog built without captions speaks the language too, as long as the language lives.
TEST_F(LanguageTest, DialogsWithoutCaptionsTakeTheLanguagesButtons)
{
    {
        // The service is not passed to DefaultButtonCaption: while it lives, it supplies the
        // captions by itself. The inner block sets the end of that life.
        auto lang = Loaded("[Constants]\nButton.Yes=Да\nButton.Cancel=Отмена\n");
        EXPECT_EQ(DefaultButtonCaption(mbYes), "Да");
        EXPECT_EQ(DefaultButtonCaption(mbCancel), "Отмена");
        EXPECT_EQ(DefaultButtonCaption(mbNo), "No")
            << "a caption the file lacks stays the standard one";
    }
    // The service is gone, and the standard caption is back. Whatever its constructor registers
    // has to be withdrawn by its destructor, or this call would reach a destroyed object.
    EXPECT_EQ(DefaultButtonCaption(mbYes), "Yes");
}

// So does a dialog whose request names no title: it takes the language's title of its kind,
// not the program's name.
TEST_F(LanguageTest, DialogsWithoutATitleTakeTheLanguagesTitle)
{
    {
        auto lang = Loaded("[Constants]\nDialog.Error=Ошибка\nDialog.Information=Информация\n");
        EXPECT_EQ(DefaultDialogTitle(mtError), "Ошибка");
        EXPECT_EQ(DefaultDialogTitle(mtInformation), "Информация");
        EXPECT_EQ(DefaultDialogTitle(mtWarning), "") << "a title the file lacks stays empty";
    }
    // Titles are withdrawn along with the service in the same way; the value without a service is
    // empty.
    EXPECT_EQ(DefaultDialogTitle(mtError), "");
}

// --- Window translation -----------------------------------------------------------------

TEST_F(LanguageTest, ClassTableHasTheOriginalClasses)
{
    TLanguage studio("ZMStudio.");
    EXPECT_EQ(studio.ClassHandler("TPanel"), 0);
    // Class names are matched without regard to case.
    EXPECT_EQ(studio.ClassHandler("tstringgrid"), 22);
    EXPECT_EQ(studio.ClassHandler("TTreeView"), 23);
    EXPECT_EQ(studio.ClassHandler("TImage"), -1);
    EXPECT_EQ(studio.ClassHandler("TJvSpeedButton"), -1);
    EXPECT_EQ(studio.ClassHandler(""), -1);
    // The class table belongs to the service object, so a second service is built after the switch
    // of program; TImage, -1 in the studio above, then has a handler.
    ScopedProgramKind office(TProgramKind::Office);
    TLanguage officeLang("ZMOffice.");
    EXPECT_EQ(officeLang.ClassHandler("TImage"), 24);
}

namespace {

// A window with components of many translated classes, and some that have to stay as designed: a
// derived label, a separator, a label inside a frame and an edit without a name. The form is
// declared first because the others are its children; it deletes them, so the pointers are valid
// just as long as this object.
struct TestForm {
    QDialog form;
    QLabel* label = new QLabel("Имя", &form);
    HeaderLabel* header = new HeaderLabel("Header", &form);
    QAction* separator = new QAction("-", &form);
    QAction* item = new QAction("Open", &form);
    TStringGrid* grid = new TStringGrid(&form);
    QComboBox* combo = new QComboBox(&form);
    QListWidget* checks = new QListWidget(&form);
    QTreeWidget* tree = new QTreeWidget(&form);
    TRadioGroup* radio = new TRadioGroup(&form);
    TLabeledEdit* labeled = new TLabeledEdit(&form);
    QTabWidget* tabs = new QTabWidget(&form);
    // Made without a parent; addTab in the constructor hands it to the tab widget, which owns it
    // from then on.
    QWidget* page = new QWidget;
    QStatusBar* status = new QStatusBar(&form);
    QMenu* menu = new QMenu("File", &form);
    TFrame* frame = new TFrame(&form);
    QLabel* frameLabel = new QLabel("inside", frame);
    QLineEdit* unnamed = new QLineEdit("keep", &form);

    TestForm()
    {
        form.setObjectName("F_Test");
        form.setWindowTitle("Designed");
        label->setObjectName("LabName");
        header->setObjectName("HeaderL");
        separator->setObjectName("N1");
        item->setObjectName("MOpen");
        grid->setObjectName("SG");
        grid->SetColCount(3);
        grid->SetRowCount(4);
        // With one fixed row and no fixed columns, row 0 holds the headings. That makes SG.1.2 a
        // key for an ordinary cell, which translation has to leave empty.
        grid->SetFixedRows(1);
        grid->SetFixedCols(0);
        combo->setObjectName("CB");
        combo->addItems({"one", "two", "three"});
        // The middle item is chosen so that the test can see the selection survive the replacement
        // of the item texts.
        combo->setCurrentIndex(1);
        checks->setObjectName("CLB");
        // Gives the Qt list the control class name under which the service looks for its handler.
        SetComponentClass(*checks, "TCheckListBox");
        for (const char* text : {"a", "b"}) {
            auto* entry = new QListWidgetItem(text, checks);
            entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
            entry->setCheckState(Qt::Unchecked);
        }
        // One item is checked and one is not, so a translation that rebuilt the items would show
        // up as a lost check mark.
        checks->item(1)->setCheckState(Qt::Checked);
        tree->setObjectName("TV");
        // The order of the nodes matters: they are numbered depth first, so root is TV.1, its
        // child TV.2 and second TV.3.
        auto* root = new QTreeWidgetItem(tree, QStringList{"root"});
        new QTreeWidgetItem(root, QStringList{"child"});
        new QTreeWidgetItem(tree, QStringList{"second"});
        radio->setObjectName("RG");
        radio->SetItems({"x", "y"});
        labeled->setObjectName("LE");
        tabs->setObjectName("PC");
        page->setObjectName("TabSheet1");
        tabs->addTab(page, "Page");
        status->setObjectName("SB");
        menu->setObjectName("MFile");
        frame->setObjectName("Fr1");
        frameLabel->setObjectName("LabInFrame");
    }
};

// Keys are component names; .Hint or .Text picks a property and numbers, counted from 1, pick
// items. Grid keys give the column, then the row. The value "never" marks components that
// translation has to pass over, and CB.4 names an item the combo box does not have.
const char* const TestSection = "[F_Test]\n"
                                "Caption=Тест\n"
                                "LabName=Название\n"
                                "LabName.Hint=Подсказка\n"
                                "HeaderL=never\n"
                                "N1=never\n"
                                "MOpen=Открыть\n"
                                "MOpen.Hint=Открыть файл\n"
                                "SG.1.1=Первый\n"
                                "SG.2.1=Второй\n"
                                "SG.3.1=Третий\n"
                                "SG.1.2=not fixed\n"
                                "CB.1=один\n"
                                "CB.2=два\n"
                                "CB.3=три\n"
                                "CB.4=beyond the items\n"
                                "CLB.1=А\n"
                                "CLB.2=Б\n"
                                "TV.1=Корень\n"
                                "TV.2=Ребёнок\n"
                                "TV.3=Второй\n"
                                "RG=Выбор\n"
                                "RG.2=Игрек\n"
                                "LE=Метка\n"
                                "LE.Text=Текст\n"
                                "PC.Hint=Страницы\n"
                                "TabSheet1=Страница\n"
                                "SB=Готово\n"
                                "MFile=Файл\n"
                                "LabInFrame=never\n"
                                "=keep\n";

} // namespace

TEST_F(LanguageTest, TranslateFormAppliesTheWindowsSection)
{
    auto lang = Loaded(TestSection);
    TestForm t;
    TLanguageListVar list;
    lang->TranslateForm(t.form, list);
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->empty());
    EXPECT_EQ(t.form.windowTitle(), "Тест");
    EXPECT_EQ(t.label->text(), "Название");
    EXPECT_EQ(t.label->toolTip(), "Подсказка");
    // The key HeaderL exists, but the label is of a derived class. The class name has to match
    // exactly; descent from a translated class is not enough.
    EXPECT_EQ(t.header->text(), "Header");
    EXPECT_EQ(t.separator->text(), "-");
    EXPECT_EQ(t.item->text(), "Открыть");
    // An action's hint goes to the status tip, while the widgets checked here get theirs as a tool
    // tip.
    EXPECT_EQ(t.item->statusTip(), "Открыть файл");
    // The file counts from 1 and the grid from 0, so SG.1.1 is Cells(0, 0) and SG.3.1 is Cells(2,
    // 0).
    EXPECT_EQ(t.grid->Cells(0, 0), "Первый");
    EXPECT_EQ(t.grid->Cells(1, 0), "Второй");
    EXPECT_EQ(t.grid->Cells(2, 0), "Третий");
    EXPECT_EQ(t.grid->Cells(0, 1), "");
    // Keys beyond the existing items add nothing: CB.4 is ignored and the count stays 3.
    EXPECT_EQ(t.combo->count(), 3);
    EXPECT_EQ(t.combo->itemText(0), "один");
    EXPECT_EQ(t.combo->currentIndex(), 1);
    EXPECT_EQ(t.combo->currentText(), "два");
    EXPECT_EQ(t.checks->item(0)->text(), "А");
    EXPECT_EQ(t.checks->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(t.tree->topLevelItem(0)->text(0), "Корень");
    EXPECT_EQ(t.tree->topLevelItem(0)->child(0)->text(0), "Ребёнок");
    EXPECT_EQ(t.tree->topLevelItem(1)->text(0), "Второй");
    EXPECT_EQ(t.radio->title(), "Выбор");
    // There is no RG.1 key, so this item keeps its designed text while its neighbour changes.
    EXPECT_EQ(t.radio->Item(0), "x");
    EXPECT_EQ(t.radio->Item(1), "Игрек");
    EXPECT_EQ(t.labeled->EditLabel()->text(), "Метка");
    EXPECT_EQ(t.labeled->Edit()->text(), "Текст");
    EXPECT_EQ(t.tabs->toolTip(), "Страницы");
    // A tab's caption is found under the name of its page, TabSheet1, not under that of the tab
    // widget.
    EXPECT_EQ(t.tabs->tabText(0), "Страница");
    EXPECT_EQ(t.status->currentMessage(), "Готово");
    EXPECT_EQ(t.menu->title(), "Файл");
    // The section has a key for this label, but it lies inside a frame, and a frame is translated
    // by a call of its own.
    EXPECT_EQ(t.frameLabel->text(), "inside");
    EXPECT_EQ(t.unnamed->text(), "keep");
    // The list stays for the window's later look-ups.
    EXPECT_EQ(lang->GetValue("LabName", list.get(), ""), "Название");
}

TEST_F(LanguageTest, MissingKeysLeaveTheDesignedTexts)
{
    auto lang = Loaded("[F_Test]\nLabName=Only this\n");
    TestForm t;
    lang->Translate(t.form);
    EXPECT_EQ(t.form.windowTitle(), "Designed");
    EXPECT_EQ(t.label->text(), "Only this");
    EXPECT_EQ(t.label->toolTip(), "");
    EXPECT_EQ(t.combo->itemText(2), "three");
}

TEST_F(LanguageTest, FramesTranslateFromTheirOwnSection)
{
    auto lang = Loaded("[Fr1]\nLabInFrame=В рамке\n[Shared]\nLabInFrame=Общий\n");
    TestForm t;
    TLanguageListVar list;
    lang->TranslateFormAs(*t.frame, "", list);   // a frame without a section name: nothing
    EXPECT_EQ(t.frameLabel->text(), "inside");
    lang->TranslateForm(*t.frame, list);         // nor by its own name: frames are named by callers
    EXPECT_EQ(t.frameLabel->text(), "inside");
    lang->TranslateFormAs(*t.frame, "Fr1", list);
    EXPECT_EQ(t.frameLabel->text(), "В рамке");
    TLanguageListVar shared;
    lang->LoadSection("Shared", shared);
    // A list that is already loaded can be applied to a window directly, without naming a section.
    lang->ApplyList(*t.frame, shared.get());
    EXPECT_EQ(t.frameLabel->text(), "Общий");
    // Without a list the call does nothing: the texts stay as last translated and do not return to
    // the designed ones.
    lang->ApplyList(*t.frame, nullptr);
    EXPECT_EQ(t.frameLabel->text(), "Общий");
}

TEST_F(LanguageTest, AFormWithAnEmptySectionNameUsesItsOwnName)
{
    auto lang = Loaded(TestSection);
    TestForm t;
    TLanguageListVar list;
    // For a form an empty section name means its object name, F_Test. A frame has no such fallback
    // and stays unchanged.
    lang->TranslateFormAs(t.form, "", list);
    EXPECT_EQ(t.label->text(), "Название");
    // The file has no section Other, so no key is found and the texts of the first translation
    // remain.
    lang->TranslateAs(t.form, "Other");
    EXPECT_EQ(t.label->text(), "Название");
}

TEST_F(LanguageTest, WithoutALanguageFileNothingChanges)
{
    TLanguage lang("ZMStudio.");
    lang.LoadFile("Missing.lng");
    TestForm t;
    TLanguageListVar list;
    lang.TranslateForm(t.form, list);
    EXPECT_EQ(t.form.windowTitle(), "Designed");
    EXPECT_EQ(t.label->text(), "Имя");
    // No list and an empty list are both accepted, as a look-up gives the default untouched in
    // either case.
    EXPECT_TRUE(!list || list->empty());
}

TEST_F(LanguageTest, ImagesAreTranslatedInTheOfficeOnly)
{
    WriteLanguage("ZMStudio.Russian.lng", "[F_Img]\nLogo.Hint=Логотип\n");
    QWidget form;
    form.setObjectName("F_Img");
    auto* image = new TImage(&form);
    image->setObjectName("Logo");
    {
        TLanguage studio("ZMStudio.");
        studio.LoadFile("Russian");
        studio.Translate(form);
        // Also fixes the starting point: the form is used again below, so the hint seen there must
        // come from the office's pass.
        EXPECT_EQ(image->toolTip(), "");
    }
    ScopedProgramKind office(TProgramKind::Office);
    TLanguage lang("ZMStudio.");
    lang.LoadFile("Russian");
    lang.Translate(form);
    EXPECT_EQ(image->toolTip(), "Логотип");
}

// --- Message texts and dialogs ----------------------------------------------------------

namespace {

// Dialog.Percent has a single percent sign and Dialog.Escaped a doubled one, to show the rule of
// formatting. The Local texts stand in [F_Win] alone, which tells a look-up in the window's list
// from one in [Constants].
const char* const DialogFile = "[Constants]\n"
                               "Dialog.Confirm=Подтверждение\n"
                               "Dialog.Error=Ошибка\n"
                               "Button.Yes=Да\n"
                               "Button.No=Нет\n"
                               "Button.OK=ОК\n"
                               "Dialog.DeleteSong=Удалить песню %s?\n"
                               "Dialog.Percent=Готово на 50%\n"
                               "Dialog.Escaped=Готово на %d%%\n"
                               "MSG.Hello=Привет, %s\n"
                               "MSG.Plain=100%\n"
                               "[F_Win]\n"
                               "Dialog.Local=Окно %d\n"
                               "MSG.Local=Своё\n";

} // namespace

TEST_F(LanguageTest, ConfirmationAnswersYesOrNo)
{
    auto lang = Loaded(DialogFile);
    // Answers are queued before the dialogs are shown, because each call returns its answer at
    // once. They are used in order: Yes for the first call, No for the second.
    dialogs.Answer(mrYes);
    dialogs.Answer(mrNo);
    EXPECT_EQ(lang->MessageDlgFmt("DeleteSong", mtConfirmation, mbYesNo, nullptr, {"A.mp3"}), 6);
    EXPECT_EQ(lang->MessageDlgFmt("deletesong", mtConfirmation, mbYesNo, nullptr, {"B.mp3"}), 7);
    ASSERT_EQ(dialogs.asked().size(), 2u);
    const MessageDialogRequest& asked = dialogs.asked()[0].message;
    EXPECT_EQ(asked.text, "Удалить песню A.mp3?");
    EXPECT_EQ(asked.title, "Подтверждение");
    EXPECT_EQ(asked.type, mtConfirmation);
    EXPECT_EQ(asked.buttons, mbYesNo);
    EXPECT_EQ(asked.captions[mbYes], "Да");
    EXPECT_EQ(asked.captions[mbNo], "Нет");
    // The file does have Button.OK, but this dialog has no such button: captions are filled in for
    // the requested buttons alone.
    EXPECT_EQ(asked.captions[mbOK], "");
    EXPECT_EQ(asked.placement, DialogPlacement::MainForm);
}

TEST_F(LanguageTest, AMissingDialogShowsAnErrorNamingTheKey)
{
    auto lang = Loaded(DialogFile);
    dialogs.Answer(mrOk);
    // The caller asked for Yes or No and receives mrOk, as the error dialog has an OK button
    // alone. Callers should therefore test for mrYes and not take everything but mrNo as consent.
    EXPECT_EQ(lang->MessageDlgFmt("Nowhere", mtConfirmation, mbYesNo, nullptr, {}), mrOk);
    const MessageDialogRequest& asked = dialogs.asked()[0].message;
    EXPECT_EQ(asked.text, "Error in language file " + lang->CurrentFile() + "\r--> Dialog.Nowhere <---");
    EXPECT_EQ(asked.type, mtError);
    EXPECT_EQ(asked.buttons, mbOKOnly);
    EXPECT_EQ(asked.title, "Ошибка");
    EXPECT_EQ(asked.captions[mbOK], "ОК");
}

TEST_F(LanguageTest, APercentSignWithoutArgumentsIsAFormatError)
{
    auto lang = Loaded(DialogFile);
    // Dialog texts are formatted even without arguments, so the single % in "50%" is an error.
    // Such a text needs %%, as in Escaped, where %d%% with 50 gives "50%".
    lang->ShowMessageDlg("Percent", mtInformation, mbOKOnly, nullptr);
    lang->MessageDlgFmt("Escaped", mtInformation, mbOKOnly, nullptr, {50});
    lang->MessageDlgFmt("DeleteSong", mtConfirmation, mbYesNo, nullptr, {12});
    ASSERT_EQ(dialogs.asked().size(), 3u);
    // The formatter's own description follows "Error: " and is not compared; just the beginning
    // and the closing line of the message are.
    const std::string head = "Error in language file " + lang->CurrentFile() + "\r--> Dialog.Percent\rError: ";
    EXPECT_EQ(dialogs.asked()[0].message.text.substr(0, head.size()), head);
    EXPECT_TRUE(dialogs.asked()[0].message.text.ends_with("\rPlease send about this error to author."));
    EXPECT_EQ(dialogs.asked()[0].message.type, mtError);
    EXPECT_EQ(dialogs.asked()[1].message.text, "Готово на 50%");
    EXPECT_EQ(dialogs.asked()[2].message.type, mtError);   // a number for %s
    EXPECT_EQ(dialogs.asked()[2].message.buttons, mbOKOnly);
}

TEST_F(LanguageTest, WindowListsHoldTheirOwnDialogsAndMessages)
{
    auto lang = Loaded(DialogFile);
    TLanguageListVar window;
    lang->LoadSection("F_Win", window);
    lang->MessageDlgFmt("Local", mtInformation, mbOKOnly, window.get(), {7});
    EXPECT_EQ(dialogs.asked()[0].message.text, "Окно 7");
    EXPECT_EQ(lang->GetDialogTextFmt("Local", window.get(), {8}), "Окно 8");
    // Without a list the look-up goes to [Constants], which has no Dialog.Local. The window's
    // section is not searched by itself.
    EXPECT_EQ(lang->GetDialogText("Local", nullptr), "");
    EXPECT_EQ(lang->GetMsgText("Local", window.get()), "Своё");
    // A window list without the key gives nothing, even when [Constants] has it.
    EXPECT_EQ(lang->GetMsg("Hello", window.get(), {"x"}), "");
    EXPECT_EQ(lang->GetMsg("Hello", nullptr, {"Мир"}), "Привет, Мир");
    EXPECT_EQ(lang->GetMsg("Hello", nullptr, {1}), "Привет, %s");   // a format error keeps the text
    EXPECT_EQ(lang->GetMsgText("Plain", nullptr), "100%");          // no arguments: not formatted
    EXPECT_EQ(lang->GetMsg("Absent", nullptr), "");
}

TEST_F(LanguageTest, WithoutALanguageFileDialogsShowTheErrorUntitled)
{
    TLanguage lang("ZMStudio.");
    lang.LoadFile("Missing");
    lang.ShowMessageDlg("Anything", mtConfirmation, mbYesNo, nullptr);
    const MessageDialogRequest& asked = dialogs.asked()[0].message;
    EXPECT_EQ(asked.type, mtError);
    // With no file there are no constants to take a title or captions from, so both stay empty,
    // yet the error is still shown.
    EXPECT_EQ(asked.title, "");
    EXPECT_EQ(asked.captions[mbOK], "");
}

TEST_F(LanguageTest, OfficeShowsReadyTextsCentredOnTheScreen)
{
    ScopedProgramKind office(TProgramKind::Office);
    auto lang = Loaded(DialogFile);
    // A ready text is not formatted, so its single percent sign does no harm here, unlike in a
    // text looked up by name.
    lang->ShowTextDlg("50% done", mtConfirmation, mbYesNo);
    const MessageDialogRequest& asked = dialogs.asked()[0].message;
    EXPECT_EQ(asked.text, "50% done");
    EXPECT_EQ(asked.title, "Подтверждение");
    EXPECT_EQ(asked.captions[mbYes], "Да");
    // The office centres its dialogs on the screen; the confirmation test above, run without this
    // switch, expects the main form.
    EXPECT_EQ(asked.placement, DialogPlacement::Screen);
}

#include "ZMLanguage_test.moc"

// A text a window shows now and then comes from its section of the language file, formatted;
// a missing or empty key, a missing section and no language service at all give the built-in
// text, and a translation that does not format is shown as it stands.
TEST_F(LanguageTest, AWindowsTextComesFromItsSectionElseTheBuiltInOne)
{
    WriteLanguage("ZMStudio.Russian.lng",
                  "[Window]\nDialog.Ask=Создать файл %s?\nDialog.Empty=\n"
                  "Dialog.Broken=Файл %d\nMSG.Ref=Тема .Theme\n"
                  "[Constants]\nTheme=Ночь\n");
    // Each case names section, key, built-in text and the expected result for the argument "memo".
    // An empty value counts as missing here, though GetValue would return it. A translation that
    // does not format is kept as "Файл %d" and does not give way to the built-in text.
    const struct {
        const char* section;
        const char* key;
        const char* builtIn;
        std::string told;
    } cases[] = {
        {"Window", "Dialog.Ask", "Create file %s?", "Создать файл memo?"},
        {"window", "dialog.ask", "Create file %s?", "Создать файл memo?"},
        {"Window", "Dialog.Empty", "Nothing %s", "Nothing memo"},
        {"Window", "Dialog.None", "None %s", "None memo"},
        {"Other", "Dialog.Ask", "Other %s", "Other memo"},
        {"Window", "Dialog.Broken", "Broken %s", "Файл %d"},
        {"Window", "MSG.Ref", "Theme", "Тема Ночь"},
    };
    // LanguageText takes no service as an argument and works through this global, so the test has
    // to fill it and empty it again.
    Lang = std::make_unique<TLanguage>("ZMStudio.");
    ASSERT_TRUE(Lang->LoadFile("Russian.lng"));
    for (const auto& c : cases)
        EXPECT_EQ(LanguageText(c.section, c.key, c.builtIn, {"memo"}), c.told)
            << c.section << "." << c.key;
    // Removes the service for the last check, where the built-in text is still formatted, and
    // leaves the global empty for later tests.
    Lang.reset();
    EXPECT_EQ(LanguageText("Window", "Dialog.Ask", "Create file %s?", {"memo"}),
              "Create file memo?");
}
