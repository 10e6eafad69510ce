/*
 * Drives the minilist window and the dialogs it opens through their own widgets, over the tables
 * of a test station. A test builds its station first, then opens the window with ShowInfoBlocks or
 * constructs a dialog directly. A modal form is answered by a callback, which has to be queued
 * with AnswerForm before the click that opens the form. Results are checked twice where both
 * exist: in the grid cells, addressed as column then row with the headings in row 0, and in the
 * stored rows.
 */
#include "office/minilists/InfoBlocksWindow.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTimeEdit>
#include <QToolButton>

#include "office/minilists/F_CreateMList.h"
#include "office/minilists/F_EditListWindow.h"
#include "office/minilists/F_IMediaPlanWindow.h"
#include "office/minilists/F_MListClearOldWindow.h"
#include "office/minilists/MinilistTestStation.h"
#include "office/shell/AddShapeEditing.h"
#include "office/shell/OfficeLockWaitInForce.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/TypeKeys.h"
#include "platform/ui/Grids.h"
#include "shared/station/ZMCommands.h"

namespace {

// The common starting data: one list, Morning, of type 0 in the category News, holding the strict
// element Sun of 30 s. Rain is in the catalogue but in no list, so the content editor has
// something new to add.
struct WindowStation : MinilistTestStation {
    WindowStation()
    {
        AddElement(kInfoRollsTable, "Weather", "Sun", 30);
        AddElement(kInfoRollsTable, "Weather", "Rain", 20);
        AddList("Morning", 0);
        AddContent("Morning", 0, "Sun", 4);
    }
    ~WindowStation()
    {
        // A window left open by a test would be found by the next one. It is closed and the
        // pending events are run in this destructor, which C++ runs before that of the base
        // station whose tables the window reads.
        if (TFInfoBlocks* window = OpenInfoBlocks())
            window->close();
        QCoreApplication::processEvents();
    }
};

}  // namespace

TEST(InfoBlocksWindow, OpensOnceAndShowsTheLists)
{
    WindowStation station;
    ShowInfoBlocks();
    TFInfoBlocks* window = OpenInfoBlocks();
    ASSERT_NE(window, nullptr);
    ShowInfoBlocks();
    EXPECT_EQ(OpenInfoBlocks(), window) << "a second call focuses the open window";
    // Row 0 holds the headings, so row 1 is the first entry. The chosen list has the single
    // element Sun, which gives the count 1 and the length 00:30.0 below.
    EXPECT_EQ(window->SGCategory->Cells(0, 1), "News");
    EXPECT_EQ(window->ListBlock->Cells(0, 1), "Morning");
    EXPECT_EQ(window->ListBlock->Cells(2, 1), "1");
    EXPECT_EQ(window->ListBlock->Cells(3, 1), "00:30.0");
    EXPECT_EQ(window->SGPList->Cells(0, 1), "Sun");
    EXPECT_EQ(window->SGPList->Cells(2, 1), "Строго");
    // With no schedules stored the hint stays hidden; the next test is the opposite case.
    EXPECT_FALSE(window->PanClear->isVisible());
}

TEST(InfoBlocksWindow, ManyOldSchedulesShowTheHint)
{
    WindowStation station;
    // The station's day is 15 March 2026, so these forty schedules of 1 January are all in the
    // past.
    for (int i = 0; i < 40; ++i)
        station.AddSchedule("Morning", EncodeDate(2026, 1, 1), 0.5, "Sun", 4);
    ShowInfoBlocks();
    EXPECT_TRUE(OpenInfoBlocks()->PanClear->isVisible());
}

