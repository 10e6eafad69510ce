/*
 * Checks the advertising reports against a test station with a handful of airings: the choice
 * lists, the filled grids, the finished HTML page and the workbooks. The fixture writes the rows
 * and sets a range across two months, and each test then calls a filling step and reads Grid(), or
 * runs a whole report and opens the file the station recorded. Most expected figures follow from
 * the lengths given in SetUp, so changing a row there shifts totals in several tests. The
 * splitting of order texts is tested on its own, without a station.
 */
#include "office/reports/AdvReports.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include "office/reports/ReportFixture.h"
#include "office/reports/ReportTestStation.h"
#include "office/reports/XlsxFile.h"
#include "office/reports/ZMHTML.h"
#include "shared/station/StationTables.h"

namespace {

// Puts one roll into the catalogue that GetExtendedInfoRoll reads. Author and maker are fixed
// texts, so a test can expect Студия in the maker column.
void AddRoll(const std::string& name, const std::string& client, const std::string& mode,
             const std::string& announcer)
{
    UseTable(kAdvRollTable);
    TQuery query;
    query.SQL.Add("INSERT INTO \"" + OfficeSettings.TablePaths[kAdvRollTable] +
                  "\" (FName, FClient, FMode, FAnnouncer, FAuthor, FProducer)");
    query.SQL.Add("VALUES (:N, :C, :M, :A, :Au, :P)");
    query.ParamByName("N").SetAsString(name);
    query.ParamByName("C").SetAsString(client);
    query.ParamByName("M").SetAsString(mode);
    query.ParamByName("A").SetAsString(announcer);
    query.ParamByName("Au").SetAsString("Автор");
    query.ParamByName("P").SetAsString("Студия");
    query.ExecSQL();
}

class AdvReportsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Two blocks on 14.03, one of them with ten spots' worth of positions; a client whose
        // spots aired in February and March; a client in lower case.
        AddReportRow(AdvRow(28, 2, 2024, 9, 0, "Весна", "Магнит", "125/2024", "28.02.2024",
                            "09:00:00", "1", 30));
        AddReportRow(AdvRow(14, 3, 2024, 9, 0, "Весна", "Магнит", "125/2024", "14.03.2024",
                            "09:00:00", "2", 30.5));
        AddReportRow(AdvRow(14, 3, 2024, 9, 1, "Скидки", "Магнит", "126/2024", "14.03.2024",
                            "09:00:00", "10", 20));
        AddReportRow(AdvRow(14, 3, 2024, 9, 2, "Окна", "ивановъ", "7/2024", "14.03.2024",
                            "09:00:00", "3", 15));
        AddReportRow(AdvRow(14, 3, 2024, 18, 0, "Весна", "Ромашка", "9/2024", "14.03.2024",
                            "18:00:00", "1", 30));
        // A song in the same table is not advertising.
        AddReportRow(RepRow(14, 3, 2024, 10, 0, 0, rtMusic, 180, "Песня", "Исполнитель", "Рок"));
        UseTable(kAdvRollTable);
        // The range begins in February and ends in March, so reading it has to join the tables of
        // two months.
        reports.Range.DateFrom = EncodeDate(2024, 2, 20);
        reports.Range.DateTo = EncodeDate(2024, 3, 15);
    }

    // The page written by the report through the output window answered with "Ok".
    std::string WrittenPage(const std::string& type, const std::string& page)
    {
        // The section must bear the name the report passes to RunHtmlReport, such as AdvOrder.
        // This has to be set up before the report runs, as does the answer to its output window.
        station.home.write("Shape/HTML.ini", "[" + type + "]\nPage=Отчет\n");
        station.home.write("Shape/Page.html", page);
        station.dialogs.AnswerForm([](QDialog& form) {
            static_cast<TF_HTML&>(form).BOk->click();
            return -1;
        });
        return {};
    }

    // Gives an empty text when no file was opened, so a failed report shows up as a failed search
    // and not as an access to an empty list.
    std::string LastPage() const
    {
        return station.opened.empty() ? std::string() : ReadWholeFile(station.opened.back());
    }

    // Declared before the reports, so it is built first and destroyed last.
    ReportTestStation station;
    TAdvReports reports;
};

