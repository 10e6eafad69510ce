// Presenter texts through the rich-text reader and writer: fragments keep their look through
// a round trip, foreign rich text is read with what it means, damaged text is mended or
// refused with a clear message, and plain texts are code page 1251 lines.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include "platform/testing/TempFolder.h"
#include "shared/RichText.h"

namespace {

namespace fs = std::filesystem;

// A text file read into a document as a window fills one; what was mended is returned.
std::vector<std::string> LoadInto(const fs::path& file, QTextDocument& document)
{
    std::vector<std::string> mended;
    const TTextRuns runs = ReadTextFile(file, DefaultHalfPointsOf(document), mended);
    document.clear();
    AppendRuns(document, runs);
    return mended;
}

struct Fragment {
    std::string text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    double points = 10;
    QColor color;  // invalid: the text's own colour
    bool operator==(const Fragment&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Fragment& f)
{
    return out << '"' << f.text << '"' << (f.bold ? " b" : "") << (f.italic ? " i" : "")
               << (f.underline ? " u" : "") << " " << f.points << "pt "
               << (f.color.isValid() ? f.color.name().toStdString() : "auto");
}

// The document's fragments, paragraphs separated by a fragment "¶".
std::vector<Fragment> FragmentsOf(const QTextDocument& document)
{
    std::vector<Fragment> out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            out.push_back({"¶"});
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            Fragment f{it.fragment().text().toStdString(),
                       format.fontWeight() >= QFont::Bold,
                       format.fontItalic(),
                       format.fontUnderline(),
                       format.fontPointSize() > 0 ? format.fontPointSize() : 10,
                       QColor()};
            if (format.foreground().style() != Qt::NoBrush)
                f.color = format.foreground().color();
            out.push_back(f);
        }
    }
    return out;
}

void Fill(QTextDocument& document, const std::vector<Fragment>& fragments)
{
    QTextCursor cursor(&document);
    for (const Fragment& f : fragments) {
        if (f.text == "¶") {
            cursor.insertBlock();
            continue;
        }
        QTextCharFormat format;
        format.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(f.italic);
        format.setFontUnderline(f.underline);
        format.setFontPointSize(f.points);
        if (f.color.isValid())
            format.setForeground(f.color);
        cursor.insertText(QString::fromStdString(f.text), format);
    }
}

QTextDocument* NewDocument()
{
    auto* document = new QTextDocument;
    QFont font("Arial");
    font.setPointSizeF(10);
    document->setDefaultFont(font);
    return document;
}

TEST(RichText, FragmentsKeepTheirLookThroughARoundTrip)
{
    const QColor red(200, 0, 0), blue(0, 0, 255);
    const std::vector<std::vector<Fragment>> texts = {
        {{"Просто текст"}},
        {{"Жирный", true},
         {" и "},
         {"курсив", false, true},
         {" и "},
         {"подчёркнутый", false, false, true}},
        {{"Крупно", false, false, false, 18}, {" мелко", false, false, false, 8}},
        {{"Красный", true, false, false, 10, red},
         {" синий", false, false, false, 10, blue},
         {" снова", true, false, false, 10, red}},
        {{"Первая строка"}, {"¶"}, {"Вторая", true}, {"¶"}, {"¶"}, {"после пустой"}},
        {{"Скобки {} и \\ косая, таб\tи €uro Ω ñ 😀"}},
        {{"Строка\u2028перенос\u00a0пробел"}},
    };
    for (const auto& fragments : texts) {
        std::unique_ptr<QTextDocument> source(NewDocument());
        Fill(*source, fragments);
        const std::string rtf = DocumentToRtf(*source);
        std::unique_ptr<QTextDocument> read(NewDocument());
        EXPECT_TRUE(RtfToDocument(rtf, *read).empty());
        EXPECT_EQ(FragmentsOf(*read), fragments) << rtf;
        for (const unsigned char c : rtf)
            ASSERT_LT(c, 0x80) << "rich text is written in 7 bits with escapes: " << rtf;
    }
}

