/*
 * Drives the rule editors' windows and pages through their own handlers and checks both what the
 * grids show and what the tables hold. A test fills the station with rows, queues answers for the
 * dialogs to come, then builds a page, calls Init and usually Run, and acts on its controls.
 * Answers have to be queued before the click that opens the dialog, in the order in which the
 * dialogs appear. Hooks and window settings that are global are put back by scope guards. The last
 * test needs no station and checks only how a grid shares its width among columns.
 */
#include <gtest/gtest.h>

#include <fcntl.h>

#include <functional>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include "office/rotation/FFlowCategoryWindow.h"
#include "office/rotation/FPreferenceWindow.h"
#include "office/rotation/FProtectWindow.h"
#include "office/rotation/F_DayPartWindow.h"
#include "office/rotation/Fr_ADJWindow.h"
#include "office/rotation/Fr_DayWindow.h"
#include "office/rotation/RotationGrid.h"
#include "office/rotation/RuleTestSupport.h"
#include "office/rotation/UseCategoryWindow.h"
#include "office/rotation/UseNetBroad.h"
#include "office/shell/AddShapeEditing.h"
#include "office/shell/FDialog.h"
#include "office/shell/OfficeLockWaitInForce.h"
#include "platform/testing/LockingChild.h"
#include "platform/ui/Grids.h"
#include "platform/ui/WindowPlace.h"

