/*
 * Drives the real dialog through a scripted dialog service. Each test first queues a function with
 * AnswerForm, then calls ShowEditDayViewForm; the function works the form's widgets and returns
 * the modal result. The checks look at the global views and the ini file afterwards. The fixture
 * starts from an empty temporary folder, so the views begin as the defaults.
 */
#include "office/assembly/FEditDayView.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>

#include "platform/rtl/IniFile.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/station/TablePaths.h"

namespace {

// dialogs is declared before scope_, so the service exists when the scope takes it and outlives
// the scope at the end. The views are loaded after the folders are set, since Load reads the ini
// file found through them.
class EditDayViewForm : public ::testing::Test {
protected:
    EditDayViewForm() : scope_(dialogs)
    {
        SetTableFolders({folder.path().string(), folder.path().string()});
        EditDayViews.Load();
    }
    ~EditDayViewForm() override { SetTableFolders({}); }

    TempFolder folder;
    ScriptedDialogService dialogs;

private:
    ScopedDialogService scope_;
};

TEST_F(EditDayViewForm, EditsACopyAndSavesBothViews)
{
    dialogs.AnswerForm([](QDialog& dialog) {
        auto& form = static_cast<TFEditDayViewForm&>(dialog);
        EXPECT_EQ(form.SetBlk->rowCount(), 5);  // A40 B30 C30 D E
        EXPECT_EQ(form.SetBlk->item(0, 2)->text().toStdString(), "40%");
        // The catalogue has 15 columns and the brief view uses five of them.
        EXPECT_EQ(form.CBAdd->count(), 10);
        form.SetBlk->setCurrentCell(0, 1);
        EXPECT_FALSE(form.SBUp->isEnabled());
        form.WidthEdit->setValue(3);  // below 5 counts as 5
        // The selection moves along with A, so A is now the second row.
        form.SBDown->click();         // A after B
        form.SetBlk->setCurrentCell(4, 1);
        form.SBDelete->click();  // E goes
        EXPECT_EQ(form.SetBlk->rowCount(), 4);
        // Deleting E made it the first missing column in catalogue order, and the refilled list
        // has its first entry chosen.
        form.SBAdd->click();  // the first missing column: E again, at the end
        EXPECT_EQ(form.CBAdd->count(), 10);
        form.TabC->setCurrentIndex(1);
        form.SetBlk->setCurrentCell(0, 1);
        form.SBDelete->click();
        form.SBSave->click();
        return mrOk;
    });
    EXPECT_TRUE(ShowEditDayViewForm(nullptr));
    EXPECT_EQ(EditDayViews.Views[0], "B30 A5 C30 D E ");
    // The extended view loses its first column although the brief one was edited before it: each
    // tab keeps its own copy and one save stores both.
    EXPECT_EQ(EditDayViews.Views[1], "B20 C20 D E G H I J15 K15 L10 ");
    TIniFile ini(DataBaseIniFile());
    EXPECT_EQ(ini.ReadString("EditDayShow", "NetView_0", ""), "B30 A5 C30 D E");
}

// A share below the 5 % a share is edited to (3 %, as another program stored it): the row
// chosen, another column deleted and the views saved, the share stays as stored.
TEST_F(EditDayViewForm, AShareTheEditCannotShowIsKeptWhenAnotherColumnIsSaved)
{
    TIniFile(DataBaseIniFile()).WriteString("EditDayShow", "NetView_0", "A3 B30 C30 D E");
    EditDayViews.Load();
    dialogs.AnswerForm([](QDialog& dialog) {
        auto& form = static_cast<TFEditDayViewForm&>(dialog);
        form.SetBlk->setCurrentCell(0, 1);
        // isVisibleTo tells whether the edit would show together with the form, so the check does
        // not need the form on the screen.
        EXPECT_TRUE(form.WidthEdit->isVisibleTo(&form));
        form.SetBlk->setCurrentCell(4, 1);
        form.SBDelete->click();
        // Choosing the row again loads 3 into the edit, and this must not count as an edit that
        // raises it to 5.
        form.SetBlk->setCurrentCell(0, 1);
        form.SBSave->click();
        return mrOk;
    });
    EXPECT_TRUE(ShowEditDayViewForm(nullptr));
    EXPECT_EQ(TIniFile(DataBaseIniFile()).ReadString("EditDayShow", "NetView_0", ""),
              "A3 B30 C30 D");
}

TEST_F(EditDayViewForm, ClosingWithoutSavingDropsTheEdits)
{
    dialogs.AnswerForm([](QDialog& dialog) {
        auto& form = static_cast<TFEditDayViewForm&>(dialog);
        form.SetBlk->setCurrentCell(0, 1);
        form.SBDelete->click();
        return mrCancel;
    });
    EXPECT_FALSE(ShowEditDayViewForm(nullptr));
    EXPECT_EQ(EditDayViews.Views[0], "A40 B30 C30 D E ");
}

TEST_F(EditDayViewForm, TheLastColumnStays)
{
    dialogs.AnswerForm([](QDialog& dialog) {
        auto& form = static_cast<TFEditDayViewForm&>(dialog);
        // Four rounds bring the five columns down to one; in the last two the button is disabled
        // and the click does nothing.
        for (int i = 0; i < 6; ++i) {
            form.SetBlk->setCurrentCell(0, 1);
            form.SBDelete->click();
        }
        EXPECT_EQ(form.SetBlk->rowCount(), 1);
        EXPECT_FALSE(form.SBDelete->isEnabled());
        return mrCancel;
    });
    ShowEditDayViewForm(nullptr);
}

}  // namespace
