/*
 * Drives the advertising tool windows on a test station: the special mode calendar, the detector
 * samples, the fill-up templates and the hard fillers. The tests call the windows' own handlers,
 * or send keys and clicks where the event path matters, then compare controls, stored rows and the
 * messages asked. An expected dialog has its answer queued before the call that raises it. Windows
 * made with new are ended by close(), while editors built on the stack are just destroyed. The
 * last test lets another process hold a table, to see what a failed opening leaves.
 */
#include "office/advertising/F_Exclusion.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <fstream>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

#include "office/advertising/AddShapes.h"
#include "office/advertising/AdvShapes.h"
#include "office/advertising/AdvTestStation.h"
#include "office/advertising/EChkParm.h"
#include "office/advertising/FChkForm.h"
#include "office/advertising/FOrder.h"
#include "office/advertising/FrAdvShape.h"
#include "office/advertising/Fr_AdvAddShape.h"
#include "office/advertising/Fr_AdvHard.h"
#include "office/advertising/SampleSetup.h"
#include "office/shell/OfficeLockWaitInForce.h"
#include "platform/rtl/Format.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/TypeKeys.h"
#include "platform/ui/Grids.h"
#include "platform/ui/GuardedApplication.h"
#include "shared/ErrorReport.h"

namespace {

class AdvToolWindowsTest : public ::testing::Test {
protected:
    AdvTestStation station;  // Monday 16.03.2026, 12:00
};

TEST_F(AdvToolWindowsTest, SpecialModeDaysAreAddedOnlyWhereFreeAndNotPast)
{
    auto* window = new TFExclusion;
    EXPECT_EQ(window->FirstDay(), static_cast<int64_t>(station.Today()) - 7)
        << "last week's Monday";
    // The window opens on tomorrow as a whole day, 17.03.2026 00:00 to 18.03.2026 00:00.
    const TExclusionPeriod tomorrow = window->Controls();
    EXPECT_EQ(tomorrow.Start, (static_cast<int64_t>(station.Today()) + 1) * MsPerDay);
    EXPECT_EQ(tomorrow.End - tomorrow.Start, MsPerDay);
    window->LBDenied->setCurrentRow(3);
    window->SBAddClick();
    ASSERT_EQ(window->Periods().size(), 1U);
    EXPECT_EQ(window->Periods()[0].Mode, 3);
    EXPECT_FALSE(window->SBAdd->isEnabled()) << "the same day is taken";

    window->SGCalendarClick(0, 1);  // last week's Monday
    // The button looks only at overlap, so it is enabled for this free day; the refusal comes from
    // the click, as the day's end, 10.03.2026 00:00, is before now.
    EXPECT_TRUE(window->SBAdd->isEnabled());
    station.dialogs.Answer(mrOk);
    window->SBAddClick();
    EXPECT_EQ(station.dialogs.asked().back().message.text,
              "Время окончания должно быть больше текущего времени!");
    EXPECT_EQ(window->Periods().size(), 1U) << "nothing stored for a day already past";

    window->SGCalendarClick(3, 3);  // Thursday of this week
    // The whole-day period from the click grows to nine days, and mrNo answers the question about
    // its length.
    window->DateEnd->setDate(window->DateEnd->date().addDays(8));
    station.dialogs.Answer(mrNo);
    window->SBAddClick();
    EXPECT_EQ(station.dialogs.asked().back().message.text,
              "Вы уверены, что необходимо включить режим более чем на неделю?");
    EXPECT_EQ(window->Periods().size(), 1U);

    // The repeat takes the stored period of row 0, not the nine-day one left in the controls:
    // 17.03.2026 plus 7 days gives 24.03.2026.
    window->LBList->setCurrentRow(0);
    window->RxCopy->setValue(7);
    window->SBCopyClick();
    EXPECT_EQ(window->Periods().size(), 2U);
    // Row 1 of two lines is removed, so the window falls back to min(1, 0) = 0.
    window->LBList->setCurrentRow(1);
    window->SBDelClick();
    EXPECT_EQ(window->Periods().size(), 1U);
    EXPECT_EQ(window->LBList->currentRow(), 0) << "the new last line";
    window->close();
}

// Types into the edits as a user would, since setting values from code would miss how the edits
// handle keys and sections.
TEST_F(AdvToolWindowsTest, TheEndOfASpecialModeIsTakenAsTyped)
{
    auto* window = new TFExclusion;
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    window->DateEnd->setFocus(Qt::TabFocusReason);
    TypeKeys(*window->DateEnd, "20.03.2026");
    window->TimeEnd->setTime(QTime(23, 0));
    // Position 4 of 23:00 lies in the minutes, so 45 replaces only those and the end becomes
    // 23:45, minute 1425 of the day.
    ClickInEdit(*window->TimeEnd, 4);  // in the minutes
    TypeKeys(*window->TimeEnd, "45");
    EXPECT_EQ(window->Controls().End,
              static_cast<int64_t>(EncodeDate(2026, 3, 20)) * MsPerDay + (23 * 60 + 45) * 60000);
    window->close();
}

// A value each window's control cannot show, as stored by another program (out of the spin
// box's or slider's range, of more decimals than it shows, not among the list's items): the
// window opened on it, another field changed and saved, the value stays as stored.
TEST_F(AdvToolWindowsTest, AStoredValueAControlCannotShowIsKeptWhenAnotherFieldIsSaved)
{
    const std::string folder = (station.home.path() / "Samples").string();
    std::filesystem::create_directories(folder);
    // The script has a command, because the editor refuses to save a sample whose script has none.
    std::ofstream(folder + "/start.dsf")
        << "[METHODS]\nMETHOD=R\n[COMMANDS]\nT=1000\n[SAMPLES]\nS=T\n";
    std::ofstream(folder + "/tone.wav") << "RIFF";
    // A detector sample as stored, opened in its editor, its switch changed and saved.
    const auto sample = [folder](const std::string& path, double delay, int fide) {
        // The record is stored without the editor, past the ranges of its controls. Only the
        // switch is changed afterwards, so a delay or precision that comes back different would
        // have been altered by its control.
        TSampleRec stored{"Влет", 0, path, false, delay, fide, 3};
        SaveSample(stored, "");
        TEChkForm editor(folder, 0);
        editor.LoadData("Влет");
        editor.CBEnable->setChecked(true);
        editor.BtnSaveClick();
        TSampleRec saved;
        LoadSample("Влет", 0, saved);
        EXPECT_TRUE(saved.FEnableAdv) << "the other field saved";
        return saved;
    };
    // Each lambda stores its own value, saves through the window and returns what is then stored
    // as text, so one comparison serves numbers and names.
    const struct {
        const char* what;
        std::function<std::string()> saveAnother;  // gives the value as stored afterwards
        const char* stored;
    } cases[] = {
        {"sample's delay (0..30 s)",
         [&] { return FloatToStr(sample("\\START.DSF", 45, 75).FDelay); }, "45"},
        {"sample's delay of two decimals (one shown)",
         [&] { return FloatToStr(sample("\\START.DSF", 1.25, 75).FDelay); }, "1.25"},
        {"recording's precision (65..90 %)",
         [&] { return std::to_string(sample("\\TONE.WAV", 0, 50).FFide); }, "50"},
        {"order's reminder (0..31 days)",
         [] {
             // The reminder of 45 days is beyond the control's 31. The save is called although its
             // button is hidden, and must leave 45 rather than the limit.
             AdvTestStation::AddClient("Acme");
             AdvTestStation::AddOrder("Acme", 1, 2026, true, EncodeDate(2026, 3, 1), "", 45);
             TAdvCatalogue lists;
             lists.SetAllFlags();
             lists.Updater();
             TFr_Order orders(lists);
             orders.Init(0);
             orders.Select(lists.FindClient("Acme"));
             EXPECT_TRUE(orders.FindOrder(1, 2026));
             EXPECT_FALSE(orders.SBSaveRemind->isVisibleTo(&orders)) << "nothing changed";
             orders.SBSaveRemindClick();
             return SqlLiteral(AdvTestStation::Rows(kAdvOrderTable, "FRemind")[0][0]);
         },
         "45"},
        {"block template's hour template (one gone)",
         [] {
             // No hour template of this name is stored, so the list has no item for it. Changing
             // the size and saving must still keep the name.
             TAdvShapeRec shape = NewAdvShape("Утро");
             shape.FShape = "Пропавший";
             WriteAdvShape(shape);
             TFrAdvShape editor;
             editor.SelectShape("Утро");
             editor.ESize->setTime(QTime(0, 2, 30));
             EXPECT_TRUE(editor.SBSaveClick());
             TAdvShapeList stored;
             LoadAdvShapes(stored);
             return stored.at(0).FShape;
         },
         "Пропавший"},
        {"fill-up template's source (a group gone)",
         [] {
             TAddShapeRec shape;
             shape.FName = "Ночь";
             shape.FMainC = "Пропавшая";
             WriteAddShape(shape);
             TFr_AdvAddShapeForm window;
             window.SelectShape("Ночь");
             window.CBSort->setChecked(true);
             EXPECT_TRUE(window.Save());
             return LoadAddShapes().at(0).FMainC;
         },
         "Пропавшая"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case works with a station of its own. No dialog may be asked there: the value is
        // kept without a question or an error.
        AdvTestStation fresh;
        station.dialogs.clear();
        EXPECT_EQ(c.saveAnother(), c.stored);
        EXPECT_TRUE(fresh.dialogs.asked().empty()) << fresh.dialogs.asked()[0].message.text;
    }
}

TEST_F(AdvToolWindowsTest, DetectorSamplesAreCheckedBeforeTheyAreStored)
{
    const std::string folder = (station.home.path() / "Samples").string();
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/start.dsf")
        << "[METHODS]\nMETHOD=R\n[COMMANDS]\nT=1000\n[SAMPLES]\nS=T\n";
    std::ofstream(folder + "/bad.dsf") << "[METHODS]\nMETHOD=R\n[SAMPLES]\nS=T\n";

    TEChkForm editor(folder, 0);
    editor.EName->setText("Влет");
    editor.EFile->setText("\\bad.dsf");
    // The save button is enabled although the script is bad, since its content is tested only on
    // saving.
    EXPECT_TRUE(editor.BtnSave->isEnabled());
    EXPECT_TRUE(editor.SBGetMode->isVisibleTo(&editor));
    station.dialogs.Answer(mrOk);
    editor.BtnSaveClick();
    EXPECT_EQ(
        station.dialogs.asked().back().message.text,
        "Скрипт \\BAD.DSF не читается: нет команд в разделе [COMMANDS]. Сохранение невозможно");
    EXPECT_TRUE(SampleNames(0).empty());
    editor.EFile->setText("\\start.dsf");
    // The method is taken from the script: METHOD=R becomes index 3 of CBMethod.
    editor.SBGetModeClick();
    EXPECT_EQ(editor.CBMethod->currentIndex(), 3);
    editor.BtnSaveClick();
    EXPECT_EQ(SampleNames(0), std::vector<std::string>{"Влет"});
    TSampleRec stored;
    ASSERT_TRUE(LoadSample("Влет", 0, stored));
    EXPECT_EQ(stored.FPath, "\\START.DSF");

    // The row is stored before the window is built, because the window fills its lists on opening.
    AdvTestStation::AddRow(kHourTable, {{"FName", SqlValue(std::string("Утро"))}});
    auto* setup = new TChkForm;
    ASSERT_EQ(setup->ListBroad->count(), 1);
    // A row is made current in both lists before setting; once the pair is in LSetList the button
    // goes off.
    setup->ListBroad->setCurrentRow(0);
    setup->ListBrd->setCurrentRow(0);
    EXPECT_TRUE(setup->SBSet->isEnabled());
    setup->SBSetClick();
    EXPECT_EQ(setup->LSetList->count(), 1);
    EXPECT_FALSE(setup->SBSet->isEnabled()) << "assigned already";
    setup->close();
}

TEST_F(AdvToolWindowsTest, FillUpTemplatesKeepOnlyWhatIsUsed)
{
    TFr_AdvAddShapeForm window;
    EXPECT_FALSE(window.GBEdit->isVisibleTo(&window)) << "nothing to edit yet";
    EXPECT_TRUE(window.AddShape("Ночь"));
    ASSERT_EQ(window.Selected(), 0);
    window.CBMainType->setCurrentIndex(1);
    EXPECT_TRUE(window.EProtectArt->isVisibleTo(&window));
    // The 6 belongs to the main type at index 1. After the switch back to index 0 the field is
    // hidden, and the value must be stored as 0.
    window.EProtectArt->setValue(6);
    window.CBMainType->setCurrentIndex(0);
    EXPECT_FALSE(window.EProtectArt->isVisibleTo(&window));
    window.EDivisor->setValue(0);
    EXPECT_FALSE(window.GBReserv->isVisibleTo(&window));
    EXPECT_TRUE(window.Save());
    const std::vector<TAddShapeRec> stored = LoadAddShapes();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].FProtectArt, 0);
    EXPECT_EQ(stored[0].FOverTime, 1) << "the spin edit's minimum once edited";
    // Names are compared without regard to case, in Cyrillic too, so НОЧЬ counts as Ночь.
    station.dialogs.Answer(mrOk);
    EXPECT_FALSE(window.AddShape("НОЧЬ"));
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Шаблон НОЧЬ уже существует!");
}