namespace {

class RuleWindows : public testing::Test {
protected:
    // The next name prompt is answered with the text.
    void Type(const std::string& text)
    {
        // The text is captured by copy because the answer runs later, when the prompt opens. The
        // cast is unchecked, so the next form has to be a TFDialog.
        station.dialogs.AnswerForm([text](QDialog& form) {
            auto& dialog = static_cast<TFDialog&>(form);
            dialog.MyEdit->setText(QString::fromStdString(text));
            dialog.BtnSaveClick();
            return mrOk;
        });
    }
    RuleStation station;
};

TEST_F(RuleWindows, ClockManagerOpensOnceOnTheMusicHoursAndRunsTheShownTab)
{
    RuleStation::Category("Pop");
    ShowClockManager();
    TFUseNetBroad* window = ClockManager();
    ASSERT_NE(window, nullptr);
    // A second call has to find the open window instead of making another.
    ShowClockManager();
    EXPECT_EQ(ClockManager(), window);
    EXPECT_EQ(window->windowTitle().toStdString(), "Менеджер музыкальных часов");
    EXPECT_EQ(window->PCNetUse->currentIndex(), 2);
    EXPECT_EQ(window->minimumWidth(), TFUseNetBroad::MinWidth + 1);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Two thirds of the screen unless the music hours need more, never past the screen.
    const int screenWidth = screen->availableGeometry().width();
    // On a screen 1500 wide the share is 1000, but a size hint of 1200 raises it to 1200. On a
    // screen 800 wide the same hint is cut to 800. MinWidth + 1 is applied last and so wins over
    // the screen limit.
    EXPECT_EQ(window->width(), std::max(std::min(screenWidth, std::max(screenWidth / 3 * 2, window->sizeHint().width())),
                                        TFUseNetBroad::MinWidth + 1));
    // However narrow the screen, no caption of the slot list is cut: the list scrolls instead.
    window->show();
    // Lets the shown window lay itself out before its column widths are read.
    QCoreApplication::processEvents();
    const TStringGrid& slotList = *window->FrADJ->SGFormat;
    for (int col = 0; col < slotList.ColCount(); ++col)
        EXPECT_GE(slotList.ColWidths(col), CaptionWidth(slotList, col)) << slotList.Cells(col, 0);
    window->PCNetUse->setCurrentIndex(5);
    EXPECT_EQ(window->FrCategory->SGCategory->Cells(1, 1), "Pop");
    // Pop was stored with itself as slip target, and the grid shows such a category as a root.
    EXPECT_EQ(window->FrCategory->SGCategory->Cells(4, 1), kRootText);
    // Leaving the outer tab and coming back must not reset the inner one.
    window->PCCategory->setCurrentIndex(1);
    window->PCNetUse->setCurrentIndex(0);
    window->PCNetUse->setCurrentIndex(5);
    EXPECT_EQ(window->PCCategory->currentIndex(), 1);
    CloseClockManager();
    // Deferred deletions are not carried out by a plain processEvents call here, so they are sent
    // by hand before the manager is expected to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ClockManager(), nullptr);
}

// The manager opens as large as it was closed, however wide the window manager's frame.
TEST_F(RuleWindows, ClockManagerOpensAsLargeAsItWasClosed)
{
    // The window system settings are global, so a copy is kept and put back however the test ends.
    const TWindowSystem saved = WindowSystem();
    const auto restore = qScopeGuard([&] { WindowSystem() = saved; });
    // The frame adds 20 above and 1 below. If the height were saved with the frame and restored
    // without it, each opening would grow by 21: h, h + 21, h + 42.
    WindowSystem().FrameMargins = [](const QWidget&) { return QMargins(1, 20, 1, 1); };
    std::vector<int> heights;
    for (int opening = 0; opening < 3; ++opening) {
        ShowClockManager();
        ASSERT_NE(ClockManager(), nullptr);
        heights.push_back(ClockManager()->height());
        CloseClockManager();
        // The closed window has to be really deleted, so that the next round builds a new one from
        // the saved size.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(heights[1], heights[0]);
    EXPECT_EQ(heights[2], heights[0]);
}

TEST_F(RuleWindows, CategoryPageAddsIntoTheSelectedTargetAndRefusesDuplicates)
{
    RuleStation::Category("Pop");
    TFUseCategory page;
    page.Init();
    page.Run();
    // The selected row is the target, so the new category goes under Pop.
    page.SGCategory->SetRow(1);
    // The spaces around the name are expected to be dropped before it is stored.
    Type(" Gold ");
    page.SBAddCatClick();
    EXPECT_EQ(page.SGCategory->Cells(1, 1), "Gold");
    EXPECT_EQ(page.SGCategory->Cells(4, 1), "Pop");
    EXPECT_EQ(page.SGSlipping->Cells(0, 2), "Pop");
    // Differs from the stored name only in letter case and must still count as a duplicate. The
    // message repeats the spelling just typed.
    Type("gold");
    page.SBAddCatClick();
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Категория gold уже существует!");
}

TEST_F(RuleWindows, MusicHourPageInsertsMovesAndKeepsBlocksOutOfRelayHours)
{
    RuleStation::Category("Pop");
    RuleStation::Category("Rock");
    TFr_ADJ page;
    page.Init();
    Type("Утро");
    page.SBAddBlkClick();
    page.Run();
    EXPECT_EQ(page.ChosenHour(), "Утро");
    // A newly added hour has this choice disabled; switching the hour's type further down enables
    // it.
    EXPECT_FALSE(page.RGType[2]->isEnabled());
    EXPECT_TRUE(page.CBGetDuty->isHidden());
    page.RGType[0]->setChecked(true);
    page.RGTypeClick();
    // Choosing a category in an empty hour stores its first slot; inserting repeats it.
    page.LBCategory->setCurrentRow(0);
    EXPECT_EQ(page.SlotList().size(), 1u);
    // The insertion doubles the Pop slot and the next choice turns the selected row into Rock,
    // giving Rock, Pop. Grid row 1 shows slot 0, since row 0 holds the captions.
    page.SGFormat->SetRow(1);
    page.SBAddPHRClick();
    page.LBCategory->setCurrentRow(1);
    ASSERT_EQ(page.SlotList().size(), 2u);
    EXPECT_EQ(page.SGFormat->Cells(2, 1), "Rock");
    EXPECT_EQ(page.SGFormat->Cells(6, 1), "03:20.0");
    // The running total after two slots of 03:20: 200 s + 200 s = 400 s, which is 06:40.
    EXPECT_EQ(page.SGFormat->Cells(7, 2), "06:40.0");
    // Slot positions count from 0. Moving the first to place 1 turns Rock, Pop into Pop, Rock, and
    // the table is read back by FNumber to prove that the order was stored.
    page.MovePHR(0, 1);
    EXPECT_EQ(RuleStation::Column(kFormatHourTable, "FCategory", "FNumber"),
              (std::vector<std::string>{"Pop", "Rock"}));
    page.TypeBrd[1]->setChecked(true);
    page.TypeBrdClick();
    EXPECT_TRUE(page.RGType[2]->isEnabled());
    THourParams params;
    // The hour is read from the table again, so the new type is known to be stored and not just
    // shown.
    ASSERT_TRUE(ReadHourParams("Утро", params));
    EXPECT_EQ(params.Type, 1);
}

// The fill-up template editor meets its table held by another workplace: the opening fails, and
// the button is not left disabled by it, so that it opens the editor once the table is free.
TEST_F(RuleWindows, TheFillUpTemplateButtonOpensTheEditorOnceItsHeldTableIsFree)
{
    const OfficeLockWaitInForce wait;  // before the table is first opened: it keeps its wait
    CreateTable(GetTablePath(kAdvAddShapeTable), kAdvAddShapeTable);
    int opened = 0;
    // The editor reads the templates first, as the advertising editor does.
    AddShapeEditor = [&opened](const std::string&) {
        // Building the table object reads the table and throws while the lock is held, so the
        // counter below grows only when an opening succeeds.
        const TRuleTable templates(kAdvAddShapeTable);
        ++opened;
    };
    // The hook refers to a local counter and must not outlive it, even when an assertion leaves
    // the test early.
    const auto noEditor = qScopeGuard([] { AddShapeEditor = nullptr; });
    TFr_ADJ page;
    page.Init();
    Type("Блок");
    page.SBAddBlkClick();
    page.Run();
    ASSERT_TRUE(page.SBEditAddShape->isEnabled());
    {
        LockingChild otherWorkplace(GetTablePath(kAdvAddShapeTable), F_WRLCK);
        ASSERT_TRUE(otherWorkplace.locked());
        // The handler is called directly because an exception must not travel through Qt's signal
        // delivery.
        EXPECT_ANY_THROW(page.SBEditAddShapeClick());
    }
    EXPECT_TRUE(page.SBEditAddShape->isEnabled());
    // A click on a disabled button does nothing, so the count of 1 also proves that the button was
    // left enabled.
    page.SBEditAddShape->click();
    EXPECT_EQ(opened, 1);
}

TEST_F(RuleWindows, DayPartEditorStoresTheHoursForbidden)
{
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& editor = static_cast<TF_DayPart&>(form);
        // Column 1 is the first hour and row 1 the first day, so the double click forbids one hour
        // of FDOW0.
        editor.SGDPart->SetCol(1);
        editor.SGDPart->SetRow(1);
        editor.SGDPartDblClick();
        EXPECT_EQ(editor.SGDPart->Cells(1, 1), "Х");
        editor.BtnSaveClick();
        return editor.result();
    });
    ShowDayPartEditor("Утро");
    // A day is a mask of 24 bits, one per hour, where a set bit means allowed. Forbidding the
    // first hour clears bit 0: 0xFFFFFF becomes 0xFFFFFE, and the other days stay full.
    EXPECT_EQ(RuleStation::Rows(kDayPartTable, "FName, FDOW0, FDOW1, FDOW6"),
              (std::vector<std::vector<SqlValue>>{
                  {"Утро", int64_t{0xFFFFFE}, int64_t{0xFFFFFF}, int64_t{0xFFFFFF}}}));
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& editor = static_cast<TF_DayPart&>(form);
        // Marks column 24 on all seven rows, but the editor is then cancelled, so the stored masks
        // must not change.
        editor.SGDPart->SetSelection({24, 1, 24, 7});
        editor.SetRegion(false);
        return mrCancel;
    });
    ShowDayPartEditor("Утро");
    // Opening the editor again on the same name must not add a second row.
    EXPECT_EQ(RuleStation::Rows(kDayPartTable, "FDOW0").size(), 1u);
    EXPECT_EQ(RuleStation::Rows(kDayPartTable, "FDOW0")[0][0], SqlValue(int64_t{0xFFFFFE}));
}

