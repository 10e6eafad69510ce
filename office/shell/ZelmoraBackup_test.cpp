/*
 * Runs the table backup against a throwaway station with three tables and checks what it leaves on
 * disk: the copies in the weekday folder, the record in "Backup.ini", the weekday's key in
 * "ZM.ini" and the text for the staff. The failure tests make a good backup first, then damage,
 * lock or block something and run again, so that the remains of the earlier backup can be told
 * from the new run's. The archive rules are checked twice: as a plain calculation over stored day
 * numbers, and through a launcher whose archive and backup hooks just count their calls. The
 * launcher tests reuse the backup fixture for its database folder and its scripted dialogs.
 */
#include "office/shell/ZelmoraBackup.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include "office/shell/OfficeLockWaitInForce.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/OfficeTypes.h"
#include "office/shell/ShellTestStation.h"
#include "office/shell/Zelmora.h"
#include "platform/db/paradox/FailingFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/rtl/IniFile.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/LockingChild.h"
#include "shared/Engine.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"

namespace {

namespace fs = std::filesystem;

// The body of the constructor depends on its order: the ini files are written before the station
// list is loaded, the station is selected before its settings are read, and the table folders come
// from those settings. Tables 0, 1 and 2 are the ones created, so a whole backup here means three
// copies.
class BackupTest : public testing::Test {
protected:
    BackupTest()
    {
        station.WriteProductIni("Demo=Demo.ini\n");
        station.WriteStationIni("Demo.ini", true);
        LoadStationList();
        SelectStation("Demo");
        LoadSettings();
        SetTableFolders({OfficeSettings.Bases, OfficeSettings.Report});
        MainVersion.Text = "3.1.2";
        for (int number : {0, 1, 2})
            CreateTable(GetTablePath(number), number);
    }
    fs::path Bases() const { return fs::path(OfficeSettings.Bases); }
    fs::path DayFolder() const { return Bases() / "Backup" / DayName(DayOfWeekMon0(Date())); }
    static std::string Name(int number) { return GetTableDescriptor(number)->name + ".db"; }

