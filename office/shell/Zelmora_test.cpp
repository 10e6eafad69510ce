/*
 * Runs the launcher, TZMOffice_Main, from its construction to its close on a test station whose
 * ini files, clock and dialogs the tests control. A test usually writes the station, calls Create,
 * scripts the answers to the dialogs it expects and calls Start. After that it drives
 * CheckBackupBase and the timer ticks by hand, or lets the real timers run where errors are to
 * pass through them. Many of the results are globals such as Lang, ZMIni and the shared player, so
 * the fixture's destructor puts the shared state back for the next test.
 */
#include "office/shell/Zelmora.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "office/shell/OfficeSettings.h"
#include "office/shell/OfficeTypes.h"

#include "office/shell/FPresent.h"
#include "office/shell/FWaitDevice.h"
#include "office/shell/ShellTestStation.h"
#include "platform/db/paradox/FailingFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/DB.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/IniFile.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/TempFolder.h"
#include "platform/testing/TypeKeys.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/WindowPlace.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/ZMPassword.h"
#include "shared/ZMTDate.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/FAccess.h"
#include "shared/station/FRMessage.h"
#include "shared/station/RestoreTestSupport.h"

namespace {

// The launcher is held by a QPointer because it can delete itself when it closes; the pointer then
// turns null, which some tests check. The terminate hook and the lock wait are saved when the
// fixture is built, before Create or a test can change them.
class StartTest : public testing::Test {
protected:
    ~StartTest() override
    {
        if (launcher) {
            // The hooks of a test may refer to its locals, gone by now.
            launcher->BackupBases = nullptr;
            launcher->ReadDateArhived = nullptr;
            delete launcher.data();
        }
        // The hook set by Create captures this fixture, so it must not outlive it.
        TerminateProgram = savedTerminate;
        FreeSharedPlayer();
        WaitOutputDevice(0);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<TPresent*>(widget))
                delete widget;
        // Objects given to deleteLater are still waiting here, because no event loop runs between
        // tests to destroy them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OpenFlags = {};
        paradox::SetDefaultLockTimeoutMs(savedLockWait);
    }

    // A launcher on the arguments; its start runs when Start is called, not by its timer.
    void Create(const std::vector<std::string>& arguments = {})
    {
        // The hook has to be in place before the constructor runs, since a missing language file
        // already ends the program there.
        TerminateProgram = [this] { terminated = true; };
        launcher = new TZMOffice_Main(arguments);
    }
    void Start()
    {
        // Runs the whole start in this call, so a test can check its result on the next line.
        launcher->TimerStartTimer();
        // The test drives the timers itself.
        launcher->MainTimer->stop();
        launcher->TimerStart->stop();
    }
    void NormalStation(const std::string& extra = "")
    {
        station.WriteProductIni("Demo=Demo.ini\n");
        // The extra lines follow the [Office] header directly, so bare keys such as "AccRun=..."
        // land in that section.
        station.WriteStationIni("Demo.ini", true, "[Office]\nDevice=memory\n" + extra);
    }
    std::string BasesFolder() const { return station.Path("st_Demo.ini_Bases").string(); }
    // The normal station after a start that made its tables, the launcher gone again.
    void StartedBefore()
    {
        // Leaves the tables on disk and no launcher, so the next Create and Start act as a second
        // start. The dialogs are cleared to let a test count that second start's questions alone.
        NormalStation();
        Create();
        station.dialogs.Answer(mrYesToAll);
        Start();
        ASSERT_TRUE(launcher->Started);
        delete launcher.data();
        FreeSharedPlayer();
        station.dialogs.clear();
    }
    bool ButtonEnabled(TLauncherButton button) const { return launcher->Buttons[button]->isEnabled(); }

    ShellTestStation station;
    QPointer<TZMOffice_Main> launcher;
    bool terminated = false;
    std::function<void()> savedTerminate = TerminateProgram;
    int savedLockWait = paradox::DefaultLockTimeoutMs();
};

} // namespace

TEST_F(StartTest, NormalStartCreatesTheMissingTablesAfterAsking)
{
    NormalStation();
    Create();
    station.dialogs.Answer(mrYesToAll);   // the first missing table, and all others
    Start();
    ASSERT_TRUE(launcher->Started);
    EXPECT_FALSE(terminated);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(BasesFolder()) / "BaseSong.db"));
    EXPECT_TRUE(std::filesystem::exists(station.Path("EditList.db")));
    EXPECT_EQ(StatusText, "");
    EXPECT_EQ(station.dialogs.unansweredCount(), 0u);
    EXPECT_EQ(launcher->windowTitle().toStdString(), ApplicationTitle);
    EXPECT_TRUE(launcher->isVisible());
    EXPECT_EQ(launcher->width(), 523);
    ASSERT_NE(SharedPlayer(), nullptr);
    EXPECT_EQ(SharedPlayer()->SampleRate(), 44100);
    EXPECT_TRUE(SharedPlayer()->Prescan);
    // One day less one minute from midnight: 1440 minutes make a day, so the backup is due at
    // 23:59 today.
    EXPECT_DOUBLE_EQ(launcher->NextBackupTime, Date() + 1.0 - 1.0 / 1440.0);

    // The first device check opens the output and enables the buttons of the built windows.
    EXPECT_FALSE(ButtonEnabled(lbCommon));
    // Besides the backup time this also checks the sound device, and the buttons stay disabled
    // until it has run once.
    launcher->CheckBackupBase();
    EXPECT_TRUE(SharedPlayer()->IsOutputOpen());
    EXPECT_TRUE(ButtonEnabled(lbCommon));
    EXPECT_TRUE(ButtonEnabled(lbAbout));
    EXPECT_FALSE(ButtonEnabled(lbOrg)) << "its window is not built yet";
    EXPECT_EQ(WaitDeviceWindow(), nullptr);
}

