/*
 * Runs the HTML report service on template and ini files written into a test station's folders,
 * and compares the stored variables, the finished pages and the messages shown. The service is a
 * set of free functions sharing one state (variables, templates, loaded types), so the fixtures
 * clear it around each test. A test fills variables, then either calls HTMLExecute directly or
 * goes through the output window, whose answer must be queued before ShowHTMLReport is called. The
 * last fixture repeats the texts of the window and of the writing failures with and without the
 * language file.
 */
#include "office/reports/ZMHTML.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "office/reports/ReportTestStation.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testing/TempFolder.h"
#include "shared/ShippedLanguage.h"

namespace {

class HtmlTest : public testing::Test {
protected:
    // Cleared on both sides: a test starts without the variables and templates of an earlier one,
    // and leaves none to tests of other files in the same program.
    void SetUp() override { HTMLClear(); }
    void TearDown() override { HTMLClear(); }

    // A missing variable gives an empty list, so a comparison fails with a readable difference
    // instead of dereferencing nullptr.
    std::vector<std::string> Lines(const std::string& name)
    {
        const std::vector<std::string>* lines = HTMLVariable(name);
        return lines ? *lines : std::vector<std::string>{};
    }

    // Writes the page of a template text and returns the page's lines.
    std::vector<std::string> Page(const std::string& templateText)
    {
        station.home.write("Shape/Page.html", templateText);
        const std::filesystem::path out = station.Folder("Bases") / "Output" / "Page.html";
        // EXPECT and not ASSERT: googletest's ASSERT macros return without a value, which does not
        // compile in a function that returns a vector.
        EXPECT_TRUE(HTMLExecute("Page.html", out));
        std::vector<std::string> lines;
        std::string text = ReadWholeFile(out);
        size_t start = 0;
        // Cuts at CR LF alone, so a bare LF copied from a template would stay inside a line and
        // fail the comparison. "a\r\nb\r\n" gives a and b with no empty third entry, because start
        // then equals the size. A last line without an ending is taken up to the end of the text.
        while (start < text.size()) {
            const size_t end = text.find("\r\n", start);
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 2;
        }
        return lines;
    }

    // As a member it outlives TearDown, so the closing HTMLClear still runs with the station in
    // place.
    ReportTestStation station;
};

}  // namespace

TEST_F(HtmlTest, TemplatesOfAReportTypeComeFromHtmlIni)
{
    // One key without an extension and one with: Main becomes Main.html, while Short.htm keeps its
    // own.
    station.home.write("Shape/HTML.ini", "[AllAir]\nMain=Основной\nShort.htm=Краткий\n");
    HTMLLoadReport("AllAir");
    ASSERT_EQ(HTMLTemplates().size(), 2u);
    EXPECT_EQ(HTMLTemplates()[0].File, "Main.html");
    EXPECT_EQ(HTMLTemplates()[0].Caption, "Основной");
    EXPECT_EQ(HTMLTemplates()[1].File, "Short.htm");
    // The stamp is the test station's clock, 15 March 2024 10:00:00, written as YYMMDDHHNNSS:
    // 240315100000.
    EXPECT_EQ(HTMLProposedOutput("Short.htm"),
              station.Folder("Bases") / "Output" / "Short_240315100000.htm");
    EXPECT_TRUE(station.dialogs.asked().empty());
    // HTML.ini has no such section. The type is still added to the loaded ones, the user is told
    // once, and a default template carrying the type's name goes to the end of the list.
    HTMLLoadReport("OneSong");
    EXPECT_EQ(HTMLLoadedTypes(), "AllAir,OneSong");
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Раздел OneSong не существует! Используются умолчания");
    EXPECT_EQ(HTMLTemplates().back().File, "OneSong");
}

