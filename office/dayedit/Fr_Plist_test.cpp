/*
 * Drives the day workbench as its staff would: a panel is created on a temporary station, its
 * click handlers are called, and the results are read back from the grids, the tables and the
 * recorded dialogs. A day passes from the working table (kEditListTable) to the accepted one
 * (kPlayListTable), and most checks compare the two. Answers to dialogs must be queued before the
 * call that asks, including the creation of the panel when the working table already holds a day.
 * The last tests open the panel inside the library window.
 */
#include "office/dayedit/Fr_Plist.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <QFileDialog>

#include <fstream>
#include <map>

#include "office/dayedit/DayEditTestStation.h"
#include "office/dayedit/Fr_ImportPG.h"
#include "office/library/FOrgPlist.h"
#include "office/library/Fr_VoiceT.h"
#include "office/remote/Fr_Remote.h"
#include "office/rotation/FPlayListView.h"
#include "office/rotation/Fr_ClipHour.h"
#include "office/shell/OfficeLockWaitInForce.h"
#include "platform/testing/LockingChild.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/ShippedLanguage.h"
#include "shared/ZMSetIni.h"

namespace {

// The workbench's station with the program's settings pointing at it.
class WorkbenchStation : public ::testing::Test {
protected:
    // Declared before the station, so it is constructed first and destroyed last, covering the
    // station's whole life.
    OfficeLockWaitInForce wait;
    DayEditStation station;
    // A fixed date keeps the expected captions constant: the next day is 16.03.2026 in every run.
    const TDateTime today = EncodeDate(2026, 3, 15);

