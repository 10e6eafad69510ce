// The text manager's editor on a station of its own: a text written with bold and colour is
// seen again after the window is opened anew, unsaved changes are asked about, and deleting
// a scheduled text asks twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>

#include "office/shell/FDialog.h"
#include "office/shell/ShellTestStation.h"
#include "office/texts/FTextEditor.h"
#include "office/texts/FTextForm.h"
#include "office/texts/FTextRestore.h"
#include "office/texts/TextFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/Query.h"
#include "shared/RichText.h"
#include "shared/ShippedLanguage.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"

namespace {

namespace fs = std::filesystem;

class TextManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        texts = station.home.path() / "Texts";
        fs::create_directories(texts);
        const fs::path bases = station.home.path() / "Bases";
        fs::create_directories(bases);
        OfficeSettings.TextMsg = texts.string();
        OfficeSettings.Bases = bases.string();
        SetTableFolders({bases.string(), bases.string()});
        ASSERT_TRUE(CreateTable(GetTablePath(kTextSetTable), kTextSetTable));
        TextEditorState() = {};
    }

    int RowOf(const TTextEditor& editor, const std::string& name) const
    {
        for (int row = 0; row < editor.SGTexts->rowCount(); ++row)
            if (editor.SGTexts->item(row, 0) &&
                editor.SGTexts->item(row, 0)->text().toStdString() == name)
                return row;
        return -1;
    }

    ShellTestStation station;
    fs::path texts;
};