TEST_F(HtmlTest, PlaceholdersAreReplacedOnEveryLine)
{
    // With clear set the variable's text starts anew; without it the line is appended, so Para
    // ends up with three lines.
    HTMLSetVariable("Total_Count", "12", true);
    HTMLSetVariable("Para", "one", true);
    HTMLSetVariable("Para", "two", false);
    HTMLSetVariable("Para", "three", false);
    // 48 characters is the longest name a variable can have, so this checks the limit itself.
    const std::string name48(48, 'N');
    HTMLSetVariable(name48, "long", true);
    // The template mixes CR LF and LF, and both end a line. Names match in any case. A marker
    // without a name and an unknown name vanish, leaving "a  b " and "x y". The empty line and the
    // line that held just an unknown name give no output line at all. For Para, the text before
    // the placeholder joins its first line and the text after it joins its last.
    const std::vector<std::string> page = Page(
        "Всего: !ZM!Total_Count шт.\r\n"
        "!ZM!total_count/!ZM!TOTAL_COUNT\n"
        "a !ZM! b !ZM!\n"
        "x!ZM!Nothing_Here y\n"
        "\n"
        "!ZM!Nothing\n"
        "<p>!ZM!Para</p>\n"
        "!ZM!" +
        name48 + "\n");
    const std::vector<std::string> expected = {"Всего: 12 шт.", "12/12", "a  b ",     "x y",
                                               "<p>one",        "two",   "three</p>", "long"};
    EXPECT_EQ(page, expected);
}

TEST_F(HtmlTest, AVariableHoldingItsOwnPlaceholderStops)
{
    // Inserted text is searched for placeholders again, so this value would expand without end.
    // Each round adds one "+", and the page must still come out, as a single line of more than
    // 1000 characters.
    HTMLSetVariable("Loop", "!ZM!Loop+", true);
    const std::vector<std::string> page = Page("!ZM!Loop\n");
    ASSERT_EQ(page.size(), 1u);
    EXPECT_GT(page[0].size(), 1000u);
}

TEST_F(HtmlTest, VariablesOfTheIniFilesOverrideTheCallersValues)
{
    // Color is set three times: green by the caller, red by HTML.ini, blue by the ini named after
    // the template. The template's own ini wins over the common one, and both win over the caller.
    // Station comes from HTML.ini alone.
    station.home.write("Shape/HTML.ini", "[Variables]\nStation=Радио 1\nColor=red\n");
    station.home.write("Shape/Page.ini", "[Variables]\nColor=blue\n");
    HTMLSetVariable("Color", "green", true);
    EXPECT_EQ(Page("!ZM!Station !ZM!Color\n"), std::vector<std::string>{"Радио 1 blue"});
}

TEST_F(HtmlTest, GridBecomesATableWithEveryValueEscaped)
{
    TReportGrid grid(3, 2);
    grid.SetCells(0, 0, "Время");
    grid.SetCells(1, 0, "<b>Rock & Roll</b>");
    // A cell of blanks and the cells never set, such as column 1 of row 1, both come out as a
    // non-breaking space.
    grid.SetCells(2, 0, "  ");
    grid.SetCells(0, 1, "\"Q\"");
    THTMLGrid styles;
    styles.Border = 1;
    styles.SetSize(3, 2);
    // The empty width list leaves the cells without a width attribute, and the last argument adds
    // the table tags around the rows, with the border taken from the styles.
    HTMLGridToTable("Table", grid, styles, {}, true);
    const std::vector<std::string> expected = {
        "<table width=\"100%\" border=\"1\" cellpadding=\"0\" cellspacing=\"0\">",
        "<tr>",
        "<td>Время</td>",
        "<td>&lt;b&gt;Rock &amp; Roll&lt;/b&gt;</td>",
        "<td>&nbsp</td>",
        "</tr>",
        "<tr>",
        "<td>&quot;Q&quot;</td>",
        "<td>&nbsp</td>",
        "<td>&nbsp</td>",
        "</tr>",
        "</table>"};
    EXPECT_EQ(Lines("Table"), expected);
}