TEST_F(AdvToolWindowsTest, AHardFillerIsAssignedToABlockOfTheDay)
{
    WriteAdvShape(NewAdvShape("Три"));
    // Days of the week count from Monday as 0, so 1 is tomorrow's Tuesday; the time 0.5 is half a
    // day, 12:00.
    AdvTestStation::AddRow(kAdvNetTable, {{"FDayOfWeek", SqlValue(int64_t{1})},
                                          {"FTime", SqlValue(0.5)},
                                          {"FAdvShape", SqlValue(std::string("Три"))}});
    AdvTestStation::AddRow(kBaseSongTable, {{"FName", SqlValue(std::string("Песня"))},
                                            {"FArtist", SqlValue(std::string("Певец"))},
                                            {"FPath", SqlValue(std::string("\\SONG.MP3"))}});
    auto* window = new TFAdvHard;
    EXPECT_EQ(window->Day(), static_cast<int64_t>(station.Today()) + 1) << "tomorrow, a Tuesday";
    ASSERT_EQ(window->Blocks().size(), 1U);
    window->SGBlock->SetRow(1);
    window->ListSong->setCurrentRow(0);
    // With exact set the block takes this very recording, path included. Without it, as in the
    // drop further down, the title is set and Path stays empty.
    window->SetExact(true);
    window->ListSongDblClick();
    EXPECT_EQ(window->Blocks()[0].Path, "\\SONG.MP3");
    EXPECT_EQ(window->SGBlock->Cells(4, 1), "1");
    const auto rows = AdvTestStation::Rows(kAdvAddHardTable, "FDate, FName");
    ASSERT_EQ(rows.size(), 1U);
    window->HardDelete();
    EXPECT_TRUE(AdvTestStation::Rows(kAdvAddHardTable, "FName").empty());

    // A song dropped onto the block row takes it; below the rows nothing happens.
    window->SetExact(false);
    window->ListSong->setCurrentRow(0);
    ASSERT_EQ(window->ListSong->currentRow(), 0);
    // Two pixels below the header lies in the first block row; five header heights further down
    // lies below the only block.
    const int rowTop = window->SGBlock->RowHeights(0) + 2;
    EXPECT_FALSE(window->DropSong(QPoint(5, rowTop + 5 * window->SGBlock->RowHeights(0))));
    EXPECT_TRUE(window->DropSong(QPoint(5, rowTop)));
    EXPECT_EQ(window->Blocks()[0].Title, "Песня");
    EXPECT_EQ(window->Blocks()[0].Path, "");
    EXPECT_EQ(AdvTestStation::Rows(kAdvAddHardTable, "FName").size(), 1U);

    // The text panel shows a file and reports one that cannot be read.
    EXPECT_FALSE(window->MemoText->isVisibleTo(window));
    window->ShowTextFile(station.home.write("list.txt", "Первая строка\nВторая"));
    EXPECT_TRUE(window->MemoText->isVisibleTo(window));
    EXPECT_EQ(window->MemoText->toPlainText().toStdString(), "Первая строка\nВторая");
    // A failed read raises an error message and leaves the text shown before.
    station.dialogs.Answer(mrOk);
    window->ShowTextFile(station.home.file("none.txt"));
    EXPECT_EQ(station.dialogs.asked().back().message.type, mtError);
    EXPECT_EQ(window->MemoText->toPlainText().toStdString(), "Первая строка\nВторая");
    window->close();
}

