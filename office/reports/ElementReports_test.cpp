/*
 * Checks the element list, its sorting, the play grid and the catalogue look-up against a small
 * set of logged rows. The fixture logs the rows and sets the date range before each test; the
 * tests then take entries from ElementList and pass them on to SortList or Plays, much as a report
 * does. The catalogue test adds a jingle table of its own.
 */
#include "office/reports/ElementReports.h"

#include <gtest/gtest.h>

#include "office/reports/ReportFixture.h"
#include "office/reports/ReportTestStation.h"
#include "shared/station/StationTables.h"

namespace {

// The rows span the end of March, so that reading has to join two months. One name appears in two
// categories, and the two detector rows differ by artist.
class ElementReportsTest : public testing::Test {
protected:
    void SetUp() override
    {
        AddReportRow(RepRow(30, 3, 2024, 10, 0, 0, rkJingle, 5, "Позывной", "", "Утро"));
        AddReportRow(RepRow(31, 3, 2024, 23, 0, 0, rkJingle, 5, "Позывной", "", "Утро"));
        AddReportRow(RepRow(1, 4, 2024, 1, 0, 0, rkJingle, 5.5, "Позывной", "", "Утро"));
        AddReportRow(RepRow(1, 4, 2024, 2, 0, 0, rkJingle, 5, "Позывной", "", "Вечер"));
        AddReportRow(RepRow(1, 4, 2024, 3, 0, 0, rkJingle, 4, "Анонс", "", "Утро"));
        AddReportRow(RepRow(1, 4, 2024, 4, 0, 0, rkEvent, 0, "Блок", "Старт", "Детектор"));
        AddReportRow(RepRow(1, 4, 2024, 5, 0, 0, rkEvent, 0, "Блок", "Стоп", "Детектор"));
        // The range takes in all seven rows, the earliest on 30 March and the latest on 1 April.
        reports.Range.DateFrom = EncodeDate(2024, 3, 25);
        reports.Range.DateTo = EncodeDate(2024, 4, 2);
    }

    ReportTestStation station;
    TElementReports reports;
};

}  // namespace

TEST_F(ElementReportsTest, ListHoldsEachElementOnceWithItsPlays)
{
    const std::vector<TElementEntry> list = reports.ElementList(ekJingle);
    // Five jingle rows make three entries: the three morning plays of one name merge, while its
    // evening play and the other name stay apart.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Name, "Анонс");
    EXPECT_EQ(list[1].Category, "Вечер");  // the same name in two groups: two entries
    EXPECT_EQ(list[2].Count, 3);           // across two monthly tables
    // Detector rows keep their artist: equal names, two entries.
    EXPECT_EQ(reports.ElementList(ekDetector).size(), 2u);
}

TEST_F(ElementReportsTest, SortByPlaysThenReversed)
{
    std::vector<TElementEntry> list = reports.ElementList(ekJingle);
    TElementReports::SortList(list, ekJingle, 3, false);
    EXPECT_EQ(list[0].Count, 3);
    TElementReports::SortList(list, ekJingle, 3, true);
    // The counts are 3, 1, 1 before the reversal, so the most played entry moves to the last
    // place.
    EXPECT_EQ(list[2].Count, 3);
    // The artist column of a kind without artists sorts by name.
    TElementReports::SortList(list, ekJingle, 1, false);
    EXPECT_EQ(list[0].Name, "Анонс");
}

TEST_F(ElementReportsTest, PlaysWithIntervalsAcrossMonths)
{
    const std::vector<TElementEntry> list = reports.ElementList(ekJingle);
    // Entry 2 is the morning jingle with three plays. Its evening namesake, played at 02:00 on 1
    // April, must be filtered out by category.
    reports.Plays(list[2], ekJingle);
    const TReportGrid& grid = reports.Grid();
    // One caption row and three plays.
    ASSERT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cells(2, 1), "");
    // From 30 March 10:00 to 31 March 23:00 is 37 hours, shown as one day and 13 hours; the next
    // play follows two hours later, in the new month.
    EXPECT_EQ(grid.Cells(2, 2), "1 13:00:00");
    EXPECT_EQ(grid.Cells(2, 3), "02:00:00");
    EXPECT_EQ(grid.Cells(3, 3), "00:05.5");
}

TEST_F(ElementReportsTest, CatalogueLengthAndNameLine)
{
    // CatalogueLength takes its path from OfficeSettings, so the path has to be set before the
    // look-up.
    OfficeSettings.TablePaths[kJinglesTable] = GetTablePath(kJinglesTable);
    CreateTable(OfficeSettings.TablePaths[kJinglesTable], kJinglesTable);
    TQuery query;
    query.SQL.Add(
        "INSERT INTO \"" + OfficeSettings.TablePaths[kJinglesTable] +
        "\" (FName, FGroup, FTime, FStartTime, FMixOut, FMixIn) VALUES (:N, :G, :T, :S, :O, :I)");
    // The second name is inserted twice on purpose, to make its look-up ambiguous.
    for (const char* name : {"Позывной", "Анонс", "Анонс"}) {
        query.ParamByName("N").SetAsString(name);
        query.ParamByName("G").SetAsString("Утро");
        query.ParamByName("T").SetAsTime(30 / 86400.0);
        query.ParamByName("S").SetAsTime(2 / 86400.0);
        query.ParamByName("O").SetAsTime(3 / 86400.0);
        query.ParamByName("I").SetAsTime(0);
        query.ExecSQL();
    }
    const TElementEntry jingle{"Позывной", "", "Утро", 3};
    const double length = TElementReports::CatalogueLength(jingle, ekJingle);
    // 30 - 2 - 3 - 0 = 25 seconds.
    EXPECT_NEAR(length, 25, 1e-6);
    EXPECT_EQ(TElementReports::NameLine(jingle, ekJingle, length), "Позывной (Утро) : 00:25.0");
    // A name found twice has no length; a kind without a table neither.
    EXPECT_EQ(TElementReports::CatalogueLength({"Анонс", "", "Утро", 1}, ekJingle), 0);
    EXPECT_EQ(TElementReports::CatalogueLength(jingle, ekLiner), 0);
    // With a length of 0 the line ends after the category.
    EXPECT_EQ(TElementReports::NameLine({"Песня", "Исполнитель", "Добивки", 1}, ekFillUp, 0),
              "Песня - Исполнитель (Добивки)");
}