TEST_F(RuleWindows, AirWeekPageRefusesDatesPastTheReservedRange)
{
    RuleStation::AddRow(
        kPatternsTable,
        {{"FName", std::string("Day")}, {"FHour", int64_t{0}}, {"FNameHour", std::string("")}});
    TFr_Day page;
    page.Init();
    page.ViewDays();
    // This template stays selected for the whole test: it goes to the added date and later to the
    // row that is double-clicked.
    page.SGPattern->SetRow(1);
    // One day past the last date accepted, which is tried next.
    Type("16.12.2099");
    page.SBAddClick();
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Дата введена неправильно. Сутки не добавлены");
    Type("15.12.2099");
    page.SBAddClick();
    EXPECT_EQ(page.SGWeek->Cells(0, 8), "15.12.2099");
    EXPECT_EQ(page.SGWeek->Cells(1, 8), "Day");
    page.SGWeek->SetRow(3);
    page.SGWeekDblClick();
    EXPECT_EQ(page.SGWeek->Cells(1, 3), "Day");
}

TEST_F(RuleWindows, PreferenceTemplateIsBornWithItsFirstGroupAndCondition)
{
    RuleStation::AddRow(kUseStyleTable, {{"FName", std::string("Рок")}, {"FType", int64_t{1}}});
    TFr_Preference page;
    page.Init();
    page.Run();
    // The answers are used up in order: the template's name, its first group's name, then the
    // condition editor, which is cancelled.
    Type("Бодрый");
    Type("Главная");
    station.dialogs.Answer(mrCancel);
    page.SBAddShapeClick();
    // Cancelling the last of the three dialogs must leave no half-made template, even though both
    // names were given.
    EXPECT_TRUE(ReadPrefTemplates().empty());
    // The first attempt used up its answers, so all three are queued again.
    Type("Бодрый");
    Type("Главная");
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& editor = static_cast<TFr_EditPref&>(form);
        editor.LBox->setCurrentRow(0);
        editor.SBSaveClick();
        return editor.result();
    });
    page.SBAddShapeClick();
    EXPECT_EQ(page.SGShape->Cells(0, 1), "Бодрый");
    EXPECT_EQ(page.SGPref->Cells(0, 1), "Стиль");
    EXPECT_EQ(page.SGPref->Cells(2, 1), "Рок");
    // The only condition of a group cannot be deleted.
    EXPECT_FALSE(page.SBDel->isEnabled());
}