// Includes the header in row 0 and, where the report has one, the total row at the end.
std::vector<std::string> Column(const TReportGrid& grid, int col)
{
    std::vector<std::string> texts;
    for (int row = 0; row < grid.RowCount(); ++row)
        texts.push_back(grid.Cells(col, row));
    return texts;
}

}  // namespace

TEST_F(AdvReportsTest, ChoiceListsHoldEachSubjectOnceInTextOrder)
{
    using Entries = std::vector<TAdvChoiceEntry>;
    // Dates sort as their texts, day first; a lower-case client after the upper-case ones;
    // the client of two months is listed once.
    EXPECT_EQ(reports.ChoiceList(arBlock), (Entries{{"14.03.2024", "09:00:00"},
                                                    {"14.03.2024", "18:00:00"},
                                                    {"28.02.2024", "09:00:00"}}));
    // Весна appears twice because the entry is the pair of client and roll, and two clients have a
    // roll of that name.
    EXPECT_EQ(
        reports.ChoiceList(arOneRoll),
        (Entries{
            {"Магнит", "Весна"}, {"Магнит", "Скидки"}, {"Ромашка", "Весна"}, {"ивановъ", "Окна"}}));
    EXPECT_EQ(reports.ChoiceList(arOrder), (Entries{{"Магнит", "125/2024"},
                                                    {"Магнит", "126/2024"},
                                                    {"Ромашка", "9/2024"},
                                                    {"ивановъ", "7/2024"}}));
    EXPECT_EQ(reports.ChoiceList(arClient),
              (Entries{{"Магнит", ""}, {"Ромашка", ""}, {"ивановъ", ""}}));
    // This choice covers the whole period and picks no subject, so no rows are read for it.
    EXPECT_TRUE(reports.ChoiceList(arAllRolls).empty());
}

TEST_F(AdvReportsTest, BlockListsItsSpotsByPositionTextFromTheBlockMonthOnly)
{
    // The frame's dates play no part: the block's own month is read.
    reports.Range.DateFrom = reports.Range.DateTo = EncodeDate(2024, 1, 1);
    reports.Common_RepGetAdvBlock("14.03.2024", "09:00:00");
    const TReportGrid& grid = reports.Grid();
    // Positions compare as texts, hence 10 before 2 and 3. The last, empty text belongs to the
    // total row, whose label is in column 3.
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"Позиция", "10", "2", "3", ""}));
    EXPECT_EQ(grid.Cells(1, 2), "Весна");
    EXPECT_EQ(grid.Cells(4, 2), "00:30.5");
    EXPECT_EQ(grid.Cells(5, 2), "09:00:00");
    EXPECT_EQ(grid.Cells(3, 4), "Итого:");
    // 30.5 + 20 + 15 seconds make 65.5. The spot of the 18:00:00 block on the same day is not part
    // of it.
    EXPECT_EQ(grid.Cells(4, 4), "00:01:05.5");
    EXPECT_EQ(reports.TotalCount(), 3);
}

TEST_F(AdvReportsTest, OneRollTotalIsLabelledWithoutColonAndSumsTheRange)
{
    reports.Common_RepGetAdv1Roll("Магнит", "Весна");
    const TReportGrid& grid = reports.Grid();
    // Header, two airings and the total. The airing of the same-named roll of Ромашка is left out,
    // which shows that the client is compared too.
    ASSERT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cells(0, 1), "28.02.2024");
    EXPECT_EQ(grid.Cells(2, 2), "125/2024");
    EXPECT_EQ(grid.Cells(3, 3), "Итого");
    EXPECT_EQ(grid.Cells(4, 3), "00:01:00.5");
}

