/*
 * Tests the placement matching, the act's counting and sorting, and the two workbooks built from
 * them. The helpers write plan, roll, order and client rows through SQL, while airings go in as
 * report rows, so a test sets both sides and then compares what the report makes of them. The
 * fixture prepares the tables and a default range in March 2024. The workbook tests read the saved
 * file back and check cells by row and column, which ties them to the exact layout.
 */
#include "office/reports/AdvReconciliation.h"

#include <gtest/gtest.h>

#include "office/reports/ReportFixture.h"
#include "office/reports/ReportTestStation.h"
#include "office/reports/XlsxFile.h"
#include "shared/station/StationTables.h"

namespace {

// Binds every value as text; the helpers that need dates, times or numbers set up a query of their
// own.
void Exec(const std::string& statement,
          const std::vector<std::pair<std::string, std::string>>& texts)
{
    TQuery query;
    query.SQL.Add(statement);
    for (const auto& [name, text] : texts)
        query.ParamByName(name).SetAsString(text);
    query.ExecSQL();
}

// A planned placement in the past (AdvStore) or current (AdvBlock) block table.
void Plan(int table, int day, int month, int hour, int number, const std::string& roll, int order)
{
    TQuery query;
    query.SQL.Add("INSERT INTO \"" + OfficeSettings.TablePaths[static_cast<size_t>(table)] +
                  "\" (FDate, FTime, FNumber, FName, FOrder, FYearOrder)");
    query.SQL.Add("VALUES (:D, :T, :N, :R, :O, :Y)");
    query.ParamByName("D").SetAsDate(EncodeDate(2024, month, day));
    // The hour becomes a fraction of a day: 9 gives 0.375, the same moment the log text "09:00:00"
    // stands for.
    query.ParamByName("T").SetAsTime(hour / 24.0);
    query.ParamByName("N").SetAsInteger(number);
    query.ParamByName("R").SetAsString(roll);
    query.ParamByName("O").SetAsInteger(order);
    query.ParamByName("Y").SetAsInteger(2024);
    query.ExecSQL();
}

void AddRoll(const std::string& name, const std::string& client, double calcSeconds)
{
    // The row has to exist before the update below can find it by name.
    Exec("INSERT INTO \"" + OfficeSettings.TablePaths[kAdvRollTable] +
             "\" (FName, FClient) VALUES (:N, :C)",
         {{"N", name}, {"C", client}});
    // The length goes in through its own statement: a time parameter.
    TQuery query;
    query.SQL.Add("UPDATE \"" + OfficeSettings.TablePaths[kAdvRollTable] +
                  "\" SET FCalcSize = :S WHERE FName = :N");
    // Seconds become a fraction of a day, so 30.5 keeps its half second.
    query.ParamByName("S").SetAsTime(calcSeconds / 86400.0);
    query.ParamByName("N").SetAsString(name);
    query.ExecSQL();
}

void AddOrder(int order, const std::string& agent, const std::string& client)
{
    TQuery query;
    query.SQL.Add("INSERT INTO \"" + OfficeSettings.TablePaths[kAdvOrderTable] +
                  "\" (FYear, FOrder, FAgent, FClient) VALUES (:Y, :O, :A, :C)");
    query.ParamByName("Y").SetAsInteger(2024);
    query.ParamByName("O").SetAsInteger(order);
    query.ParamByName("A").SetAsString(agent);
    query.ParamByName("C").SetAsString(client);
    query.ExecSQL();
}

// The full name differs from the short one, so a contractor turns up only through FShortName, the
// column the act looks up by.
void AddClient(const std::string& shortName, const std::string& contract)
{
    Exec("INSERT INTO \"" + OfficeSettings.TablePaths[kAdvClientTable] +
             "\" (FName, FShortName, FContract) VALUES (:N, :S, :C)",
         {{"N", shortName + " ООО"}, {"S", shortName}, {"C", contract}});
}

// Gives each test its own station and report object, so no list or setting of the report carries
// over.
class AdvReconciliationTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (int table :
             {kAdvBlockTable, kAdvStoreTable, kAdvRollTable, kAdvOrderTable, kAdvClientTable})
            UseTable(table);
        // Both end days count; a test that needs another month changes the range itself.
        report.Range.DateFrom = EncodeDate(2024, 3, 1);
        report.Range.DateTo = EncodeDate(2024, 3, 14);
    }

    // Declared before the report, so it is built first and destroyed last.
    ReportTestStation station;
    TAdvReconciliation report;
};