TEST_F(StartTest, AnOlderLanguageFileAsksWhetherToGoOn)
{
    NormalStation();
    // Build 140 is newer than the 134 that counts for the language file, so the start has to ask.
    SetVersionInfo({1, 0, 0, 140});
    Create();
    station.dialogs.Answer(mrNo);
    Start();
    EXPECT_TRUE(terminated);
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    // One question and no more: after "No" the start must not go on to ask about missing tables.
    EXPECT_EQ(station.dialogs.asked()[0].message.text.rfind("A version of the language file build: 134\r", 0), 0u);
}

TEST_F(StartTest, NoLanguageFileEndsTheProgramAtOnce)
{
    NormalStation();
    // Removed after the station is set up and before Create, because the constructor is what looks
    // for it. Start is not called here at all.
    std::filesystem::remove(station.Path(ProgramName() + ".Russian.lng"));
    Create();
    station.dialogs.Answer(mrOk);   // "The language files don't exits!"
    EXPECT_TRUE(terminated) << "a hidden launcher must not keep the program running";
    // With the timer stopped, the start cannot run later on a launcher that has no texts.
    EXPECT_FALSE(launcher->TimerStart->isActive());
    EXPECT_EQ(Lang, nullptr);
}

TEST_F(StartTest, AStartWithTablesAsksNothing)
{
    StartedBefore();
    Create();
    Start();
    EXPECT_TRUE(launcher->Started);
    EXPECT_TRUE(station.dialogs.asked().empty());
}

// A change that a killed office left half done (the exchange rate and its prices) is settled
// once, after the database check and before the launcher's buttons can open a window.
TEST_F(StartTest, TheSettlementOfAKilledChangeRunsOnceAfterTheDatabaseCheck)
{
    // Takes the global hook down even when an ASSERT leaves the test early; the hook refers to
    // locals of this test.
    struct TUnset {
        ~TUnset() { SetStartSettlement(nullptr); }
    } unset;
    int settled = 0;
    // Begins as true, so the last check also fails when the hook is not called at all.
    bool startedBefore = true;
    SetStartSettlement([&] {
        ++settled;
        startedBefore = launcher->Started;
    });
    NormalStation();
    Create();
    station.dialogs.Answer(mrYesToAll);
    Start();
    ASSERT_TRUE(launcher->Started);
    EXPECT_EQ(settled, 1);
    EXPECT_FALSE(startedBefore);
}

// Another office restoring the prices (their rate 6 -> 12) was killed once the station's prices
// had stepped aside and before the restored ones took their name: the next start puts them and
// their rate back before its database check (which would make a new, empty table of prices) and
// says so.
TEST_F(StartTest, ARestoreKilledPartWayIsUndoneBeforeTheDatabaseCheck)
{
    // The tables have to exist first, since the restore replaces a table that is already there.
    StartedBefore();
    const std::filesystem::path bases = BasesFolder();
    const std::filesystem::path prices = bases / "AdvCost.db";
    const std::filesystem::path ini = station.Path("Demo.ini");
    TIniFile(ini).WriteString("Settings", "Rate", "6");
    // The table's bytes before any restore, compared after the start to show that the station's
    // own prices came back.
    const std::string own = ReadWholeFile(prices);
    TempFolder copies;
    const std::filesystem::path copy = ChangedCopy(prices, copies.path());
    // Each round kills the restoring process one change later, until a round leaves AdvCost.db
    // missing. That is the gap between moving the old table aside and naming the new one.
    for (int n = 0;; ++n) {
        ASSERT_LT(n, 100) << "never killed with the prices aside";
        const bool finished = RunKilledAtChange(
            n,
            [&] {
                RestoreTables(bases, ini, "архива «ZM20251213-120000.zip»", {copy},
                              {{{"Settings", "Rate", "6", "12"}}, "курс у.е."});
            },
            false);
        // A restore that ran to its end would mean the kill points are used up without meeting
        // that gap.
        ASSERT_FALSE(finished);
        if (!std::filesystem::exists(prices))
            break;
        // Undoes this round's partial restore, so the next round starts from the same tables and
        // rate.
        SettleInterruptedRestores(bases, ini);
    }
    Create();
    Start();
    ASSERT_TRUE(launcher->Started);
    // A single message also proves the order: had the database check come first, it would have
    // asked about the missing table.
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.type, mtInformation);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Восстановление баз из архива «ZM20251213-120000.zip» было прервано и отменено: "
              "таблицы и курс у.е. оставлены прежними.");
    EXPECT_EQ(ReadWholeFile(prices), own);
    // The rate goes back together with the prices: 6, not the 12 of the interrupted restore.
    EXPECT_EQ(TIniFile(ini).ReadString("Settings", "Rate", ""), "6");
    // The working files of the restore must be gone too, not just the table put back.
    for (const auto& entry : std::filesystem::directory_iterator(bases))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".restore-")) << entry.path();
}

