// Presenter texts through the rich-text reader and writer: fragments keep their look through
// a round trip, foreign rich text is read with what it means, damaged text is mended or
// refused with a clear message, and plain texts are code page 1251 lines.
#include <gtest/gtest.h>

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include "platform/testing/TempFolder.h"
#include "shared/RichText.h"

namespace {

namespace fs = std::filesystem;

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
    EXPECT_TRUE(LoadTextFile(dir.file("Note.TXT"), read).empty());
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
    LoadTextFile(dir.file("News.Rtf"), *read);
    EXPECT_EQ(FragmentsOf(*read), FragmentsOf(*document));

    fs::create_directories(dir.file("Taken.rtf.part") / "x");
    dir.write("Taken.rtf", "{\\rtf1 old}");
    EXPECT_THROW(SaveTextFile(dir.file("Taken.rtf"), *document), ERichTextError);
    EXPECT_EQ(ReadWholeFile(dir.file("Taken.rtf")), "{\\rtf1 old}");

    dir.write("New.rtf", "");
    EXPECT_TRUE(LoadTextFile(dir.file("New.rtf"), *read).empty());
    EXPECT_TRUE(read->isEmpty());

    dir.write("Plain.rtf", "not rich");
    try {
        LoadTextFile(dir.file("Plain.rtf"), *read);
        FAIL();
    } catch (const ERichTextError& failure) {
        EXPECT_NE(failure.message().find("Plain.rtf"), std::string::npos);
    }
    EXPECT_THROW(LoadTextFile(dir.file("Missing.txt"), *read), ERichTextError);
}

}  // namespace

// A text of a million empty lines would be a block per line: refused at once, with the reason,
// as is a file larger than a text can be; a text at the line limit still opens.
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
    cases.push_back({"Huge.TXT", std::string(MaxTextFileBytes + 1, 'x'), "КБ"});
    // One line longer than a line may be (its layout alone would hold the window), in plain
    // text and in rich text whose paragraph resets or format toggles make no new paragraph.
    cases.push_back({"LongLine.TXT", std::string(MaxLineChars + 1, 'x'), "длиннее"});
    cases.push_back({"LineAtLimit.TXT", std::string(MaxLineChars, 'x') + "\r\nx", nullptr});
    cases.push_back(
        {"LongCrLfLine.TXT", "a\r\n" + std::string(MaxLineChars + 1, 'x'), "строка 2 длиннее"});
    std::string pards = "{\\rtf1 ";
    std::string toggles = "{\\rtf1 ";
    std::string sects = "{\\rtf1 ";
    std::string rows = "{\\rtf1 ";
    std::string runs = "{\\rtf1 ";
    for (size_t i = 0; i <= MaxTextLines; ++i) {
        pards += "x\\pard ";
        toggles += "\\b x\\b0 x";
        sects += "a\\sect ";
        rows += "a\\cell\\row ";
    }
    for (size_t i = 0; i <= MaxFormatRuns / 2; ++i)
        runs += i % 50 ? "\\b x\\b0 x" : "\\b x\\b0 x\\par ";
    cases.push_back({"Pards.RTF", pards + "}", "длиннее"});
    cases.push_back({"Toggles.RTF", toggles + "}", "длиннее"});
    cases.push_back({"Sects.RTF", sects + "}", "строк"});
    cases.push_back({"Rows.RTF", rows + "}", "строк"});
    cases.push_back({"Runs.RTF", runs + "}", "оформления"});
    for (const Case& c : cases) {
        dir.write(c.name, c.bytes);
        QTextDocument document;
        if (!c.reason) {
            EXPECT_NO_THROW(LoadTextFile(dir.file(c.name), document)) << c.name;
            continue;
        }
        try {
            LoadTextFile(dir.file(c.name), document);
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
    for (size_t i = 0; i <= MaxLineChars; ++i)
        toggles += "\\b x\\b0 ";
    EXPECT_THROW(RtfToDocument(toggles + "}", document), ERichTextError);
    EXPECT_EQ(document.toPlainText().toStdString(), "kept");
    EXPECT_THROW(PlainTextToDocument(std::string(MaxLineChars + 1, 'x'), document), ERichTextError);
    EXPECT_EQ(document.toPlainText().toStdString(), "kept");
}

// Plain text as runs fills the same document as plain text set at once.
TEST(RichText, PlainRunsFillTheSameDocumentAsPlainText)
{
    for (const std::string text :
         {"", "one", "one\r\n", "one\r\ntwo\r\n\r\n", "a\rb\nc", "\r\n\r\n", "Привет\r\nмир"}) {
        QTextDocument whole;
        PlainTextToDocument(text, whole);
        QTextDocument runs;
        const TTextRuns lines = PlainTextToRuns(text);
        AppendRuns(runs, lines, 0, lines.size());
        EXPECT_EQ(runs.toPlainText(), whole.toPlainText()) << text;
        EXPECT_EQ(runs.blockCount(), whole.blockCount()) << text;
    }
}

}  // namespace
