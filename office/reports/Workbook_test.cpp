/*
 * Checks cell values, shared looks, row shifts with their merges and names, and the sheet's
 * limits, each test on a sheet or book of its own so that their order does not matter.
 */
#include "office/reports/Workbook.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A missing cell and an empty one both give an empty string here; a test that must tell them apart
// calls Find itself.
std::string TextAt(const TSheet& sheet, int row, int col)
{
    const auto cell = sheet.Find(row, col);
    return cell ? std::string(cell->text) : std::string();
}

}  // namespace

TEST(Workbook, CellsKeepTheirLastValueAndTextsStayWhole)
{
    TSheet sheet;
    sheet.SetText(2, 3, "первый");
    sheet.SetNumber(2, 1, 4.5);
    sheet.SetText(2, 3, std::string(300, 'x'));  // a text set again replaces the first
    // The 15 bytes are 4 for the first word, 1 zero and 10 for the second. Without the length the
    // string would already end at the zero and the cut in SetText would go untested.
    sheet.SetText(1, 1, std::string("до\0после", 15));
    EXPECT_EQ(TextAt(sheet, 2, 3), std::string(300, 'x'));
    EXPECT_EQ(sheet.Find(2, 1)->kind, TCell::Kind::Number);
    EXPECT_EQ(sheet.Find(2, 1)->number, 4.5);
    EXPECT_EQ(sheet.Find(2, 1)->text, "");
    EXPECT_EQ(TextAt(sheet, 1, 1), "до");  // a text ends at a zero byte, as the file keeps it
    sheet.SetNumber(2, 3, 7);
    EXPECT_EQ(sheet.Find(2, 3)->text, "");
    EXPECT_FALSE(sheet.Find(2, 2));
    EXPECT_FALSE(sheet.Find(9, 1));
    // The cells of a row come in the order of their columns, whatever the order they came.
    ASSERT_EQ(sheet.Rows().size(), 2u);
    ASSERT_EQ(sheet.Rows()[1].size(), 2u);
    EXPECT_EQ(sheet.Rows()[1][0].col, 1);
    EXPECT_EQ(sheet.Rows()[1][1].col, 3);
}

TEST(Workbook, EqualLooksAreKeptOnce)
{
    TSheet sheet;
    for (int row = 1; row <= 1000; ++row)
        sheet.ChangeLook(sheet.At(row, 1), [](TCellLook& look) { look.bold = true; });
    sheet.ChangeLook(sheet.At(1, 2), [](TCellLook& look) { look.numberFormat = "0.0"; });
    EXPECT_EQ(sheet.LookCount(), 3u);  // the default, bold, and the number format
    EXPECT_TRUE(sheet.Find(1000, 1)->look.bold);
    EXPECT_EQ(sheet.Find(1, 2)->look.numberFormat, "0.0");
    EXPECT_FALSE(sheet.Find(1, 2)->look.bold);
}

TEST(Workbook, LookChangerChangesEachLookOnce)
{
    TSheet sheet;
    sheet.ChangeLook(sheet.At(1, 1), [](TCellLook& look) { look.italic = true; });
    sheet.At(1, 2);
    sheet.At(1, 3);
    int changes = 0;
    TLookChanger changer(sheet, [&changes](TCellLook& look) {
        ++changes;
        look.fontSize = 9;
    });
    // The lambda holds changer by reference, because ForRowCells takes its visitor by value and
    // the table of changed looks must stay with the one object.
    sheet.ForRowCells(1, 1, 3, [&](int, TCell& cell) { changer(cell); });
    // Three cells but two looks: italic in column 1, and the default shared by columns 2 and 3.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(sheet.Find(1, 1)->look.italic);
    for (int col = 1; col <= 3; ++col)
        EXPECT_EQ(sheet.Find(1, col)->look.fontSize, 9);
}

TEST(Workbook, InsertedAndDeletedRowsMoveCellsMergesAndNames)
{
    TWorkbook book;
    book.EnsureSheets(1);
    TSheet& sheet = book.sheets[0];
    sheet.SetText(1, 1, "над");
    sheet.SetText(3, 1, "под");
    sheet.merges.push_back({3, 1, 3, 4});
    book.AddName("Below", 0, {3, 1});
    // Five rows go in before row 2, so row 3 becomes 8 for the text, the merge and the name, while
    // row 1 stays.
    book.InsertRows(0, 2, 5);
    EXPECT_EQ(TextAt(sheet, 1, 1), "над");
    EXPECT_EQ(TextAt(sheet, 8, 1), "под");
    EXPECT_EQ(sheet.merges[0], (TCellArea{8, 1, 8, 4}));
    EXPECT_EQ(book.FindName("below")->cell.row, 8);
    book.DeleteRow(0, 1);
    EXPECT_EQ(TextAt(sheet, 7, 1), "под");
    EXPECT_EQ(TextAt(sheet, 1, 1), "");
    EXPECT_EQ(book.FindName("Below")->cell.row, 7);
    // Since row 1 went, the merge spans row 7 alone, so it goes together with that row.
    book.DeleteRow(0, 7);
    EXPECT_TRUE(sheet.merges.empty());
    EXPECT_FALSE(book.FindName("Below"));
    EXPECT_EQ(TextAt(sheet, 7, 1), "");
}

TEST(Workbook, CellsOutsideTheSheetsLimitsAreRefused)
{
    TSheet sheet;
    EXPECT_THROW(sheet.At(0, 1), std::out_of_range);
    EXPECT_THROW(sheet.At(1, kMaxSheetCol + 1), std::out_of_range);
    EXPECT_THROW(sheet.At(kMaxSheetRow + 1, 1), std::out_of_range);
    EXPECT_NO_THROW(sheet.At(1, kMaxSheetCol));
    TCellAddress cell;
    EXPECT_TRUE(ParseCellReference("$XFD$1048576", cell));
    EXPECT_FALSE(ParseCellReference("A1048577", cell));
    // XFE is column 16385, one past the last.
    EXPECT_FALSE(ParseCellReference("XFE1", cell));
}
