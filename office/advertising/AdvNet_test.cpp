/*
 * Drives the weekly grid and the windows opened from it by calling their click handlers, or by
 * real clicks, and checks both what the windows show and what the tables then hold. The fixture
 * points the program's global settings at a test station and puts them back afterwards. Dialogs
 * are answered by handlers and answers queued on the station before the click that needs them, so
 * the order of those lines matters in every test that uses them.
 */
#include "office/advertising/AdvNet.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>

#include <set>

#include "office/advertising/AdvMain.h"
#include "office/advertising/AdvTestStation.h"
#include "office/advertising/EAdsBlk.h"
#include "office/advertising/FAdvFollow.h"
#include "office/advertising/FAdvShift.h"
#include "office/advertising/FrAdvShape.h"
#include "office/shell/FDialog.h"
#include "office/shell/OfficeLockWaitInForce.h"
#include "office/shell/OfficeSettings.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/TypeKeys.h"
#include "platform/ui/Grids.h"
#include "platform/ui/GuardedApplication.h"
#include "shared/ErrorReport.h"
#include "shared/ZMSetIni.h"
#include "shared/station/AdvFollow.h"

namespace {

// Block times and lengths are in milliseconds.
constexpr int32_t Minute = 60000;
constexpr int32_t Hour = 60 * Minute;

// Members are built before the constructor's body runs, so `bases_` holds the setting as it was
// before a test changes it.
class AdvNetWindowTest : public ::testing::Test {
protected:
    AdvNetWindowTest()
    {
        ZMIni.IniFileName = (station.home.path() / "station.ini").string();
        OfficeSettings.Advertisting = station.AdvFolder();
    }
    ~AdvNetWindowTest() override
    {
        // The window is closed in the destructor's body, while the station it works on still
        // exists; members go only after the body.
        CloseAdvManager();
        ZMIni.IniFileName.clear();
        OfficeSettings.Bases = bases_;
    }
    // Opens the advertising manager and brings its grid page to the front. The window owns the
    // page. Rows a test expects to see at once are written before this call.
    TAdvNet& Grid()
    {
        ShowAdvManager();
        TFAdvMain& window = *AdvManagerWindow();
        window.PC->setCurrentWidget(window.TabNet);
        return *window.TabNet;
    }