TEST(InfoBlocksWindow, CreatingEditingAndDeletingAList)
{
    WindowStation station;
    ShowInfoBlocks();
    TFInfoBlocks* window = OpenInfoBlocks();
    // The callback runs while the click on SBAddBlk is still waiting for the form. It returns the
    // form's own result, so a refused creation would not pass for an accepted one.
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& dialog = static_cast<TFr_CreateMList&>(form);
        // The blanks around the name are there to be trimmed: the grid shows "Evening" afterwards.
        dialog.EName->setText(" Evening ");
        dialog.CBType->setCurrentIndex(3);
        // A start date that must not survive: SBToday replaces it, and had it not, the stored
        // FStartDate below would be that of 2020.
        dialog.EStart->setDate(QDate(2020, 1, 1));
        dialog.SBToday->click();
        dialog.SBYear->click();
        dialog.SBCreate->click();
        return static_cast<TModalResult>(dialog.result());
    });
    window->SBAddBlk->click();
    // The lists are sorted by name, so Evening comes before Morning and takes row 1. The query
    // below is ordered by FName too, which makes its row 0 the same list.
    EXPECT_EQ(window->ListBlock->Cells(0, 1), "Evening");
    // Dates are stored as day numbers: 46096 is 15 March 2026, and 46096 + 365 = 46461.
    EXPECT_EQ(station.Rows(kBlockParmTable, "FStartDate, FEndDate", "FName")[0],
              (std::vector<SqlValue>{SqlValue(int64_t{46096}), SqlValue(int64_t{46461})}))
        << "today and today + 365 days";
    EXPECT_EQ(window->ListBlock->Cells(1, 1), "Анонс");

    // Evening becomes weekly: its dated placement goes after the user agrees.
    station.AddPlacement("Evening", 7, 0.5, EncodeDate(2026, 4, 1));
    // The edit and the deletion below act on the chosen row, here Evening.
    window->ListBlock->SetRow(1);
    station.dialogs.AnswerForm([&station](QDialog& form) {
        auto& dialog = static_cast<TFr_CreateMList&>(form);
        EXPECT_FALSE(dialog.EName->isEnabled());
        dialog.CBType->setCurrentIndex(0);
        // Queued from inside the form's callback, because the question about the placement comes
        // up during the click on SBCreate, while the form is still open.
        station.dialogs.Answer(mrYes);
        dialog.SBCreate->click();
        return static_cast<TModalResult>(dialog.result());
    });
    window->SBEditBlk->click();
    // Saving the new type has removed the only placement; the list itself stays, now shown as a
    // regular one.
    EXPECT_EQ(station.Count(kBlocksTable), 0u);
    EXPECT_EQ(window->ListBlock->Cells(1, 1), "Регулярный");

    // This answers the confirmation of the deletion. Afterwards Morning moves up to row 1 and one
    // parameter row is left.
    station.dialogs.Answer(mrYes);
    window->SBDelBlk->click();
    EXPECT_EQ(window->ListBlock->Cells(0, 1), "Morning");
    EXPECT_EQ(station.Count(kBlockParmTable), 1u);
}

// Adds three elements after Sun, from two tabs of the editor, and checks that closing it with mrOk
// stores them in order and refreshes the count in the window.
TEST(InfoBlocksWindow, TheContentEditorAddsFromTheTabs)
{
    WindowStation station;
    ShowInfoBlocks();
    TFInfoBlocks* window = OpenInfoBlocks();
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& editor = static_cast<TFr_EditList&>(form);
        EXPECT_EQ(editor.SGCat->Cells(0, 1), "Weather");
        EXPECT_EQ(editor.SGRoll->Cells(0, 1), "Rain");
        // The chosen roll is Rain, the first in the sorted list, so it becomes element 2. The next
        // click adds element 3, recognised below by its key 132.
        editor.SBAddRoll->click();
        editor.SBAddShed->click();
        editor.TCKey->setCurrentIndex(3);  // commands
        EXPECT_FALSE(editor.SBAddRnd->isEnabled());
        // On this tab the same button adds the chosen command. It lands in row 4, after Sun, Rain
        // and the element with key 132.
        editor.SBAddRoll->click();
        EXPECT_EQ(editor.SGPList->Cells(0, 4), StudioCommands[0].Caption);
        return mrOk;
    });
    window->SBSet->click();
    EXPECT_EQ(window->ListBlock->Cells(2, 1), "4");
    const auto rows = station.Rows(kSetBlockTable, "FRoll, FKey", "FNumber");
    ASSERT_EQ(rows.size(), 4u);
    // These rows count from 0 without a heading, so rows[1] is the second element. A command is
    // stored in FRoll as a colon followed by its key, which tells it from a roll's name.
    EXPECT_EQ(rows[1][0], SqlValue(std::string("Rain")));
    EXPECT_EQ(rows[2][1], SqlValue(int64_t(132)));
    EXPECT_EQ(rows[3][0], SqlValue(":" + std::string(StudioCommands[0].Key)));
}