TEST_F(AdvReportsTest, EmptyRangeGivesHeaderAndZeroTotal)
{
    reports.Range.DateFrom = reports.Range.DateTo = EncodeDate(2023, 5, 1);
    reports.Common_RepGetAdvClient("Магнит");
    // Only the header and the total row remain; the total is still written, with a zero length.
    EXPECT_EQ(reports.Grid().RowCount(), 2);
    EXPECT_EQ(reports.Grid().Cells(4, 1), "Итого:");
    EXPECT_EQ(reports.Grid().Cells(5, 1), "00:00:00.0");
    EXPECT_EQ(reports.TotalCount(), 0);
}

TEST_F(AdvReportsTest, FullInformationAddsTheRollDetailsWhereTheReportsOfferThem)
{
    // Entered in capitals while the airings say Весна, so a match proves that case is ignored.
    AddRoll("ВЕСНА", "Магнит", "Куртки", "Петров");
    reports.Full = true;
    reports.Common_RepGetAdvOrder("Магнит", "125/2024");
    // A reference to the report's own grid, which the next filling replaces; everything about the
    // order table has to be checked before that call.
    const TReportGrid& order = reports.Grid();
    // Six columns of the order report and four of roll details, which therefore begin at column 6.
    ASSERT_EQ(order.ColCount(), 10);
    EXPECT_EQ(order.Cells(6, 0), "Рекламирует");
    EXPECT_EQ(order.Cells(6, 1), "Куртки");  // found without regard to case
    EXPECT_EQ(order.Cells(7, 2), "Петров");
    EXPECT_EQ(order.Cells(8, 3), "");  // the total row

    reports.Common_RepGetAdvClient("ивановъ");
    // Seven columns and four more, so here the details begin at column 7.
    EXPECT_EQ(reports.Grid().ColCount(), 11);
    EXPECT_EQ(reports.Grid().Cells(7, 1), "");  // a roll the catalogue does not know
    reports.Common_RepGetAdvBlock("14.03.2024", "18:00:00");
    // This airing belongs to Ромашка although the catalogue entry was made for Магнит: details are
    // found by the roll's name alone. Column 9 is the maker, the last of the four.
    EXPECT_EQ(reports.Grid().Cells(9, 1), "Студия");
    // The one-roll report and the all-rolls detail never get them; the summary does.
    reports.Common_RepGetAdv1Roll("Магнит", "Весна");
    EXPECT_EQ(reports.Grid().ColCount(), 6);
    reports.Common_RepGetAdvAll();
    // These are the eight columns of the detail table itself, whereas the eight below are the
    // summary's four plus the four details.
    EXPECT_EQ(reports.Grid().ColCount(), 8);
    reports.Common2_RepGetAdvAll();
    EXPECT_EQ(reports.Grid().ColCount(), 8);
}

TEST_F(AdvReportsTest, AllRollsSummaryFollowsTheFirstAiringsWithOneRowPerRollAndClient)
{
    reports.Common_RepGetAdvAll();
    // A header and five airings; the detail has no total row.
    EXPECT_EQ(reports.Grid().RowCount(), 6);
    EXPECT_EQ(reports.Grid().Cells(0, 1), "28.02.2024");
    reports.Common2_RepGetAdvAll();
    const TReportGrid& grid = reports.Grid();
    // The order is that of first airings. The second Весна is the roll of Ромашка, kept apart from
    // the one of Магнит.
    EXPECT_EQ(Column(grid, 1),
              (std::vector<std::string>{"Ролик", "Весна", "Скидки", "Окна", "Весна", "Итого:"}));
    EXPECT_EQ(grid.Cells(0, 4), "Ромашка");
    EXPECT_EQ(grid.Cells(2, 1), "2");
    // 30 + 30.5 seconds are 60.5, and the summary shows whole seconds, so the half is dropped.
    EXPECT_EQ(grid.Cells(3, 1), "00:01:00");
    EXPECT_EQ(grid.Cells(2, 5), "5");
    // All five airings make 125.5 seconds, shown as two minutes and five seconds.
    EXPECT_EQ(grid.Cells(3, 5), "00:02:05");
}