TEST_F(RuleWindows, ProtectionPageCreatesTheCommonSetAndClearsARuleByDelete)
{
    TFr_Protect page;
    page.Init();
    page.Run();
    // No row was added for the common set, so the page itself has to provide it.
    EXPECT_EQ(page.SGShape->Cells(0, 1), kCommonProtect);
    EXPECT_EQ(page.SGProtect->Cells(1, 1), "10");
    EXPECT_TRUE(page.PC1->isTabVisible(2));
    page.SGProtect->SetRow(1);
    page.MainDelete();
    EXPECT_EQ(page.SGProtect->Cells(1, 1), "-");
    // Grid row 1 shows element 0 of the set. A stored 0 means the rule is off, and the grid shows
    // it as "-".
    EXPECT_EQ(ReadProtect(kCommonProtect).Values[0], 0);
    Type("Новая защита");
    page.SBAddShapeClick();
    EXPECT_EQ(page.Current().Name, "Новая защита");
    // This tab goes with the common set only, while deletion is open for an ordinary one.
    EXPECT_FALSE(page.PC1->isTabVisible(2));
    EXPECT_TRUE(page.SbDelShape->isEnabled());
}

TEST_F(RuleWindows, FloatingPageAddsAndMovesMembers)
{
    RuleStation::Category("A");
    RuleStation::Category("B");
    TFr_Flow page;
    page.Init();
    Type("Поток");
    page.SBAddGroupClick();
    EXPECT_EQ(page.SGGroups->Cells(1, 1), "Поток");
    // Rows 1, 2, 1 add A, B and A again, as a group may hold the same category twice.
    for (int row : {1, 2, 1}) {
        page.SGCategory->SetRow(row);
        page.SGMembers->SetRow(page.SGMembers->RowCount() - 1);
        page.SBAddCatClick();
    }
    // A category goes in before the selected member: B before A, then A before that A.
    EXPECT_EQ(page.SGMembers->Cells(0, 1), "B");
    EXPECT_EQ(page.SGMembers->Cells(0, 3), "A");
    // Takes the third member to the front: B, A, A becomes A, B, A.
    page.DropMember(2, 0);
    EXPECT_EQ(RuleStation::Column(kCatCombyTable, "FCategory", "FNumber"),
              (std::vector<std::string>{"A", "B", "A"}));
}