// Joins roll and place, as in "Весна@4", so one comparison checks the matches, their order and the
// aired place.
std::vector<std::string> Rolls(const std::vector<TPlacementRec>& list)
{
    std::vector<std::string> rolls;
    for (const TPlacementRec& placement : list)
        rolls.push_back(placement.Roll + "@" + std::to_string(placement.Position));
    return rolls;
}

}  // namespace

TEST_F(AdvReconciliationTest, PlannedSpotsAreIssuedWhenTheyAiredInTheirBlockElseSkipped)
{
    AddRoll("Весна", "Магнит", 30);
    // 10.03 09:00 in the past table: Весна twice, Окна once; 14.03 23:00 (the last day) in
    // the current table: Скидки, aired after midnight.
    Plan(kAdvStoreTable, 10, 3, 9, 1, "Весна", 125);
    // This roll is not added to the roll table, which leaves its client empty further down.
    Plan(kAdvStoreTable, 10, 3, 9, 2, "Окна", 7);
    Plan(kAdvStoreTable, 10, 3, 9, 3, "Весна", 125);
    Plan(kAdvBlockTable, 14, 3, 23, 1, "Скидки", 126);
    // Весна aired once, at place 4; a spot without a plan aired too.
    AddReportRow(AdvRow(10, 3, 2024, 9, 1, "Весна", "Магнит", "125/2024", "10.03.2024", "09:00:00",
                        "4", 30));
    // No placement exists for this roll, so the airing must appear in neither list.
    AddReportRow(
        AdvRow(10, 3, 2024, 9, 2, "Чужой", "Никто", "1/2024", "10.03.2024", "09:00:00", "5", 30));
    // The block belongs to 14.03, but the airing is dated 15.03, a day past the range, so the
    // placement remains skipped.
    AddReportRow(AdvRow(15, 3, 2024, 0, 1, "Скидки", "Магнит", "126/2024", "14.03.2024", "23:00:00",
                        "1", 20));
    // A row whose block time cannot be read matches nothing.
    AddReportRow(
        AdvRow(10, 3, 2024, 9, 3, "Окна", "ивановъ", "7/2024", "10.03.2024", "9 ч", "2", 15));
    // Four placements are planned and one airing matches, which leaves three.
    report.GatherPlacements();
    EXPECT_EQ(Rolls(report.Issued()), (std::vector<std::string>{"Весна@4"}));
    // One of the two planned Весна stays skipped.
    ASSERT_EQ(report.Skipped().size(), 3u);
    // The skipped list keeps the plan's order: the block of 10.03 first, by roll name within it,
    // then the block of 14.03.
    EXPECT_EQ(report.Skipped()[0].Roll, "Весна");
    EXPECT_EQ(report.Skipped()[1].Roll, "Окна");
    EXPECT_EQ(report.Skipped()[2].Roll, "Скидки");
    EXPECT_EQ(report.Issued()[0].Client, "Магнит");
    EXPECT_EQ(report.Issued()[0].Order, "125/2024");
    EXPECT_EQ(report.Skipped()[1].Client, "");  // a roll the catalogue does not know

    // The second airing of the same roll in the block issues the second placement.
    AddReportRow(AdvRow(10, 3, 2024, 9, 4, "Весна", "Магнит", "125/2024", "10.03.2024", "09:00:00",
                        "6", 30));
    // The second call starts from the tables again. The two airings now use up both placements of
    // the roll, each with its own place, and the first result is not doubled.
    report.GatherPlacements();
    EXPECT_EQ(Rolls(report.Issued()), (std::vector<std::string>{"Весна@4", "Весна@6"}));

    const TReportGrid skipped = TAdvReconciliation::PlacementTable(report.Skipped());
    // The header and the two placements still skipped, Окна and Скидки.
    EXPECT_EQ(skipped.RowCount(), 3);
    // The column comes first, then the row; row 0 is the header.
    EXPECT_EQ(skipped.Cells(0, 1), "10.03.2024");
    EXPECT_EQ(skipped.Cells(1, 1), "09:00:00");
    EXPECT_EQ(skipped.Cells(5, 2), "126/2024");
    // A table without entries keeps one empty row.
    EXPECT_EQ(TAdvReconciliation::PlacementTable({}).RowCount(), 2);
}