TEST(AdvOrderText, PartsOfTheOrderText)
{
    struct Case {
        const char* text;
        int number;
        int year;
    };
    // Covers a full text, digits only, another separator, a missing number and an empty text. With
    // digits only, the year repeats the number.
    for (const Case& c : {Case{"125/2024", 125, 2024}, Case{"125", 125, 125}, Case{"7-24", 7, 24},
                          Case{"/2024", 0, 2024}, Case{"", 0, 0}}) {
        const TOrderTextParts parts = TAdvReports::SplitOrderText(c.text);
        EXPECT_EQ(parts.Number, c.number) << c.text;
        EXPECT_EQ(parts.Year, c.year) << c.text;
    }
}

TEST_F(AdvReportsTest, OrderPageCarriesTheOrderPartsAndEscapedValues)
{
    // A third airing of the order, on the last day of the range, with a roll name that looks like
    // markup.
    AddReportRow(
        AdvRow(15, 3, 2024, 9, 0, "<b>", "Магнит", "125/2024", "15.03.2024", "09:00:00", "1", 10));
    WrittenPage("AdvOrder",
                "!ZM!Order_Number;!ZM!Order_Number_6;!ZM!Order_Year;!ZM!Order_Year_2;"
                "!ZM!Total_Count;!ZM!Total\n!ZM!Table\n");
    ASSERT_TRUE(reports.RepGetAdvOrder("Магнит", "125/2024"));
    const std::string page = LastPage();
    // The three airings last 30 + 30.5 + 10 = 70.5 seconds, and the number appears both plain and
    // padded to six digits.
    EXPECT_NE(page.find("125;000125;2024;24;3;00:01:10.5"), std::string::npos) << page;
    // The name must be in the page in its escaped form, and the next check makes sure that it is
    // not there as a raw tag.
    EXPECT_NE(page.find("&lt;b&gt;"), std::string::npos);
    EXPECT_EQ(page.find("<td><b></td>"), std::string::npos);
}

TEST_F(AdvReportsTest, BlockWithoutItsDateOrTimeIsAskedForAndNotMade)
{
    EXPECT_FALSE(reports.RepGetAdvBlock("14.03.2024", ""));
    // One message for the missing time. The count is compared again after the empty roll below and
    // must not have grown.
    EXPECT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_TRUE(station.opened.empty());
    // An empty roll does nothing, without a message.
    EXPECT_FALSE(reports.RepGetAdv1Roll("Магнит", ""));
    EXPECT_EQ(station.dialogs.asked().size(), 1u);
}