TEST_F(TextManager, ABoldColouredTextIsSeenAgainInANewWindow)
{
    station.home.write("Texts/news.rtf",
                       "{\\rtf1\\ansi{\\colortbl ;\\red255\\green0\\blue0;}Hello world\\par}");
    {
        TTextForm form;
        TTextEditor& editor = *form.Editor;
        const int row = RowOf(editor, "news.rtf");
        ASSERT_GE(row, 0);
        editor.OpenRow(row);
        EXPECT_EQ(editor.MemoTxt->toPlainText().toStdString(), "Hello world");
        EXPECT_EQ(editor.EItog->text().toStdString(), "Итого 2 слов и 0 предлогов");
        QTextCursor cursor(editor.MemoTxt->document());
        cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
        editor.MemoTxt->setTextCursor(cursor);
        editor.SBBold->click();
        EXPECT_EQ(editor.SBBold->text().toStdString(), "*B");
        editor.CBColor->setCurrentIndex(editor.CBColor->findText("Красный"));
        emit editor.CBColor->activated(editor.CBColor->currentIndex());
        EXPECT_TRUE(TextEditorState().Changed);
        editor.SBSave->click();
        EXPECT_FALSE(TextEditorState().Changed);
        EXPECT_TRUE(form.close());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TTextForm again;
    TTextEditor& editor = *again.Editor;
    const int row = RowOf(editor, "news.rtf");
    ASSERT_GE(row, 0);
    EXPECT_TRUE(editor.SGTexts->item(row, 0)->isSelected()) << "the text it left is chosen again";
    editor.OpenRow(row);
    const QTextFragment first = editor.MemoTxt->document()->begin().begin().fragment();
    EXPECT_EQ(first.text().toStdString(), "Hello ");
    EXPECT_GE(first.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(first.charFormat().foreground().color(), QColor(Qt::red));
    EXPECT_TRUE(station.dialogs.asked().empty());
}

TEST_F(TextManager, UnsavedChangesAreAskedAboutAndCancelStays)
{
    station.home.write("Texts/memo.txt", "Line\r\n");
    TTextForm form;
    form.show();
    form.Editor->OpenRow(RowOf(*form.Editor, "memo.txt"));
    form.Editor->MemoTxt->append("more");
    station.dialogs.Answer(mrCancel);
    EXPECT_FALSE(form.close());
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Измененный текст не был сохранен. Сохранить текст?");
    station.dialogs.Answer(mrYes);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(ReadWholeFile(texts / "memo.txt"), "Line\r\nmore\r\n");
}

TEST_F(TextManager, DeletingAScheduledTextAsksTwice)
{
    station.home.write("Texts/news.rtf", "{\\rtf1 x}");
    TQuery insert;
    insert.SQL.Add("INSERT INTO \"" + GetTablePath(kTextSetTable) +
                   "\" (FDate, FTime, FNumber, FName) VALUES (45000, :t, 1, \"NEWS.RTF\")");
    insert.ParamByName("t").SetAsDateTime(0.5);
    insert.ExecSQL();
    TTextForm form;
    form.Editor->OpenRow(RowOf(*form.Editor, "news.rtf"));
    station.dialogs.Answer(mrYes);
    station.dialogs.Answer(mrNo);
    form.Editor->SBDel->click();
    ASSERT_EQ(station.dialogs.asked().size(), 2u);
    EXPECT_NE(station.dialogs.asked()[1].message.text.find("Объявление имеет назначение"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(texts / "news.rtf"));
    station.dialogs.clear();
    station.dialogs.Answer(mrYes);
    station.dialogs.Answer(mrYes);
    form.Editor->SBDel->click();
    EXPECT_FALSE(fs::exists(texts / "news.rtf"));
    TQuery count;
    count.SQL.Add("SELECT COUNT(*) FROM \"" + GetTablePath(kTextSetTable) + "\"");
    count.Open();
    EXPECT_EQ(count.Fields(0).AsInteger(), 0);
}

TEST_F(TextManager, ZoomStopsAtItsLimits)
{
    TTextForm form;
    TTextEditor& editor = *form.Editor;
    for (int i = 0; i < 20; ++i)
        editor.SBZoomIn->click();
    EXPECT_EQ(editor.MemoTxt->font().pointSize(), 28);
    for (int i = 0; i < 20; ++i)
        editor.SBZoomOut->click();
    EXPECT_EQ(editor.MemoTxt->font().pointSize(), 6);
}

TEST_F(TextManager, ASetAsideRichTextComesBackAsRtf)
{
    station.home.write("Texts/old.bak", "{\\rtf1 {\\b kept}}");
    station.home.write("Texts/plain.bak", "just text");
    station.home.write("Texts/plain.txt", "taken");
    TFrTextRestore window;
    ASSERT_EQ(window.SGTexts->rowCount(), 2);
    window.Preview(0);
    EXPECT_EQ(window.MemoTXT->toPlainText().toStdString(), "kept");
    window.BtnSave->click();
    EXPECT_TRUE(fs::exists(texts / "old.rtf"));
    ASSERT_EQ(window.SGTexts->rowCount(), 1);
    window.Preview(0);
    window.BtnSave->click();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Объявление plain уже существует");
    EXPECT_EQ(ReadWholeFile(texts / "plain.txt"), "taken");
}

// A typed name with a folder in it would put the text beside or far from the texts folder:
// each button that takes a name refuses it, says so, and leaves the files and the schedule.
TEST_F(TextManager, NamesWithAFolderAreRefusedByEveryNameButton)
{
    station.home.write("Texts/news.txt", "Hello");
    const fs::path outside = station.home.path() / "outside";
    fs::create_directories(outside);
    const std::string names[] = {"../escaped", "../escaped.txt", (outside / "far.txt").string(),
                                 "sub\\x.txt", ".."};
    TTextForm form;
    TTextEditor& editor = *form.Editor;
    const int row = RowOf(editor, "news.txt");
    ASSERT_GE(row, 0);
    const std::pair<const char*, QPushButton*> buttons[] = {
        {"Новый", editor.SBNewText}, {"Как...", editor.SBSaveAs}, {"Имя", editor.SBRename}};
    for (const auto& [caption, button] : buttons) {
        for (const std::string& name : names) {
            editor.OpenRow(row);
            station.dialogs.clear();
            station.dialogs.AnswerForm([&name](QDialog& form) {
                auto& dialog = static_cast<TFDialog&>(form);
                dialog.MyEdit->setText(QString::fromStdString(name));
                dialog.BtnSave->click();
                return TModalResult(dialog.result());
            });
            button->click();
            ASSERT_EQ(station.dialogs.asked().size(), 2u) << caption << " " << name;
            EXPECT_NE(station.dialogs.asked()[1].message.text.find("Недопустимое имя"),
                      std::string::npos)
                << caption << " " << name;
            EXPECT_EQ(TextEditorState().CurrentFile, (texts / "news.txt").string()) << caption;
        }
    }
    EXPECT_TRUE(fs::exists(texts / "news.txt"));
    EXPECT_FALSE(fs::exists(station.home.path() / "escaped"));
    EXPECT_FALSE(fs::exists(station.home.path() / "escaped.txt"));
    EXPECT_FALSE(fs::exists(station.home.path() / "escaped.RTF"));
    EXPECT_FALSE(fs::exists(station.home.path() / "escaped.TXT"));
    EXPECT_TRUE(fs::is_empty(outside));
    // A plain name still works.
    editor.OpenRow(row);
    station.dialogs.clear();
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& dialog = static_cast<TFDialog&>(form);
        dialog.MyEdit->setText("renamed.txt");
        dialog.BtnSave->click();
        return TModalResult(dialog.result());
    });
    editor.SBRename->click();
    EXPECT_TRUE(fs::exists(texts / "renamed.txt"));
    EXPECT_GE(RowOf(editor, "renamed.txt"), 0);
}

// A rename without an extension keeps the text's own, so the text and its schedule rows stay
// in the list; a name with a line end in it, or too long, is refused with the reason, and so
// is a new text's name; a name that comes to the text's own is told unchanged.
TEST_F(TextManager, RenamingKeepsTheExtensionAndBadNamesSayWhy)
{
    station.home.write("Texts/news.rtf", "{\\rtf1 x}");
    TQuery insert;
    insert.SQL.Add("INSERT INTO \"" + GetTablePath(kTextSetTable) +
                   "\" (FDate, FTime, FNumber, FName) VALUES (45000, :t, 1, \"NEWS.RTF\")");
    insert.ParamByName("t").SetAsDateTime(0.5);
    insert.ExecSQL();
    TTextForm form;
    TTextEditor& editor = *form.Editor;
    const auto answer = [this](const std::string& name) {
        station.dialogs.clear();
        station.dialogs.AnswerForm([name](QDialog& form) {
            auto& dialog = static_cast<TFDialog&>(form);
            dialog.MyEdit->setText(QString::fromStdString(name));
            dialog.BtnSave->click();
            return TModalResult(dialog.result());
        });
    };
    editor.OpenRow(RowOf(editor, "news.rtf"));
    // (A name of blanks never leaves the name dialog: its button stays disabled.)
    for (const auto& [name, reason] : {std::pair<std::string, const char*>{"in\nfo", "управляющих"},
                                       {"in\r\nfo", "управляющих"},
                                       {"info.txt", ".RTF"},
                                       {std::string(300, 'x'), "255 байт"}}) {
        answer(name);
        editor.SBRename->click();
        ASSERT_EQ(station.dialogs.asked().size(), 2u) << name;
        EXPECT_NE(station.dialogs.asked()[1].message.text.find(reason), std::string::npos)
            << station.dialogs.asked()[1].message.text;
        if (std::string(reason) == ".RTF")
            continue;  // a fine name for a new text
        answer(name);
        editor.SBNewText->click();
        ASSERT_EQ(station.dialogs.asked().size(), 2u) << name;
        EXPECT_NE(station.dialogs.asked()[1].message.text.find(reason), std::string::npos)
            << station.dialogs.asked()[1].message.text;
    }
    EXPECT_EQ(ListTextNames(texts), (std::vector<std::string>{"news.rtf"}));

    // An answer that comes to the text's own name (as proposed, with blanks around it, without
    // its extension) renames nothing and says so.
    for (const char* same : {"news.rtf", "  news.rtf ", "news"}) {
        answer(same);
        editor.SBRename->click();
        ASSERT_EQ(station.dialogs.asked().size(), 2u) << same;
        EXPECT_EQ(station.dialogs.asked()[1].message.type, mtInformation) << same;
        EXPECT_EQ(station.dialogs.asked()[1].message.text, "Имя объявления не изменилось: news.rtf")
            << same;
    }
    EXPECT_EQ(ListTextNames(texts), (std::vector<std::string>{"news.rtf"}));

    answer("info");
    editor.SBRename->click();
    EXPECT_EQ(TextEditorState().CurrentFile, (texts / "info.rtf").string());
    EXPECT_GE(RowOf(editor, "info.rtf"), 0);
    TQuery rows;
    rows.SQL.Add("SELECT FName FROM \"" + GetTablePath(kTextSetTable) + "\"");
    rows.Open();
    EXPECT_EQ(rows.Fields(0).AsString(), "info.rtf");
}

// A save that fails while the window closes keeps the window and what was typed: the text is
// neither read again from the disk nor dropped, and can be saved once the folder is back.
TEST_F(TextManager, AFailedSaveOnClosingKeepsTheWindowAndTheTypedText)
{
    station.home.write("Texts/memo.txt", "Line\r\n");
    TTextForm form;
    form.show();
    form.Editor->OpenRow(RowOf(*form.Editor, "memo.txt"));
    form.Editor->MemoTxt->append("typed");
    const fs::path away = station.home.path() / "Away";
    fs::rename(texts, away);
    station.dialogs.Answer(mrYes);
    EXPECT_FALSE(form.close());
    ASSERT_EQ(station.dialogs.asked().size(), 2u);
    EXPECT_NE(station.dialogs.asked()[1].message.text.find("Ошибка создания файла"),
              std::string::npos);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(TextEditorState().Changed);
    EXPECT_EQ(form.Editor->MemoTxt->toPlainText().toStdString(), "Line\ntyped");
    fs::rename(away, texts);
    station.dialogs.clear();
    station.dialogs.Answer(mrYes);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(ReadWholeFile(texts / "memo.txt"), "Line\r\ntyped\r\n");
}

// While another workplace holds the schedule, renaming and deleting a text say so at once
// (not after the table's own lock wait) and change neither the file nor its rows.
TEST_F(TextManager, AHeldScheduleIsToldAtOnceAndNothingChanges)
{
    station.home.write("Texts/news.rtf", "{\\rtf1 x}");
    TQuery insert;
    insert.SQL.Add("INSERT INTO \"" + GetTablePath(kTextSetTable) +
                   "\" (FDate, FTime, FNumber, FName) VALUES (45000, :t, 1, \"news.rtf\")");
    insert.ParamByName("t").SetAsDateTime(0.5);
    insert.ExecSQL();
    const int wait = paradox::DefaultLockTimeoutMs();
    paradox::SetDefaultLockTimeoutMs(600000);
    TTextForm form;
    TTextEditor& editor = *form.Editor;
    editor.OpenRow(RowOf(editor, "news.rtf"));
    {
        auto other = paradox::ParadoxTable::Open(ResolveTablePath(GetTablePath(kTextSetTable)),
                                                 {paradox::OpenMode::Exclusive});
        station.dialogs.AnswerForm([](QDialog& form) {
            auto& dialog = static_cast<TFDialog&>(form);
            dialog.MyEdit->setText("info.rtf");
            dialog.BtnSave->click();
            return TModalResult(dialog.result());
        });
        editor.SBRename->click();
        editor.SBDel->click();
    }
    paradox::SetDefaultLockTimeoutMs(wait);
    ASSERT_EQ(station.dialogs.asked().size(), 3u);
    for (size_t i : {1u, 2u})
        EXPECT_NE(station.dialogs.asked()[i].message.text.find("занято другим рабочим местом"),
                  std::string::npos)
            << station.dialogs.asked()[i].message.text;
    EXPECT_TRUE(fs::exists(texts / "news.rtf"));
    EXPECT_FALSE(fs::exists(texts / "info.rtf"));
    EXPECT_EQ(TextEditorState().CurrentFile, (texts / "news.rtf").string());
    TQuery rows;
    rows.SQL.Add("SELECT FName FROM \"" + GetTablePath(kTextSetTable) + "\"");
    rows.Open();
    EXPECT_EQ(rows.Fields(0).AsString(), "news.rtf");
}

// One name, one text: new, save as and rename refuse a name that differs from another text's
// only by letter case, and say which text has it.
TEST_F(TextManager, ANameThatDiffersOnlyByCaseIsRefusedByEveryNameButton)
{
    station.home.write("Texts/news.rtf", "{\\rtf1 x}");
    station.home.write("Texts/memo.txt", "memo");
    station.home.write("Texts/info.rtf", "{\\rtf1 y}");
    TTextForm form;
    TTextEditor& editor = *form.Editor;
    const std::tuple<QPushButton*, const char*, const char*> cases[] = {
        {editor.SBNewText, "NEWS.RTF", "news.rtf"},
        {editor.SBNewText, "News", "news.rtf"},
        {editor.SBSaveAs, "NEWS", "news.rtf"},
        {editor.SBRename, "INFO.RTF", "info.rtf"},
    };
    for (const auto& [button, typed, twin] : cases) {
        editor.OpenRow(RowOf(editor, button == editor.SBRename ? "news.rtf" : "memo.txt"));
        station.dialogs.clear();
        station.dialogs.AnswerForm([typed = typed](QDialog& form) {
            auto& dialog = static_cast<TFDialog&>(form);
            dialog.MyEdit->setText(QString::fromUtf8(typed));
            dialog.BtnSave->click();
            return TModalResult(dialog.result());
        });
        station.dialogs.Answer(mrYes);  // rich text, where that is asked
        button->click();
        const std::string told = station.dialogs.asked().back().message.text;
        EXPECT_NE(told.find(std::string("\"") + twin + "\""), std::string::npos) << typed << told;
        EXPECT_NE(told.find("регистром"), std::string::npos) << typed << told;
    }
    EXPECT_EQ(ListTextNames(texts), (std::vector<std::string>{"info.rtf", "memo.txt", "news.rtf"}));
}

// A text named in code page 1251 by another program is listed by its name, opened, renamed
// (the name as shown gives it the same name in UTF-8, its rows staying) and deleted.
TEST_F(TextManager, ATextNamedInCodePage1251IsShownOpenedRenamedAndDeleted)
{
    const std::string morning1251 = "\xD3\xF2\xF0\xEE.rtf";  // "Утро.rtf"
    station.home.write("Texts/" + morning1251, "{\\rtf1 Good morning}");
    station.home.write("Texts/" + std::string("\xC2\xE5\xF7\xE5\xF0.txt"), "Evening");
    TQuery insert;
    insert.SQL.Add("INSERT INTO \"" + GetTablePath(kTextSetTable) +
                   "\" (FDate, FTime, FNumber, FName) VALUES (45000, :t, 1, :name)");
    insert.ParamByName("t").SetAsDateTime(0.5);
    insert.ParamByName("name").SetAsString("Утро.rtf");
    insert.ExecSQL();
    TTextForm form;
    TTextEditor& editor = *form.Editor;
    ASSERT_GE(RowOf(editor, "Утро.rtf"), 0);
    editor.OpenRow(RowOf(editor, "Утро.rtf"));
    EXPECT_EQ(editor.MemoTxt->toPlainText().toStdString(), "Good morning");
    EXPECT_EQ(TextEditorState().CurrentFile, (texts / morning1251).string());
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& dialog = static_cast<TFDialog&>(form);
        EXPECT_EQ(dialog.MyEdit->text().toStdString(), "Утро.rtf");
        dialog.BtnSave->click();
        return TModalResult(dialog.result());
    });
    editor.SBRename->click();
    EXPECT_TRUE(fs::exists(texts / "Утро.rtf"));
    EXPECT_FALSE(fs::exists(texts / morning1251));
    EXPECT_EQ(TextEditorState().CurrentFile, (texts / "Утро.rtf").string());
    TQuery rows;
    rows.SQL.Add("SELECT FName FROM \"" + GetTablePath(kTextSetTable) + "\"");
    rows.Open();
    EXPECT_EQ(rows.Fields(0).AsString(), "Утро.rtf");

    editor.OpenRow(RowOf(editor, "Вечер.txt"));
    EXPECT_EQ(editor.MemoTxt->toPlainText().toStdString(), "Evening");
    station.dialogs.clear();
    station.dialogs.Answer(mrYes);
    editor.SBDel->click();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("Вечер.txt"), std::string::npos);
    EXPECT_EQ(ListTextNames(texts), (std::vector<std::string>{"Утро.rtf"}));
}