TEST_F(StartTest, FirstStartOnAnEmptyFolderGoesThroughTheSettings)
{
    // No product ini, no station: the default station, the settings window on its defaults.
    Create();
    const std::filesystem::path bases = station.Path("Bases");
    // Answers are used up in the order in which the dialogs appear, so this one belongs to the
    // message before the settings window.
    station.dialogs.Answer(mrOk);   // the default folders do not exist
    station.dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TSetForm&>(dialog);
        for (QLineEdit* edit : form.findChildren<QLineEdit*>()) {
            const std::string name = edit->objectName().toStdString();
            // The folder fields are picked by object name: those starting with "E", without the
            // ones starting with "Edit". "EEditDays" passes both tests, so it is excluded by its
            // full name.
            if (name.rfind("E", 0) != 0 || name.rfind("Edit", 0) == 0 || name == "EEditDays")
                continue;
            const std::filesystem::path folder = station.Path("f_" + name);
            // The database folder is left out on purpose: saving must find it missing and offer to
            // create it.
            if (name != "EBase")
                std::filesystem::create_directories(folder);
            edit->setText(QString::fromStdString(name == "EBase" ? bases.string() : folder.string()));
        }
        // Queued inside the handler, since the click on BtnSave shows these two messages while the
        // form is still open.
        station.dialogs.Answer(mrYes);   // create the database folder
        station.dialogs.Answer(mrOk);    // "Базы Zelmora созданы!"
        form.BtnSave->click();
        return dialog.result();
    });
    Start();
    ASSERT_TRUE(launcher->Started) << (station.dialogs.asked().empty() ? "" : station.dialogs.asked().back().message.text);
    EXPECT_EQ(ZMIni.StationName, "Zelmora");
    EXPECT_TRUE(std::filesystem::exists(bases / "BaseSong.db"));
    TIniFile stationIni(station.Path("Zelmora.ini"));
    // The folder typed into the form must have reached the ini of the default station.
    EXPECT_EQ(stationIni.ReadString("Settings", "Bases", ""), bases.string());
    EXPECT_EQ(station.dialogs.unansweredCount(), 0u);
}

TEST_F(StartTest, SettingsThatCannotBeLoadedTwiceEndTheProgram)
{
    station.WriteProductIni("Demo=Demo.ini\n");
    station.WriteStationIni("Demo.ini", false);
    Create();
    // The start tries twice: the settings fail to load, the settings window is offered and
    // cancelled, and the second failure ends the program.
    station.dialogs.Answer(mrOk);       // folders missing
    station.dialogs.Answer(mrCancel);   // the settings window
    station.dialogs.Answer(mrOk);       // folders still missing
    Start();
    EXPECT_TRUE(terminated);
    // The pointer is tested first, so the check also holds if the launcher is already gone.
    EXPECT_FALSE(launcher && launcher->Started);
    const auto& asked = station.dialogs.asked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].formName, "SetForm");
}

TEST_F(StartTest, AWrongStartPasswordEndsTheProgram)
{
    // The password is stored as a hash here; the next test stores it in the older scrambled form.
    NormalStation("AccRun=" + HashPassword("right", 10) + "\n");
    Create();
    station.dialogs.AnswerForm([&](QDialog& dialog) {
        auto& form = static_cast<TFormAccess&>(dialog);
        form.EPass->setText("wrong");
        // A wrong password shows a message and leaves the form open, so the handler still has to
        // cancel it.
        station.dialogs.Answer(mrOk);   // "Invalid"
        form.BunOk->click();
        form.ButCancel->click();
        return dialog.result();
    });
    Start();
    EXPECT_TRUE(terminated);
    EXPECT_FALSE(launcher->Started);
    // The password comes before the player, so a refused user leaves no sound device behind.
    EXPECT_EQ(SharedPlayer(), nullptr);
}

TEST_F(StartTest, TheRightStartPasswordGoesOn)
{
    NormalStation("AccRun=" + ScrambleText("right") + "\n");
    Create();
    station.dialogs.AnswerForm([](QDialog& dialog) {
        static_cast<TFormAccess&>(dialog).EPass->setText("right");
        static_cast<TFormAccess&>(dialog).BunOk->click();
        return dialog.result();
    });
    station.dialogs.Answer(mrYesToAll);
    Start();
    EXPECT_TRUE(launcher->Started);
    TIniFile ini(station.Path("Demo.ini"));
    // A right password found in the scrambled form is written back as a hash during the same
    // start.
    EXPECT_TRUE(IsPasswordHash(ini.ReadString("Office", "AccRun", ""))) << "the older form is replaced";
}