TEST_F(HtmlTest, CellLooksWidthsAndMergedTitle)
{
    TReportGrid grid(2, 2);
    grid.SetCells(0, 0, "01 марта 2024");
    grid.SetCells(0, 1, "A");
    grid.SetCells(1, 1, "7");
    THTMLGrid styles;
    // The first row becomes one centred cell across both columns, holding the text of column 0 and
    // no width; the widths first appear in the row below.
    styles.TitleMerged = true;
    styles.SetSize(2, 2);
    // Windows colour values hold blue in the high byte and red in the low one, so the bytes swap
    // for HTML: 0xFFCC99 becomes #99ccff, and 0x0000FF below becomes #ff0000. Silver reads the
    // same both ways.
    HTMLGridSetBgColor(styles, 0, 0, 0xFFCC99);
    HTMLGridSetStyle(styles, 0, 0, 1);
    HTMLGridSetFontColor(styles, 0, 1, 0x0000FF);
    // 3 sets both bits, 1 for bold and 2 for italic, hence the nested b and i tags inside the font
    // tag.
    HTMLGridSetStyle(styles, 0, 1, 3);
    HTMLGridSetBgColor(styles, 0, 1, HTMLSilver);
    HTMLGridSetCentred(styles, 1, 1);
    HTMLGridToTable("T", grid, styles, {"10%", "90%"}, false);
    const std::vector<std::string> expected = {
        "<tr>",
        "<td colspan=\"2\" align=\"center\" bgcolor=\"#99ccff\"><b>01 марта 2024</b></td>",
        "</tr>",
        "<tr>",
        "<td width=\"10%\"  bgcolor=\"#c0c0c0\"><font "
        "color=\"#ff0000\"><b><i>A</i></b></font></td>",
        "<td width=\"90%\"><div align=\"center\">7</div></td>",
        "</tr>"};
    EXPECT_EQ(Lines("T"), expected);
    // Column 2 is one past the last of the two columns given to SetSize.
    EXPECT_THROW(HTMLGridSetStyle(styles, 2, 0, 1), ERangeError);
}

TEST_F(HtmlTest, MissingTemplateOrUnwritableOutputIsReportedAndNothingIsWritten)
{
    EXPECT_FALSE(HTMLExecute("None.html", station.Folder("Bases") / "Output" / "x.html"));
    station.home.write("Shape/Page.html", "text\n");
    // A plain file holds the name the output folder would need, so the folder cannot be created.
    station.home.write("Bases/Blocked", "");
    EXPECT_FALSE(HTMLExecute("Page.html", station.Folder("Bases") / "Blocked" / "x.html"));
    ASSERT_EQ(station.dialogs.asked().size(), 2u);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("not found!"), std::string::npos);
    EXPECT_NE(station.dialogs.asked()[1].message.text.find("Error create"), std::string::npos);
}

TEST_F(HtmlTest, OutputWindowWritesTheChosenTemplateOpensItAndClearsOnClose)
{
    station.home.write("Shape/HTML.ini", "[AllAir]\nAir=Эфир\n");
    station.home.write("Shape/Air.html", "<h1>!ZM!Title</h1>\n");
    HTMLClear();
    HTMLLoadReport("AllAir");
    HTMLSetText("Title", "Эфир <1>");
    // Queued before ShowHTMLReport, which does not return until the window closes. The callback
    // works on the open window, and its return value becomes the modal result checked below.
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& window = static_cast<TF_HTML&>(form);
        EXPECT_TRUE(window.BOk->isEnabled());
        window.BOk->click();
        // The window stays for further pages and says where this one went.
        EXPECT_EQ(window.LabWritten->text().toStdString(),
                  "Отчет записан в файл " + window.LastOutput().string());
        return -1;
    });
    EXPECT_EQ(ShowHTMLReport(), -1);
    ASSERT_EQ(station.opened.size(), 1u);
    EXPECT_EQ(station.opened[0].filename(), "Air_240315100000.html");
    // HTMLSetText escaped the value while the template's own h1 tags passed unchanged; the
    // template's LF was written as CR LF.
    EXPECT_EQ(ReadWholeFile(station.opened[0]), "<h1>Эфир &lt;1&gt;</h1>\r\n");
    EXPECT_TRUE(HTMLVariables().empty());
}

