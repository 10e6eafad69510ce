// A station's month of air log (200,000 report rows): the general air, music and authors'
// rights reports agree with counts made straight over the same rows with SQL, and the
// general report's workbook, opened by LibreOffice where it is installed, holds its cells.

#include <gtest/gtest.h>

#include <cstdlib>

#include "office/reports/GeneralAirReport.h"
#include "office/reports/MusicReports.h"
#include "office/reports/ReportFixture.h"
#include "office/reports/ReportTestStation.h"
#include "office/reports/RightsReports.h"
#include "office/reports/UExcel.h"
#include "office/reports/XlsxFile.h"
#include "platform/rtl/Format.h"

namespace {

constexpr int MonthRows = 200000;

// Evaluates one aggregate over the March 2024 table, the month the suite writes. The double result
// serves sums as well as counts, and counts of this size are exact in it, so they can be compared
// for equality.
double CountBySql(const std::string& expression, const std::string& where)
{
    TQuery query;
    query.SQL.Add("SELECT " + expression + " FROM \"" +
                  GetRepTableName(kReportTable, EncodeDate(2024, 3, 1)) + "\" WHERE " + where);
    query.Open();
    return query.Fields(0).AsFloat();
}

// The fields of one line of a CSV export: commas between them, double quotes around a field
// that holds a comma or a quote, a quote inside doubled.
std::vector<std::string> CsvFields(std::string line)
{
    // The caller splits at line feeds, which leaves the carriage return of a CRLF ending on the
    // line.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Starting with one field makes an empty line yield one empty field, and n unquoted commas
    // yield n + 1 fields.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A doubled quote has to be tested before a single one, or it would close and reopen the
        // field and be lost. For example, "a ""b"", c",d gives the two fields a "b", c and d.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The month of rows is written once and shared by all the tests, so a test must leave those rows
// as they are: the other tests' counts rest on them.
class ReportAcceptanceTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        station = new ReportTestStation;
        WriteReportMonth(2024, 3, MonthRows);
    }
    static void TearDownTestSuite()
    {
        delete station;
        station = nullptr;
    }
    // UseTime stays false, so every hour of the day is read, matching the SQL counts, which carry
    // no time condition.
    static TRepRange March()
    {
        TRepRange range;
        range.DateFrom = EncodeDate(2024, 3, 1);
        range.DateTo = EncodeDate(2024, 3, 31);
        return range;
    }

    // Static because each test runs on a fixture object of its own while the station outlives them
    // all.
    static ReportTestStation* station;
};

ReportTestStation* ReportAcceptanceTest::station = nullptr;

}  // namespace

TEST_F(ReportAcceptanceTest, GeneralAirReportListsEveryRowOnceADay)
{
    TGeneralAirReport report;
    report.Range = March();
    int rows = 0;
    int days = 0;
    // Holds a count, not a duration: the rows whose cell in column 5 is filled, compared below
    // with the rows whose FSize is above zero.
    double length = 0;
    report.Read(false, [&](TDateTime, TReportGrid& grid) {
        ++days;
        // The first two grid rows are not air rows, so they are left out here and the loop starts
        // at row 2.
        rows += grid.RowCount() - 2;
        for (int r = 2; r < grid.RowCount(); ++r)
            if (!grid.Cells(5, r).empty())
                ++length;
    });
    EXPECT_EQ(rows, MonthRows);
    EXPECT_EQ(rows, CountBySql("COUNT(*)", "FType <> 255"));
    // The helper always writes a WHERE, so a condition that is true for every row stands in for
    // none.
    EXPECT_EQ(days, CountBySql("COUNT(DISTINCT FDate)", "1 = 1"));
    EXPECT_EQ(length, CountBySql("COUNT(*)", "FSize > 0"));
}