TEST_F(AdvReportsTest, ClientWorkbookFillsTheTemplateAndBoxesTheTotal)
{
    // Switches the output from a page to a workbook.
    OfficeSettings.OutputMode = 1;
    TWorkbook templ;
    templ.EnsureSheets(1);
    templ.AddName("OutDate", 0, {1, 1});
    templ.AddName("ClientName", 0, {2, 1});
    // Row 4, column 2, away from the corner, so the checks below also prove that the table follows
    // the named cell.
    templ.AddName("Table", 0, {4, 2});
    // The file has to carry the template name that the client report asks for.
    WriteXlsxFile(templ, (station.Folder("Shape") / "Report_AdvClient.xlsx").string());
    ASSERT_TRUE(reports.RepGetAdvClient("Магнит"));
    ASSERT_EQ(station.opened.size(), 1u);
    const TWorkbook book = ReadXlsxFile(station.opened[0].string());
    const TSheet& sheet = book.sheets[0];
    EXPECT_EQ(CellText(sheet, 1, 1), "c 20.02.2024 по 15.03.2024");
    EXPECT_EQ(CellText(sheet, 2, 1), "Магнит");
    EXPECT_EQ(CellText(sheet, 4, 2), "Дата");
    // The first airing is one row below the header, and the roll is the fourth column: 2 + 3 = 5.
    EXPECT_EQ(CellText(sheet, 5, 5), "Весна");
    const auto date = sheet.Find(5, 2);
    ASSERT_TRUE(date);
    // The grid holds dates as texts; the column's format makes the export store a real date
    // number.
    EXPECT_EQ(date->kind, TCell::Kind::Number);
    EXPECT_EQ(date->number, EncodeDate(2024, 2, 28));
    // Three airings, then the total row: label and value bold and boxed, the value filled.
    EXPECT_EQ(CellText(sheet, 8, 6), "Итого:");
    const auto total = sheet.Find(8, 7);
    ASSERT_TRUE(total);
    // The sheet keeps lengths as fractions of a day, so times 86400 gives seconds: 30 + 30.5 + 20
    // = 80.5.
    EXPECT_NEAR(total->number * 86400, 80.5, 1e-6);
    EXPECT_TRUE(total->look.bold);
    EXPECT_EQ(total->look.fill, PaletteRgb(19));
    EXPECT_EQ(total->look.edges[ceTop].weight, -4138);
}

TEST_F(AdvReportsTest, WorkbookTemplateWithoutANamedCellIsReportedAndNothingIsWritten)
{
    OfficeSettings.OutputMode = 1;
    // Has only the table's cell, so the roll report fails at the first cell it fills, the title,
    // and the message names that one.
    TWorkbook templ;
    templ.EnsureSheets(1);
    templ.AddName("Table", 0, {4, 1});
    WriteXlsxFile(templ, (station.Folder("Shape") / "Report_AdvOneRoll.xlsx").string());
    EXPECT_FALSE(reports.RepGetAdv1Roll("Магнит", "Весна"));
    EXPECT_TRUE(station.opened.empty());
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("нет ячейки Title"), std::string::npos);
    // The order report takes its template without title and period.
    WriteXlsxFile(templ, (station.Folder("Shape") / "Report_AdvOrder.xlsx").string());
    // With these two names added and the file written again, the template holds all the order
    // report requires.
    templ.AddName("Order", 0, {1, 1});
    templ.AddName("ClientName", 0, {2, 1});
    WriteXlsxFile(templ, (station.Folder("Shape") / "Report_AdvOrder.xlsx").string());
    EXPECT_TRUE(reports.RepGetAdvOrder("Магнит", "125/2024"));
}

TEST_F(AdvReportsTest, AllRollsWorkbookWritesDetailOnTheSecondSheetAndSummaryOnTheFirst)
{
    OfficeSettings.OutputMode = 1;
    TWorkbook templ;
    templ.EnsureSheets(2);
    templ.AddName("IOutDate", 0, {1, 1});
    templ.AddName("ITable", 0, {3, 1});
    templ.AddName("AOutDate", 1, {1, 1});
    templ.AddName("ATable", 1, {3, 1});
    WriteXlsxFile(templ, (station.Folder("Shape") / "Report_AllRolls.xlsx").string());
    ASSERT_TRUE(reports.RepGetAdvAll());
    const TWorkbook book = ReadXlsxFile(station.opened.at(0).string());
    // The header is in row 3, so the fifth airing is in row 8; the roll is the third column.
    ASSERT_TRUE(book.sheets[1].Find(8, 3));
    EXPECT_EQ(book.sheets[1].Find(8, 3)->text, "Весна");  // the fifth airing
    const auto count = book.sheets[0].Find(8, 3);         // the summary's total row
    ASSERT_TRUE(count);
    EXPECT_EQ(count->number, 5);
    EXPECT_EQ(count->look.fill, PaletteRgb(19));
}