    WorkbenchStation()
    {
        ZMIni.IniFileName = station.home.file("station.ini").string();
        ZMIni.SettingsSection = "Settings";
        OfficeSettings.Bases = station.home.path().string();
    }
    // These settings are globals that outlive the fixture. They are cleared before the station
    // member is destroyed, so the next test does not inherit its paths.
    ~WorkbenchStation() override
    {
        ZMIni.IniFileName.clear();
        ZMIni.SettingsSection.clear();
        OfficeSettings.Bases.clear();
    }
};

// ... with a day template for every day of the week.
class WorkbenchTest : public WorkbenchStation {
protected:
    // The base constructor has already pointed the settings at the station. One template serves
    // day numbers 0 to 6, so whichever weekday a test opens has a pattern.
    WorkbenchTest()
    {
        RotationStation::AddRow(kPatternsTable, {{"FName", SqlValue(std::string("Будни"))}});
        for (int64_t day = 0; day < 7; ++day)
            RotationStation::AddRow(kWeekAirTable, {{"FDayOfWeek", SqlValue(day)},
                                                    {"FPattern", SqlValue(std::string("Будни"))}});
    }
};

TEST_F(WorkbenchTest, ADayFromTheNextDayToAcceptance)
{
    DayEditStation::AddMarker(kPlayListTable, today);
    // With today accepted, the next day offered is the 16th; without any accepted day it would be
    // today itself, as the demo test shows.
    DayEditStation::AddHour(kPlayListTable, today, 0, {{"\\OLD.MP3", "X", 3600}});
    QWidget window;
    TPListFrame& f = *CreateWorkbenchPanel(&window);
    EXPECT_EQ(f.ECurrDate->text().toStdString(), "Не выбрана");
    EXPECT_EQ(f.HighlightedStep(), 1);
    EXPECT_EQ(f.Steps[0]->text().toStdString(), "Следующие сутки (16.03.2026)");
    EXPECT_FALSE(f.Steps[5]->isEnabled());
    EXPECT_FALSE(f.Steps[4]->isEnabled()) << "no day to print";

    f.SBNextDayClick();
    EXPECT_EQ(f.Day.CurrentDate, today + 1);
    EXPECT_EQ(f.ECurrDate->text().toStdString(), "16.03.2026");
    EXPECT_TRUE(f.Steps[1]->isEnabled());
    EXPECT_FALSE(f.Steps[0]->isEnabled());
    EXPECT_EQ(f.HighlightedStep(), 2);
    EXPECT_TRUE(f.Day.NewDayFlag);

    // A day as the generator leaves it: hour 5 a little short, with a command.
    DayEditStation::AddHour(kEditListTable, today + 1, 5,
                            {{"\\A.MP3", "Artist", 1800, etMusic, 0, 0, "Song A"},
                             {"0", "Рекламный блок", 60, etCommand},
                             {"\\B.MP3", "Other", 1700, etMusic, 5}});
    // The rows went straight into the table, past the frame, so the change flag has to be raised
    // by hand before the accept step becomes available.
    f.Day.SetFlagChange(true);
    EXPECT_TRUE(f.Steps[5]->isEnabled());
    f.PCLFr->setTabVisible(1, true);
    f.SBEditClick();
    f.TabHourChange(5);
    // Five rows: the headings, three elements and the total. Element n of the hour is therefore
    // grid row n, counted from 1.
    ASSERT_EQ(f.SGPList->RowCount(), 5);
    EXPECT_EQ(f.SGPList->Cells(1, 1), "Song A");
    EXPECT_EQ(f.SGPList->Cells(0, 3), "3");
    // 1800 + 60 + 1700 seconds, less the 5 of overlap on the last song, is 3555 seconds or
    // 00:59:15.
    EXPECT_EQ(f.SGPList->Cells(4, 4), "00:59:15") << "the bottom row holds the hour's total";

    // Delete the advertising block with the key.
    GridSelectRow(*f.SGPList, 2);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the table can be checked at once. Deleting
    // the middle element also renumbers the one after it, from 5/2 to 5/1.
    QApplication::sendEvent(f.SGPList, &del);
    EXPECT_EQ(DayEditStation::DayRows(kEditListTable, today + 1),
              (std::vector<std::string>{"-1/-1/", "5/0/\\A.MP3", "5/1/\\B.MP3"}));

    // Alt + Down moves the first song below the second.
    GridSelectRow(*f.SGPList, 1);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
    QApplication::sendEvent(f.SGPList, &down);
    EXPECT_EQ(DayEditStation::DayRows(kEditListTable, today + 1),
              (std::vector<std::string>{"-1/-1/", "5/0/\\B.MP3", "5/1/\\A.MP3"}));

    // Accept: the short hour is asked about first.
    station.dialogs.Answer(mrNo);
    // The two songs left give at most 1800 + 1700 = 3500 seconds, short of a full hour's 3600,
    // hence the question. Answering No must leave the accepted table untouched.
    f.SBSaveClick();
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Вы уверены, что часы 5 должны быть не полными?");
    EXPECT_TRUE(DayEditStation::DayRows(kPlayListTable, today + 1).empty());
    station.dialogs.Answer(mrYes);
    f.SBSaveClick();
    EXPECT_EQ(DayEditStation::DayRows(kPlayListTable, today + 1),
              (std::vector<std::string>{"-1/-1/", "5/0/\\B.MP3", "5/1/\\A.MP3"}));
    // Zero stands for no open day. Acceptance also empties the working table and moves the offered
    // next day on to the 17th.
    EXPECT_EQ(f.Day.CurrentDate, 0);
    EXPECT_EQ(f.ECurrDate->text().toStdString(), "Не выбрана");
    EXPECT_FALSE(f.Steps[5]->isEnabled());
    EXPECT_EQ(f.SGExists->Cells(0, 2), "16.03.2026");
    EXPECT_EQ(f.Steps[0]->text().toStdString(), "Следующие сутки (17.03.2026)");
    EXPECT_EQ(DayEditStation::RowCount(kEditListTable), 0u);
}

TEST_F(WorkbenchTest, AnUnfilledPositionBlocksAcceptance)
{
    // The second element has neither path nor length. It is stored as number 1 but reported to the
    // user as position 2.
    DayEditStation::AddHour(kEditListTable, today + 1, 7, {{"\\A.MP3", "A", 3600}, {"", "", 0}});
    station.dialogs.Answer(mrYes);  // continue the unfinished day
    QWidget window;
    TPListFrame& f = *CreateWorkbenchPanel(&window);
    EXPECT_EQ(f.Day.CurrentDate, today + 1);
    // A day continued from the working table counts as changed from the start, which is why
    // closing the panel asks about it below.
    EXPECT_TRUE(f.Day.ChangedFlag);
    f.SBSaveClick();
    EXPECT_EQ(station.dialogs.asked().back().message.text,
              "Принять лист невозможно. Существует незаполненая позиция\rЧас 7 позиция 2");
    EXPECT_TRUE(DayEditStation::DayRows(kPlayListTable, today + 1).empty());
    // Leaving the changed day asks first; No keeps the window open.
    station.dialogs.Answer(mrNo);
    EXPECT_FALSE(CloseWorkbenchPanel(f));
}

TEST_F(WorkbenchTest, OpeningAnAcceptedDayAndDeletingAnother)
{
    DayEditStation::AddMarker(kPlayListTable, today);
    DayEditStation::AddHour(kPlayListTable, today, 2, {{"\\A.MP3", "A", 3600}});
    // This day number is listed under a name instead of a date, and comes after today's row.
    DayEditStation::AddMarker(kPlayListTable, 73049);
    QWidget window;
    TPListFrame& f = *CreateWorkbenchPanel(&window);
    ASSERT_EQ(f.SGExists->Cells(0, 2), "Траурный");
    // Grid row 1 is the first accepted day, here today; row 0 is the heading.
    GridSelectRow(*f.SGExists, 1);
    f.SGExistsClick();
    EXPECT_EQ(f.Day.CurrentDate, today);
    EXPECT_FALSE(f.Day.NewDayFlag);
    EXPECT_EQ(f.HighlightedStep(), 3);
    // Opening an accepted day copies its rows, marker included, into the working table, and
    // editing happens on that copy.
    EXPECT_EQ(DayEditStation::DayRows(kEditListTable, today),
              (std::vector<std::string>{"-1/-1/", "2/0/\\A.MP3"}));
    // The open day cannot be deleted.
    f.SBDelDayClick();
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Редактируемые сутки удалять нельзя");
    // Row 2 is not the open day, so deletion gets as far as its confirmation. Afterwards only
    // today is left in the list.
    GridSelectRow(*f.SGExists, 2);
    station.dialogs.Answer(mrYes);
    f.SBDelDayClick();
    EXPECT_TRUE(DayEditStation::DayRows(kPlayListTable, 73049).empty());
    EXPECT_EQ(f.AcceptedDates.size(), 1u);
}

TEST_F(WorkbenchTest, TheRemoteControlButtonShowsAndHidesTheRemotePage)
{
    QWidget window;
    TPListFrame& f = *CreateWorkbenchPanel(&window);
    // Hiding a tab in Qt does not shift the indexes of the others, so this index stays valid
    // through both clicks.
    const int tab = f.PCLFr->indexOf(f.TabRemote);
    EXPECT_EQ(f.PCLFr->tabText(tab).toStdString(), "Управление");
    EXPECT_FALSE(f.PCLFr->isTabVisible(tab));
    f.SBRemote->click();
    EXPECT_TRUE(f.PCLFr->isTabVisible(tab));
    EXPECT_EQ(f.PCLFr->currentIndex(), tab);
    EXPECT_TRUE(f.FRemote1->Active());
    f.SBRemote->click();
    EXPECT_FALSE(f.PCLFr->isTabVisible(tab));
    EXPECT_FALSE(f.FRemote1->Active());
    // Hiding the page that is being shown must also bring the user back to the first page.
    EXPECT_EQ(f.PCLFr->currentIndex(), 0);
}

TEST_F(WorkbenchTest, AnUnfinishedDaysHourGridFitsTheWindowWhenFirstShown)
{
    PlayListViewInitColumns();  // as at the program's start
    DayEditStation::AddHour(kEditListTable, today + 1, 7, {{"\\A.MP3", "A", 3600}});
    station.dialogs.Answer(mrYes);  // continue the unfinished day: the editor page, before showing
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    TPListFrame& f = *CreateWorkbenchPanel(&window);
    layout->addWidget(&f);
    window.resize(600, 700);
    window.show();
    // Nothing runs an event loop here, so the pending show, resize and layout events have to be
    // processed before widths are measured.
    QApplication::processEvents();
    ASSERT_EQ(f.PCLFr->currentWidget(), f.TabHourEditor);
    const QFontMetrics metrics(f.SGPList->font());
    int sum = 0;
    for (int col = 0; col < f.SGPList->ColCount(); ++col) {
        sum += f.SGPList->ColWidths(col);
        if (f.SGPList->Cells(col, 0) == "Наименование") {
            EXPECT_GT(f.SGPList->ColWidths(col), metrics.horizontalAdvance("Наименование"));
        }
    }
    // The columns together must fill at least nine tenths of the visible width: a client width of
    // 580 needs a sum of 522 or more.
    EXPECT_GE(sum, f.SGPList->ClientWidth() * 9 / 10);
}

TEST_F(WorkbenchTest, GenerationWithoutATemplateStops)
{
    QWidget window;
    TPListFrame& f = *CreateWorkbenchPanel(&window);
    // Opening a day first leaves the emptied template list as the reason for the refusal. The
    // refusal must not mark the day as changed.
    f.SBNextDayClick();
    f.CBPattern->clear();
    f.SBAutoDJClick();
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Не указан или не существует такой шаблон");
    EXPECT_FALSE(f.Day.ChangedFlag);
}

TEST_F(WorkbenchTest, StepTwoImportsATextPlaylistIntoTheNewDay)
{
    // The imported line names its song by path, so the song base gets a record with that same
    // path.
    RotationStation::AddRow(kBaseSongTable, {{"FName", SqlValue(std::string("Alpha"))},
                                             {"FPath", SqlValue(std::string("\\A.MP3"))}});
    OfficeSettings.Music = "\\";
    const std::string list = station.home.file("day.txt").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // import reads it. Its hour 4, place 1 ends up as row 4/0, numbered from zero.
    std::ofstream(list, std::ios::binary) << "4 1 \\A.MP3\r\n";
    QWidget window;
    TPListFrame& f = *CreateWorkbenchPanel(&window);
    f.SBNextDayClick();
    ASSERT_TRUE(f.RGSelect[1]->isEnabled());
    f.RGSelect[1]->setChecked(true);
    // The handler only runs when SBAutoDJClick opens the form. It imports through the form's own
    // methods and returns the result they left there, so a failed import is not passed off as
    // accepted.
    station.dialogs.AnswerForm([&](QDialog& form) {
        EXPECT_EQ(form.windowTitle().toStdString(), "Импорт из текстового файла");
        auto& import = static_cast<TFrm_ImportPG&>(form);
        import.ShowFiles(station.home.path().string() + "/");
        import.SBImportClick();
        return static_cast<TModalResult>(form.result());
    });
    f.SBAutoDJClick();
    EXPECT_EQ(DayEditStation::DayRows(kEditListTable, f.Day.CurrentDate),
              (std::vector<std::string>{"4/0/\\A.MP3"}));
    EXPECT_TRUE(f.Day.ChangedFlag);
    EXPECT_EQ(f.HighlightedStep(), 3);
    // The fixture's destructor does not reset this setting, so the test does it itself.
    OfficeSettings.Music.clear();
}

TEST_F(WorkbenchTest, StepFivePrintsTheDayIntoATextFile)
{
    QWidget window;
    TPListFrame& f = *CreateWorkbenchPanel(&window);
    f.SBNextDayClick();
    ASSERT_TRUE(f.Steps[4]->isEnabled());
    ASSERT_TRUE(f.CBOutTxt->isEnabled());
    DayEditStation::AddHour(kEditListTable, f.Day.CurrentDate, 9,
                            {{"\\A.MP3", "Artist", 200, etMusic, 0, 0, "Song", "Rock"}});
    f.CBOutTxt->setChecked(true);
    const std::filesystem::path file = station.home.file("print.txt");
    // Two answers are queued in the order they are needed: the file dialog first, then the
    // category question.
    station.dialogs.AnswerForm([&](QDialog& form) {
        EXPECT_EQ(form.objectName().toStdString(), "SVDTxt");
        static_cast<QFileDialog&>(form).selectFile(QString::fromStdString(file.string()));
        return mrOk;
    });
    station.dialogs.Answer(mrNo);  // no category
    f.SBOutClick();
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], std::string(80, '=') + "\r");
    // getline strips the line feed but leaves the carriage return of a file read in binary mode,
    // so a row of 97 characters measures 98.
    EXPECT_EQ(lines[3].size(), 97u + 1u);
    EXPECT_EQ(f.HighlightedStep(), 6);
}