TEST_F(AdvToolWindowsTest, TheHardFillerBlocksShareTheGridWidth)
{
    auto* window = new TFAdvHard;
    window->show();
    for (const int width : {1000, 1300}) {
        window->resize(width, 700);
        // The resize reaches the grid through events, so they are run before the widths are read.
        QApplication::processEvents();
        TStringGrid& grid = *window->SGBlock;
        // The title and artist columns are equal and the five columns fill the grid.
        EXPECT_EQ(grid.ColWidths(2), grid.ColWidths(3));
        int used = 0;
        for (int col = 0; col < grid.ColCount(); ++col)
            used += grid.ColWidths(col) + grid.GridLineWidth();
        EXPECT_LE(used, grid.ClientWidth());
        // Two equal columns cannot share an odd remainder, so a pixel or two may stay free.
        EXPECT_GE(used, grid.ClientWidth() - 2);
    }
    window->close();
}

}  // namespace

namespace {

class AdvToolWindowOpeningTest : public ::testing::Test {
protected:
    // Declared before the station, so the lock wait is in force before the station is built and
    // until it is gone.
    OfficeLockWaitInForce wait;
    AdvTestStation station;
};

int LivingWindows(const char* objectName)
{
    // Qt deletes a closed window later, through a posted event. Running those events first keeps a
    // window that is already dying out of the count; hidden windows are still counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->objectName() == objectName;
    return count;
}

}  // namespace