TEST_F(AdvReconciliationTest, ActCountsEachRollPerOrderAcrossMonths)
{
    AddRoll("Весна", "Магнит", 30.5);
    AddOrder(125, "Агент Б", "Магнит");
    // The higher order number has the agent that sorts first, so sorting by agent and sorting by
    // number give different results.
    AddOrder(126, "Агент А", "Магнит");
    AddClient("Магнит", "Подрядчик 1");
    // Moves the start back so that the range spans two months and the count of order 125 must add
    // up across them.
    report.Range.DateFrom = EncodeDate(2024, 2, 1);
    for (int day : {28, 29})
        AddReportRow(AdvRow(day, 2, 2024, 9, 0, "Весна", "Магнит", "125/2024", "", "", "1", 30));
    AddReportRow(AdvRow(1, 3, 2024, 9, 0, "Весна", "Магнит", "125/2024", "", "", "1", 30));
    AddReportRow(AdvRow(1, 3, 2024, 9, 1, "Весна", "Магнит", "126/2024", "", "", "1", 30));
    // Neither this text nor "1/2/3" in the next row is a number and a year with one slash, so both
    // count under order 0 of year 0 and merge into one row.
    AddReportRow(AdvRow(1, 3, 2024, 9, 2, "Окна", "ивановъ", "без заказа", "", "", "1", 30));
    AddReportRow(AdvRow(1, 3, 2024, 9, 3, "Окна", "ивановъ", "1/2/3", "", "", "1", 30));

    const std::vector<TActRow> rows = report.ActRows();
    // Six airings collapse into three rows: order 0 with 2, order 126 with 1 and order 125 with 3.
    ASSERT_EQ(rows.size(), 3u);
    // Agent, client, order: the order-less rows (no agent) first, then agent А before Б.
    EXPECT_EQ(rows[0].Roll, "Окна");
    EXPECT_EQ(rows[0].Order, 0);
    EXPECT_EQ(rows[0].Count, 2);
    EXPECT_EQ(rows[1].Agent, "Агент А");
    EXPECT_EQ(rows[1].Count, 1);
    EXPECT_EQ(rows[2].Order, 125);
    EXPECT_EQ(rows[2].Count, 3);
    EXPECT_EQ(rows[2].Contract, "Подрядчик 1");

    const TReportGrid grid = report.ActTable(rows);
    // Three leading columns, four fixed ones and the contractor, which two of the rows have.
    ASSERT_EQ(grid.ColCount(), 8);
    EXPECT_EQ(grid.Cells(0, 0), "Агент");
    EXPECT_EQ(grid.Cells(7, 0), "Подрядчик");
    EXPECT_EQ(grid.Cells(2, 3), "125/2024");
    EXPECT_EQ(grid.Cells(4, 3), "00:30.5");
    // 3 airings of 30.5 seconds are 91.5 seconds; the total shows whole seconds.
    EXPECT_EQ(grid.Cells(6, 3), "00:01:31");
    // The contractor column exists for the other rows and stays blank here, as this row has no
    // client to look up.
    EXPECT_EQ(grid.Cells(7, 1), "");

    // Client and order without the agent: no agent column.
    report.Collation = acClientOrderNoAgent;
    // The rows are read again because ActRows sorts by the collation; changing it does not reorder
    // rows already returned.
    const TReportGrid noAgent = report.ActTable(report.ActRows());
    EXPECT_EQ(noAgent.ColCount(), 7);
    EXPECT_EQ(noAgent.Cells(0, 0), "Клиент");
    EXPECT_EQ(noAgent.Cells(1, 0), "Заказ");
    EXPECT_EQ(noAgent.Cells(0, 1), "");  // the order-less rows have no client
}

