/*
 * Drives the repair window as a user would, clicking its buttons and editing its fields, with
 * dialogs scripted and the clock advanced by hand. Most tests write a real table into a temporary
 * folder, damage chosen bytes and put the path in FE, which is enough to start the analysis. They
 * then check the grids, the log and the enabled buttons. After a repair the file itself is read
 * back, through the raw header or through pxlib, so a result shown only on screen does not pass.
 * Damage has to be done before the path is set, because the analysis works on the bytes it loaded.
 */
#include "tablefix/RepairWindow.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "platform/rtl/Clock.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "tablefix/TableFixtures.h"

namespace {

class Form1Test : public testing::Test {
protected:
    std::string Cell(QTableWidget* grid, int row, int column) const
    {
        // A cell that was never given an item yields a null pointer, read here as empty text.
        const auto* item = grid->item(row, column);
        return item ? item->text().toStdString() : std::string();
    }
    // Grid rows under the caption row, counted from 0 like the header grid's.
    std::string Cell(TStringGrid* grid, int row, int column) const
    {
        // Cells takes the column first, so the arguments swap places, and row 0 of the grid is the
        // caption row.
        return grid->Cells(column, row + 1);
    }
    bool LogHas(const std::string& text) const
    {
        return form.Memo->toPlainText().toStdString().find(text) != std::string::npos;
    }

