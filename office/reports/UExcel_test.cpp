/*
 * Drives the workbook report functions from outside and checks the cells, files and messages that
 * result. A test that needs a workbook first creates a ReportTestStation, which supplies the
 * folders and records dialogs and opened files, then opens a template or starts a blank workbook.
 * The calls after that act on the one program-wide workbook and its current sheet, so their order
 * matters. Results are mostly read straight from memory through ExcelWorkbook; the output test
 * instead reads the written file back, because ExcelShow releases the workbook.
 */
#include "office/reports/UExcel.h"

#include <gtest/gtest.h>

#include "office/reports/ReportTestStation.h"
#include "office/reports/XlsxFile.h"

namespace {

// Reads from whichever sheet is current, so an earlier ExcelSelectSheet changes what the same row
// and column return. The result is empty when no workbook is open; tests that dereference it
// directly count on the cell being there.
std::optional<TCellView> CellAt(int row, int col)
{
    const TWorkbook* workbook = ExcelWorkbook();
    if (!workbook)
        return std::nullopt;
    // The sheet index counts from 0, while row and col count from 1.
    return workbook->sheets[static_cast<size_t>(ExcelCurrentSheet())].Find(row, col);
}

// A template with the named cells "Title" (B2) and "Table" (A4) on its first sheet and a
// line below the table that must move down with inserted rows.
void WriteTemplate(const std::filesystem::path& file)
{
    TWorkbook workbook;
    workbook.EnsureSheets(2);
    TSheet& sheet = workbook.sheets[0];
    sheet.SetText(1, 1, "Отчет");
    sheet.ChangeLook(sheet.At(1, 1), [](TCellLook& look) { look.bold = true; });
    // Row 5 lies directly under the "Table" cell in row 4, so any row inserted for the table shows
    // up as a shift of this text.
    sheet.SetText(5, 1, "Подпись");
    sheet.columnWidths[2] = 30;
    workbook.AddName("Title", 0, {2, 2});
    workbook.AddName("Table", 0, {4, 1});
    // Sheet index 1 here is the sheet that ExcelSelectSheet calls number 2.
    workbook.AddName("ATable", 1, {3, 1});
    WriteXlsxFile(workbook, file.string());
}

}  // namespace

TEST(UExcel, TemplateIsFoundAsXlsxInTheTemplateFolderAndItsNamedCellsLeadToTheirCells)
{
    ReportTestStation station;
    WriteTemplate(station.Folder("Shape") / "Report_Test.xlsx");
    // The name is asked for with the old extension and found as .xlsx.
    ASSERT_TRUE(ExcelOpenTemplate("Report_Test.xlt"));
    int row = 0, col = 0;
    // The template spells the name "Title"; the lower-case request proves that the lookup ignores
    // case.
    ASSERT_TRUE(ExcelFindName("title", row, col));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 2);
    EXPECT_FALSE(ExcelFindName("Missing", row, col));
    EXPECT_FALSE(ExcelFindName("", row, col));
    // A name of another sheet is found only on that sheet.
    EXPECT_FALSE(ExcelFindName("ATable", row, col));
    ExcelSelectSheet(2, "");
    EXPECT_TRUE(ExcelFindName("ATable", row, col));
    // The second sheet is current by now, so the heading is read from sheet 0 directly instead of
    // through CellAt.
    const auto heading = ExcelWorkbook()->sheets[0].Find(1, 1);
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text, "Отчет");
    EXPECT_TRUE(heading->look.bold);
}

TEST(UExcel, MissingTemplateIsReportedAndNothingStarts)
{
    ReportTestStation station;
    EXPECT_FALSE(ExcelOpenTemplate("Report_None"));
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Выполнение невозможно: не найден шаблон Report_None.xlsx");
    EXPECT_EQ(ExcelWorkbook(), nullptr);
}