// A value each window's control cannot show, as stored (out of the spin box's range): the
// window opened on it, another field changed and saved, the value stays as stored.
TEST_F(RuleWindows, AStoredValueAControlCannotShowIsKeptWhenAnotherFieldIsSaved)
{
    // The common set's first rule with 300 stored in one of its numbers, the other number
    // changed on the page and saved; the first number as stored then.
    const auto protection = [](std::array<int32_t, kProtectCodes + 1> TProtect::*stored,
                               QSpinBox* TFr_Protect::*other) {
        ViewNameProtect();
        TProtect protect = ReadProtect(kCommonProtect);
        (protect.*stored)[0] = 300;
        // A spin box limits what it is given to its range, so 300 shows as 255. A page that wrote
        // all its controls back would store 255 here, though the user never touched that field.
        StoreProtect(protect, 0);
        TFr_Protect page;
        page.Init();
        page.Run();
        page.SGProtect->SetRow(1);
        page.Main_SetView();
        (page.*other)->setValue(20);
        page.MainSave();
        return (ReadProtect(kCommonProtect).*stored)[0];
    };
    const struct {
        const char* what;
        std::function<int()> saveAnother;  // stores the value, saves another field, reads it
        int stored;
    } cases[] = {
        {"category priority (0..255)",
         [] {
             RuleStation::Category("Pop");
             // Category stores "P" as the protection name, and this row gives that name a set.
             RuleStation::AddRow(kProtectTable, {{"FName", std::string("P")}});
             RuleStation::Exec("UPDATE \"" + GetTablePath(kUseStyleTable) +
                               "\" SET FPriority = 300, FSlipping = 9999");
             TFUseCategory page;
             page.Init();
             page.Run();
             page.SGCategory->SetRow(1);
             page.SGCategoryClick();
             page.CBHidden->setChecked(true);
             page.SBSaveClick();
             EXPECT_EQ(RuleStation::Column(kUseStyleTable, "FHidden").at(0), "1")
                 << "the other field saved";
             return std::stoi(RuleStation::Column(kUseStyleTable, "FPriority").at(0));
         },
         300},
        {"music hour's wait for the meeting (0..3600 s)",
         [] {
             RuleStation::AddRow(kHourTable, {{"FName", std::string("Утро")},
                                              {"FType", int64_t{0}},
                                              {"FMeetWait", int64_t{5000}}});
             TFr_ADJ page;
             page.Init();
             page.Run();
             // Flipping the box guarantees a change whatever state was loaded; setting the state
             // it already has would signal nothing.
             page.CBRegion->setChecked(!page.CBRegion->isChecked());
             return std::stoi(RuleStation::Column(kHourTable, "FMeetWait").at(0));
         },
         5000},
        {"protection depth (0..255)",
         [&] { return protection(&TProtect::Values, &TFr_Protect::RXPenalty); }, 300},
        {"protection penalty (1..255)",
         [&] { return protection(&TProtect::Penalties, &TFr_Protect::RSValue); }, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case works on a station of its own, because the results are read from the first row
        // of a table and the check below looks at this station's dialogs.
        RuleStation fresh;
        EXPECT_EQ(c.saveAnother(), c.stored);
        // None of these saves should ask or report anything, so any dialog is a failure.
        for (const auto& asked : fresh.dialogs.asked())
            ADD_FAILURE() << asked.message.text;
    }
}

}  // namespace

TEST(RuleGridColumns, SharesKeepEveryCaptionWholeAndStayProportionalWhenRoomAllows)
{
    struct Case {
        int width;
        bool captionsBind;
    };
    // At 260 wide about 229 is left beside the first column, and a quarter of that is too little
    // for the long caption, so there the captions override the shares.
    for (const Case& c : {Case{900, false}, Case{260, true}}) {
        TStringGrid grid;
        grid.SetColCount(4);
        grid.SetRowCount(2);
        grid.SetFixedRows(1);
        grid.SetFixedCols(0);
        for (const auto& [col, caption] : {std::pair{0, "№"}, {1, "Категория"}, {2, "Альтернативный фильтр"}, {3, "Защита"}})
            grid.SetCells(col, 0, caption);
        grid.SetColWidths(0, 30);
        grid.resize(c.width, 200);
        // A share of 0 leaves the first column at the 30 set above.
        KeepColPercents(grid, {0, 50, 25, 25});
        grid.show();
        QCoreApplication::processEvents();
        for (int col = 1; col < 4; ++col)
            EXPECT_GE(grid.ColWidths(col), CaptionWidth(grid, col)) << c.width << " " << col;
        EXPECT_EQ(grid.ColWidths(0), 30);
        if (!c.captionsBind) {
            // Nothing binds: the columns keep their per cents of what the fixed column leaves.
            const int free = grid.ClientWidth() - 31;
            EXPECT_EQ(grid.ColWidths(1), free * 50 / 100 - 1);
            EXPECT_EQ(grid.ColWidths(3), free * 25 / 100 - 1);
        }
    }
}