    OfficeLockWaitInForce wait;  // before the station: a table keeps the wait it was opened with
    AdvTestStation station;
    std::string bases_ = OfficeSettings.Bases;
};

// Follows one template from the editor into the week, then moves its blocks twice: all of them by
// minute, and later a single one. A placement added in between shows that placements travel with
// their block.
TEST_F(AdvNetWindowTest, ATemplateMadeInTheEditorIsPlacedOverTheWeekAndMoved)
{
    TAdvNet& grid = Grid();
    EXPECT_EQ(grid.Day(), 0) << "16.03.2026 is a Monday";
    // The handler runs inside SBEditShapeClick, when the modal editor opens, and its result closes
    // the editor.
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& editor = static_cast<TFrAdvShape&>(form);
        EXPECT_TRUE(editor.AddShape("Утро", false));
        editor.ESize->setTime(QTime(0, 2, 30));
        EXPECT_TRUE(editor.Modified());
        EXPECT_TRUE(editor.SBSaveClick());
        return mrOk;
    });
    grid.SBEditShapeClick();
    ASSERT_EQ(grid.Shapes().size(), 1U);
    EXPECT_EQ(grid.Shapes()[0].FSize, 2 * Minute + 30000);

    // Hours 8 to 10 on seven weekdays make the 21 blocks of the message; the grid shows one
    // weekday and so three rows.
    station.dialogs.AnswerForm([this](QDialog& form) {
        auto& dialog = static_cast<TEAdsBlkForm&>(form);
        dialog.SEFirst->setValue(8);
        dialog.SELast->setValue(10);
        dialog.LBShapes->setCurrentRow(0);
        dialog.CBMode->setCurrentIndex(0);
        dialog.CBModeShape->setCurrentIndex(1);
        // Creating blocks ends in a message while the dialog is still open, so its answer is
        // queued from inside the handler.
        station.dialogs.Answer(mrOk);
        dialog.SBCreateClick();
        EXPECT_EQ(station.dialogs.asked().back().message.text, "Блоков добавлено 21, изменено 0.");
        return mrCancel;
    });
    grid.SBAddClick();
    ASSERT_EQ(grid.Rows().size(), 3U);
    EXPECT_EQ(grid.Rows()[0].Shapes[1], "Утро") << "the mourning template";
    // Cells takes the column first, then the row. Row 0 is the heading, so the first block is in
    // row 1.
    EXPECT_EQ(grid.SGBlocks->Cells(0, 1), "08:00:00");
    EXPECT_EQ(grid.SGBlocks->Cells(1, 1), "02:30");
    EXPECT_EQ(grid.SGBlocks->Cells(4, 1), "Утро");

    // A placement at 09:00 on the station's Monday, in the second of the three blocks.
    AdvTestStation::AddPlacement(kAdvBlockTable, "Спот", station.Today(), 1, 2026, 1, 9.0 / 24);
    station.dialogs.AnswerForm([this](QDialog& form) {
        auto& dialog = static_cast<TFAdvShiftForm&>(form);
        // The three blocks all start at minute 0, so the list offers a single minute to move.
        EXPECT_EQ(dialog.LBMinutes->count(), 1);
        dialog.LBMinutes->setCurrentRow(0);
        dialog.SETo->setValue(15);
        EXPECT_TRUE(dialog.SBExec->isEnabled());
        station.dialogs.Answer(mrOk);
        dialog.SBExecClick();
        EXPECT_EQ(station.dialogs.asked().back().message.text, "Перенос выполнен");
        return mrCancel;
    });
    grid.SBShiftClick();
    EXPECT_EQ(grid.SGBlocks->Cells(0, 2), "09:15:00");
    // 9 * 3,600,000 + 15 * 60,000 = 33,300,000 ms: the placement has followed its block to 09:15.
    EXPECT_EQ(std::get<int64_t>(AdvTestStation::Rows(kAdvBlockTable, "FTime")[0][0]),
              9 * Hour + 15 * Minute);

    // The block is 2:30 long and the next one now starts at 10:15. Placed at 10:14 it would last
    // until 10:16:30 and is refused; at 09:45 it ends at 09:47:30 and fits.
    grid.SGBlocks->SetRow(2);
    grid.SETime->setTime(QTime(10, 14));
    EXPECT_TRUE(grid.SBChangeTime->isVisibleTo(&grid));
    station.dialogs.Answer(mrOk);
    grid.SBChangeTimeClick();
    EXPECT_NE(station.dialogs.asked().back().message.text.find("перекрывает блок в 10:15:00"),
              std::string::npos);
    grid.SETime->setTime(QTime(9, 45));
    grid.SBChangeTimeClick();
    EXPECT_EQ(grid.SGBlocks->Cells(0, 2), "09:45:00");
    EXPECT_EQ(std::get<int64_t>(AdvTestStation::Rows(kAdvBlockTable, "FTime")[0][0]),
              9 * Hour + 45 * Minute);
}

// A template whose announcement group is gone from the station (or whose fill order has no
// item): the editor shows each as such, and a save of a new length alone keeps them.
TEST_F(AdvNetWindowTest, ATemplatesChoiceTheEditorCannotShowIsKeptBySaving)
{
    // The template is written before the editor is built, so that the editor finds it in the
    // table.
    TAdvShapeRec shape = NewAdvShape("Утро");
    shape.FAnn = "Пропавшая";
    WriteAdvShape(shape);
    TFrAdvShape editor;
    editor.SelectShape("Утро");
    // Index -1 means no item is selected; the lost name appears only as the placeholder.
    EXPECT_EQ(editor.CBAnn->currentIndex(), -1);
    EXPECT_EQ(editor.CBAnn->placeholderText().toStdString(), "Пропавшая (нет в списке)");
    editor.ESize->setTime(QTime(0, 2, 30));
    ASSERT_TRUE(editor.SBSaveClick());
    // Read from the table again, since the editor's own copy would not prove what was stored.
    TAdvShapeList stored;
    LoadAdvShapes(stored);
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].FSize, 2 * Minute + 30000);
    EXPECT_EQ(stored[0].FAnn, "Пропавшая");
}

