/*
 * Runs the general air report against a handful of log rows from March and April 2024 and checks
 * it at three levels: the day grids that Read hands to its callback, the HTML page, and the
 * finished workbook. Each test starts from the rows and range set up in the fixture and changes
 * only the groups, the time window or the dates it is about. The workbook tests must first write
 * their own template into the station's Shape folder, because the report takes its cell names from
 * there. What the user would see is read back from the station, which records opened files and
 * dialogs.
 */
#include "office/reports/GeneralAirReport.h"

#include <gtest/gtest.h>

#include "office/reports/ReportFixture.h"
#include "office/reports/ReportTestStation.h"
#include "office/reports/UExcel.h"
#include "office/reports/XlsxFile.h"
#include "office/reports/ZMHTML.h"

namespace {

// The rows are chosen so that one day has several kinds, one day has only an error, and one day
// lies in another month's table.
class GeneralAirReportTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The HTML variables live outside the report object, so they are cleared before and after
        // each test to keep one test's page out of the next.
        HTMLClear();
        AddReportRow(RepRow(1, 3, 2024, 10, 0, 0, rtStart, 0, "Запуск программы", "Version 1"));
        AddReportRow(
            RepRow(1, 3, 2024, 10, 0, 5, rtMusic, 185.4, "Song <A>", "Artist & Co", "Rock"));
        // A length of 0 has to come out as an empty cell, not as a zero time.
        AddReportRow(RepRow(1, 3, 2024, 10, 3, 10, rtJingle, 0, "Jingle 1", "", "Jingles"));
        // This is the only row on 2 March, so that day appears or vanishes with the group of
        // errors alone.
        AddReportRow(RepRow(2, 3, 2024, 9, 5, 0, rtError, 0, "Файл не найден"));
        AddReportRow(RepRow(5, 4, 2024, 8, 0, 0, rtMusic, 200, "Song B", "Artist Y", "Pop"));
        report.Range.DateFrom = EncodeDate(2024, 2, 20);  // February has no table
        report.Range.DateTo = EncodeDate(2024, 4, 5);
    }
    void TearDown() override { HTMLClear(); }

    // The days handed out and their data rows.
    std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> Days(bool workbook)
    {
        std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> days;
        report.Read(workbook, [&](TDateTime day, TReportGrid& grid) {
            std::vector<std::vector<std::string>> rows;
            // Rows 0 and 1 of a day's grid are its date title and the column captions, so the data
            // starts at row 2.
            for (int r = 2; r < grid.RowCount(); ++r) {
                std::vector<std::string> cells;
                for (int c = 0; c < grid.ColCount(); ++c)
                    cells.push_back(grid.Cells(c, r));
                rows.push_back(cells);
            }
            days.emplace_back(DateToStr(day), rows);
        });
        return days;
    }

    // Declared before the report, so the station is constructed first and destroyed last.
    ReportTestStation station;
    TGeneralAirReport report;
};

}  // namespace

TEST_F(GeneralAirReportTest, DaysOfTickedKindsInDateAndTimeOrder)
{
    const auto days = Days(false);
    ASSERT_EQ(days.size(), 2u);  // 02.03 holds only an error, not ticked
    EXPECT_EQ(days[0].first, "01.03.2024");
    ASSERT_EQ(days[0].second.size(), 3u);
    EXPECT_EQ(days[0].second[0], (std::vector<std::string>{"10:00:00", "Запуск программы",
                                                           "Version 1", "", "Запуск", ""}));
    // 185.4 seconds is 3 minutes and 5.4 seconds, hence 03:05.4. The text is still unescaped here,
    // since escaping belongs to the page.
    EXPECT_EQ(days[0].second[1], (std::vector<std::string>{"10:00:05", "Song <A>", "Artist & Co",
                                                           "Rock", "Музыка", "03:05.4"}));
    EXPECT_EQ(days[0].second[2][5], "");  // no length
    EXPECT_EQ(days[1].first, "05.04.2024");
}

TEST_F(GeneralAirReportTest, GroupsDecideWhichKindsAppear)
{
    report.Groups.fill(false);
    // With no group ticked there are no days at all, rather than days with empty tables.
    EXPECT_TRUE(Days(false).empty());
    report.Groups[9] = true;
    const auto days = Days(true);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].second[0][0], "09:05:00.0");  // the workbook's times carry tenths
    EXPECT_EQ(days[0].second[0][4], "ОШИБКА !");
}

TEST_F(GeneralAirReportTest, KindGroupsFollowTheList)
{
    // Each pair is a kind and the index in Groups that decides whether it is shown. Several kinds
    // can share one group, as 5, 12 and 32 share group 4.
    const std::pair<int, int> cases[] = {
        {0, 0},  {3, 0},  {4, 1},  {7, 2}, {6, 3},  {8, 3},  {5, 4},  {12, 4}, {32, 4}, {13, 5},
        {22, 5}, {15, 6}, {16, 6}, {9, 7}, {17, 7}, {18, 8}, {23, 8}, {30, 8}, {34, 8}, {255, 9}};
    for (const auto& [kind, group] : cases)
        EXPECT_EQ(TGeneralAirReport::GroupOfKind(kind), group) << kind;
}

TEST_F(GeneralAirReportTest, ATimeWindowWithItsStartAfterItsEndSelectsNothing)
{
    report.Range.UseTime = true;
    // The ends are not swapped into order: from 11:00 to 09:00 matches no time of day.
    report.Range.TimeStart = 11.0 / 24;
    report.Range.TimeEnd = 9.0 / 24;
    EXPECT_TRUE(Days(false).empty());
    // Both ends are included, so a window of zero width still finds the row at exactly 10:00:00,
    // while the one at 10:00:05 is left out.
    report.Range.TimeStart = 10.0 / 24;
    report.Range.TimeEnd = 10.0 / 24;
    ASSERT_EQ(Days(false).size(), 1u);
}