TEST_F(WorkbenchTest, FindAndPreListenFollowTheSelection)
{
    DayEditStation::AddHour(kEditListTable, today + 1, 0,
                            {{"\\A.MP3", "A", 3600}, {"0", "Рекламный блок", 60, etCommand}});
    station.dialogs.Answer(mrYes);  // continue the unfinished day
    QWidget window;
    TPListFrame& f = *CreateWorkbenchPanel(&window);
    f.TabHourChange(0);
    GridSelectRow(*f.SGPList, 1);
    f.SGPListClick();
    // Each action exists as a TB_ and an N_ control. The checks take one of each for the song and
    // the opposite ones for the command, so both sets must follow the selection.
    EXPECT_TRUE(f.TB_Find->isEnabled());
    EXPECT_TRUE(f.N_Play->isEnabled());
    GridSelectRow(*f.SGPList, 2);
    f.SGPListClick();
    EXPECT_FALSE(f.TB_Play->isEnabled()) << "a command has no file";
    EXPECT_FALSE(f.N_Find->isEnabled());
}

// Uses the plain station, without the weekday rows of WorkbenchTest, since MakeDemoRules supplies
// the rules here.
TEST_F(WorkbenchStation, TheDemoStationCarriesAWeekOfDaysWithEverySlotFilled)
{
    ShortTones tones;
    // An empty result means success; otherwise the text explains the failure and shows up in the
    // assertion.
    ASSERT_EQ(MakeDemoRules(station.home.path(), station.home.path() / "music", tones.Writer()),
              "");
    QWidget window;
    TPListFrame& f = *CreateWorkbenchPanel(&window);
    // One answer has to do for seven acceptances, since only the first day is already on air.
    station.dialogs.Answer(mrYes);  // the first day is today's: the studio takes it whole
    for (int day = 0; day < 7; ++day) {
        SCOPED_TRACE(day);
        f.SBNextDayClick();
        // Nothing is accepted yet, so the first pass opens today; each acceptance then moves the
        // next day on by one.
        ASSERT_EQ(f.Day.CurrentDate, today + day);
        f.SBAutoDJClick();
        f.SBSaveClick();
        // "hour/number/path" of every slot: 24 hours of 15 songs, none without a path.
        std::vector<std::string> songs;
        // Rows numbered -1 are day markers, not slots, and are left out. What remains must be 24 *
        // 15 = 360 rows.
        for (const std::string& row : DayEditStation::DayRows(kPlayListTable, today + day))
            if (row.rfind("-1/", 0) != 0)
                songs.push_back(row);
        EXPECT_EQ(songs.size(), 24u * 15u);
        // The path is the last part of a row, so an unfilled slot would end in a slash, like
        // "5/3/".
        for (const std::string& song : songs)
            EXPECT_NE(song.back(), '/') << song;
    }
    // Nothing was asked but today's question: no unfilled slots, no short hours; the window of
    // moved songs came once, when the first new song moved to the hits.
    std::vector<std::string> asked;
    // Forms are recorded by name and messages by text, so one list shows both what was asked and
    // in which order.
    for (const ScriptedDialogService::Asked& a : station.dialogs.asked())
        asked.push_back(a.kind == ScriptedDialogService::Kind::Form ? a.formName : a.message.text);
    EXPECT_EQ(asked, (std::vector<std::string>{"Плейлист на сегодня уже идёт в эфире. Студия "
                                               "возьмёт принятый плейлист целиком. Принять его?",
                                               "FPlayLister_Slipping"}));
    std::map<std::string, std::string> categories;
    // A later row with the same name replaces an earlier one. Looking up a missing song gives an
    // empty category, which fails the comparisons below.
    for (const auto& row : RotationStation::Rows(kBaseSongTable, "FName, FCategory"))
        categories[std::get<std::string>(row[0])] = std::get<std::string>(row[1]);
    EXPECT_EQ(categories["Тон 6"], "Хиты");
    for (const char* song : {"Тон 7", "Тон 8", "Тон 9", "Тон 10"})
        EXPECT_EQ(categories[song], "Новинки") << song;
}

}  // namespace