TEST(InfoBlocksWindow, ARightPressOnAnElementWithoutItsFileSaysSoInsteadOfPlaying)
{
    WindowStation station;
    ShowInfoBlocks();
    TFInfoBlocks* window = OpenInfoBlocks();
    station.dialogs.AnswerForm([&station](QDialog& form) {
        auto& editor = static_cast<TFr_EditList&>(form);
        // One answer is enough for both calls: row 9 does not exist and must ask nothing. A
        // message from it would raise the count of two checked below.
        station.dialogs.Answer(mrOk);
        editor.PlayElementRow(1);  // "Rain": its file is not in the media folder
        editor.PlayElementRow(9);  // no such row: nothing
        return mrCancel;
    });
    window->SBSet->click();
    // The one message, then the editor's own form (recorded as it closes).
    ASSERT_EQ(station.dialogs.asked().size(), 2u);
    // rfind with position 0 tests that the text begins this way; whatever follows in the message
    // is left open.
    EXPECT_EQ(station.dialogs.asked()[0].message.text.rfind("Файл ролика Rain не найден", 0), 0u);
}

TEST(InfoBlocksWindow, TheMediaPlanPlacesTheChosenList)
{
    WindowStation station;
    // Times are fractions of a day, so 10.0 / 24 is 10:00. It gives the plan its single time row,
    // which is grid row 3, below three heading rows.
    station.AddRow(kBlocksTimeTable, {{"FTime", SqlValue(10.0 / 24)}});
    ShowInfoBlocks();
    TFInfoBlocks* window = OpenInfoBlocks();
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& plan = static_cast<TFr_IMediaPlan&>(form);
        plan.SGMedia->SetCol(2);  // Monday 16 March
        plan.SGMedia->SetRow(3);
        plan.SGMediaDblClick();
        EXPECT_EQ(plan.SGMedia->Cells(2, 3), "X");
        // Column 9 is seven days after column 2, Monday 23 March. Morning is a weekly list, so
        // marking one Monday marks the next as well, yet only one row is stored, as the count at
        // the end shows.
        EXPECT_EQ(plan.SGMedia->Cells(9, 3), "X");
        // The selected cell's minilist and its elements are shown under the grid.
        EXPECT_EQ(plan.SGCurr->Cells(0, 1), "Morning");
        EXPECT_EQ(plan.SGCurr->Cells(3, 1), "00:30.0");
        EXPECT_EQ(plan.SGSets->Cells(0, 1), "Sun");
        EXPECT_EQ(plan.SGSets->Cells(2, 1), "Строго");
        // Moving to a cell without a minilist has to empty both lower grids, or they would go on
        // describing the earlier cell.
        plan.SGMedia->SetCol(3);  // a free cell
        EXPECT_EQ(plan.SGCurr->Cells(0, 1), "");
        EXPECT_EQ(plan.SGSets->Cells(0, 1), "");
        return mrOk;
    });
    window->SBMediaPlan->click();
    EXPECT_EQ(station.Count(kBlocksTable), 1u);
}