TEST_F(GeneralAirReportTest, PageHoldsOneEscapedTableADay)
{
    report.BuildHtml();
    const std::vector<std::string>* table = HTMLVariable("Table");
    ASSERT_NE(table, nullptr);
    int tables = 0;
    bool escaped = false;
    for (const std::string& line : *table) {
        // rfind with position 0 tests only the start of the line, and the resulting bool adds 0 or
        // 1 to the count.
        tables += line.rfind("<table", 0) == 0;
        escaped = escaped || line == "<td>Song &lt;A&gt;</td>";
        EXPECT_EQ(line.find("<A>"), std::string::npos);
    }
    EXPECT_EQ(tables, 2);
    EXPECT_TRUE(escaped);
    EXPECT_EQ((*table)[2],
              "<td colspan=\"6\" align=\"center\" bgcolor=\"#99ccff\"><font "
              "color=\"#000000\"><b>01 марта "
              "2024</b></font></td>");
    // The heading shows the range that was asked for, not the first and last day with data, which
    // are 1 March and 5 April.
    EXPECT_EQ(HTMLVariable("Date_Out")->front(), "c 20.02.2024 по 05.04.2024");
}

TEST_F(GeneralAirReportTest, WorkbookWritesDayBlocksOneBelowTheOther)
{
    TWorkbook templ;
    templ.EnsureSheets(1);
    templ.AddName("Title", 0, {1, 1});
    templ.AddName("OutDate", 0, {2, 1});
    templ.AddName("Table", 0, {4, 1});
    // The first day takes five rows, 4 to 8, and inserts four of them, which pushes this text from
    // row 5 to row 9.
    templ.sheets[0].SetText(5, 1, "Конец");
    WriteXlsxFile(templ, (station.Folder("Shape") / "Report_AllAir.xlsx").string());
    ASSERT_TRUE(report.Excel_GenFileByType());
    ASSERT_EQ(station.opened.size(), 1u);
    const TWorkbook book = ReadXlsxFile(station.opened[0].string());
    const TSheet& sheet = book.sheets[0];
    EXPECT_EQ(CellText(sheet, 1, 1), "Отчет об эфире");
    EXPECT_EQ(CellText(sheet, 4, 1), "01 марта 2024");
    EXPECT_EQ(CellText(sheet, 5, 2), "Наименование");
    EXPECT_EQ(CellText(sheet, 7, 2), "Song <A>");
    const auto length = sheet.Find(7, 6);
    ASSERT_TRUE(length);
    EXPECT_EQ(length->kind, TCell::Kind::Number);
    // The workbook holds a length as a fraction of a day, so it is multiplied by the 86400 seconds
    // of a day to compare it with 185.4.
    EXPECT_NEAR(length->number * 86400, 185.4, 1e-6);
    // The first day has 2 + 3 rows; the second day's block starts right below.
    EXPECT_EQ(CellText(sheet, 9, 1), "05 апреля 2024");
    // Each block inserts rows below its first row only: the template's row that followed the
    // first block is where the next day's title goes.
    EXPECT_EQ(CellText(sheet, 12, 1), "");
    EXPECT_TRUE(std::find(sheet.merges.begin(), sheet.merges.end(), TCellArea{4, 1, 4, 6}) !=
                sheet.merges.end());
}

TEST_F(GeneralAirReportTest, AMonthWithoutItsTableIsNamedAndTheOtherMonthsAreReported)
{
    TWorkbook templ;
    templ.EnsureSheets(1);
    templ.AddName("Table", 0, {1, 1});
    WriteXlsxFile(templ, (station.Folder("Shape") / "Report_AllAir.xlsx").string());
    // Table names carry the year and month as YYMM, so the two missing months are named 2402 and
    // 2405.
    report.Range.DateTo = EncodeDate(2024, 5, 2);  // neither February nor May has a table
    ASSERT_TRUE(report.Excel_GenFileByType());
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Нет таблиц отчетов за месяцы периода: Rep_2402.db, Rep_2405.db. Отчет составлен "
              "без них.");
    ASSERT_EQ(station.opened.size(), 1u);
    EXPECT_EQ(CellText(ReadXlsxFile(station.opened[0].string()).sheets[0], 1, 1), "01 марта 2024");

    // A report whose months all have their tables says nothing.
    report.Range.DateFrom = EncodeDate(2024, 3, 1);
    report.Range.DateTo = EncodeDate(2024, 4, 30);
    ASSERT_TRUE(report.Excel_GenFileByType());
    // The count is still the one message from the first run, so the second run added none.
    EXPECT_EQ(station.dialogs.asked().size(), 1u);
}

TEST_F(GeneralAirReportTest, TemplateWithoutItsTableCellIsReportedAndNothingIsWritten)
{
    TWorkbook templ;
    templ.EnsureSheets(1);
    WriteXlsxFile(templ, (station.Folder("Shape") / "Report_AllAir.xlsx").string());
    EXPECT_FALSE(report.Excel_GenFileByType());
    EXPECT_TRUE(station.opened.empty());
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("нет ячейки Table"), std::string::npos);
    // Even the output folder is not created, so the missing cell is noticed before any file is
    // prepared.
    EXPECT_FALSE(std::filesystem::exists(station.Folder("Bases") / "Output"));
}