// A button that opens a window, pressed while another workplace holds the table the window
// reads as it opens: the opening fails with the error report, and the button is not left
// disabled by it, so that it opens the window once the table is free.
TEST_F(AdvNetWindowTest, AButtonWhoseWindowMetAHeldTableOpensItOnceTheTableIsFree)
{
    TAdvNet& grid = Grid();
    // Both forms are built while the tables are still free; only the windows opened from them meet
    // the lock.
    TEAdsBlkForm creator;
    TFrAdvShape templates;
    struct Case {
        const char* what;
        QPushButton* button;
        TStationTable held;  // the table the window reads as it opens
        const char* window;  // the window's object name
        bool modal;
    };
    const Case cases[] = {
        {"the grid's hard fillers", grid.SBHard, kAdvShapeTable, "FAdvHard", false},
        {"the grid's template editor", grid.SBEditShape, kAdvShapeTable, "FrAdvShape", true},
        {"the block creator's template editor", creator.SBEditShape, kAdvShapeTable, "FrAdvShape",
         true},
        {"the template editor's fill-up templates", templates.SBEditAddShape, kAdvAddShapeTable,
         "Fr_AdvAddShapeForm", true},
    };
    // Has to exist before the first click, as the loop waits for its message.
    TErrorReport report("ZMOffice", TGuardedApplication::Instance());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The lock is held by another process, because fcntl locks of one process do not
            // conflict with each other. The inner braces end the hold before the second click.
            LockingChild otherWorkplace(AdvTablePath(c.held), F_WRLCK);
            ASSERT_TRUE(otherWorkplace.locked());
            ClickCentre(*c.button);
            // The message appears from the event loop, so the events are processed until it is
            // there.
            ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
            EXPECT_NE(report.MessageText().find("занята другим рабочим местом"), std::string::npos)
                << report.MessageText();
            // Closed here so that the next case waits for a message of its own.
            report.Window()->close();
            EXPECT_TRUE(c.button->isEnabled());
        }
        std::string opened;
        // A modal window keeps the click from returning, so its handler is queued first and notes
        // the name. A window that is not modal is looked for among the top-level widgets after the
        // click.
        if (c.modal)
            station.dialogs.AnswerForm([&opened](QDialog& form) {
                opened = form.objectName().toStdString();
                return mrCancel;
            });
        ClickCentre(*c.button);
        if (!c.modal) {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->objectName() == c.window && window->isVisible()) {
                    opened = c.window;
                    window->close();
                }
        }
        EXPECT_EQ(opened, c.window);
        EXPECT_TRUE(c.button->isEnabled());
    }
}

// Two blocks of 20 minutes are created in hour 10, the second at minute 30, and the second is then
// moved to times where it cannot stand.
TEST_F(AdvNetWindowTest, TheGridRefusesBlocksThatDoNotFit)
{
    TAdvShapeRec shape = NewAdvShape("Длинный");
    shape.FSize = 20 * Minute;
    WriteAdvShape(shape);
    TAdvNetBulk bulk;
    bulk.FirstHour = 10;
    bulk.LastHour = 10;
    bulk.Shape = "Длинный";
    bulk.Days = 1;
    TAdvShapeList shapes;
    LoadAdvShapes(shapes);
    CreateAdvNetBlocks(bulk, shapes);
    bulk.Minute = 30;
    CreateAdvNetBlocks(bulk, shapes);
    TAdvNet& grid = Grid();
    ASSERT_EQ(grid.Rows().size(), 2U);
    grid.SGBlocks->SetRow(2);
    grid.SETime->setTime(QTime(10, 15));
    // At 10:15 the moved block would start before the earlier one has ended, so the change is
    // answered with an error.
    station.dialogs.Answer(mrOk);
    grid.SBChangeTimeClick();
    EXPECT_EQ(station.dialogs.asked().back().message.type, mtError);
    EXPECT_NE(station.dialogs.asked().back().message.text.find("перекрывает блок в 10:15:00"),
              std::string::npos)
        << station.dialogs.asked().back().message.text;
    // A refused change leaves the row at its old time.
    EXPECT_EQ(grid.Rows()[1].FTime, 10 * Hour + 30 * Minute);

    // 23:50 plus 20 minutes ends at 00:10 of the next day.
    grid.SETime->setTime(QTime(23, 50));
    station.dialogs.Answer(mrOk);
    grid.SBChangeTimeClick();
    EXPECT_NE(station.dialogs.asked().back().message.text.find("после полуночи"),
              std::string::npos);
}