// A tool window that cannot read its table when it opens (another workplace holds it) leaves
// nothing behind: the error report names the held table, a second request fails the same way
// instead of showing a window that is gone, and once the table is free the same button opens
// the window.
TEST_F(AdvToolWindowOpeningTest, AWindowThatFailsToOpenLeavesNothingAndOpensOnceTheTableIsFree)
{
    struct Case {
        const char* objectName;
        TStationTable table;
        void (*show)();
    };
    const Case cases[] = {
        {"FExclusion", kExclusionDaysTable, ShowExclusionEditor},
        {"ChkForm", kHourTable, ShowDetectorSetup},
        {"FAdvHard", kAdvShapeTable, ShowHardFillers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objectName);
        // Collects the error that comes out of the click handler, so it has to stand before the
        // first click.
        TErrorReport report("ZMOffice", TGuardedApplication::Instance());
        QPushButton button("Открыть");
        QObject::connect(&button, &QPushButton::clicked, c.show);
        {
            // fcntl locks belong to a process, so a lock taken here would not hold up this same
            // process; a child has to take it. It is released at the end of this block.
            LockingChild otherWorkplace(AdvTablePath(c.table), F_WRLCK);
            ASSERT_TRUE(otherWorkplace.locked());
            ClickCentre(button);
            ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
            EXPECT_EQ(LivingWindows(c.objectName), 0);
            // The second try must not find a pointer left from the window that failed.
            ClickCentre(button);
            QApplication::processEvents();
            EXPECT_EQ(LivingWindows(c.objectName), 0);
        }
        ASSERT_FALSE(report.Errors().empty());
        EXPECT_NE(report.MessageText().find("занята другим рабочим местом"), std::string::npos)
            << report.MessageText();
        ClickCentre(button);
        ASSERT_EQ(LivingWindows(c.objectName), 1);
        QWidget* opened = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == c.objectName)
                opened = widget;
        EXPECT_TRUE(opened->isVisible());
        ClickCentre(button);
        EXPECT_EQ(LivingWindows(c.objectName), 1) << "the open window is brought forward";
        opened->close();
        EXPECT_EQ(LivingWindows(c.objectName), 0);
    }
}