TEST(RichText, RichTextOfAnotherEditorIsReadWithItsMeaning)
{
    // As a Windows rich-edit control writes it, with a generator note and a \* destination.
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0\\nouicompat\\deflang1049{\\fonttbl{"
        "\\f0\\fnil\\fcharset204 Calibri;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
        "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
        "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang25 \\b\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\b0 , "
        "\\cf1\\i\\'ec\\'e8\\'f0\\cf0\\i0 !\\par\r\n"
        "\\ul \\u8364?\\ulnone  \\fs28 big\\par\r\n}\r\n";
    std::unique_ptr<QTextDocument> document(NewDocument());
    EXPECT_TRUE(RtfToDocument(rtf, *document).empty());
    const std::vector<Fragment> expected = {
        {"Привет", true, false, false, 11},
        {", ", false, false, false, 11},
        {"мир", false, true, false, 11, QColor(255, 0, 0)},
        {"!", false, false, false, 11},
        {"¶"},
        {"€", false, false, true, 11},
        {" ", false, false, false, 11},
        {"big", false, false, false, 14},
    };
    EXPECT_EQ(FragmentsOf(*document), expected);
}

TEST(RichText, DamagedRichTextIsMendedOrRefused)
{
    const struct {
        const char* rtf;
        const char* text;     // the document's plain text afterwards
        const char* problem;  // part of the first mended point; empty: none
    } cases[] = {
        {"{\\rtf1 \\foo12 \\barbaz Text\\unknownword-5 !}", "Text!", ""},
        {"{\\rtf1 {\\*\\shppict {\\pict abc}}seen}", "seen", ""},
        {"{\\rtf1 Start {\\b bold", "Start bold", "Незакрытые группы"},
        {"{\\rtf1 one}} two}", "one two", "Лишняя закрывающая скобка"},
        {"{\\rtf1 cut \\'", "cut ", "Незакрытые группы"},
        {"{\\rtf1 \\u-3913?}", "\uf0b7", ""},
        // Sections, page breaks and table rows end their paragraphs; cells are tab stops.
        {"{\\rtf1 one\\sect two\\page three}", "one\ntwo\nthree", ""},
        {"{\\rtf1 a\\cell b\\cell\\row c\\cell}", "a\tb\t\nc\t", ""},
        {"{\\rtf1 \\pard one\\par\\pard two}", "one\ntwo", ""},
        // Frame marks in the text are no frames.
        {"{\\rtf1 a\\u-560?b}", "a\ufffdb", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        QTextDocument document;
        const auto problems = RtfToDocument(c.rtf, document);
        EXPECT_EQ(document.toPlainText().toStdString(), c.text);
        if (*c.problem == 0)
            EXPECT_TRUE(problems.empty());
        else if (!problems.empty())
            EXPECT_NE(problems.front().find(c.problem), std::string::npos) << problems.front();
        else
            ADD_FAILURE() << "nothing told";
    }
    QTextDocument document;
    EXPECT_THROW(RtfToDocument("Просто текст", document), ERichTextError);
    EXPECT_THROW(RtfToDocument("", document), ERichTextError);

    // Groups opened by the million are closed at the end; a group's format ends with it,
    // however deep the groups between.
    const std::string deep = "{\\rtf1 " + std::string(1000000, '{') + "\\b deep";
    const auto problems = RtfToDocument(deep, document);
    EXPECT_EQ(document.toPlainText().toStdString(), "deep");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems.front().find("Незакрытые группы"), std::string::npos);
    const std::vector<Fragment> nested = {{"a", true}, {"b", true, true}, {"c", true}, {"d"}};
    RtfToDocument("{\\rtf1 {\\b a{{{\\i b}}}c}d}", document);
    EXPECT_EQ(FragmentsOf(document), nested);
}

TEST(RichText, PlainTextsAreCodePage1251LinesEndedByCrLf)
{
    TempFolder dir;
    QTextDocument document;
    document.setPlainText(QString::fromUtf8("Первая\nВторая"));
    SaveTextFile(dir.file("Note.TXT"), document);
    EXPECT_EQ(ReadWholeFile(dir.file("Note.TXT")),
              "\xcf\xe5\xf0\xe2\xe0\xff\r\n\xc2\xf2\xee\xf0\xe0\xff\r\n");
    QTextDocument read;
    EXPECT_TRUE(LoadInto(dir.file("Note.TXT"), read).empty());
    EXPECT_EQ(read.toPlainText(), document.toPlainText());
}

TEST(RichText, FilesGoByTheirExtensionAndAFailedSaveLeavesTheOldText)
{
    TempFolder dir;
    std::unique_ptr<QTextDocument> document(NewDocument());
    Fill(*document, {{"Жирный", true, false, false, 10, QColor(0, 128, 0)}});
    SaveTextFile(dir.file("News.Rtf"), *document);
    EXPECT_EQ(ReadWholeFile(dir.file("News.Rtf")).rfind("{\\rtf1", 0), 0u);
    std::unique_ptr<QTextDocument> read(NewDocument());
    LoadInto(dir.file("News.Rtf"), *read);
    EXPECT_EQ(FragmentsOf(*read), FragmentsOf(*document));

    fs::create_directories(dir.file("Taken.rtf.part") / "x");
    dir.write("Taken.rtf", "{\\rtf1 old}");
    EXPECT_THROW(SaveTextFile(dir.file("Taken.rtf"), *document), ERichTextError);
    EXPECT_EQ(ReadWholeFile(dir.file("Taken.rtf")), "{\\rtf1 old}");

    // A save that fails says why in the user's words, with the cause for the error report.
    fs::create_directories(dir.file("Folder.rtf") / "x");
    const struct {
        fs::path file;
        std::string told;
        TFailureCause cause;
    } failures[] = {
        {dir.file("Taken.rtf"), "это папка", TFailureCause::Unknown},
        {dir.file("Gone") / "Memo.rtf", "файл «Memo.rtf» не найден", TFailureCause::Missing},
        {dir.file("Folder.rtf"), "это папка", TFailureCause::Unknown},
    };
    for (const auto& failure : failures) {
        try {
            SaveTextFile(failure.file, *document);
            ADD_FAILURE() << failure.file;
        } catch (const ERichTextError& error) {
            EXPECT_EQ(error.message(),
                      "Не удалось сохранить " + failure.file.string() + ": " + failure.told);
            EXPECT_EQ(error.Cause(), failure.cause) << failure.file;
        }
    }

    dir.write("New.rtf", "");
    EXPECT_TRUE(LoadInto(dir.file("New.rtf"), *read).empty());
    EXPECT_TRUE(read->isEmpty());

    dir.write("Plain.rtf", "not rich");
    try {
        LoadInto(dir.file("Plain.rtf"), *read);
        FAIL();
    } catch (const ERichTextError& failure) {
        EXPECT_NE(failure.message().find("Plain.rtf"), std::string::npos);
    }
    EXPECT_THROW(LoadInto(dir.file("Missing.txt"), *read), ERichTextError);
}

}  // namespace

// A text of a million empty lines would be a block per line: refused at once, with the reason,
// as is a file larger than a text can be (said by its size, before it is read); a text at the
// line limit still opens.
TEST(RichText, TextsOfTooManyLinesOrBytesAreRefusedWithTheReason)
{
    TempFolder dir;
    struct Case {
        std::string name;
        std::string bytes;
        const char* reason;  // nullptr: opens
    };
    std::string pars = "{\\rtf1 ";
    for (size_t i = 0; i <= MaxTextLines; ++i)
        pars += "\\par";
    pars += "}";
    std::vector<Case> cases;
    cases.push_back({"Returns.TXT", std::string(1000000, '\r'), "строк"});
    cases.push_back({"Feeds.TXT", std::string(MaxTextLines + 1, '\n'), "строк"});
    cases.push_back({"Pairs.TXT", "a\r\n" + std::string(MaxTextLines * 2, '\r'), "строк"});
    cases.push_back({"AtLimit.TXT", std::string(MaxTextLines, '\n'), nullptr});
    cases.push_back({"Pars.RTF", pars, "строк"});
    cases.push_back({"Pard.RTF", "{\\rtf1 \\pard\\pard\\pard text}", nullptr});
    cases.push_back({"Huge.TXT", std::string(MaxTextFileBytes + 1, 'x'), "в нем 4097 КБ"});
    // Characters a document would take as paragraph ends are counted as such.
    std::string separators = "{\\rtf1 ";
    std::string feeds = "{\\rtf1 ";
    std::string utf8;
    for (size_t i = 0; i <= MaxTextLines; ++i) {
        separators += "a\\u8233?";
        feeds += "a\\'0a";
        utf8 += "a\u2029";
    }
    cases.push_back({"Separators.RTF", separators + "}", "строк"});
    cases.push_back({"Feeds.RTF", feeds + "}", "строк"});
    cases.push_back({"Separators.TXT", utf8, "строк"});
    std::string sects = "{\\rtf1 ";
    std::string rows = "{\\rtf1 ";
    std::string runs = "{\\rtf1 ";
    for (size_t i = 0; i <= MaxTextLines; ++i) {
        sects += "a\\sect ";
        rows += "a\\cell\\row ";
    }
    for (size_t i = 0; i <= MaxFormatRuns / 2; ++i)
        runs += i % 50 ? "\\b x\\b0 x" : "\\b x\\b0 x\\par ";
    cases.push_back({"Sects.RTF", sects + "}", "строк"});
    cases.push_back({"Rows.RTF", rows + "}", "строк"});
    cases.push_back({"Runs.RTF", runs + "}", "оформления"});
    for (const Case& c : cases) {
        dir.write(c.name, c.bytes);
        QTextDocument document;
        if (!c.reason) {
            EXPECT_NO_THROW(LoadInto(dir.file(c.name), document)) << c.name;
            continue;
        }
        try {
            LoadInto(dir.file(c.name), document);
            ADD_FAILURE() << c.name << " opened";
        } catch (const ERichTextError& error) {
            EXPECT_NE(error.message().find(c.reason), std::string::npos) << error.message();
        }
    }
}

namespace {

// Filling a document costs per run of one format: neighbours of the same format are one run
// however often the format was switched back and forth between them, and a refused text
// leaves the document as it was.
TEST(RichText, RunsOfTheSameFormatAreMergedAndARefusedTextLeavesTheDocument)
{
    std::vector<std::string> mended;
    const TTextRuns runs =
        RtfToRuns("{\\rtf1 a\\b\\b0 b{\\i}c\\i0\\ul\\ulnone d\\par e\\b f\\b0}", 20, mended);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].Text.toStdString(), "abcd");
    EXPECT_EQ(runs[1].NewBlocks, 1);
    EXPECT_EQ(runs[1].Text.toStdString(), "e");
    EXPECT_EQ(runs[2].Text.toStdString(), "f");
    EXPECT_EQ(runs[2].Format.fontWeight(), QFont::Bold);
    EXPECT_TRUE(mended.empty());

    QTextDocument document;
    document.setPlainText("kept");
    std::string toggles = "{\\rtf1 ";
    for (size_t i = 0; i <= 10000; ++i)
        toggles += "\\b x\\b0 x";
    EXPECT_THROW(RtfToDocument(toggles + "}", document), ERichTextError);
    EXPECT_EQ(document.toPlainText().toStdString(), "kept");
    EXPECT_THROW(PlainTextToDocument(std::string(MaxParagraphWeight + 1, 'x'), document),
                 ERichTextError);
    EXPECT_EQ(document.toPlainText().toStdString(), "kept");
}