    TempFolder folder;
    // The log's pause per line passes on this clock, not in real time.
    ManualClock clock;
    // Declared before the form, as the scripted dialogs are: members are built in order and
    // destroyed in reverse, so both replacements are in place for the form's whole life.
    ScopedClock scopedClock{clock};
    ScriptedDialogService dialogs;
    ScopedDialogService scoped{dialogs};
    TForm1 form;
};

TEST_F(Form1Test, StartsWithNothingOpen)
{
    EXPECT_EQ(Cell(form.SGHdr, 0, 0), "Размер 1 записи");
    EXPECT_EQ(Cell(form.SGHdr, 8, 0), "Последний блок");
    EXPECT_EQ(form.SGHdr->horizontalHeaderItem(2)->text().toStdString(), "Анализ");
    EXPECT_EQ(form.SGHdr->currentColumn(), 2);
    // Header grid rows count from 0 while HeaderRowCaption and its companions count from 1, so row
    // 4 here is their row 5, the record count. Column 1 holds the stored value and column 2 the
    // analysed one.
    EXPECT_FALSE(form.SGHdr->item(4, 2)->flags() & Qt::ItemIsSelectable);
    for (QPushButton* button :
         {form.ButWrite, form.ButCorrect, form.ButImport, form.ButClearData, form.ButClearStruct})
        EXPECT_FALSE(button->isEnabled());
}

TEST_F(Form1Test, MissingFileIsOnlyReported)
{
    const std::string missing = folder.file("NONE.DB").string();
    form.FE->setText(QString::fromStdString(missing));
    // Typing a path that names no file starts no analysis; the complaint comes only with the
    // button.
    EXPECT_TRUE(form.Memo->toPlainText().isEmpty());
    form.ButAnalyse->click();
    EXPECT_TRUE(LogHas(missing + " not found!"));
    form.ButShow->click();
    EXPECT_EQ(form.SGData->Cells(1, 0), "");
    EXPECT_FALSE(form.ButWrite->isEnabled());
}

TEST_F(Form1Test, ChoosingAFileShowsItsAnalysis)
{
    // A 1 KB block less its 6-byte header has 1018 bytes, room for 84 records of 12. So 300
    // records fill three blocks and leave 48 in a fourth, and a full block's last record starts at
    // 83 * 12 = 996.
    const auto file = WriteFixtureTable(folder.file("SONGS.DB"), {12, 1, 300});
    // Offset 6 is the record count in the file header; the blocks still hold 300 records, so the
    // two columns must differ.
    PatchS32(file, 6, 7);
    form.FE->setText(QString::fromStdString(file.string()));

    EXPECT_EQ(Cell(form.SGHdr, 4, 1), "7");
    EXPECT_EQ(Cell(form.SGHdr, 4, 2), "300");
    EXPECT_EQ(Cell(form.SGHdr, 3, 1), "64 Мб");
    // Four blocks and the caption row.
    EXPECT_EQ(form.SGBlocks->RowCount(), 5);
    EXPECT_EQ(Cell(form.SGBlocks, 1, 0), "2");
    EXPECT_EQ(Cell(form.SGBlocks, 1, 1), "3");
    EXPECT_EQ(Cell(form.SGBlocks, 1, 2), "1");
    EXPECT_EQ(Cell(form.SGBlocks, 1, 3), "996");
    EXPECT_TRUE(LogHas("Неверное количество записей"));
    EXPECT_TRUE(form.ButWrite->isEnabled());
    EXPECT_TRUE(form.ButImport->isEnabled());
    // Only a count is wrong; the links between the blocks are intact, so relinking is not offered.
    EXPECT_FALSE(form.ButClearStruct->isEnabled());
    // Only the counts of the analysed column can be edited.
    EXPECT_TRUE(form.SGHdr->item(4, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(form.SGHdr->item(2, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(form.SGHdr->item(4, 1)->flags() & Qt::ItemIsSelectable);

    form.ButWrite->click();
    EXPECT_TRUE(LogHas("Заголовок таблицы записан"));
    EXPECT_EQ(ReadHeader(file).RecordCount, 300);
    // The write is followed by a new analysis, which brings the stored column up to date.
    EXPECT_EQ(Cell(form.SGHdr, 4, 1), "300");
}

TEST_F(Form1Test, EditedCountIsWritten)
{
    const auto file = WriteFixtureTable(folder.file("SONGS.DB"), {12, 1, 300});
    form.FE->setText(QString::fromStdString(file.string()));
    // Parsing stops at the first character that is not a digit, and the cell is set back to the
    // number that was taken.
    form.SGHdr->item(4, 2)->setText("250x");
    EXPECT_EQ(Cell(form.SGHdr, 4, 2), "250");
    form.ButWrite->click();
    // Checked in the file, because the analysis after the write counts the blocks again and no
    // longer gives 250.
    EXPECT_EQ(ReadHeader(file).RecordCount, 250);
}

TEST_F(Form1Test, RelinkingFromTheWindow)
{
    const auto file = WriteFixtureTable(folder.file("SONGS.DB"), {12, 1, 300});
    // Block 3 now points forward to block 1 instead of 4, so the chain runs 1, 2, 3, 1 without
    // end. The back links 4, 3, 2, 1 are still whole, and the repair takes the order from them.
    PatchBlock(file, 3, {1, 2, 83 * 12});
    form.FE->setText(QString::fromStdString(file.string()));
    ASSERT_TRUE(form.ButClearStruct->isEnabled());
    form.ButClearStruct->click();
    EXPECT_TRUE(LogHas("Сброс структуры выполнен!"));
    // The log says where the original was kept and ends with the repaired table's verdict.
    EXPECT_TRUE(LogHas("Копия таблицы до исправления: " + file.string() + ".bak"));
    EXPECT_TRUE(form.Memo->toPlainText().endsWith("или пустого файла такой же структуры"));
    EXPECT_FALSE(form.ButClearStruct->isEnabled());
    // Row 2 is block 3, whose forward link leads to block 4 again.
    EXPECT_EQ(Cell(form.SGBlocks, 2, 1), "4");
    EXPECT_EQ(PxlibQuantities(file), Quantities(300));
}

TEST_F(Form1Test, ImportAsksFirstAndTakesTheChosenHeader)
{
    const auto file = WriteFixtureTable(folder.file("SONGS.DB"), {12, 1, 300});
    const auto backup = WriteFixtureTable(folder.file("EMPTY.DB"), {12, 1, 0});
    // A record size of 0 makes the header unusable, which disables writing but leaves the import
    // open.
    PatchU16(file, 0, 0);
    form.FE->setText(QString::fromStdString(file.string()));
    EXPECT_FALSE(form.ButWrite->isEnabled());
    ASSERT_TRUE(form.ButImport->isEnabled());

    dialogs.Answer(mrNo);
    form.ButImport->click();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].message.type, mtWarning);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(dialogs.asked()[0].message.text.rfind(
                  "Необходимо выбрать базу точно такой же структуры", 0),
              0u);
    EXPECT_EQ(ReadHeader(file).RecordSize, 0);

    dialogs.Answer(mrYes);
    // Both answers are set before the click, since the dialogs open while it is being handled:
    // first the warning, then the file choice.
    dialogs.AnswerForm([&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName().toStdString(), "ImportDialog");
        static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(backup.string()));
        return mrOk;
    });
    form.ButImport->click();
    EXPECT_TRUE(LogHas("Заголовок таблицы записан"));
    EXPECT_EQ(ReadHeader(file).RecordSize, 12);
    EXPECT_EQ(Cell(form.SGHdr, 4, 2), "300");
    // The import stored the empty table's counts in the file. The 300 in the grid comes from the
    // blocks and reaches the file only with this write.
    form.ButWrite->click();
    EXPECT_EQ(PxlibQuantities(file), Quantities(300));
}

TEST_F(Form1Test, ShowsTheRowsThroughTheEngine)
{
    const auto file = WriteFixtureTable(folder.file("SONGS.DB"), {12, 1, 3});
    form.FE->setText(QString::fromStdString(file.string()));
    form.ButShow->click();
    EXPECT_EQ(form.SGData->RowCount(), 4);
    EXPECT_EQ(form.SGData->Cells(1, 0), "NAME");
    EXPECT_EQ(form.SGData->Cells(2, 0), "QTY");
    // Column 0 numbers the rows from 1, while the fixture numbers its records from 0, so row 3
    // shows R2.
    EXPECT_EQ(form.SGData->Cells(0, 3), "3");
    EXPECT_EQ(form.SGData->Cells(1, 3), "R2");
    EXPECT_EQ(form.SGData->Cells(2, 3), "2");
}

}  // namespace