    ShellTestStation station;
};

TEST_F(BackupTest, TablesGoToTheWeekdayFolderWithTheirRecord)
{
    int steps = 0;
    const TBackupResult result = BackupTables([&] { ++steps; });
    ASSERT_TRUE(result.Done);
    EXPECT_TRUE(result.Failed.empty());
    EXPECT_TRUE(result.Recorded);
    EXPECT_EQ(steps, 3);
    for (int number : {0, 1, 2}) {
        const fs::path copy = DayFolder() / Name(number);
        ASSERT_TRUE(fs::exists(copy)) << copy;
        // Equal bytes show that the copy is complete; opening it as a table on the next line shows
        // that it can be read on its own, away from the database folder.
        EXPECT_EQ(ReadWholeFile(copy), ReadWholeFile(Bases() / Name(number)));
        EXPECT_TRUE(paradox::ParadoxTable::Open(copy, {paradox::OpenMode::ReadOnly})->Damage().empty());
    }
    TIniFile record(DayFolder() / BackupIniName);
    EXPECT_DOUBLE_EQ(record.ReadDate("Backup", "Date", 0), Date());
    EXPECT_EQ(record.ReadString("Backup", "Time", ""), TimeToStr(Now()));
    TIniFile zm(Bases() / "ZM.ini");
    // The key has to be spelled exactly as the backup writes it. Its value is the version text set
    // in the fixture's constructor.
    EXPECT_EQ(zm.ReadString("Setting", "VesionInfo", ""), "3.1.2");
    EXPECT_EQ(zm.ReadString("Backup", DayName(DayOfWeekMon0(Date())), ""), DateTimeToStr(Now()));
}

TEST_F(BackupTest, ATableThatCannotBeCopiedIsNamedAndTheOthersAreCopied)
{
    ASSERT_TRUE(BackupTables({}).Done);
    // Taken from the run just above, this is the copy that the failing second run must leave byte
    // for byte as it is.
    const std::string yesterday = ReadWholeFile(DayFolder() / Name(1));
    station.home.write(fs::relative(Bases() / Name(1), station.home.path()).string(), "not a table");
    const TBackupResult result = BackupTables({});
    ASSERT_EQ(result.Failed.size(), 1u);
    // A search with rfind from position 0 can match at the very start alone, so this is a prefix
    // test. The file spoiled above is table 1, so kPatternsTable must be that same table.
    EXPECT_EQ(result.Failed[0].rfind(GetTableDescriptor(kPatternsTable)->name + ": ", 0), 0u)
        << result.Failed[0];
    EXPECT_EQ(ReadWholeFile(DayFolder() / Name(1)), yesterday) << "the previous copy is kept";
    EXPECT_TRUE(fs::exists(DayFolder() / Name(2)));
}

// Tables another workplace holds are named as not copied within the office's wait, and the
// tables between them are copied.
TEST_F(BackupTest, TablesAnotherWorkplaceHoldsAreNamedAndTheOthersCopied)
{
    const OfficeLockWaitInForce wait;
    // The locks sit in child processes because a classic fcntl record lock never conflicts with
    // locks of its own process. Holding the first and the last table shows that the run goes on
    // after a failure and still reports a later one.
    LockingChild first(Bases() / Name(0), F_WRLCK);
    LockingChild last(Bases() / Name(2), F_WRLCK);
    // Without both locks in place the run would copy all three tables and the expectations below
    // would say nothing about locking.
    ASSERT_TRUE(first.locked() && last.locked());
    const TBackupResult result = BackupTables({});
    ASSERT_EQ(result.Failed.size(), 2u);
    EXPECT_EQ(result.Failed[0].rfind(GetTableDescriptor(0)->name + ": ", 0), 0u);
    EXPECT_EQ(result.Failed[1].rfind(GetTableDescriptor(2)->name + ": ", 0), 0u);
    EXPECT_TRUE(fs::exists(DayFolder() / Name(1)));
    EXPECT_FALSE(result.Recorded);
}

// A backup that missed a table leaves the weekday folder mixing this run's copies with older
// ones: the restore window, which offers a weekday by its key in ZM.ini, must not offer it as
// a day's backup. A backup that replaced no copy (a full disk) leaves the previous one whole
// and offered. Either way the tables are named with the cause.
TEST_F(BackupTest, ADayWithoutAWholeBackupIsNotTakenAsBackedUp)
{
    const std::string dayName = DayName(DayOfWeekMon0(Date()));
    const struct {
        const char* what;
        std::vector<int> missed;
        bool fullDisk;
        const char* cause;
        // True where no copy was replaced, so the old record must come back; false where two new
        // copies now lie beside a missing one.
        bool previousKept;
    } cases[] = {
        {"one table in the way", {1}, false, "", false},
        {"a full disk", {0, 1, 2}, true, "на диске нет места", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(BackupTables({}).Recorded);
        {
            TIniFile record(DayFolder() / BackupIniName);
            // The good backup's record is overwritten with values no run today would write. A
            // record that was put back can then be told from one written anew, which today's date
            // would not allow.
            record.WriteDate("Backup", "Date", 40000);
            record.WriteString("Backup", "Time", "01:02:03");
            TIniFile zm(Bases() / "ZM.ini");
            zm.WriteString("Backup", dayName, "the previous backup");
        }
        // A folder in the place of a copy cannot be replaced.
        for (int number : c.missed) {
            if (c.fullDisk)
                continue;
            fs::remove(DayFolder() / Name(number));
            // The folder gets a child on purpose: a file cannot be renamed over a directory, and a
            // plain remove fails on one that is not empty.
            fs::create_directories(DayFolder() / Name(number) / "in the way");
        }

        TBackupResult result;
        {
            paradox::testing::FailingFiles disk;
            // The failure is confined to the backup folder, so the tables can still be read and
            // "ZM.ini", which lies beside them, can still be written. The block ends before the
            // checks, as the last backup of each pass needs a working disk.
            disk.FailOnlyUnder(Bases() / "Backup");
            if (c.fullDisk)
                disk.FailWith(ENOSPC);
            result = BackupTables({});
        }
        EXPECT_TRUE(result.Done);
        EXPECT_FALSE(result.Recorded);
        // With one table missed this is 3 - 1 = 2, with a full disk 3 - 3 = 0.
        EXPECT_EQ(result.Copied, 3 - c.missed.size());
        std::vector<std::string> named;
        for (const std::string& failed : result.Failed) {
            named.push_back(failed.substr(0, failed.find(':')));
            EXPECT_NE(failed.find(c.cause), std::string::npos) << failed;
        }
        std::vector<std::string> expected;
        for (int number : c.missed)
            expected.push_back(GetTableDescriptor(number)->name);
        // Comparing whole lists fixes the order of the tables too, and fails if anything besides
        // the missed tables is named.
        EXPECT_EQ(named, expected);
        TIniFile record(DayFolder() / BackupIniName);
        TIniFile zm(Bases() / "ZM.ini");
        if (c.previousKept) {
            EXPECT_DOUBLE_EQ(record.ReadDate("Backup", "Date", 0), 40000);
            EXPECT_EQ(record.ReadString("Backup", "Time", ""), "01:02:03");
            EXPECT_EQ(zm.ReadString("Backup", dayName, ""), "the previous backup");
        } else {
            // Asks for the key itself, since a read with a default could not tell a removed key
            // from one holding that default.
            EXPECT_FALSE(record.ValueExists("Backup", "Date"));
            EXPECT_FALSE(record.ValueExists("Backup", "Time"));
            EXPECT_FALSE(zm.ValueExists("Backup", dayName)) << "the day is not offered";
        }
        const std::string told = BackupFailureText(result);
        EXPECT_NE(told.find(result.Folder), std::string::npos) << told;
        for (const std::string& failed : result.Failed)
            EXPECT_NE(told.find(failed), std::string::npos) << told;

        // remove_all is needed for the folder with its child. After the full disk it deletes the
        // previous copies instead, so the next run has to write them all again.
        for (int number : c.missed)
            fs::remove_all(DayFolder() / Name(number));
        EXPECT_TRUE(BackupTables({}).Recorded)
            << "once every table is copied, the backup is recorded";
        EXPECT_DOUBLE_EQ(TIniFile(DayFolder() / BackupIniName).ReadDate("Backup", "Date", 0),
                         Date());
        EXPECT_EQ(TIniFile(Bases() / "ZM.ini").ReadString("Backup", dayName, ""),
                  DateTimeToStr(Now()));
    }
}

// A disk so full that no table can be copied and Backup.ini cannot be written again, while
// ZM.ini, a few bytes smaller without the weekday's key, still can: a real second process whose
// files cannot grow past a given size. The run takes the key away first and puts it back when
// Backup.ini cannot follow, so the previous backup, whose copies it never touched, is still
// offered for a restore, as the message says; where not even the key can come back, the
// message says that the copy is not offered.
TEST_F(BackupTest, OnAFullDiskThePreviousBackupStaysOfferedAsTold)
{
    const std::string dayName = DayName(DayOfWeekMon0(Date()));
    const fs::path zmIni = Bases() / "ZM.ini";
    const fs::path withoutKey = station.home.path() / "without-key.ini";
    const struct {
        const char* what;
        bool keyComesBack;
    } cases[] = {{"ZM.ini takes its old size", true}, {"ZM.ini takes no byte more", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(BackupTables({}).Recorded);
        {
            TIniFile(zmIni).WriteString("Backup", dayName, "the previous backup");
            // The 400 characters make "Backup.ini" too big for a limit taken from the size of
            // "ZM.ini", so its record cannot be written back in either case.
            TIniFile(DayFolder() / BackupIniName)
                .WriteString("Backup", "Note", std::string(400, 'x'));
        }
        // Deleting the key from a scratch copy and measuring that gives the exact size "ZM.ini"
        // has once the run has taken the key away.
        fs::copy_file(zmIni, withoutKey, fs::copy_options::overwrite_existing);
        TIniFile(withoutKey).DeleteKey("Backup", dayName);
        // If "ZM.ini" had 200 bytes with the key and 160 without, a limit of 200 would let the key
        // return, while 160 would allow the removal but not the return.
        const rlim_t most = c.keyComesBack ? fs::file_size(zmIni) : fs::file_size(withoutKey);
        // The size limit holds for a whole process, so it is set in a child and the test itself
        // can go on writing. SIGXFSZ is ignored there because its default action ends the process;
        // ignored, the write fails with an error the backup can handle.
        const std::string told = OutputOfChildProcess([most] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{most, most};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const TBackupResult result = BackupTables({});
            // The text is all that comes back from the child, so a run that did copy a table
            // answers with a word that fails the expectation below.
            return result.Copied == 0 ? BackupFailureText(result) : std::string("copied");
        });
        EXPECT_NE(told.find("Прежняя копия в этой папке не тронута."), std::string::npos) << told;
        TIniFile zm(zmIni);
        if (c.keyComesBack) {
            EXPECT_EQ(zm.ReadString("Backup", dayName, ""), "the previous backup");
            EXPECT_EQ(told.find("не будет предложена"), std::string::npos) << told;
        } else {
            EXPECT_FALSE(zm.ValueExists("Backup", dayName));
            EXPECT_NE(told.find("не будет предложена для восстановления"), std::string::npos)
                << told;
        }
    }
}

TEST_F(BackupTest, AWeekdayFolderThatIsAFileIsToldAndNothingIsLost)
{
    fs::create_directories(Bases() / "Backup");
    // The parent folder is real and a plain file takes the weekday's name, so making the weekday
    // folder is the step that fails.
    station.home.write(fs::relative(DayFolder(), station.home.path()).string(), "in the way");
    // The answer is queued before the run because the failure is told in a dialog while the backup
    // is still running.
    station.dialogs.Answer(mrOk);
    const TBackupResult result = BackupTables({});
    EXPECT_FALSE(result.Done);
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find(DayFolder().string()), std::string::npos);
    EXPECT_EQ(ReadWholeFile(DayFolder()), "in the way");
    EXPECT_TRUE(fs::exists(Bases() / Name(0)));
}

TEST(ArchiveState, DaysSinceTheLastArchive)
{
    const TDateTime today = 45000;
    // Hands back the fallback, so the reminders compared below are the built-in texts, whatever
    // language file is loaded.
    auto text = [](const char*, const char* fallback) { return std::string(fallback); };
    const struct {
        // The stored days straddle both limits: 45000 - 44969 = 31 is silent and 32 reminds; 62
        // still just reminds and 63 is compulsory.
        std::optional<std::string> stored;
        int days;
        bool compulsory;
        bool reminder;
    } cases[] = {
        {"44969", 31, false, false},
        {"44968", 32, false, true},
        {"44938", 62, false, true},
        {"44937", 63, true, true},
        {std::nullopt, 0, true, true},   // never archived
        {"garbage", 32, false, true},    // not a number: as 32 days ago
        {"45010", 0, false, false},      // in the future: as today
        {"", 32, false, true},
    };
    for (const auto& c : cases) {
        const TArchiveState state = ArchiveStateOf(today, c.stored, text);
        const std::string what = c.stored.value_or("<none>");
        EXPECT_EQ(state.Days, c.days) << what;
        EXPECT_EQ(state.Compulsory, c.compulsory) << what;
        EXPECT_EQ(!state.Reminder.empty(), c.reminder) << what;
    }
    EXPECT_EQ(ArchiveStateOf(today, std::nullopt, text).Reminder, "Архивирование не производилось");
    EXPECT_EQ(ArchiveStateOf(today, "44968", text).Reminder.rfind("Последний раз архивирование производилось " + DateToStr(44968), 0), 0u);
    // Both ends are clamped. A bare conversion to 16 bits would turn 70000 into 4464 and -3 into
    // 65533.
    EXPECT_EQ(ArchiveDayCount(70000), 65535);
    EXPECT_EQ(ArchiveDayCount(-3), 0);
}

// Drives the launcher's archive check with counting hooks. The counters add up over all checks
// within one test, while the list of dialogs starts afresh with each.
class ArchiveCheckTest : public BackupTest {
protected:
    ArchiveCheckTest()
    {
        station.home.write(ProgramName() + ".Russian.lng", "[Constants]\nLanguage=Русский\nVersion=134\n"
                                                           "[Main]\nDialog.ExecuteArh=%s\nDialog.Forced=%s\n");
    }
    ~ArchiveCheckTest() override
    {
        // The pointer is null when the launcher has already gone, whether it closed itself or the
        // test deleted it, so nothing is deleted twice.
        if (launcher) {
            launcher->BackupBases = nullptr;
            delete launcher.data();
        }
        // Carries out deletions still pending from deleteLater while the station exists; the base
        // class destroys it after this body.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Stores the last archive as a day number before the check reads it: 40 days ago on day 45000
    // is 44960. Without daysAgo "ZM.ini" stays as it is, and with mrNone no answer is queued, for
    // checks that should ask nothing.
    void Check(const std::vector<std::string>& arguments, std::optional<int> daysAgo, TModalResult answer = mrNone)
    {
        if (daysAgo) {
            TIniFile zm(Bases() / "ZM.ini");
            zm.WriteInteger("Setting", "LastBackupBases", static_cast<int>(Date()) - *daysAgo);
        }
        launcher = new TZMOffice_Main(arguments);
        launcher->ArchiveBases = [this] { ++archives; };
        launcher->BackupBases = [this] { ++backups; };
        station.dialogs.clear();
        if (answer != mrNone)
            station.dialogs.Answer(answer);
        launcher->CheckArchiveDate();
    }
    QPointer<TZMOffice_Main> launcher;
    int archives = 0;
    int backups = 0;
};

TEST_F(ArchiveCheckTest, TheStartMediaCheckRunsOnceAfterTheArchiveCheck)
{
    std::vector<std::string> order;
    SetStartMediaCheck([&] { order.push_back(archives ? "check after archive" : "check"); });
    Check({"/F:10"}, 12);
    // The registered function refers to the local list, so it is taken out before that list goes
    // out of scope.
    SetStartMediaCheck(nullptr);
    EXPECT_EQ(order, std::vector<std::string>{"check after archive"});
}

TEST_F(ArchiveCheckTest, TheSwitchFArchivesWhenDueWithoutAQuestion)
{
    Check({"/F:10"}, 12);
    EXPECT_EQ(archives, 1);
    EXPECT_TRUE(station.dialogs.asked().empty());
    EXPECT_FALSE(launcher.isNull()) << "the program goes on";
}

TEST_F(ArchiveCheckTest, TheSwitchFBeforeItsDaysDoesNothingAndRemindsOfNothing)
{
    // 40 days would bring a reminder without the switch, as the test of reminders below shows, so
    // the silence here is the switch's doing.
    Check({"/F:50"}, 40);
    EXPECT_EQ(archives, 0);
    EXPECT_TRUE(station.dialogs.asked().empty()) << "the reminder was cleared by the switch";
}

TEST_F(ArchiveCheckTest, TheSwitchAArchivesBacksUpAndCloses)
{
    Check({"/A:7"}, 8);
    EXPECT_EQ(archives, 1);
    EXPECT_GE(backups, 1);
    // The launcher closes by a deferred deletion, which waits for its event to be delivered;
    // before this call the pointer need not be null yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(launcher.isNull());
}

TEST_F(ArchiveCheckTest, RemindersAskOrForce)
{
    Check({}, 40, mrNo);
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.type, mtWarning);
    EXPECT_EQ(archives, 0);
    // The next check points the fixture at a new launcher, and the destructor deletes just the one
    // it points to then, so the old one has to go here.
    delete launcher.data();

    Check({}, 70, mrOk);
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.type, mtInformation);
    EXPECT_EQ(archives, 1);
    delete launcher.data();

    Check({}, 20);
    EXPECT_TRUE(station.dialogs.asked().empty());
    // Still the one archive of the forced case at 70 days; a check at 20 days adds none.
    EXPECT_EQ(archives, 1);
}

}  // namespace