// The workbench closes with nothing to save although another workplace holds its working
// table, whatever was asked: the day left in the table is offered at the next opening.
TEST_F(WorkbenchTest, ACloseWithNothingToSaveClosesWhileTheWorkingTableIsHeld)
{
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed, not to be saved" : "unchanged");
        QWidget window;
        TPListFrame& f = *CreateWorkbenchPanel(&window);
        f.Day.SetFlagChange(changed);
        // Drops what opening the panel recorded, so the count at the end covers the closing alone.
        station.dialogs.clear();
        if (changed)
            station.dialogs.Answer(mrYes);  // the changes are not to be saved
        // The lock is held from a separate process because POSIX record locks do not conflict
        // within one process. Declared after the window, it is released before the window is
        // destroyed.
        LockingChild otherWorkplace(GetTablePath(kEditListTable), F_WRLCK);
        ASSERT_TRUE(otherWorkplace.locked());
        EXPECT_TRUE(CloseWorkbenchPanel(f));
        EXPECT_FALSE(f.Day.ChangedFlag);
        // Zero proves that the queued answer was used: the changed day did ask its question, even
        // with the table locked.
        EXPECT_EQ(station.dialogs.unansweredCount(), 0u);
    }
}

// A library window whose opening fails after its workbench was made leaves no workbench
// behind for the windows that call into it (the hour presets, the charts).
TEST_F(WorkbenchTest, ALibraryWindowThatFailsToOpenLeavesNoWorkbenchBehind)
{
    // Registers how the library window creates and closes its workbench; the third callback is
    // left empty. The registration is global, so it is undone at the end.
    SetWorkbenchPanel(
        {[](QWidget* parent) -> QWidget* { return CreateWorkbenchPanel(parent); },
         [](QWidget* panel) { return CloseWorkbenchPanel(*static_cast<TPListFrame*>(panel)); },
         {}});
    {
        // The lock on the song base makes the opening fail. The inner scope ends it, so the second
        // opening below meets a free table.
        LockingChild otherWorkplace(GetTablePath(kBaseSongTable), F_WRLCK);
        ASSERT_TRUE(otherWorkplace.locked());
        EXPECT_THROW(ShowLibraryWindow(), std::exception);
    }
    EXPECT_EQ(LibraryWindow(), nullptr);
    // An unset CurrentDate link shows that no workbench is connected any more.
    EXPECT_FALSE(WorkbenchLink().CurrentDate);

    ShowLibraryWindow();
    ASSERT_NE(LibraryWindow(), nullptr);
    EXPECT_TRUE(WorkbenchLink().CurrentDate);
    LibraryWindow()->close();
    // Closing only posts the deletion, and no event loop runs to carry it out, so it is forced
    // here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(LibraryWindow(), nullptr);
    SetWorkbenchPanel({});
}