TEST(UExcel, DamagedTemplateIsReportedByName)
{
    ReportTestStation station;
    // The file exists under the expected name, so the lookup succeeds and the failure comes from
    // reading its content.
    station.home.write("Shape/Report_Bad.xlsx", "not a zip archive");
    EXPECT_FALSE(ExcelOpenTemplate("Report_Bad"));
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    // Only the prefix and the file name are checked, which leaves the wording of the reader's own
    // reason free.
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("MS Excel: "), std::string::npos);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("Report_Bad.xlsx"), std::string::npos);
}

TEST(UExcel, ExportGridTypesEachColumnByItsFormat)
{
    ReportTestStation station;
    ASSERT_TRUE(ExcelStart(1, "", "", 3));
    TReportGrid grid(4, 3, 1, 0);
    const std::vector<std::vector<std::string>> rows = {
        {"Дата", "Время", "Длина", "Имя"},
        {"01.02.2024", "07:30", "75:03.2", "=SUM(A1)"},
        {"нет даты", "", "", "125/2024"},
    };
    // SetCells takes the column first, the reverse of the row-first order of the sheet functions.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            grid.SetCells(c, r, rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
    // Three formats for four columns: the last column has none, so its values stay text with an
    // empty number format. The grid starts at sheet row 2, so grid row r lands in sheet row r + 2.
    ExcelExportGrid(grid, {8, 6, 5}, 2, 1, false, true, 15, 9);

    struct Case {
        int row, col;
        TCell::Kind kind;
        std::string text;
        double number;
        std::string format;
    };
    // Times are fractions of a day: 07:30 is 7.5 / 24 = 0.3125, and 75:03.2 is 75 * 60 + 3.2 =
    // 4503.2 seconds, divided by 86400. A column's format is set on its data cells even when the
    // value is empty or stays text.
    const Case cases[] = {
        {2, 1, TCell::Kind::Text, "Дата", 0, ""},  // titles stay text
        {3, 1, TCell::Kind::Number, "", EncodeDate(2024, 2, 1), "dd.mm.yyyy"},
        {3, 2, TCell::Kind::Number, "", 7.5 / 24, "hh:mm"},
        {3, 3, TCell::Kind::Number, "", 4503.2 / 86400, "[mm]:ss.0"},  // minutes run on
        {3, 4, TCell::Kind::Text, "=SUM(A1)", 0, ""},                  // never a formula
        {4, 1, TCell::Kind::Text, "нет даты", 0, "dd.mm.yyyy"},        // unreadable stays text
        {4, 2, TCell::Kind::Empty, "", 0, "hh:mm"},
        {4, 4, TCell::Kind::Text, "125/2024", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.row << "," << c.col);
        const auto cell = CellAt(c.row, c.col);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->kind, c.kind);
        EXPECT_EQ(cell->text, c.text);
        // A tolerance of 1e-9 day is under a tenth of a millisecond.
        EXPECT_NEAR(cell->number, c.number, 1e-9);
        EXPECT_EQ(cell->look.numberFormat, c.format);
        EXPECT_EQ(cell->look.fontSize, 9);
    }
    // The title row is filled and framed.
    EXPECT_EQ(CellAt(2, 4)->look.fill, PaletteRgb(15));
    EXPECT_EQ(CellAt(2, 4)->look.edges[ceRight].lineStyle, 1);
    EXPECT_FALSE(CellAt(3, 4)->look.fill.has_value());
}

TEST(UExcel, ExportWithRowInsertionMovesTheTemplateRowsBelowDown)
{
    ReportTestStation station;
    WriteTemplate(station.Folder("Shape") / "Report_Test.xlsx");
    ASSERT_TRUE(ExcelOpenTemplate("Report_Test"));
    int row = 0, col = 0;
    ASSERT_TRUE(ExcelFindName("Table", row, col));
    TReportGrid one(2, 1);
    ExcelExportGrid(one, {}, row, col, true, true, 15, 9);
    EXPECT_EQ(CellAt(5, 1)->text, "Подпись");  // a one-row grid inserts nothing
    TReportGrid grid(2, 3);
    // Three grid rows need two more than the one already in the template, so the text below moves
    // from row 5 to row 7.
    ExcelExportGrid(grid, {}, row, col, true, true, 15, 9);
    EXPECT_EQ(CellAt(7, 1)->text, "Подпись");
}