TEST(AdvActOrder, RowOrderFollowsTheChosenKeys)
{
    // Agent and client point in opposite directions, so the sign of the result shows which key was
    // compared first.
    TActRow a{"Агент Б", "Клиент А", 2, 2024, "Ролик", 1, 0, ""};
    TActRow b{"Агент А", "Клиент Б", 1, 2024, "Ролик", 1, 0, ""};
    EXPECT_GT(CompareActRows(a, b, acAgentClientOrder), 0);
    EXPECT_LT(CompareActRows(a, b, acClientAgentOrder), 0);
    // With equal clients the order decides, 2 against 1.
    b.Client = a.Client;
    EXPECT_GT(CompareActRows(a, b, acClientOrderAgent), 0);
    // With the order equal as well, the agent is the next key.
    b.Order = a.Order;
    EXPECT_GT(CompareActRows(a, b, acClientOrderAgent), 0);
    // The agents still differ, yet this collation ignores them, and the rolls are the same.
    EXPECT_EQ(CompareActRows(a, b, acClientOrderNoAgent), 0);
    // The roll is the last key and decides once the others are equal.
    b.Roll = "Ролик 2";
    EXPECT_LT(CompareActRows(a, b, acClientOrderNoAgent), 0);
}

TEST_F(AdvReconciliationTest, SkippedAndIssuedWorkbookStacksBothTables)
{
    // Makes RepNotUsed take the workbook branch.
    OfficeSettings.OutputMode = 1;
    Plan(kAdvStoreTable, 10, 3, 9, 1, "Весна", 125);
    // No airing follows for this one, so each of the two tables gets one entry.
    Plan(kAdvStoreTable, 10, 3, 9, 2, "Окна", 7);
    AddReportRow(AdvRow(10, 3, 2024, 9, 1, "Весна", "Магнит", "125/2024", "10.03.2024", "09:00:00",
                        "1", 30));
    ASSERT_TRUE(report.RepNotUsed());
    const TWorkbook book = ReadXlsxFile(station.opened.at(0).string());
    const TSheet& sheet = book.sheets[0];
    // Rows run as follows: period on 1, skipped title on 2, header on 3, the entry on 4, a blank
    // row, then the issued table from row 6.
    EXPECT_EQ(CellText(sheet, 1, 1), "01.03.2024 - 14.03.2024");
    EXPECT_EQ(CellText(sheet, 2, 1), "Пропущенные ролики");
    EXPECT_EQ(CellText(sheet, 3, 4), "Ролик");
    EXPECT_EQ(CellText(sheet, 4, 4), "Окна");
    // The skipped table has two rows: the issued title is on row 2 + 4.
    EXPECT_EQ(CellText(sheet, 6, 1), "Выпущенные ролики");
    EXPECT_EQ(sheet.Find(6, 1)->look.fill, PaletteRgb(10));
    // The issued title is on row 6 and its header on row 7, so the first entry is on row 8.
    EXPECT_EQ(CellText(sheet, 8, 4), "Весна");
    EXPECT_EQ(sheet.columnWidths.at(4), 28);
}

TEST_F(AdvReconciliationTest, ActWorkbookHasItsTitleAndPeriodAboveTheTable)
{
    AddRoll("Весна", "Магнит", 30);
    AddOrder(125, "Агент", "Магнит");
    AddReportRow(AdvRow(10, 3, 2024, 9, 1, "Весна", "Магнит", "125/2024", "10.03.2024", "09:00:00",
                        "1", 30));
    // The act is made from a template, so an empty one-sheet workbook has to lie in the Shape
    // folder before the call.
    TWorkbook templ;
    templ.EnsureSheets(1);
    WriteXlsxFile(templ, (station.Folder("Shape") / "Report_AdvAct.xlsx").string());
    ASSERT_TRUE(report.Act_Of_Collation());
    const TWorkbook book = ReadXlsxFile(station.opened.at(0).string());
    const TSheet& sheet = book.sheets[0];
    // No station line is written here, so the title takes row 1, the period row 2, and the header
    // follows on row 4 after a blank row.
    EXPECT_EQ(sheet.Find(1, 1)->text, "Акт сверки подач роликов");
    EXPECT_EQ(sheet.Find(2, 1)->text, "c 01.03.2024 по 14.03.2024");
    EXPECT_EQ(sheet.Find(4, 1)->text, "Агент");
    EXPECT_EQ(sheet.Find(5, 2)->text, "Магнит");
    // Column 6 is the count, after agent, client, order, roll and length; it must arrive as a
    // number, not as text.
    EXPECT_EQ(sheet.Find(5, 6)->number, 1);
    EXPECT_TRUE(sheet.page.landscape);
    // With an agent and without contractors the client and roll columns widen by half.
    EXPECT_EQ(sheet.columnWidths.at(2), 30);
    // The roll column's 30 times 1.5.
    EXPECT_EQ(sheet.columnWidths.at(4), 45);
}