// Two lists ended five days ago. Old still has a placement three days ahead and must be kept,
// while Older has none and goes.
TEST(InfoBlocksWindow, TheCleanUpTellsWhichListsItKept)
{
    WindowStation station;
    const double today = EncodeDate(2026, 3, 15);
    station.AddList("Old", 3, 0, today - 5);
    station.AddPlacement("Old", 7, 0.5, today + 3);
    station.AddList("Older", 0, 0, today - 5);
    ShowInfoBlocks();
    TFInfoBlocks* window = OpenInfoBlocks();
    station.dialogs.AnswerForm([&station](QDialog& form) {
        auto& cleanup = static_cast<TF_MListClearOldForm&>(form);
        EXPECT_EQ(cleanup.SGSummary->Cells(1, 4), "2");
        EXPECT_EQ(cleanup.SGLists->Cells(1, 1), "Old");
        // Answers the message that names the kept lists. It is asked during the click on SBDelete,
        // so it has to be queued before it.
        station.dialogs.Answer(mrOk);
        cleanup.SBDelete->click();
        EXPECT_EQ(cleanup.SGSummary->Cells(1, 4), "1");
        return mrOk;
    });
    window->SBClearOld->click();
    const auto& asked = station.dialogs.asked();
    // The message comes first and the clean-up form second, since a form is recorded when it
    // closes.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].message.text.find("Old (назначение на будущий день)"), std::string::npos)
        << "the message was asked while the window was open";
    // Morning and Old remain.
    EXPECT_EQ(station.Count(kBlockParmTable), 2u);
}

// Takes one air time through adding, changing and deleting inside a single opening of the plan, so
// the table ends as empty as it began.
TEST(InfoBlocksWindow, TheMediaPlanEditsItsAirTimes)
{
    WindowStation station;
    ShowInfoBlocks();
    TFInfoBlocks* window = OpenInfoBlocks();
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& plan = static_cast<TFr_IMediaPlan&>(form);
        EXPECT_EQ(plan.Plan.Rows.size(), 0u);
        plan.RAddTime->setTime(QTime(10, 0));
        plan.WAddTime->setTime(QTime(0, 2));
        EXPECT_TRUE(plan.SBAdd->isEnabled());
        plan.SBAdd->click();
        EXPECT_EQ(plan.Plan.Rows.size(), 1u);
        EXPECT_EQ(plan.SGMedia->Cells(0, 3), "10:00:00");
        plan.SGMedia->SetRow(3);
        EXPECT_FALSE(plan.SBAdd->isEnabled()) << "10:00 is in the grid";
        EXPECT_TRUE(plan.SBDelTime->isEnabled());
        // Changing moves the chosen time instead of adding another: row 3 now reads 10:30:00. The
        // row is then chosen again to give the deletion a definite target.
        plan.RAddTime->setTime(QTime(10, 30));
        plan.SBChangeTime->click();
        EXPECT_EQ(plan.SGMedia->Cells(0, 3), "10:30:00");
        plan.SGMedia->SetRow(3);
        plan.SBDelTime->click();
        EXPECT_EQ(plan.Plan.Rows.size(), 0u);
        return mrOk;
    });
    window->SBMediaPlan->click();
    EXPECT_EQ(station.Count(kBlocksTimeTable), 0u);
}

TEST(InfoBlocksWindow, TheCategorySearchChoosesTheCategory)
{
    WindowStation station;
    station.AddList("Evening", 0, 0, 0, "Sport");
    ShowInfoBlocks();
    TFInfoBlocks* window = OpenInfoBlocks();
    EXPECT_EQ(window->ListBlock->Cells(0, 1), "Morning");
    // The search ignores case: "sp" finds Sport, which is in row 2 after News. Choosing the
    // category also reads its lists, so Evening replaces Morning.
    window->FND_Category->setText("sp");
    EXPECT_EQ(window->SGCategory->Row(), 2);
    EXPECT_EQ(window->ListBlock->Cells(0, 1), "Evening");
}