TEST_F(StartTest, StationSwitchSelectsWithoutTheWindow)
{
    station.WriteProductIni("Demo=Demo.ini\nSecond=Second.ini\n");
    station.WriteStationIni("Demo.ini", true, "[Office]\nDevice=memory\n");
    station.WriteStationIni("Second.ini", true, "[Office]\nDevice=memory\n");
    // The number counts from 0 in the order of the product ini: Demo is 0 and Second is 1.
    Create({"/n:1"});
    station.dialogs.Answer(mrYesToAll);
    Start();
    ASSERT_TRUE(launcher->Started);
    EXPECT_EQ(ZMIni.StationName, "Second");
    EXPECT_EQ(launcher->windowTitle().toStdString().rfind("ZMOffice Second (", 0), 0u);
    // With the station named by the switch, the window that lets the user choose one must not have
    // appeared.
    for (const auto& asked : station.dialogs.asked())
        EXPECT_NE(asked.formName, "FrmSelrad");
}

TEST_F(StartTest, ArchiveSwitchesReachTheArchiveCheckOnceAfterStart)
{
    struct Case {
        const char* argument;
        bool close;
        uint16_t days;
    };
    // The two switches differ in one point: "/A:7" asks the program to close after the archive and
    // "/f:10" does not. The number is the count of days in both.
    for (const Case& c : {Case{"/A:7", true, 7}, Case{"/f:10", false, 10}}) {
        NormalStation();
        Create({c.argument});
        station.dialogs.Answer(mrYesToAll);
        Start();
        ASSERT_TRUE(launcher->Started);
        EXPECT_TRUE(CommandLineSwitches.AnySwitch);
        EXPECT_TRUE(CommandLineSwitches.Archive);
        EXPECT_EQ(CommandLineSwitches.CloseAfterArchive, c.close);
        EXPECT_EQ(CommandLineSwitches.ArchiveDays, c.days);
        int checks = 0;
        launcher->ReadDateArhived = [&] { ++checks; };
        // Three seconds of six ticks make 18 calls of the timer, yet the pending check may run
        // just once.
        for (int second = 0; second < 3; ++second) {
            station.clock().Advance(1000);
            for (int tick = 0; tick < 6; ++tick)
                launcher->MainTimerTick();
        }
        EXPECT_EQ(checks, 1) << c.argument;
        EXPECT_FALSE(launcher->ArchiveCheckPending);
        // The next round needs a fresh launcher and player. The hook refers to this round's
        // counter, so the launcher must not outlive it.
        delete launcher.data();
        FreeSharedPlayer();
    }
}

TEST_F(StartTest, TheNightlyBackupRunsOnceAt2359)
{
    NormalStation();
    Create();
    station.dialogs.Answer(mrYesToAll);
    Start();
    int backups = 0;
    launcher->BackupBases = [&] { ++backups; };
    // 23:58, one minute before the backup is due.
    station.clock().SetNow(Date() + 23.0 / 24 + 58.0 / 1440);
    launcher->CheckBackupBase();
    EXPECT_EQ(backups, 0);
    // Two minutes on it is midnight, past 23:59. The first check makes the backup and moves the
    // due time on, so the second finds nothing to do.
    station.clock().Advance(2 * 60 * 1000);
    launcher->CheckBackupBase();
    launcher->CheckBackupBase();
    EXPECT_EQ(backups, 1);
}

TEST_F(StartTest, AMissingDeviceDisablesTheButtonsAndOffersTheWayOut)
{
    station.WriteProductIni("Demo=Demo.ini\n");
    station.WriteStationIni("Demo.ini", true, "[Office]\nDevice=No such card\n");
    Create();
    station.dialogs.Answer(mrYesToAll);
    Start();
    // lbCommon is off until a device check has run, so finding it on shows that the check took
    // place and chose the states for a missing device.
    launcher->CheckBackupBase();
    EXPECT_FALSE(ButtonEnabled(lbOrg));
    EXPECT_TRUE(ButtonEnabled(lbCommon));
    ASSERT_NE(WaitDeviceWindow(), nullptr);
    EXPECT_EQ(WaitDeviceWindow()->EDevice->text().toStdString(), "No such card");

    // "Настройки": the settings (no password set) while the wait window stays away.
    WaitDeviceWindow()->BtnParms->click();
    station.dialogs.AnswerForm([](QDialog& dialog) {
        // Checked from inside the settings dialog, the one moment at which the wait window must be
        // away.
        EXPECT_EQ(WaitDeviceWindow(), nullptr);
        static_cast<TSetForm&>(dialog).BtnCancel->click();
        return dialog.result();
    });
    launcher->CheckBackupBase();
    ASSERT_EQ(station.dialogs.asked().back().formName, "SetForm");
    launcher->CheckBackupBase();
    ASSERT_NE(WaitDeviceWindow(), nullptr) << "the device still fails";

    WaitDeviceWindow()->SBCancel->click();
    int backups = 0;
    launcher->BackupBases = [&] { ++backups; };
    launcher->CheckBackupBase();
    // The close is queued rather than carried out here, because it would destroy the launcher
    // while its own method is running.
    EXPECT_EQ(backups, 0) << "not from inside the check";
    QCoreApplication::processEvents();
    // The close ends in a deferred delete, which processEvents does not carry out outside a
    // running event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(launcher.isNull()) << "\"Закрыть программу\" closes the launcher";
    EXPECT_EQ(backups, 1);
}