namespace {

// The library window with its workbench, with the language file the system ships and with none.
class LibraryWindowLanguage : public WorkbenchTest, public ::testing::WithParamInterface<bool> {
protected:
    LibraryWindowLanguage()
    {
        SetWorkbenchPanel(
            {[](QWidget* parent) -> QWidget* { return CreateWorkbenchPanel(parent); },
             [](QWidget* panel) { return CloseWorkbenchPanel(*static_cast<TPListFrame*>(panel)); },
             {}});
    }
    // The order matters: the window closes and is really deleted while the station and the
    // language still exist, and only then is the panel unregistered. The window may be absent if
    // the test failed to open it.
    ~LibraryWindowLanguage() override
    {
        if (TOrgPlist* window = LibraryWindow())
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetWorkbenchPanel({});
    }

    // Members are constructed before the constructor's body runs, so the language is settled
    // before a test opens the window and its captions are set.
    ShippedLanguage language{"ZMOffice", GetParam()};
};

}  // namespace

// The voice-track page and the remote studio's button were built with English captions; the
// language file gives them the staff's words.
TEST_P(LibraryWindowLanguage, TheVoiceTrackPageAndTheRemoteButtonSpeakTheLanguage)
{
    ShowLibraryWindow();
    TOrgPlist* window = LibraryWindow();
    ASSERT_NE(window, nullptr);
    // The workbench was made by the registered callback, so it is reached as a child of the
    // library window.
    const auto* workbench = window->findChild<TPListFrame*>();
    ASSERT_NE(workbench, nullptr);
    // Each entry holds a label for failures, the caption found, the one expected with the language
    // file and the one expected without it; the parameter picks between the last two.
    ExpectCaptions(
        {{"voice-track page", window->PC1->tabText(window->PC1->indexOf(window->F_Voice1)),
          "Войс-треки", "VoiceTrack"},
         {"voice-track folder", window->F_Voice1->LabDir->text(), "Войс-треки", "Voice"},
         {"remote studio button", workbench->SBRemote->text(), "Удалённое управление",
          "Remote control"}},
        GetParam());
}

// Bool() supplies false and true, so the test runs once without the language file and once with
// it.
INSTANTIATE_TEST_SUITE_P(ShippedOrNone, LibraryWindowLanguage, ::testing::Bool());