TEST(UExcel, PutTextKeepsTextAndStylesAddUp)
{
    ReportTestStation station;
    ASSERT_TRUE(ExcelStart(1, "", "", 3));
    // The leading apostrophe is dropped from the stored text.
    ExcelPutText(1, 1, "'Ролик", 3, 0, 12, 1);
    ExcelPutText(1, 2, "+7", 0, 0, 0, 0);
    ExcelPutNumber(2, 1, 3.14159, 2, 0, 0, 0, 2);
    // Style 2 adds italic to the bold already set. The zeros for colour and size change nothing,
    // so colour 3 and size 12 must survive this call.
    ExcelFormatRange(1, 1, 1, 1, 2, 0, 0, 0);
    EXPECT_EQ(CellAt(1, 1)->text, "Ролик");
    // Cell looks hold red in the high byte, unlike the Windows colour values, where palette index
    // 3 is 0x0000FF.
    EXPECT_EQ(CellAt(1, 1)->look.fontColor, 0xFF0000u);
    EXPECT_EQ(CellAt(1, 1)->look.fontSize, 12);
    EXPECT_TRUE(CellAt(1, 1)->look.bold);
    EXPECT_TRUE(CellAt(1, 1)->look.italic);
    EXPECT_EQ(CellAt(1, 2)->text, "+7");
    EXPECT_EQ(CellAt(2, 1)->kind, TCell::Kind::Number);
    EXPECT_EQ(CellAt(2, 1)->look.numberFormat, "0.00");
}

TEST(UExcel, SheetsAreAddedAndNamedWithTheThirtyOneCharacterRule)
{
    ReportTestStation station;
    ASSERT_TRUE(ExcelStart(1, "", "", 3));
    // The workbook started with three sheets; selecting number 4 adds the missing one.
    ExcelSelectSheet(4, std::string(31, 'a'));
    EXPECT_EQ(ExcelWorkbook()->sheets.size(), 4u);
    EXPECT_EQ(ExcelCurrentSheet(), 3);
    EXPECT_EQ(ExcelWorkbook()->sheets[3].name, std::string(31, 'a'));
    // A name of 31 characters is kept whole, but one of 32 is cut to 30, not 31.
    ExcelSelectSheet(1, std::string(32, 'b'));
    EXPECT_EQ(ExcelWorkbook()->sheets[0].name, std::string(30, 'b'));
}

TEST(UExcel, BordersFollowTheLineModes)
{
    ReportTestStation station;
    ASSERT_TRUE(ExcelStart(1, "", "", 3));
    ExcelSetBorders(1, 1, 3, 3, 1, 1, 1, 1, 1, 1, 1, 5);
    EXPECT_EQ(CellAt(1, 2)->look.edges[ceTop], (TCellEdge{1, 2, 5}));
    // Inner lines keep the colour they had outside the double mode.
    EXPECT_EQ(CellAt(2, 2)->look.edges[ceTop], (TCellEdge{1, 2, 0}));
    // Only the inner horizontal lines are drawn here, and in the double mode they do take the
    // colour passed.
    ExcelSetBorders(1, 1, 3, 3, 1, 0, 0, 0, 0, 0, 9, 5);
    EXPECT_EQ(CellAt(2, 2)->look.edges[ceTop], (TCellEdge{-4119, 4, 5}));
    // A weight of 9 ends up as 4 in the cell.
    ExcelRangeBorders(5, 5, 5, 5, 1, 9, 1);
    EXPECT_EQ(CellAt(5, 5)->look.edges[ceLeft], (TCellEdge{1, 4, 1}));
}