TEST_F(StartTest, ShutDownReleasesInOrder)
{
    NormalStation();
    Create();
    station.dialogs.Answer(mrYesToAll);
    Start();
    launcher->CheckBackupBase();
    std::vector<std::string> order;
    // The hook records the state at the moment of the backup: the player must be freed, the window
    // place not yet written and the language still loaded.
    launcher->BackupBases = [&] {
        order.push_back(SharedPlayer() ? "backup with player" : "backup");
        TIniFile product(station.Path("Zelmora.ini"));
        if (product.SectionExists("MainForm"))
            order.push_back("place written before the backup");
        EXPECT_NE(Lang, nullptr);
    };
    launcher->close();
    // Added after close has returned, so the vector shows that the language outlived the backup
    // and was freed before close came back.
    order.push_back(Lang ? "language kept" : "language freed");
    EXPECT_EQ(order, (std::vector<std::string>{"backup", "language freed"}));
    TIniFile product(station.Path("Zelmora.ini"));
    EXPECT_TRUE(product.SectionExists("MainForm"));
    EXPECT_EQ(SharedPlayer(), nullptr);
}

// The backup at the close on a disk without room: every table's copy fails, and the office
// says so before it ends, naming the tables and the cause, while its launcher is still there.
TEST_F(StartTest, ABackupThatFailsAtTheCloseIsToldBeforeTheProgramEnds)
{
    NormalStation();
    Create();
    station.dialogs.Answer(mrYesToAll);
    Start();
    launcher->CheckBackupBase();
    station.dialogs.clear();
    bool launcherShown = false;
    // The callback runs while the message is being answered, which is when the launcher has to be
    // visible still.
    station.dialogs.Answer(mrOk, [&] { launcherShown = launcher && launcher->isVisible(); });
    {
        paradox::testing::FailingFiles disk;
        // Failures are limited to the Backup folder, so that the rest of the shut-down can write
        // its files as usual.
        disk.FailOnlyUnder(std::filesystem::path(BasesFolder()) / "Backup");
        disk.FailWith(ENOSPC);
        launcher->close();
        // Without a refused operation the test would prove nothing about a full disk.
        EXPECT_GT(disk.Refused(), 0);
    }
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    const auto& told = station.dialogs.asked()[0].message;
    EXPECT_EQ(told.type, mtError);
    EXPECT_EQ(told.text.rfind("Резервная копия баз в папку ", 0), 0u) << told.text;
    // The fragments are looked for one by one, so the check does not depend on the folder's path
    // or on the order of the tables.
    for (const char* expected : {"не сделана целиком", "AdvFrees: ", "на диске нет места",
                                 "Прежняя копия в этой папке не тронута."})
        EXPECT_NE(told.text.find(expected), std::string::npos) << expected << "\n" << told.text;
    EXPECT_TRUE(launcherShown) << "told before the program ends";
}