// Lets the window's events run until the editor has the text it reads off its thread; bounded
// by time only as a guard, never as the test's measure.
void WaitOpened(const TTextEditor& editor)
{
    QElapsedTimer waited;
    waited.start();
    while (editor.TextLoading() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The restore window previews a larger set-aside text read off the window's thread; the text is
// given back (as rich text, as it reads) only once it is read.
TEST_F(TextManager, ALargeSetAsideTextIsPreviewedOffTheWindowsThreadBeforeItComesBack)
{
    std::string rtf = "{\\rtf1 ";
    while (rtf.size() <= ReadAtOnceBytes)
        rtf += "{\\b Line} of a text\\par ";
    station.home.write("Texts/large.bak", rtf + "}");
    TFrTextRestore window;
    ASSERT_EQ(window.SGTexts->rowCount(), 1);
    window.Preview(0);
    EXPECT_FALSE(window.BtnSave->isEnabled());
    window.RestoreFile();
    EXPECT_TRUE(fs::exists(texts / "large.bak")) << "given back before it was read";
    QElapsedTimer waited;
    waited.start();
    while (!window.BtnSave->isEnabled() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(window.MemoTXT->toPlainText().startsWith("Line of a text"));
    window.BtnSave->click();
    EXPECT_TRUE(fs::exists(texts / "large.rtf"));
}

// A larger text is read off the window's thread while the editor waits disabled, and filled
// in slices; a paragraph of 100,000 letters opens; a row opened meanwhile takes the place of
// the text being read; a text beyond what the editor can lay out in time is refused with the
// reason, and the editor stays usable for the next text.
TEST_F(TextManager, LargeTextsAreReadOffTheWindowsThreadAndLongParagraphsOpen)
{
    std::string words;
    for (int i = 0; i < 100000 / 6; ++i)
        words += "Слово ";
    station.home.write("Texts/words.txt", words);
    station.home.write("Texts/long.txt", std::string(MaxParagraphWeight + 1, 'x'));
    station.home.write("Texts/short.txt", "short");
    ASSERT_GT(words.size(), ReadAtOnceBytes);
    TTextForm form;
    TTextEditor& editor = *form.Editor;
    editor.OpenRow(RowOf(editor, "words.txt"));
    EXPECT_TRUE(editor.TextLoading());
    EXPECT_FALSE(editor.MemoTxt->isEnabled());
    EXPECT_FALSE(editor.SBSave->isEnabled());
    WaitOpened(editor);
    ASSERT_FALSE(editor.TextLoading());
    EXPECT_EQ(editor.MemoTxt->toPlainText(), QString::fromStdString(words));
    EXPECT_TRUE(editor.SBSave->isEnabled());
    EXPECT_EQ(TextEditorState().CurrentFile, (texts / "words.txt").string());
    EXPECT_EQ(editor.EItog->text().toStdString(), "Итого 16666 слов и 0 предлогов");
    EXPECT_FALSE(TextEditorState().Changed);

    editor.OpenRow(RowOf(editor, "long.txt"));
    EXPECT_TRUE(editor.TextLoading());
    editor.OpenRow(RowOf(editor, "short.txt"));
    EXPECT_FALSE(editor.TextLoading());
    EXPECT_EQ(editor.MemoTxt->toPlainText().toStdString(), "short");

    editor.OpenRow(RowOf(editor, "long.txt"));
    WaitOpened(editor);
    EXPECT_NE(editor.MemoTxt->toPlainText().indexOf(QString::fromUtf8("длиннее")), -1);
    EXPECT_FALSE(editor.SBSave->isEnabled());
    EXPECT_EQ(TextEditorState().CurrentFile, (texts / "short.txt").string());
    editor.OpenRow(RowOf(editor, "short.txt"));
    EXPECT_EQ(editor.MemoTxt->toPlainText().toStdString(), "short");
    EXPECT_TRUE(editor.SBSave->isEnabled());
}

// A text of many long paragraphs, and one of many characters written as \\u codes, go into the
// editor a slice per turn of the event loop: no turn adds more than a slice of characters (or
// one paragraph, never split), the first comes at once, and the text and its word count are
// whole at the end. The work is counted, not timed.
TEST_F(TextManager, ALargeTextGoesIntoTheEditorASliceATurn)
{
    std::string paragraphs;
    for (int paragraph = 0; paragraph < 40; ++paragraph) {
        for (int i = 0; i < 9999; ++i)
            paragraphs += i % 7 == 6 ? ' ' : char('a' + i % 26);
        paragraphs += "\r\n";
    }
    std::string codes = "{\\rtf1\\ansi ";
    for (int i = 0; i < 54000; ++i) {
        codes += "\\u" + std::to_string(0x430 + i % 32) + "?";
        if (i % 7 == 6)
            codes += ' ';
        if (i % 5000 == 4999)
            codes += "\\par ";
    }
    codes += "}";
    station.home.write("Texts/paragraphs.txt", paragraphs);
    station.home.write("Texts/codes.rtf", codes);
    const struct {
        const char* name;
        int blocks;
        const char* words;
    } cases[] = {{"paragraphs.txt", 40, "Итого 57160 слов и 0 предлогов"},
                 {"codes.rtf", 11, "Итого 7717 слов и 7 предлогов"}};
    TTextForm form;
    TTextEditor& editor = *form.Editor;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.OpenRow(RowOf(editor, c.name));
        const size_t slice = std::max<size_t>(TTextFiller::SliceChars, 10000);
        size_t turns = 0;
        size_t largest = 0;
        int chars = editor.MemoTxt->document()->characterCount();
        while (editor.TextLoading() && turns < 100000) {
            EXPECT_FALSE(editor.SBSave->isEnabled());
            QCoreApplication::processEvents();
            const int now = editor.MemoTxt->document()->characterCount();
            largest = std::max(largest, size_t(now - chars));
            chars = now;
            ++turns;
        }
        EXPECT_LE(largest, slice) << "a turn added more than a slice";
        EXPECT_EQ(editor.MemoTxt->document()->blockCount(), c.blocks);
        EXPECT_GE(turns, size_t(c.blocks - 2)) << "a paragraph of 5,000 letters or more a turn";
        EXPECT_TRUE(editor.SBSave->isEnabled());
        EXPECT_FALSE(TextEditorState().Changed);
        EXPECT_FALSE(editor.MemoTxt->document()->isUndoAvailable()) << "the filling is no step";
        EXPECT_EQ(editor.EItog->text().toStdString(), c.words);
    }
}

}  // namespace

namespace {

// The text manager with the language file the system ships, and with none.
class TextManagerLanguage : public TextManager, public ::testing::WithParamInterface<bool> {
protected:
    ShippedLanguage language{"ZMOffice", GetParam()};
};

}  // namespace

// A new text's question of its kind and the failure to create it, both built in with their
// faults ("c расширение", English), speak the language file's words.
TEST_P(TextManagerLanguage, ANewTextsQuestionAndFailureSpeakTheLanguage)
{
    // A link to nowhere under the new name: the file cannot be made there.
    fs::create_symlink(texts / "gone" / "x", texts / "broken.RTF");
    const std::string broken = (texts / "broken.RTF").string();
    const struct {
        const char* typed;
        size_t message;
        std::string russian;
        std::string builtIn;
    } cases[] = {
        {"memo", 1, "Создать файл с расширением RTF?", "Создать файл c расширение RTF ?"},
        {"broken", 2, "Не удалось создать файл " + broken + ": уже существует",
         "Error create file " + broken + ": уже существует"},
    };
    TTextForm form;
    for (const auto& c : cases) {
        station.dialogs.clear();
        station.dialogs.AnswerForm([&c](QDialog& input) {
            auto& dialog = static_cast<TFDialog&>(input);
            dialog.MyEdit->setText(c.typed);
            dialog.BtnSave->click();
            return TModalResult(dialog.result());
        });
        station.dialogs.Answer(mrYes);
        form.Editor->SBNewText->click();
        ASSERT_GT(station.dialogs.asked().size(), c.message) << c.typed;
        EXPECT_EQ(station.dialogs.asked()[c.message].message.text,
                  GetParam() ? c.russian : c.builtIn);
    }
    EXPECT_TRUE(fs::exists(texts / "memo.RTF"));
}

INSTANTIATE_TEST_SUITE_P(ShippedOrNone, TextManagerLanguage, ::testing::Bool());