TEST(UExcel, PaletteConversions)
{
    EXPECT_EQ(ColorToExcelIndex(0x000080), 9);
    EXPECT_EQ(ColorToExcelIndex(0x0000FF), 3);
    // A colour without a palette match gives index 2, and so does the next value, which is
    // negative as a signed number.
    EXPECT_EQ(ColorToExcelIndex(0x123456), 2);
    EXPECT_EQ(ColorToExcelIndex(static_cast<int32_t>(0xFF000000u)), 2);
    EXPECT_EQ(ColorToExcelIndex(0x40FFFF), 19);
    EXPECT_EQ(ExcelIndexToColor(0), 0x000000);
    // Index 57 is just past the 56 palette colours and gives white, while index 0 gives black.
    EXPECT_EQ(ExcelIndexToColor(57), 0xFFFFFF);
    EXPECT_EQ(ExcelIndexToColor(3), 0x0000FF);
}

TEST(UExcel, ShowWritesTheWorkbookIntoTheOutputFolderAndOpensIt)
{
    ReportTestStation station;
    WriteTemplate(station.Folder("Shape") / "Report_Test.xlsx");
    ASSERT_TRUE(ExcelOpenTemplate("Report_Test"));
    ExcelPutText(2, 2, "Отчет об эфире", 0, 0, 0, 1);
    ExcelMerge(2, 2, 2, 4);
    // Margins come in the order left, bottom, right, top. They are given in centimetres and stored
    // in inches, so the left one becomes 2 / 2.54, about 0.787.
    ExcelPageSetup(2, 2, 1.5, 1, 1);
    ASSERT_TRUE(ExcelShow());
    EXPECT_EQ(ExcelWorkbook(), nullptr);
    ASSERT_EQ(station.opened.size(), 1u);
    const std::filesystem::path file = station.opened[0];
    // The name joins the template's name and a time stamp, so this literal holds only while the
    // station keeps the clock fixed.
    EXPECT_EQ(file, station.Folder("Bases") / "Output" / "Report_Test_240315100000.xlsx");
    const TWorkbook back = ReadXlsxFile(file.string());
    ASSERT_GE(back.sheets.size(), 1u);
    const auto title = back.sheets[0].Find(2, 2);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text, "Отчет об эфире");
    EXPECT_TRUE(title->look.bold);
    EXPECT_EQ(back.sheets[0].merges, (std::vector<TCellArea>{{2, 2, 2, 4}}));
    EXPECT_TRUE(back.sheets[0].page.landscape);
    EXPECT_NEAR(back.sheets[0].page.left.value_or(0), 2 / 2.54, 1e-6);
    EXPECT_NEAR(back.sheets[0].columnWidths.at(2), 30, 1e-6);
    EXPECT_EQ(back.sheets[0].Find(5, 1)->text, "Подпись");
}

TEST(UExcel, UnwritableOutputFolderIsReportedAndNothingIsOpened)
{
    ReportTestStation station;
    // The output folder's place is taken by a file.
    station.home.write("Bases/Output", "");
    ASSERT_TRUE(ExcelStart(1, "Отчет", "", 1));
    EXPECT_FALSE(ExcelShow());
    EXPECT_TRUE(station.opened.empty());
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    // The system's reason in the user's words.
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Не удалось записать отчет: " + station.Folder("Bases/Output").string() +
                  ": в пути вместо папки файл");
}

TEST(UExcel, AnOutputFolderWithoutWritePermissionIsToldAsSuch)
{
    ReportTestStation station;
    const std::filesystem::path output = station.Folder("Bases") / "Output";
    ASSERT_TRUE(ExcelStart(1, "Отчет", "", 1));
    {
        // The inner block ends the read-only scope before the folder is inspected below.
        const ReadOnlyFolderScope readOnly(station.home.path(), output);
        EXPECT_FALSE(ExcelShow());
    }
    EXPECT_TRUE(station.opened.empty());
    // A failed write must leave no partial file behind.
    EXPECT_TRUE(std::filesystem::is_empty(output));
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Не удалось записать отчет: нет права записи в папку " + output.string());
}