// A window holding unsaved work whose user answers "No" to closing it.
class RefusingWindow : public QWidget {
public:
    // An ignored close event keeps the window open, and the launcher has to take that as a "No" to
    // its own closing.
    bool refuse = true;
    int asked = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++asked;
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

TEST_F(StartTest, AnOpenWindowIsAskedFirstAndItsRefusalKeepsTheProgramAsItWas)
{
    NormalStation();
    Create();
    station.dialogs.Answer(mrYesToAll);
    Start();
    launcher->CheckBackupBase();
    int backups = 0;
    launcher->BackupBases = [&] { ++backups; };
    RefusingWindow library;
    library.show();

    launcher->close();
    // The first close must stop at the refusal: the window was asked once, and the language, the
    // player and the backup count are as before.
    EXPECT_EQ(library.asked, 1);
    EXPECT_TRUE(library.isVisible());
    ASSERT_TRUE(launcher);
    EXPECT_TRUE(launcher->isVisible());
    EXPECT_NE(Lang, nullptr);
    EXPECT_NE(SharedPlayer(), nullptr);
    EXPECT_EQ(backups, 0);

    // With the refusal withdrawn the same call goes all the way, which shows that the first
    // attempt left the launcher able to close.
    library.refuse = false;
    launcher->close();
    EXPECT_FALSE(library.isVisible());
    EXPECT_EQ(Lang, nullptr);
    EXPECT_EQ(SharedPlayer(), nullptr);
    EXPECT_EQ(backups, 1);
}

TEST_F(StartTest, ClosingBeforeTheStartOnlyFreesTheLanguage)
{
    NormalStation();
    Create();
    int backups = 0;
    launcher->BackupBases = [&] { ++backups; };
    ASSERT_NE(Lang, nullptr);
    launcher->close();
    // Without a finished start there is nothing to back up, and no window place may be written to
    // the product ini.
    EXPECT_EQ(backups, 0);
    EXPECT_EQ(Lang, nullptr);
    TIniFile product(station.Path("Zelmora.ini"));
    EXPECT_FALSE(product.SectionExists("MainForm"));
}

// Alt+F4 pressed while the launcher slides open reaches it in one of the start's pauses: the
// start goes on to its end, and the launcher closes after it (it was deleted under the start).
TEST_F(StartTest, ACloseDuringTheStartIsCarriedOutAfterIt)
{
    NormalStation();
    Create();
    station.dialogs.Answer(mrYesToAll);
    // Fires at the first moment the start processes events, so the close arrives in the middle of
    // Start. The launcher as context drops the call if it is destroyed earlier.
    QTimer::singleShot(0, launcher.data(), [this] { launcher->close(); });
    Start();
    ASSERT_TRUE(launcher);
    EXPECT_TRUE(launcher->Started);
    // The delayed close may need several rounds. Both calls are needed, as the second carries out
    // the deferred delete that processEvents leaves waiting.
    for (int i = 0; i < 100 && launcher; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(launcher) << "closed after the start";
}

TEST_F(StartTest, TheSettingsButtonAsksTheSettingsPasswordFirst)
{
    // This is the password of the settings, kept apart from AccRun, the one asked at the start;
    // hence Start shows no password form here.
    NormalStation("Password=" + HashPassword("admin", 10) + "\n");
    Create();
    station.dialogs.Answer(mrYesToAll);
    Start();
    ASSERT_TRUE(launcher->Started);
    station.dialogs.clear();
    station.dialogs.AnswerForm([](QDialog& dialog) {
        static_cast<TFormAccess&>(dialog).ButCancel->click();
        return dialog.result();
    });
    launcher->SBCommonClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u) << "a cancelled password opens no settings";
    EXPECT_EQ(station.dialogs.asked()[0].formName, "FormAccess");

    station.dialogs.clear();
    station.dialogs.AnswerForm([](QDialog& dialog) {
        static_cast<TFormAccess&>(dialog).EPass->setText("admin");
        static_cast<TFormAccess&>(dialog).BunOk->click();
        return dialog.result();
    });
    station.dialogs.AnswerForm([](QDialog&) {
        // The flag marks the settings as open. It must be up while the dialog runs and down again
        // once it has returned, also after a cancel.
        EXPECT_TRUE(OpenFlags[SettingsFlag]);
        return mrCancel;
    });
    launcher->SBCommonClick();
    ASSERT_EQ(station.dialogs.asked().size(), 2u);
    EXPECT_EQ(station.dialogs.asked()[1].formName, "SetForm");
    EXPECT_FALSE(OpenFlags[SettingsFlag]);
}

// A settings password another office, a real second process, set after this one started is
// asked for all the same.
TEST_F(StartTest, ASettingsPasswordSetByAnotherOfficeIsAskedFor)
{
    NormalStation();
    Create();
    station.dialogs.Answer(mrYesToAll);
    Start();
    ASSERT_TRUE(launcher->Started);
    // The password is written by a child process, so the launcher's memory knows nothing of it. It
    // can be noticed only by reading the station ini again at the click.
    ASSERT_TRUE(RunInChildProcess([] {
        TIniFile(ZMIni.IniFileName).WriteString("Office", "Password", HashPassword("admin", 10));
        return true;
    }));
    station.dialogs.clear();
    station.dialogs.AnswerForm([](QDialog& dialog) {
        // Handles either form, so that a launcher which wrongly opened the settings would fail on
        // the form's name below.
        if (auto* access = dynamic_cast<TFormAccess*>(&dialog))
            access->ButCancel->click();
        else
            dialog.reject();
        return dialog.result();
    });
    launcher->SBCommonClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u) << "a cancelled password opens no settings";
    EXPECT_EQ(station.dialogs.asked()[0].formName, "FormAccess");
}

TEST_F(StartTest, StationChoiceInTheSettingsFollowsTheCommandLineAgain)
{
    station.WriteProductIni("Demo=Demo.ini\nSecond=Second.ini\n");
    station.WriteStationIni("Demo.ini", true, "[Office]\nDevice=memory\n");
    // AccMode is set for the second station alone, so the value 2 below can come from its ini
    // only.
    station.WriteStationIni("Second.ini", true, "[Office]\nDevice=memory\nAccMode=2\n");
    Create({"/N:1"});
    station.dialogs.Answer(mrYesToAll);
    Start();
    ASSERT_TRUE(launcher->Started);
    // Moves away from the station named by the switch, so that the click has something to change
    // back.
    SelectStation("Demo");
    TSetForm form(launcher);
    form.SBSel->click();
    EXPECT_EQ(ZMIni.StationName, "Second");
    EXPECT_EQ(OfficeSettings.AccMode, 2) << "the settings of the station chosen";
    EXPECT_NE(form.windowTitle().toStdString().find("Second"), std::string::npos);
}

TEST_F(StartTest, DisabledButtonsLookDifferent)
{
    NormalStation();
    Create();
    QToolButton* button = launcher->Buttons[lbCommon];
    // One button is drawn twice with nothing but its enabled state changed, so a difference in the
    // pictures can come from that state alone.
    button->setEnabled(true);
    const QImage enabled = button->grab().toImage();
    button->setEnabled(false);
    const QImage disabled = button->grab().toImage();
    EXPECT_NE(enabled, disabled);
}