TEST_F(ReportAcceptanceTest, MusicReportTotalsMatchTheRows)
{
    TMusicReports reports;
    reports.Range = March();
    reports.Common_GenFileType(spStyle);
    EXPECT_EQ(reports.Totals().Count, CountBySql("COUNT(*)", "FType = 4"));
    // Adding fractions in a different order can change the last digits, hence a tolerance here and
    // exact equality for the counts.
    EXPECT_NEAR(reports.Totals().Time, CountBySql("SUM(FSize)", "FType = 4"), 1e-6);
    // The groups must split the plays without loss or overlap: a play dropped or put in two groups
    // would make this sum differ from the total.
    int summed = 0;
    for (const TMusicSummary& entry : reports.Summary())
        summed += entry.Count;
    EXPECT_EQ(summed, reports.Totals().Count);
}

TEST_F(ReportAcceptanceTest, RightsReportCountsEveryPlayOfACatalogueSong)
{
    // Artists repeat every 300 songs, so song 301 belongs to artist 1. Every song is given the
    // length 180, which lets the last check expect 180 for each play counted.
    for (int song = 0; song < 2000; ++song)
        AddSong({"Песня номер " + std::to_string(song), "Исполнитель " + std::to_string(song % 300),
                 180, "", "", ""});
    TRightsReports rights;
    rights.Range = March();
    rights.Load();
    rights.Common_GenFileRAOGroup(rrGroupRao);
    EXPECT_EQ(rights.TotalCount(), CountBySql("COUNT(*)", "FType IN (4, 12)"));
    EXPECT_EQ(rights.TotalTime(), 180.0 * rights.TotalCount());
}

TEST_F(ReportAcceptanceTest, WorkbookOpensInLibreOfficeWithTheReportsCells)
{
    // The shell returns nonzero when soffice is not on the path; the skip then leaves the test at
    // once.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the workbook is not opened by it";
    TWorkbook templ;
    templ.EnsureSheets(1);
    templ.AddName("Table", 0, {1, 1});
    WriteXlsxFile(templ, (station->Folder("Shape") / "Report_AllAir.xlsx").string());
    TGeneralAirReport report;
    report.Range = March();
    report.Range.DateTo = report.Range.DateFrom;  // one day keeps the sheet small
    ASSERT_TRUE(report.Excel_GenFileByType());
    // The station records the files that reports open, and the latest is the workbook just
    // generated.
    const std::filesystem::path book = station->opened.back();
    // Comma-separated, double quotes, UTF-8 (76), as the filter's options name them.
    const std::string command = "cd '" + book.parent_path().string() +
                                "' && soffice --headless --convert-to "
                                "'csv:Text - txt - csv (StarCalc):44,34,76,1' '" +
                                book.filename().string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The command changes into the workbook's folder first, so the converted file lands beside it
    // under the same name.
    const std::string csv = ReadWholeFile(std::filesystem::path(book).replace_extension(".csv"));
    std::vector<std::vector<std::string>> lines;
    size_t start = 0;
    while (start < csv.size()) {
        const size_t end = csv.find('\n', start);
        lines.push_back(CsvFields(csv.substr(start, end - start)));
        // Without a final line feed, the last piece runs to the end of the text and this ends the
        // loop.
        start = end == std::string::npos ? csv.size() : end + 1;
    }
    // Every text cell of the report stands in its place of the sheet LibreOffice read.
    const TWorkbook written = ReadXlsxFile(book.string());
    const std::vector<TSheetRow>& rows = written.sheets[0].Rows();
    int texts = 0;
    for (size_t r = 0; r < rows.size(); ++r)
        for (const TCell& cell : rows[r]) {
            if (cell.kind != TCell::Kind::Text)
                continue;
            ++texts;
            // These two checks are assertions because the indexing after them would otherwise read
            // past the end. Columns count from 1, so column 1 is field 0.
            ASSERT_LT(r, lines.size());
            const std::vector<std::string>& fields = lines[r];
            ASSERT_LT(static_cast<size_t>(cell.col - 1), fields.size()) << "row " << r + 1;
            EXPECT_EQ(fields[static_cast<size_t>(cell.col - 1)], written.sheets[0].Text(cell))
                << "row " << r + 1 << ", column " << cell.col;
        }
    // Guards against a nearly empty sheet, for which the loop above would pass with little or
    // nothing compared.
    EXPECT_GT(texts, 1000);
    EXPECT_NE(csv.find("01 марта 2024"), std::string::npos);
}
