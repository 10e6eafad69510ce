#include "office/reports/ReportPrint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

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
    if (std::system(command.c_str()) != 0)
        return std::string();
    return ReadWholeFile(text);
}

}  // namespace

TEST(ReportPrint, PageGoesToAPdfFileWithItsText)
{
    TempFolder folder;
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
    EXPECT_NE(PrintHtmlFileToPdf(folder.file("none.html"), folder.file("none.pdf")), "");
}