// What a paragraph costs to lay out: letters, letters drawn from other fonts, changes of script
// or format (more inside a long word) and words too long for a line.
TEST(RichText, AParagraphWeighsWhatItsLayoutCosts)
{
    const struct {
        QString text;
        std::vector<qsizetype> formatChanges;
        TParagraphCost cost;
    } cases[] = {
        {"Новости дня", {}, {11, 0, 0, 8, 11}},
        // Blanks and digits belong to the script around them; a Latin word makes two changes.
        {"Слово word 25 слово", {}, {19, 0, 2, 6, 19 + 2 * 25}},
        {"Сводка\u2028погоды", {}, {13, 0, 0, 7, 13 + 25}},
        {QString::fromUtf8("新闻 e\u0301"), {}, {5, 3, 1, 2, 5 + 3 * 3 + 25}},
        {"abcdef", {2, 4}, {6, 0, 2, 6, 6 + 2 * 25}},
        // A word of a hundred letters: its length to the power 1.5 / 12 more; a change inside it
        // weighs 100.
        {QString(100, 'x'), {}, {100, 0, 0, 100, 100 + 83}},
        {QString(100, 'x'), {50}, {100, 0, 1, 100, 100 + 83 + 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const TParagraphCost cost = ParagraphCost(c.text, c.formatChanges);
        EXPECT_EQ(cost.Chars, c.cost.Chars);
        EXPECT_EQ(cost.Foreign, c.cost.Foreign);
        EXPECT_EQ(cost.Changes, c.cost.Changes);
        EXPECT_EQ(cost.LongestWord, c.cost.LongestWord);
        EXPECT_EQ(cost.Weight, c.cost.Weight);
    }
}

// A paragraph is refused only when laying it out would hold the window: a paragraph of
// 100,000 letters of words and one word of 10,000 letters open; heavier ones are refused,
// saying what makes them so.
TEST(RichText, AParagraphIsRefusedOnlyWhenItsLayoutWouldHoldTheWindow)
{
    TempFolder dir;
    const auto repeat = [](const std::string& piece, size_t count) {
        std::string out;
        for (size_t i = 0; i < count; ++i)
            out += piece;
        return out;
    };
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;  // nullptr: opens
    } cases[] = {
        {"Words.TXT", repeat("Слово ", 100000 / 6), nullptr},
        {"Word.TXT", std::string(10000, 'x') + "\r\nx", nullptr},
        {"Pards.RTF", "{\\rtf1 " + repeat("x\\pard ", 10000) + "}", nullptr},
        {"TooLong.TXT", repeat("Слово ", MaxParagraphWeight / 6 + 1), "абзац 1 длиннее"},
        {"Second.TXT", "a\r\n" + repeat("Слово ", MaxParagraphWeight / 6 + 1), "абзац 2"},
        {"LongWord.TXT", std::string(20000, 'x'), "слово без пробелов в 20000 знаков"},
        {"Foreign.RTF", "{\\rtf1 " + repeat("\\u20013?", 40000) + "}", "40000 не кириллицей"},
        {"Toggles.RTF", "{\\rtf1 " + repeat("\\b x\\b0 x", 5000) + "}", "смен"},
        {"Scripts.TXT", repeat("aя", 5000), "смен письма"},
    };
    for (const auto& c : cases) {
        dir.write(c.name, c.bytes);
        QTextDocument document;
        try {
            LoadInto(dir.file(c.name), document);
            EXPECT_EQ(c.reason, nullptr) << c.name << " opened";
        } catch (const ERichTextError& error) {
            if (c.reason)
                EXPECT_NE(error.message().find(c.reason), std::string::npos) << error.message();
            else
                ADD_FAILURE() << c.name << ": " << error.message();
        }
    }
}

// A file is known by its size before it is read: one that is no file (a pipe nobody writes)
// is refused at once rather than waited on, and so is one larger than a text.
TEST(RichText, OnlyFilesWithinTheSizeAreRead)
{
    TempFolder dir;
    const fs::path pipe = dir.file("Pipe.TXT");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    try {
        ReadTextFileBytes(pipe);
        ADD_FAILURE() << "a pipe was read";
    } catch (const ERichTextError& error) {
        EXPECT_NE(error.message().find("не файл"), std::string::npos) << error.message();
    }
    // Far larger than the memory it would take to read: its size alone refuses it.
    const fs::path huge = dir.file("Huge.RTF");
    dir.write("Huge.RTF", "{\\rtf1 x}");
    fs::resize_file(huge, std::uintmax_t(1) << 40);
    try {
        ReadTextFileBytes(huge);
        ADD_FAILURE() << "a huge file was read";
    } catch (const ERichTextError& error) {
        EXPECT_NE(error.message().find("в нем 1073741824 КБ"), std::string::npos)
            << error.message();
    }
    dir.write("Small.TXT", "small");
    EXPECT_EQ(ReadTextFileBytes(dir.file("Small.TXT")), "small");
}

// A text filled a slice at a time: each slice holds whole paragraphs within the bounds of
// characters, paragraphs and runs, or one larger paragraph alone; together they are the whole
// text.
TEST(RichText, ATextIsFilledInSlicesOfWholeParagraphsWithinTheBounds)
{
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < 1000; ++i)
        rtf += "\\par ";
    for (int i = 0; i < 300; ++i)
        rtf += "Строка " + std::to_string(i) + " объявления\\par ";
    for (int i = 0; i < 1200; ++i)
        rtf += "\\b Слово\\b0  слово ";
    rtf += "\\par ";
    for (int i = 0; i < 8000; ++i)
        rtf += "слово ";
    rtf += "\\par конец}";
    std::vector<std::string> mended;
    QTextDocument whole;
    RtfToDocument(rtf, whole);
    TTextFiller filler(RtfToRuns(rtf, DefaultHalfPointsOf(whole), mended));
    QTextDocument sliced;
    bool done = false;
    size_t alone = 0;
    while (!done) {
        const int blocks = sliced.blockCount();
        const int chars = sliced.characterCount();
        const QTextBlock last = sliced.lastBlock();
        done = filler.Step(sliced);
        const int newBlocks = sliced.blockCount() - blocks;
        const int newChars = sliced.characterCount() - chars - newBlocks;
        int runs = 0;
        for (QTextBlock block = last; block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                ++runs;
        EXPECT_LE(size_t(newBlocks), TTextFiller::SliceBlocks);
        // A paragraph too large for a slice goes alone, never split.
        if (size_t(newChars) > TTextFiller::SliceChars ||
            size_t(runs) > TTextFiller::SliceRuns + 1) {
            EXPECT_EQ(newBlocks, 1);
            ++alone;
        }
    }
    EXPECT_EQ(alone, 2u) << "the paragraph of toggles and the one of 48,000 letters";
    EXPECT_GT(filler.Steps(), 1000 / TTextFiller::SliceBlocks + 3);
    EXPECT_EQ(sliced.toPlainText(), whole.toPlainText());
    EXPECT_EQ(sliced.blockCount(), whole.blockCount());
    EXPECT_EQ(FragmentsOf(sliced), FragmentsOf(whole));
}

// Plain text as runs: a line a paragraph, CR LF one line end, the last line end making no
// empty line.
TEST(RichText, PlainTextRunsAreItsLines)
{
    const struct {
        std::string text;
        const char* plain;
        int blocks;
    } cases[] = {
        {"", "", 1},
        {"one", "one", 1},
        {"one\r\n", "one", 1},
        {"one\r\ntwo\r\n\r\n", "one\ntwo\n", 3},
        {"a\rb\nc", "a\nb\nc", 3},
        {"\r\n\r\n", "\n", 2},
        {"Привет\r\nмир", "Привет\nмир", 2},
    };
    for (const auto& c : cases) {
        QTextDocument runs;
        const TTextRuns lines = PlainTextToRuns(c.text);
        AppendRuns(runs, lines);
        EXPECT_EQ(runs.toPlainText().toStdString(), c.plain) << c.text;
        EXPECT_EQ(runs.blockCount(), c.blocks) << c.text;
    }
}

}  // namespace