// The fill-up template button opens the advertising editor on the chosen template with the
// button disabled meanwhile; afterwards the list is read again, so a template the editor
// renamed away falls back to "Отсутствует".
TEST(InfoBlocksWindow, TheFillUpTemplateButtonOpensTheEditorAndReadsTheListAgain)
{
    WindowStation station;
    station.AddRow(kAdvAddShapeTable, {{"FName", "Short"}});
    station.AddRow(kAdvAddShapeTable, {{"FName", "Long"}});
    std::vector<std::string> opened;
    // Stands in for the advertising editor: it notes the template it was opened on and renames
    // Long in the table, as a user might.
    AddShapeEditor = [&](const std::string& name) {
        opened.push_back(name);
        station.Exec("UPDATE " + Quoted(kAdvAddShapeTable) +
                     " SET FName = 'Longer' WHERE FName = 'Long'");
    };
    TFr_CreateMList dialog;
    dialog.CBAddShape->setCurrentIndex(dialog.CBAddShape->findText("Long"));
    bool disabledWhileOpen = false;
    // The init capture copies the first hook into edit before the assignment replaces it, so the
    // call goes to the earlier function and not back to this one. The wrapping waits until the
    // dialog exists because it looks at its button.
    AddShapeEditor = [&, edit = AddShapeEditor](const std::string& name) {
        disabledWhileOpen = !dialog.SBEditAddShape->isEnabled();
        edit(name);
    };
    dialog.SBEditAddShape->click();
    // The hook is global and holds references to locals of this test, so it must not outlive them.
    AddShapeEditor = nullptr;
    EXPECT_EQ(opened, (std::vector<std::string>{"Long"}));
    EXPECT_TRUE(disabledWhileOpen);
    EXPECT_TRUE(dialog.SBEditAddShape->isEnabled());
    EXPECT_EQ(dialog.CBAddShape->currentIndex(), 0);
    // findText gives -1 for a missing text and index 0 is the entry for no template, so 1 or more
    // means that the renamed template is really listed.
    EXPECT_GE(dialog.CBAddShape->findText("Longer"), 1);
}

// The fill-up template editor meets its table held by another workplace: the opening fails, and
// the button is not left disabled by it, so that it opens the editor once the table is free.
TEST(InfoBlocksWindow, TheFillUpTemplateButtonOpensTheEditorOnceItsHeldTableIsFree)
{
    const OfficeLockWaitInForce
        wait;  // before the station: a table keeps the wait it was opened with
    WindowStation station;
    station.AddRow(kAdvAddShapeTable, {{"FName", "Short"}});
    int opened = 0;
    // The editor reads the templates first, as the advertising editor does.
    AddShapeEditor = [&opened](const std::string&) {
        // While the table is held this read throws, so the counter below is not reached. That is
        // why one successful opening gives exactly 1 at the end.
        DistinctValues(GetTablePath(kAdvAddShapeTable), "FName");
        ++opened;
    };
    // Clears the global hook on every way out, including the early return of a failed ASSERT,
    // since it refers to the local counter.
    const auto noEditor = qScopeGuard([] { AddShapeEditor = nullptr; });
    TFr_CreateMList dialog;
    {
        // The lock lasts for this block only; the second click comes after it.
        LockingChild otherWorkplace(GetTablePath(kAdvAddShapeTable), F_WRLCK);
        ASSERT_TRUE(otherWorkplace.locked());
        EXPECT_ANY_THROW(dialog.SBEditAddShape->click());
    }
    EXPECT_TRUE(dialog.SBEditAddShape->isEnabled());
    dialog.SBEditAddShape->click();
    EXPECT_EQ(opened, 1);
}

// A block length the minilist's parameters cannot show (beyond the edit's 30 minutes), as
// stored: the parameters opened on it, another field changed and saved, the length stays.
TEST(InfoBlocksWindow, ABlockLengthTheEditCannotShowIsKeptWhenAnotherFieldIsSaved)
{
    WindowStation station;
    station.AddRow(kAdvAddShapeTable, {{"FName", "Short"}});
    // Milliseconds: 45 min is 2,700,000, beyond the 30 minutes the edit can show.
    const int64_t length = 45 * 60 * 1000;
    station.Exec("UPDATE " + Quoted(kBlockParmTable) + " SET FAddShape = 'Short', FSize = " +
                 std::to_string(length) + " WHERE FName = 'Morning'");
    TFr_CreateMList dialog;
    ASSERT_TRUE(dialog.LoadValues("Morning", "News"));
    EXPECT_EQ(dialog.RxBlkTime->time(), QTime(0, 30)) << "the edit's longest";
    dialog.CBRegion->setChecked(true);
    dialog.SBCreate->click();
    // Saving should ask nothing. Anything asked is reported with its text, which explains a
    // refusal better than the comparison below would.
    for (const auto& asked : station.dialogs.asked())
        ADD_FAILURE() << asked.message.text;
    EXPECT_EQ(station.Rows(kBlockParmTable, "FSize, FSRegion", "FName")[0],
              (std::vector<SqlValue>{SqlValue(length), SqlValue(int64_t{1})}));
}