// The checks share one editor and one template, so the order counts: the refused save leaves the
// stored template as it was for the comparison after it.
TEST_F(AdvNetWindowTest, TheTemplateEditorKeepsItsRules)
{
    WriteAdvShape(NewAdvShape("Дневной"));
    // A block at noon (0.5 of a day) that uses the template; it is the reason the deletion at the
    // end is refused.
    AdvTestStation::AddRow(kAdvNetTable, {{"FDayOfWeek", SqlValue(int64_t{0})},
                                          {"FTime", SqlValue(0.5)},
                                          {"FAdvShape", SqlValue(std::string("Дневной"))}});
    TFrAdvShape editor;
    // The template is found although the name is written in capitals.
    editor.SelectShape("ДНЕВНОЙ");
    ASSERT_TRUE(editor.Work());
    editor.CBAlways->setChecked(true);
    EXPECT_TRUE(editor.CBNoFree1->isVisibleTo(&editor));
    editor.CBNoFree1->setChecked(true);
    editor.CBAlways->setChecked(false);
    // Clearing CBAlways resets the dependent flag in the record and does not merely hide its check
    // box.
    EXPECT_FALSE(editor.Work()->FNoFree1)
        << "no stings left out of a block that does not go out empty";
    EXPECT_FALSE(editor.CBNoFree1->isVisibleTo(&editor));
    EXPECT_FALSE(editor.GBFree->isVisibleTo(&editor));
    editor.RxDeniedMode->item(0)->setCheckState(Qt::Checked);
    editor.RxDeniedMode->item(5)->setCheckState(Qt::Checked);
    // Each item is one bit of the mask: items 0 and 5 give 1 + 32 = 33.
    EXPECT_EQ(editor.Work()->FDenied, 33);

    // The reserve equals the block's length of 3:00. It has to be shorter, so equality is already
    // refused.
    editor.EAddReserv->setTime(QTime(0, 3, 0));
    station.dialogs.Answer(mrOk);
    EXPECT_FALSE(editor.SBSaveClick());
    EXPECT_EQ(station.dialogs.asked().back().message.text,
              "Резерв добивки (03:00) не меньше длины блока (03:00): роликам не остается времени");
    TAdvShapeList stored;
    LoadAdvShapes(stored);
    // The whole record is compared, so the denied modes ticked above must not have reached the
    // table either.
    EXPECT_EQ(stored[0], NewAdvShape("Дневной")) << "nothing half-stored";

    station.dialogs.Answer(mrOk);
    // Template names that differ only in case count as the same name.
    EXPECT_FALSE(editor.AddShape("дневной", false));
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Шаблон дневной уже существует!");

    station.dialogs.Answer(mrOk);
    editor.SBDelClick();
    EXPECT_TRUE(station.dialogs.asked().back().message.text.starts_with(
        "Удалить шаблон нельзя: он используется в "));
    EXPECT_EQ(editor.Shapes().size(), 1U);
}

// An order is a number for one arrangement of the digits 0 to 3, counted in ascending order from 0
// for 0123; FollowCode gives the arrangement as a decimal number.
TEST_F(AdvNetWindowTest, TheFillOrderPickerMovesTypesAndKeepsColours)
{
    TFAdvFollow picker(0);
    // Row 1 is the first type. The selection moves with it, so three clicks take it to the last of
    // the four places, where SBDown is disabled.
    picker.SG->SetRow(1);
    picker.SBDownClick();
    picker.SBDownClick();
    picker.SBDownClick();
    EXPECT_EQ(picker.Order(), 9) << "0123 with the first type moved last is 1230";
    EXPECT_FALSE(picker.SBDown->isEnabled());
    picker.SBUpClick();
    EXPECT_EQ(FollowCode(picker.Order()), 1203);

    // Order 4 is 0312. Moving its second type up gives 3012, which reaches the caller's variable
    // only when the window closes with mrOk.
    int order = 4;
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& window = static_cast<TFAdvFollow&>(form);
        window.SG->SetRow(2);
        window.SBUpClick();
        return mrCancel;
    });
    ShowAdvFollow(order);
    EXPECT_EQ(order, 4) << "closed without saving";
    station.dialogs.AnswerForm([](QDialog& form) {
        auto& window = static_cast<TFAdvFollow&>(form);
        window.SG->SetRow(2);
        window.SBUpClick();
        return mrOk;
    });
    ShowAdvFollow(order);
    EXPECT_EQ(FollowCode(order), 3012);
}

}  // namespace