TEST_F(HtmlTest, AnOutputFolderWithoutWritePermissionIsToldAsSuch)
{
    station.home.write("Shape/Page.html", "<p>text</p>\n");
    const std::filesystem::path output = station.Folder("Bases") / "Output";
    {
        // The inner block limits the read-only state to the call, so it is over before the folder
        // is inspected for leftovers.
        const ReadOnlyFolderScope readOnly(station.home.path(), output);
        EXPECT_FALSE(HTMLExecute("Page.html", output / "Page.html"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(output));
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Не удалось записать отчет: нет права записи в папку " + output.string());
}

TEST_F(HtmlTest, AWrittenPageThatCannotBeOpenedSaysWhereItIs)
{
    station.home.write("Shape/HTML.ini", "[AllAir]\nAir=Эфир\n");
    station.home.write("Shape/Air.html", "<h1>!ZM!Title</h1>\n");
    HTMLClear();
    HTMLLoadReport("AllAir");
    // An opener that reports failure: the page is written all the same, and the window has to name
    // the file and ask the user to open it.
    SetReportFileOpener([](const std::filesystem::path&) { return false; });
    std::string said;
    station.dialogs.AnswerForm([&](QDialog& form) {
        auto& window = static_cast<TF_HTML&>(form);
        window.BOk->click();
        // Copied inside the callback, where the window is at hand; the checks follow after it has
        // closed.
        said = window.LabWritten->text().toStdString();
        return -1;
    });
    ShowHTMLReport();
    EXPECT_TRUE(said.starts_with("Отчет записан в файл " + (station.Folder("Bases") / "Output").string()))
        << said;
    EXPECT_NE(said.find("откройте файл сами"), std::string::npos) << said;
}

namespace {

// The report window and its writing with the language file the system ships, and with none
// (the program's built-in texts).
class HtmlLanguageTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { HTMLClear(); }
    void TearDown() override { HTMLClear(); }

    ReportTestStation station;
    // Declared after the station, so it is created later and destroyed earlier. The parameter
    // chooses the shipped language file (true) or the built-in texts (false).
    ShippedLanguage language{"ZMOffice", GetParam()};
};

}  // namespace

TEST_P(HtmlLanguageTest, TheWindowsButtonsAndItsWritingFailuresSpeakTheLanguage)
{
    const bool shipped = GetParam();
    std::vector<std::string> captions;
    station.dialogs.AnswerForm([&](QDialog& form) {
        auto& window = static_cast<TF_HTML&>(form);
        captions = {window.BOk->text().toStdString(), window.BCancel->text().toStdString()};
        return -1;
    });
    ShowHTMLReport();
    const std::vector<std::string> russian{"Вывести", "Закрыть"};
    const std::vector<std::string> builtIn{"Ok", "Cancel"};
    EXPECT_EQ(captions, shipped ? russian : builtIn);

    station.home.write("Shape/Page.html", "text\n");
    station.home.write("Bases/Blocked", "");
    // A file inside makes Taken.html a folder that is not empty, so the finished page cannot take
    // its name.
    station.home.write("Bases/Output/Taken.html/page.html", "");
    // The page is first written under the output's name plus ".part". A folder of that name makes
    // the writing itself fail, before any replacing.
    station.home.write("Bases/Output/Folder.html.part/page.html", "");
    const std::string missing = (ReportTemplateFolder() / "None.html").string();
    const std::filesystem::path blocked = station.Folder("Bases") / "Blocked";
    const std::filesystem::path taken = station.Folder("Bases") / "Output" / "Taken.html";
    const std::filesystem::path folder = station.Folder("Bases") / "Output" / "Folder.html";
    const struct {
        std::string templateFile;
        std::filesystem::path output;
        std::string russian;
        std::string builtIn;
    } failures[] = {
        {"None.html", folder, "Файл шаблона " + missing + " не найден!",
         "File " + missing + " not found!"},
        {"Page.html", blocked / "x.html", "Не удалось создать папку " + blocked.string(),
         "Error create " + blocked.string()},
        {"Page.html", taken, "Не удалось заменить файл " + taken.string(),
         "Error replace " + taken.string()},
        // The system's cause in the user's words in both: no language file holds it.
        {"Page.html", folder, folder.string() + ": это папка", folder.string() + ": это папка"},
    };
    for (const auto& failure : failures) {
        // Drops the messages of the previous case, so the one expected message stands at index 0.
        station.dialogs.clear();
        EXPECT_FALSE(HTMLExecute(failure.templateFile, failure.output));
        ASSERT_EQ(station.dialogs.asked().size(), 1u) << failure.builtIn;
        EXPECT_EQ(station.dialogs.asked()[0].message.text,
                  shipped ? failure.russian : failure.builtIn);
    }
}

// Bool() yields false and true, so the test runs once per language setting.
INSTANTIATE_TEST_SUITE_P(ShippedOrNone, HtmlLanguageTest, testing::Bool());
