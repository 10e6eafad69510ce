#include "studio/panels/Fr_Text.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <QToolButton>

#include "platform/db/sql/Query.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/RichText.h"
#include "shared/ZMLanguage.h"
#include "studio/panels/PanelsTestStation.h"
#include "studio/panels/TextScr.h"
#include "studio/shell/StudioSettings.h"

namespace fs = std::filesystem;

namespace {

class TextsPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StudioSettings.TextMsg = station.Folder("Texts");
        fs::create_directories(StudioSettings.TextMsg);
        ASSERT_TRUE(CreateTable(GetTablePath(kTextSetTable), kTextSetTable));
    }
    void Row(TDateTime moment, int number, const std::string& name, const std::string& bytes)
    {
        std::ofstream(fs::path(StudioSettings.TextMsg) / name, std::ios::binary) << bytes;
        TQuery q;
        q.SQL.Add("INSERT INTO " + Quoted(kTextSetTable) +
                  " (FDate, FTime, FNumber, FName) VALUES (:d, :t, :n, :name)");
        q.ParamByName("d").SetAsDate(std::floor(moment));
        q.ParamByName("t").SetAsTime(moment - std::floor(moment));
        q.ParamByName("n").SetAsInteger(number);
        q.ParamByName("name").SetAsString(name);
        q.ExecSQL();
    }
    PanelsTestStation station;
};

}  // namespace

TEST_F(TextsPanelTest, ShowsTheDueTextsAndCopiesThemIntoTheReadingWindow)
{
    // Whole minutes ahead so the moment is not cut by the table's time resolution.
    const TDateTime due = std::ceil(Now() * 1440 + 2) / 1440;
    Row(due, 0, "NEWS.TXT", "Новости часа\r\n");
    Row(due, 1, "WIDE.TXT", std::string("\xff\xfeH\0i\0", 6));
    TF_Text panel;
    panel.Init();
    panel.Run();
    // The first tick shows the countdown before it reads the schedule; the second counts.
    panel.TimerTimer();
    panel.TimerTimer();
    ASSERT_EQ(panel.SGTime->count(), 1);
    EXPECT_TRUE(panel.SGTime->item(0)->text().startsWith("> "));
    ASSERT_EQ(panel.SGText->count(), 2);
    EXPECT_EQ(panel.MemoTxt->toPlainText().toStdString(), "Новости часа");
    EXPECT_EQ(panel.Cue().Warning, 1);
    EXPECT_EQ(panel.LabCue->text().toStdString(), panel.Cue().Caption);

    // A text in another code page says so in a disabled editor; the panel goes on.
    panel.SGText->setCurrentRow(1);
    EXPECT_NE(panel.MemoTxt->toPlainText().indexOf(QString::fromUtf8("кодировк")), -1);
    EXPECT_FALSE(panel.MemoTxt->isEnabled());
    EXPECT_FALSE(panel.SBSave->isEnabled());

    panel.SGText->setCurrentRow(0);
    panel.SBShowTEXTSCRClick();
    ASSERT_NE(panel.ReadingWindow(), nullptr);
    EXPECT_EQ(panel.ReadingWindow()->MemTScr->toPlainText().toStdString(), "Новости часа");
    panel.ReadingWindow()->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel.ReadingWindow(), nullptr);

    // Starting the due texts makes nothing due after them.
    panel.OpenCurrentText(true);
    EXPECT_EQ(panel.Times()->Due(), 0);
    panel.Stop();
}

