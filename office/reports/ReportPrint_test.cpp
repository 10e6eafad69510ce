/*
 * Prints small pages to PDF files in a temporary folder and reads their text back with the
 * external tool pdftotext; word wrapping is checked on a laid-out document without printing. Where
 * the tool is not installed, the tests that need it first check what they can without it and are
 * then skipped.
 */
#include "office/reports/ReportPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "platform/testing/TempFolder.h"

namespace {

// The text of a PDF file as pdftotext reads it; nullopt when the tool is not there.
std::optional<std::string> PdfText(const std::filesystem::path& pdf, const TempFolder& folder)
{
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        return std::nullopt;
    const std::filesystem::path text = folder.file("out.txt");
    const std::string command =
        "pdftotext -enc UTF-8 '" + pdf.string() + "' '" + text.string() + "'";
    // A tool that is there but fails gives an empty text, not nullopt, so the caller's searches
    // for expected words fail instead of the test being skipped.
    if (std::system(command.c_str()) != 0)
        return std::string();
    return ReadWholeFile(text);
}

}  // namespace

TEST(ReportPrint, PageGoesToAPdfFileWithItsText)
{
    TempFolder folder;
    // The escaped "&lt;A&gt;" must come back as "<A>", and the bare "&nbsp" exercises the
    // completion of the entity in SetPrintedHtml.
    const std::filesystem::path page = folder.write(
        "page.html",
        "<h1>Отчет об эфире</h1><table border=1><tr><td>Время</td><td>Song &lt;A&gt;</td>"
        "<td>&nbsp</td></tr></table>");
    const std::filesystem::path pdf = folder.file("page.pdf");
    EXPECT_EQ(PrintHtmlFileToPdf(page, pdf), "");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::optional<std::string> text = PdfText(pdf, folder);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_NE(text->find("Отчет об эфире"), std::string::npos) << *text;
    EXPECT_NE(text->find("Song <A>"), std::string::npos) << *text;
    EXPECT_EQ(text->find("nbsp"), std::string::npos) << "an empty cell prints empty";
}

TEST(ReportPrint, MissingPageIsReported)
{
    TempFolder folder;
    // The page is never written, so PrintHtmlFile returns its reading error before anything is
    // printed; the test asks for some error text, not for its wording.
    EXPECT_NE(PrintHtmlFileToPdf(folder.file("none.html"), folder.file("none.pdf")), "");
}

TEST(ReportPrint, WordsOfNarrowColumnsAreNotSplit)
{
    // An invoice's table: the narrow columns' headings are wider than their share of the page.
    const std::string html =
        "<table width=\"100%\" border=\"1\"><tr><th width=\"60%\">Ролик</th>"
        "<th width=\"5%\">Подач</th><th width=\"5%\">Позиция</th><th width=\"30%\">Сумма</th>"
        "</tr><tr><td>Кофе с собой</td><td>12</td><td>Вне</td><td>100.00</td></tr></table>";
    QTextDocument document;
    SetPrintedHtml(document, html);
    // At this width a 5% column would get about 20 units, too few for "Позиция", so the column has
    // to widen for the word to stay on one line.
    document.setTextWidth(400);
    document.documentLayout()->documentSize();  // lays the page out
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Qt keeps empty blocks around a table; they hold no word whose wrapping could be checked.
        if (block.text().isEmpty())
            continue;
        ASSERT_NE(block.layout(), nullptr);
        EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
    }
}

TEST(ReportPrint, ATableHeadStandsOnEveryPageAndEachPageIsTold)
{
    TempFolder folder;
    std::string html = "<table border=1><thead><tr><td>Колонка дат</td><td>Сумма</td></tr></thead>";
    // Enough rows to run over several pages, which the repeated heading and the page count below
    // depend on.
    for (int row = 0; row < 300; ++row)
        html += "<tr><td>Строка " + std::to_string(row) + "</td><td>1.00</td></tr>";
    html += "</table>";
    const std::filesystem::path page = folder.write("long.html", html);
    const std::filesystem::path pdf = folder.file("long.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    std::vector<std::pair<int, int>> told;
    EXPECT_EQ(PrintHtmlFile(page, printer, [&](int p, int n) { told.emplace_back(p, n); }), "");
    // The least accepted is (0, 0), (1, n) and (2, n).
    ASSERT_GE(told.size(), 3u) << "a layout step and at least two pages";
    EXPECT_EQ(told.front(), std::make_pair(0, 0));
    // No page range is set on the printer, so the last call carries the full count, and entry p of
    // the list belongs to page p because entry 0 is the layout step.
    const int pages = told.back().second;
    for (int p = 1; p <= pages; ++p)
        EXPECT_EQ(told[static_cast<size_t>(p)], std::make_pair(p, pages));
    const std::optional<std::string> text = PdfText(pdf, folder);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    size_t heads = 0;
    // The search resumes one byte after each hit. That may fall inside a two-byte Cyrillic letter,
    // but UTF-8 cannot match from the middle of a letter, so each heading is counted once.
    for (size_t at = text->find("Колонка дат"); at != std::string::npos;
         at = text->find("Колонка дат", at + 1))
        ++heads;
    EXPECT_EQ(heads, static_cast<size_t>(pages)) << *text;
    // The last row made must be there, which shows that the text was not cut off at the end.
    EXPECT_NE(text->find("Строка 299"), std::string::npos);
}