TEST_F(StartTest, TheAboutBoxIsCentredOnTheScreen)
{
    NormalStation();
    Create();
    station.dialogs.AnswerForm([](QDialog& dialog) {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The position includes the window's frame and the size does not, so the computed centre
        // may be off vertically by part of the title bar. Sideways one pixel is allowed for
        // rounding.
        const QPoint centre = QRect(dialog.pos(), dialog.size()).center();
        EXPECT_LE(std::abs(centre.x() - area.center().x()), 1);
        EXPECT_LE(std::abs(centre.y() - area.center().y()), 40) << "within a title bar";
        return mrOk;
    });
    launcher->SBAboutClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
}

// The About box names the version in Russian: in the language file's words where it has them,
// else in the program's own.
TEST_F(StartTest, TheAboutBoxNamesTheVersionInRussian)
{
    NormalStation();
    Create();
    // The version is a global of the program; it is saved here and put back at the end for the
    // tests that follow.
    const TMainVersion saved = MainVersion;
    MainVersion.Major = 3;
    MainVersion.Minor = 1;
    MainVersion.Release = 2;
    MainVersion.Build = 140;
    MainVersion.Suffix = " beta";
    const struct {
        const char* languageText;
        const char* title;
    } cases[] = {
        {"", "Версия 3.1.2, сборка 140 beta"},
        {"MSG.Version=Выпуск %d.%d.%d (сборка %d)\n", "Выпуск 3.1.2 (сборка 140) beta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Rewritten while the launcher already exists: the About box has to show the texts as they
        // are when it opens.
        station.home.write(
            ProgramName() + ".Russian.lng",
            std::string("[Constants]\nLanguage=Русский\nVersion=134\n") + c.languageText);
        std::string title;
        station.dialogs.AnswerForm([&title](QDialog& dialog) {
            title = dialog.windowTitle().toStdString();
            return mrOk;
        });
        launcher->SBAboutClick();
        EXPECT_EQ(title, c.title);
    }
    MainVersion = saved;
}

TEST_F(StartTest, ThePlaceIsStoredAndPutBackAsTheFramePosition)
{
    NormalStation();
    // Replaces the product ini that NormalStation wrote, so the station list has to be repeated
    // beside the stored place.
    station.home.write("Zelmora.ini", "[RadioNames]\nDemo=Demo.ini\n[MainForm]\nLeft=120\nTop=140\n");
    Create();
    // The place is applied by the constructor, before the start has run.
    EXPECT_EQ(WindowFramePosition(*launcher), QPoint(120, 140));
    station.dialogs.Answer(mrYesToAll);
    Start();
    // Moving a widget sets its frame position, so the same numbers must come back from the ini
    // without the title bar added.
    launcher->move(200, 210);
    launcher->close();
    TIniFile product(station.Path("Zelmora.ini"));
    EXPECT_EQ(product.ReadInteger("MainForm", "Left", 0), 200);
    EXPECT_EQ(product.ReadInteger("MainForm", "Top", 0), 210);
}

TEST_F(StartTest, TheProgressWindowShowsTheTableOperationsAfterStart)
{
    NormalStation();
    Create();
    station.dialogs.Answer(mrYesToAll);
    Start();
    ASSERT_TRUE(launcher->Started);
    // The progress window is gone by the time RebuildTable returns, so its appearance has to be
    // caught on the way. Returning false lets the events pass on unchanged.
    struct ShowWatcher : QObject {
        int shown = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<TF_Message*>(watched))
                ++shown;
            return false;
        }
    } watcher;
    qApp->installEventFilter(&watcher);
    EXPECT_TRUE(RebuildTable(BasesFolder() + "/DefaultFader.db", kDefaultFaderTable, true));
    // The watcher is a local object and must not stay installed on the application beyond this
    // test.
    qApp->removeEventFilter(&watcher);
    EXPECT_GT(watcher.shown, 0);
    EXPECT_EQ(F_Message, nullptr) << "closed when done";
}

namespace {}  // namespace

