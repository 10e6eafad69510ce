/*
 * Runs the text import form on small files written into a folder of the test station. SetUp makes
 * a good list, a list whose two lines are both unusable, a file of another type and a folder named
 * like a list, plus one base song and one old working row. The tests pick files through ShowFiles
 * and the search box, as the tree and the user would. They then compare the working table, the
 * messages and the form's result after a good, an empty and a missing file.
 */
#include "office/dayedit/Fr_ImportPG.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>

#include <fstream>

#include "office/dayedit/DayEditTestStation.h"
#include "platform/ui/Grids.h"

namespace {

namespace fs = std::filesystem;
using V = SqlValue;

const TDateTime kDay = EncodeDate(2026, 3, 16);

class TextImportFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OfficeSettings.Music = "\\";
        folder = station.home.path() / "lists";
        fs::create_directories(folder / "sub.txt");  // a folder is no file
        // The names differ in the case of first letter and extension, so the listing has to ignore
        // case both when it filters and when it sorts.
        Write("b_day.TXT", "1 1 \\A.MP3\n");
        // Hour 24 is outside 0 to 23 and the second line has no hour at all, so this file yields
        // two problems and no row.
        Write("Another.txt", "24 1 \\A.MP3\nnonsense\n");
        Write("c.mp3", "");
        RotationStation::AddRow(kBaseSongTable, {{"FName", V(std::string("Alpha"))},
                                                 {"FPath", V(std::string("\\A.MP3"))}});
        // The row lies on the day before kDay: it survives a refused import and is gone after a
        // good one.
        DayEditStation::AddHour(kEditListTable, kDay - 1, 3, {{"\\KEPT.MP3", "Kept"}});
    }

    void Write(const std::string& name, const std::string& text)
    {
        // Binary mode keeps the line ends as written here. The stream is a temporary, so the file
        // is closed when the statement ends.
        std::ofstream(folder / name, std::ios::binary) << text;
    }

    std::vector<std::string> Names(const TFrm_ImportPG& form)
    {
        std::vector<std::string> names;
        for (int r = 1; r < form.SGFiles->RowCount(); ++r)
            names.push_back(form.SGFiles->Cells(0, r));
        return names;
    }

    DayEditStation station;
    fs::path folder;
};

TEST_F(TextImportFormTest, TheFolderListsItsTextFilesAndTheSearchPicksOne)
{
    TFrm_ImportPG form(kDay);
    EXPECT_EQ(form.EDate->text().toStdString(), "16.03.2026");
    form.ShowFiles(folder.string() + "/");
    EXPECT_EQ(Names(form), (std::vector<std::string>{"Another.txt", "b_day.TXT"}));
    EXPECT_EQ(form.ChosenFile(), folder.string() + "/Another.txt");
    form.EFind->setText("B");
    EXPECT_EQ(form.ChosenFile(), folder.string() + "/b_day.TXT");
    form.EFind->setText("AN");  // only above the selection
    EXPECT_EQ(form.ChosenFile(), folder.string() + "/Another.txt");
}

TEST_F(TextImportFormTest, TheFileColumnsShareTheListsWidthBeforeAFolderIsChosen)
{
    TFrm_ImportPG form(kDay);
    form.resize(900, 500);
    form.show();
    // Lets the resize of the first showing reach the form's event filter before the widths are
    // read.
    QApplication::processEvents();
    const QFontMetrics metrics(form.SGFiles->font());
    for (int col = 0; col < 2; ++col)
        EXPECT_GT(form.SGFiles->ColWidths(col),
                  metrics.horizontalAdvance(QString::fromStdString(form.SGFiles->Cells(col, 0))))
            << col;
    // The two columns fill at least nine tenths of the list; a client width of 500 asks for 450.
    EXPECT_GE(form.SGFiles->ColWidths(0) + form.SGFiles->ColWidths(1),
              form.SGFiles->ClientWidth() * 9 / 10);
}

TEST_F(TextImportFormTest, AFileWithoutAnyRowLeavesTheWorkingDayAndListsItsLines)
{
    TFrm_ImportPG form(kDay);
    form.ShowFiles(folder.string() + "/");
    // Both answers are queued in the order of the windows: first the warning, then the problem
    // list, whose grid has a heading and two lines.
    station.dialogs.Answer(mrOk);
    station.dialogs.AnswerForm([](QDialog& problems) {
        EXPECT_EQ(problems.findChild<TStringGrid*>()->RowCount(), 3);
        return mrOk;
    });
    form.SBImportClick();
    ASSERT_GE(station.dialogs.asked().size(), 2u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Импорт выполнен неверно. Файл пуст или неверного формата");
    EXPECT_EQ(station.dialogs.asked()[1].formName, "FR_ImportProblems");
    EXPECT_EQ(DayEditStation::DayRows(kEditListTable, kDay - 1),
              (std::vector<std::string>{"3/0/\\KEPT.MP3"}));
    EXPECT_EQ(form.result(), 0);
}

TEST_F(TextImportFormTest, AGoodFileReplacesTheWorkingDayAndClosesTheForm)
{
    TFrm_ImportPG form(kDay);
    form.ShowFiles(folder.string() + "/");
    form.EFind->setText("b");
    form.SBImportClick();
    // One message and no second window: a file without problems does not bring up the problem
    // list.
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Импорт завершен. Импортировано 1 записей");
    EXPECT_EQ(form.result(), mrOk);
    // The file says position 1 and the table holds 0, as positions are stored from zero.
    EXPECT_EQ(DayEditStation::DayRows(kEditListTable, kDay),
              (std::vector<std::string>{"1/0/\\A.MP3"}));
    EXPECT_EQ(DayEditStation::RowCount(kEditListTable), 1u);
}

TEST_F(TextImportFormTest, AMissingFileEndsTheImportWithoutTouchingTheDay)
{
    TFrm_ImportPG form(kDay);
    form.ShowFiles(folder.string() + "/");
    // The file goes after it was chosen, so the form still holds its path and the reading itself
    // has to fail.
    fs::remove(folder / "Another.txt");
    form.SBImportClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Импорт завершен аварийно");
    EXPECT_EQ(DayEditStation::RowCount(kEditListTable), 1u);
}

}  // namespace