TEST_F(TextsPanelTest, EditsAreSavedToTheTextFile)
{
    const TDateTime due = std::ceil(Now() * 1440 + 10) / 1440;
    Row(due, 0, "EDIT.TXT", "old\r\n");
    TF_Text panel;
    panel.Init();
    panel.TimerTimer();
    panel.MemoTxt->setPlainText("new");
    EXPECT_TRUE(panel.Modified());
    panel.SBSaveClick();
    EXPECT_FALSE(panel.Modified());
    std::ifstream in(fs::path(StudioSettings.TextMsg) / "EDIT.TXT", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new\r\n");
    panel.Stop();
}

// A large text is read off the window's thread and filled in slices between the window's
// events: the editor and saving wait for the whole text, which then is the file's; a text
// chosen meanwhile takes its place; a refused one says why.
TEST_F(TextsPanelTest, ALargeTextLoadsWhileTheWindowGoesOn)
{
    std::string big;
    for (int line = 0; line < 9000; ++line)
        big += "Строка объявления номер " + std::to_string(line) + "\r\n";
    const TDateTime due = std::ceil(Now() * 1440 + 10) / 1440;
    Row(due, 0, "BIG.TXT", big);
    Row(due, 1, "SMALL.TXT", "small\r\n");
    Row(due, 2, "LONG.TXT", std::string(MaxParagraphWeight + 1, 'x'));
    TF_Text panel;
    panel.Init();
    panel.TimerTimer();
    ASSERT_EQ(panel.SGText->count(), 3);
    ASSERT_EQ(panel.SGText->currentRow(), 0);
    EXPECT_TRUE(panel.TextLoading());
    EXPECT_FALSE(panel.MemoTxt->isEnabled());
    EXPECT_FALSE(panel.SBSave->isEnabled());
    // Bounded by time, not by rounds: on a loaded machine the reading thread may need many
    // rounds of a window with nothing else to do.
    QElapsedTimer waited;
    waited.start();
    int rounds = 0;
    while (panel.TextLoading() && waited.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ++rounds;
    }
    ASSERT_FALSE(panel.TextLoading());
    EXPECT_GT(rounds, 1);
    EXPECT_TRUE(panel.MemoTxt->isEnabled());
    EXPECT_TRUE(panel.SBSave->isEnabled());
    EXPECT_FALSE(panel.Modified());
    QTextDocument expected;
    PlainTextToDocument(big, expected);
    EXPECT_EQ(panel.MemoTxt->toPlainText(), expected.toPlainText());

    // Another text chosen while a large one loads is the one shown.
    panel.SGText->setCurrentRow(1);
    panel.SGText->setCurrentRow(0);
    panel.SGText->setCurrentRow(1);
    EXPECT_FALSE(panel.TextLoading());
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(panel.MemoTxt->toPlainText().toStdString(), "small");

    panel.SGText->setCurrentRow(2);
    while (panel.TextLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_NE(panel.MemoTxt->toPlainText().indexOf(QString::fromUtf8("длиннее")), -1);
    EXPECT_FALSE(panel.MemoTxt->isEnabled());
    EXPECT_FALSE(panel.SBSave->isEnabled());
    panel.Stop();
}

namespace {

// Lets the window's events run until the panel and its reading window have their texts whole;
// bounded by time only as a guard, never as the test's measure.
void WaitFilled(const TF_Text& panel)
{
    QElapsedTimer waited;
    waited.start();
    while ((panel.TextLoading() || (panel.ReadingWindow() && panel.ReadingWindow()->Filling())) &&
           waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

// A short text of many paragraphs (60 KB of 9,999 paragraph marks) is read at once but filled
// in slices of whole paragraphs, a bounded number at a time, as is its copy in the reading
// window; a paragraph of 100,000 letters opens, whole in one slice.
TEST_F(TextsPanelTest, ShortTextsOfManyParagraphsAreFilledInSlicesAndLongParagraphsOpen)
{
    std::string marks = "{\\rtf1 ";
    for (int i = 0; i < 9999; ++i)
        marks += "\\par ";
    std::string words;
    for (int i = 0; i < 100000 / 6; ++i)
        words += "Слово ";
    const TDateTime due = std::ceil(Now() * 1440 + 10) / 1440;
    Row(due, 0, "MARKS.RTF", marks + "}");
    Row(due, 1, "WORDS.TXT", words);
    ASSERT_LE(marks.size(), ReadAtOnceBytes);
    TF_Text panel;
    panel.Init();
    panel.TimerTimer();
    ASSERT_EQ(panel.SGText->count(), 2);
    ASSERT_EQ(panel.SGText->currentRow(), 0);
    EXPECT_TRUE(panel.TextLoading());
    EXPECT_LE(size_t(panel.MemoTxt->document()->blockCount()), TTextFiller::SliceBlocks + 1);
    EXPECT_FALSE(panel.SBSave->isEnabled());
    panel.SBShowTEXTSCRClick();
    ASSERT_NE(panel.ReadingWindow(), nullptr);
    WaitFilled(panel);
    ASSERT_FALSE(panel.TextLoading());
    EXPECT_EQ(panel.MemoTxt->document()->blockCount(), 9999);
    EXPECT_TRUE(panel.SBSave->isEnabled());
    EXPECT_FALSE(panel.MemoTxt->document()->isUndoAvailable()) << "filling is no step to undo";

    // The reading window copies the whole text, a slice at a time as well.
    TFr_TextSCR& reading = *panel.ReadingWindow();
    EXPECT_EQ(reading.MemTScr->document()->blockCount(), 9999);
    reading.CopyText(*panel.MemoTxt->document());
    EXPECT_TRUE(reading.Filling());
    EXPECT_LE(size_t(reading.MemTScr->document()->blockCount()), TTextFiller::SliceBlocks + 1);
    WaitFilled(panel);
    EXPECT_EQ(reading.MemTScr->document()->blockCount(), 9999);
    reading.close();

    panel.SGText->setCurrentRow(1);
    WaitFilled(panel);
    EXPECT_EQ(panel.MemoTxt->toPlainText(), QString::fromStdString(words));
    EXPECT_EQ(panel.MemoTxt->document()->blockCount(), 1);
    EXPECT_TRUE(panel.MemoTxt->isEnabled());
    panel.Stop();
}

// A name with a folder in it would put the new text outside the texts folder: refused with a
// message, and no file is made anywhere.
TEST_F(TextsPanelTest, ANewTextNamedWithAFolderIsRefused)
{
    const fs::path outside = fs::path(station.Folder("Outside"));
    fs::create_directories(outside);
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    TF_Text panel;
    panel.Init();
    for (const std::string& name :
         {std::string("../escaped.txt"), (outside / "far.txt").string(), std::string("..")}) {
        dialogs.clear();
        dialogs.AnswerForm([&name](QDialog& form) {
            form.findChild<QLineEdit*>("EText")->setText(QString::fromStdString(name));
            return mrOk;
        });
        panel.SBNewTextClick();
        ASSERT_EQ(dialogs.asked().size(), 2u) << name;
        EXPECT_EQ(dialogs.asked()[1].kind, ScriptedDialogService::Kind::Form) << name;
    }
    EXPECT_FALSE(fs::exists(fs::path(StudioSettings.TextMsg).parent_path() / "escaped.txt"));
    EXPECT_TRUE(fs::is_empty(outside));
    panel.Stop();
}

// One name, one text, and a name that shows what it is: a new text's name that differs from
// another text's only by letter case, or that holds a mark turning the direction of writing
// or a byte-order mark, is refused with the reason, and no file is made.
TEST_F(TextsPanelTest, ANewTextNameThatDiffersOnlyByCaseOrHidesItselfIsRefused)
{
    const fs::path texts = StudioSettings.TextMsg;
    std::ofstream(texts / "news.rtf") << "{\\rtf1 x}";
    ScriptedDialogService dialogs;
    ScopedDialogService scope(dialogs);
    TF_Text panel;
    panel.Init();
    const std::pair<QString, const char*> cases[] = {
        {"NEWS.RTF", "\"news.rtf\""},
        {QString::fromUtf8("news\u202Eftr.exe.RTF"), "U+202E"},
        {QChar(0xFEFF) + QString("news.rtf"), "U+FEFF"},
        {QString::fromUtf8("a\u2029b.txt"), "U+2029"},
    };
    for (const auto& [typed, reason] : cases) {
        dialogs.clear();
        dialogs.AnswerForm([typed = typed](QDialog& form) {
            form.findChild<QLineEdit*>("EText")->setText(typed);
            return mrOk;
        });
        std::string told;
        dialogs.AnswerForm([&told](QDialog& form) {
            told = form.findChild<QLabel*>("SText")->text().toStdString();
            return mrOk;
        });
        panel.SBNewTextClick();
        EXPECT_NE(told.find(reason), std::string::npos) << told;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(texts))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"news.rtf"}));
    panel.Stop();
}

// A text named in code page 1251 by another program is listed by its name, says why the
// schedule cannot find it, and opens by its name on disk.
TEST_F(TextsPanelTest, ATextNamedInCodePage1251IsListedByItsNameAndOpens)
{
    const fs::path texts = StudioSettings.TextMsg;
    const std::string morning1251 = "\xD3\xF2\xF0\xEE.txt";  // "Утро.txt"
    std::ofstream(texts / morning1251, std::ios::binary) << "Good morning\r\n";
    TF_Text panel;
    panel.Init();
    panel.Run();
    panel.PC1->setCurrentIndex(1);
    const QList<QListWidgetItem*> found =
        panel.SGAllText->findItems(QString::fromUtf8("Утро.txt"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    EXPECT_FALSE(found[0]->toolTip().isEmpty());
    emit panel.SGAllText->itemClicked(found[0]);
    EXPECT_EQ(panel.CurrentText(), (texts / morning1251).string());
    EXPECT_EQ(panel.MemoTxt->toPlainText().toStdString(), "Good morning");
    panel.Stop();
}

// A language file of the studio in a program folder of its own, for as long as it lives.
namespace {

class LanguageFileHome {
public:
    explicit LanguageFileHome(const std::string& text)
    {
        if (const char* before = std::getenv("ZM_HOME"))
            kept_ = before;
        home_.write("ZMStudio.Russian.lng", text);
        setenv("ZM_HOME", home_.path().c_str(), 1);
        Lang = std::make_unique<TLanguage>("ZMStudio.");
        Lang->LoadFile("Russian");
    }
    ~LanguageFileHome()
    {
        Lang.reset();
        if (kept_)
            setenv("ZM_HOME", kept_->c_str(), 1);
        else
            unsetenv("ZM_HOME");
    }

private:
    TempFolder home_;
    std::optional<std::string> kept_;
};

}  // namespace

TEST_F(TextsPanelTest, TheSizeListShowsTheSizeInUseAfterTheTranslation)
{
    const LanguageFileHome language("[Texts]\nSBNewText=Новое\n");
    TF_Text panel;
    panel.Init();
    EXPECT_EQ(panel.CBSize->currentText().toStdString(), "12");
    panel.SBZoomIn->click();
    EXPECT_EQ(panel.CBSize->currentText().toStdString(), "14");
}

TEST_F(TextsPanelTest, EffectButtonsShowTheirBindingsAndTheReadingWindowPlaysThem)
{
    AddStationRow(kEffectsTable, {{"FGroup", std::string("Fx")},
                                  {"FName", std::string("Gong")},
                                  {"FPath", station.Tone("Effect", "GONG.WAV", 1)},
                                  {"FTime", int64_t(1000)},
                                  {"FStartVol", int64_t(100)},
                                  {"FEndVol", int64_t(100)}});
    AddStationRow(kDJEffectTable, {{"FNumber", int64_t(1024)}, {"FName", std::string("Gong")}});
    AddStationRow(kDJEffectTable, {{"FNumber", int64_t(1029)}, {"FName", std::string("Gong")}});
    const TDateTime due = std::ceil(Now() * 1440 + 10) / 1440;
    Row(due, 0, "ONE.TXT", "one\r\n");
    Row(due, 1, "TWO.TXT", "two\r\n");
    TF_Text panel;
    panel.Init();
    panel.TimerTimer();
    EXPECT_EQ(panel.SB[0]->text().toStdString(), "Gong");
    EXPECT_EQ(panel.SB[1]->text().toStdString(), "");
    EXPECT_EQ(panel.SB5Next->text().toStdString(), "Дальше+эффект");

    // "Дальше" plays its effect and moves on; on the last text it stays.
    ASSERT_EQ(panel.SGText->currentRow(), 0);
    panel.SB5Next->click();
    EXPECT_NE(panel.Effects.ChannelId, 0);
    EXPECT_EQ(panel.SGText->currentRow(), 1);
    EXPECT_EQ(panel.MemoTxt->toPlainText().toStdString(), "two");
    EXPECT_FALSE(panel.SB5Next->isEnabled());

    // A button of the panel lays the marker over itself; the stop button takes it away.
    panel.Effects.ChannelId = 0;
    panel.SB[0]->click();
    EXPECT_NE(panel.Effects.ChannelId, 0);
    EXPECT_FALSE(panel.Img->isHidden());
    panel.SBStop->click();
    EXPECT_TRUE(panel.Img->isHidden());

    // The reading window follows the captions and plays through the panel without a marker.
    panel.SBShowTEXTSCRClick();
    TFr_TextSCR* reading = panel.ReadingWindow();
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->SB[0]->text().toStdString(), "Gong");
    panel.Effects.ChannelId = 0;
    reading->SB[0]->click();
    EXPECT_NE(panel.Effects.ChannelId, 0);
    EXPECT_TRUE(panel.Img->isHidden());
    reading->SB[1]->click();  // unbound: nothing
    reading->close();
    panel.Effects.Stop();
    panel.Stop();
}