namespace {

// Goes through a filter's whole life: set by hand, saved under a name, applied again, changed,
// refused as a duplicate and deleted.
TEST_F(AdvNetWindowTest, TheFilterPanelHidesHoursAndColoursAndKeepsNamedTemplates)
{
    // The filter templates are kept in Mediaplan.ini in this folder; the fixture's destructor
    // restores the setting.
    OfficeSettings.Bases = station.home.path().string();
    WriteAdvShape(NewAdvShape("Дневной"));
    for (const auto& [time, color] : {std::pair{10.0 / 24, 255}, std::pair{11.0 / 24, 65280}})
        AdvTestStation::AddRow(kAdvNetTable, {{"FDayOfWeek", SqlValue(int64_t{0})},
                                              {"FTime", SqlValue(time)},
                                              {"FColor", SqlValue(int64_t{color})},
                                              {"FAdvShape", SqlValue(std::string("Дневной"))}});
    TAdvNet& grid = Grid();
    ASSERT_EQ(grid.Rows().size(), 2U);
    ASSERT_EQ(grid.RXFColor->count(), 2);
    // The colours are listed from the highest down, so item 1 is the colour 255 of the 10:00
    // block.
    EXPECT_EQ(grid.RXFColor->item(0)->data(Qt::UserRole).toInt(), 65280) << "highest first";

    grid.SBFilter->click();
    EXPECT_TRUE(grid.PanFilter->isVisibleTo(&grid));
    grid.RXFColor->item(1)->setCheckState(Qt::Unchecked);
    // Applies the changed check marks to the rows.
    grid.ViewBlocks();
    ASSERT_EQ(grid.Rows().size(), 1U);
    EXPECT_EQ(grid.Rows()[0].FColor, 65280);

    station.dialogs.AnswerForm([](QDialog& form) {
        auto& dialog = static_cast<TFDialog&>(form);
        dialog.MyEdit->setText(QString::fromUtf8("Без красного"));
        dialog.BtnSaveClick();
        return mrOk;
    });
    grid.SBCreateFilterClick();
    ASSERT_EQ(grid.LBFilters->count(), 1);
    const auto ini = station.home.path() / "Mediaplan.ini";
    // A template stores the colours that are hidden, not the ones shown.
    EXPECT_EQ(ReadNetFilterTemplate(ini, "Без красного").HiddenColors, (std::set<int32_t>{255}));

    grid.SBFilter->click();
    EXPECT_FALSE(grid.PanFilter->isVisibleTo(&grid));
    EXPECT_EQ(grid.Rows().size(), 2U) << "a hidden panel filters nothing";

    grid.SBFilter->click();
    grid.LBFilters->setCurrentRow(0);
    // Choosing the template brings back its check marks as well as its effect on the rows.
    grid.LBFiltersClick();
    ASSERT_EQ(grid.Rows().size(), 1U);
    EXPECT_EQ(grid.RXFColor->item(1)->checkState(), Qt::Unchecked);

    // An hour filter saved into the template: only hour 11 stays.
    for (int hour = 0; hour < 24; ++hour)
        grid.RXFClock->item(hour)->setCheckState(hour == 11 ? Qt::Checked : Qt::Unchecked);
    // Showing colour 255 again leaves the saved template with the hour filter alone.
    grid.RXFColor->item(1)->setCheckState(Qt::Checked);
    grid.SBSaveFilterClick();
    const TNetFilter saved = ReadNetFilterTemplate(ini, "Без красного");
    // Hour h is bit 23 - h of the mask, so hour 11 is bit 12, the value 4096.
    EXPECT_EQ(saved.Hours, 1u << (23 - 11));
    EXPECT_TRUE(saved.HiddenColors.empty());

    station.dialogs.AnswerForm([](QDialog& form) {
        auto& dialog = static_cast<TFDialog&>(form);
        dialog.MyEdit->setText(QString::fromUtf8("без КРАСНОГО"));
        dialog.BtnSaveClick();
        return mrOk;
    });
    // Answers the refusal that follows the name dialog: the new name differs from the stored one
    // only in case.
    station.dialogs.Answer(mrOk);
    grid.SBCreateFilterClick();
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Такой шаблон уже существует");

    station.dialogs.Answer(mrYes);
    grid.SBDelFilterClick();
    EXPECT_EQ(grid.LBFilters->count(), 0);
    EXPECT_TRUE(NetFilterTemplates(ini).empty());
}

}  // namespace