TEST(InfoBlocksWindow, TheBlockLengthShowsWithItsCaptionOnlyForAFillUpTemplate)
{
    WindowStation station;
    station.AddRow(kAdvAddShapeTable, {{"FName", "Short"}});
    TFr_CreateMList dialog;
    // Qt calls a child invisible while its window is hidden, so without this the checks for a
    // visible edit would fail.
    dialog.show();
    QWidget* caption =
        static_cast<QFormLayout*>(dialog.PanParm->layout())->labelForField(dialog.RxBlkTime);
    ASSERT_NE(caption, nullptr);
    // Index 1 is the template and 0 the entry for none. Going from 1 to 0 checks both the showing
    // and the hiding again.
    for (const int chosen : {1, 0}) {
        dialog.CBAddShape->setCurrentIndex(chosen);
        EXPECT_EQ(dialog.RxBlkTime->isVisible(), chosen > 0);
        EXPECT_EQ(caption->isVisible(), chosen > 0);
    }
}

TEST(InfoBlocksWindow, TheActiveDatesAreTakenAsTyped)
{
    WindowStation station;
    TFr_CreateMList dialog;
    dialog.show();
    // Key presses need an active window with the focus, and activation takes effect only when its
    // events are processed.
    dialog.activateWindow();
    QApplication::processEvents();
    // With the Tab reason a Qt date edit selects its first section, so typing starts at the day.
    dialog.EStart->setFocus(Qt::TabFocusReason);
    TypeKeys(*dialog.EStart, "20.04.2026");
    EXPECT_EQ(dialog.EStart->date(), QDate(2026, 4, 20));
}

TEST(InfoBlocksWindow, TheContentNameColumnLeavesTheOtherColumnsInSight)
{
    WindowStation station;
    ShowInfoBlocks();
    TFInfoBlocks* window = OpenInfoBlocks();
    window->resize(1100, 640);  // its size on a screen of 1366 x 768
    QApplication::processEvents();
    for (TStringGrid* grid : {window->ListBlock, window->SGPList}) {
        const TRect last = grid->CellRect(grid->ColCount() - 1, 0);
        // Both checks are needed: a column scrolled out of sight could have an empty rectangle,
        // which would satisfy the right edge check alone.
        EXPECT_GT(last.Width(), 0) << grid->objectName().toStdString();
        EXPECT_LE(last.Right, grid->ClientWidth()) << grid->objectName().toStdString();
        EXPECT_GT(grid->ColWidths(0), 80) << "the name column takes the free width";
    }
}

// The name's heading too: the category column gives the lists the room.
TEST(InfoBlocksWindow, TheColumnsHoldTheirWholeTextsAndStayInSight)
{
    WindowStation station;
    ShowInfoBlocks();
    TFInfoBlocks* window = OpenInfoBlocks();
    window->resize(984, 568);  // its size on a screen of 1024 x 768
    QApplication::processEvents();
    // The heading row is measured in bold, which is usually wider than the grid's own font; a
    // column fitted to the plain width could cut its heading.
    QFont bold = window->SGPList->font();
    bold.setBold(true);
    for (TStringGrid* grid : {window->ListBlock, window->SGPList}) {
        EXPECT_LE(grid->CellRect(grid->ColCount() - 1, 0).Right, grid->ClientWidth())
            << grid->objectName().toStdString();
        for (int col = 0; col < grid->ColCount(); ++col)
            for (int row = 0; row < grid->RowCount(); ++row) {
                const QFontMetrics metrics(row == 0 ? bold : grid->font());
                // Strictly greater, so that each column is at least a pixel wider than its text.
                EXPECT_GT(grid->ColWidths(col),
                          metrics.horizontalAdvance(QString::fromStdString(grid->Cells(col, row))))
                    << grid->objectName().toStdString() << " " << grid->Cells(col, row);
            }
    }
}