// A database error of the nightly backup, run by the launcher's own timer, and one of the
// window behind a button reach the general error report; the office goes on: the timer keeps
// running (the next night's backup runs) and the launcher stays open and usable.
TEST_F(StartTest, ErrorsOfTheTimerAndOfAButtonAreReportedAndTheOfficeGoesOn)
{
    int opened = 0;
    SetLauncherWindow(lbAds, [&opened] {
        // Fails at the first opening and succeeds at the second, like a table that is locked for a
        // while.
        if (++opened == 1)
            throw EDatabaseError("Table ADVCLIENT.DB: the table is locked by another program");
    });
    NormalStation();
    Create();
    station.dialogs.Answer(mrYesToAll);
    Start();
    TErrorReport report("ZMOffice", TGuardedApplication::Instance());
    int backups = 0;
    launcher->BackupBases = [&backups] {
        if (++backups == 1)
            throw EDatabaseError("Table ADVBLOCK.DB: No space left on device");
    };
    // Half a minute past the backup time of 23:59, so the first run of the timer makes the backup
    // and meets its error.
    station.clock().SetNow(Date() + 23.0 / 24 + 59.5 / 1440);
    // Start stopped this timer; running it again sends the error through the real event loop,
    // where the general report catches it.
    launcher->TimerStart->start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    ASSERT_EQ(report.Errors().size(), 1u);
    EXPECT_EQ(report.Errors()[0].Text, "Table ADVBLOCK.DB: No space left on device");
    EXPECT_EQ(report.Errors()[0].Source.rfind("таймер TimerStart в окне «", 0), 0u)
        << report.Errors()[0].Source;
    EXPECT_NE(ReadWholeFile(ErrorLogFile(Now())).find("No space left on device"),
              std::string::npos);
    // A full day later the next due time has passed as well. A second backup shows that the error
    // neither stopped the timer nor kept the due time from moving on.
    station.clock().Advance(24 * 3600 * 1000);
    ASSERT_TRUE(ProcessEventsUntil([&] { return backups == 2; })) << "the timer went on";
    EXPECT_TRUE(launcher->TimerStart->isActive());

    ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonEnabled(lbAds); }));
    ClickCentre(*launcher->Buttons[lbAds]);
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.Errors().size() == 2; }));
    EXPECT_EQ(report.Errors()[1].Source.rfind("кнопка «", 0), 0u) << report.Errors()[1].Source;
    EXPECT_TRUE(launcher->isVisible());
    ClickCentre(*launcher->Buttons[lbAds]);
    EXPECT_EQ(opened, 2) << "the button opens its window once the table is free";
    launcher->TimerStart->stop();
    // The hook refers to a local counter, so it is removed before the test ends.
    SetLauncherWindow(lbAds, nullptr);
}

// Every table the office opens waits for another workplace's lock no longer than the office's
// bound: the launcher puts it in force before the start opens any table, so a window's read
// gives up at once, the error report names the held table, and the same button works again
// once the table is free.
TEST_F(StartTest, ATableAnotherWorkplaceHoldsIsGivenUpWithinTheOfficesBound)
{
    // Ten minutes, far from what the office uses, so the check after Create proves that the
    // launcher itself sets the bound.
    paradox::SetDefaultLockTimeoutMs(600000);
    NormalStation();
    Create();
    EXPECT_EQ(paradox::DefaultLockTimeoutMs(), OfficeLockWaitMs);
    station.dialogs.Answer(mrYesToAll);
    Start();
    ASSERT_TRUE(launcher->Started);
    const std::string songs = (std::filesystem::path(BasesFolder()) / "BaseSong.db").string();
    int read = 0;
    SetLauncherWindow(lbOrg, [&] {
        TQuery query;
        query.SQL.Add("SELECT FName FROM \"" + songs + "\"");
        query.Open();
        ++read;
    });
    TErrorReport report("ZMOffice", TGuardedApplication::Instance());
    // The window was registered after the start; this check computes the button states again and
    // enables lbOrg.
    launcher->CheckBackupBase();
    ASSERT_TRUE(ButtonEnabled(lbOrg));
    {
        // A child process holds the write lock, as another workplace would. It is released at the
        // end of the block, before the second click.
        LockingChild otherWorkplace(songs, F_WRLCK);
        ASSERT_TRUE(otherWorkplace.locked());
        ClickCentre(*launcher->Buttons[lbOrg]);
        ASSERT_TRUE(ProcessEventsUntil([&] { return report.MessageShown(); }));
    }
    EXPECT_NE(report.MessageText().find("таблица «BaseSong.db» занята другим рабочим местом"),
              std::string::npos)
        << report.MessageText();
    // Open threw before the counter was reached, so the window's code did not go on with a table
    // it could not read.
    EXPECT_EQ(read, 0);
    ClickCentre(*launcher->Buttons[lbOrg]);
    EXPECT_EQ(read, 1);
    SetLauncherWindow(lbOrg, nullptr);
}

// A settings window that fails while it is open leaves its open flag down: the button opens
// it again instead of doing nothing for the rest of the day.
TEST_F(StartTest, ASettingsWindowThatFailsCanBeOpenedAgain)
{
    NormalStation();
    Create();
    station.dialogs.Answer(mrYesToAll);
    Start();
    ASSERT_TRUE(launcher->Started);
    station.dialogs.clear();
    // The return type is written out because a body that just throws would otherwise be taken to
    // return nothing.
    station.dialogs.AnswerForm([](QDialog&) -> TModalResult {
        throw EDatabaseError("Table OPTIONS.DB: the table is locked by another user",
                             TFailureCause::Locked, "OPTIONS.DB");
    });
    // The error has to reach the caller, and the open flag has to come down on that way out as
    // well.
    EXPECT_THROW(launcher->SBCommonClick(), EDatabaseError);
    EXPECT_FALSE(OpenFlags[SettingsFlag]);
    // Had the flag stayed up, the next click would do nothing and this answer would remain unused.
    station.dialogs.AnswerForm([](QDialog&) { return mrCancel; });
    launcher->SBCommonClick();
    EXPECT_EQ(station.dialogs.unansweredCount(), 0u) << "the settings opened again";
    ASSERT_FALSE(station.dialogs.asked().empty());
    EXPECT_EQ(station.dialogs.asked().back().formName, "SetForm");
}
