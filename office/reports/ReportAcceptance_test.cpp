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

double CountBySql(const std::string& expression, const std::string& where)
{
    TQuery query;
    query.SQL.Add("SELECT " + expression + " FROM \"" +
                  GetRepTableName(kReportTable, EncodeDate(2024, 3, 1)) + "\" WHERE " + where);
    query.Open();
    return query.Fields(0).AsFloat();
}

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
    static TRepRange March()
    {
        TRepRange range;
        range.DateFrom = EncodeDate(2024, 3, 1);
        range.DateTo = EncodeDate(2024, 3, 31);
        return range;
    }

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
    double length = 0;
    report.Read(false, [&](TDateTime, TReportGrid& grid) {
        ++days;
        rows += grid.RowCount() - 2;
        for (int r = 2; r < grid.RowCount(); ++r)
            if (!grid.Cells(5, r).empty())
                ++length;
    });
    EXPECT_EQ(rows, MonthRows);
    EXPECT_EQ(rows, CountBySql("COUNT(*)", "FType <> 255"));
    EXPECT_EQ(days, CountBySql("COUNT(DISTINCT FDate)", "1 = 1"));
    EXPECT_EQ(length, CountBySql("COUNT(*)", "FSize > 0"));
}

TEST_F(ReportAcceptanceTest, MusicReportTotalsMatchTheRows)
{
    TMusicReports reports;
    reports.Range = March();
    reports.Common_GenFileType(spStyle);
    EXPECT_EQ(reports.Totals().Count, CountBySql("COUNT(*)", "FType = 4"));
    EXPECT_NEAR(reports.Totals().Time, CountBySql("SUM(FSize)", "FType = 4"), 1e-6);
    int summed = 0;
    for (const TMusicSummary& entry : reports.Summary())
        summed += entry.Count;
    EXPECT_EQ(summed, reports.Totals().Count);
}

TEST_F(ReportAcceptanceTest, RightsReportCountsEveryPlayOfACatalogueSong)
{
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
    const std::filesystem::path book = station->opened.back();
    const std::string command = "cd '" + book.parent_path().string() +
                                "' && soffice --headless --convert-to csv '" +
                                book.filename().string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string csv = ReadWholeFile(std::filesystem::path(book).replace_extension(".csv"));
    EXPECT_NE(csv.find("01 марта 2024"), std::string::npos);
    EXPECT_NE(csv.find("Песня номер"), std::string::npos);
}
