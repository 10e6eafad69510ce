// The database check at start against temporary database folders, answered by scripts.

#include "shared/station/DataBaseCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/IniFile.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/ReadOnlyFolder.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/station/DataBase.h"

namespace {

namespace fs = std::filesystem;

// Each text holds as many %s as Ask is given arguments, in the same order: DifVersion gets the
// stored version first, then the program's. The tests compare whole messages, so a change of
// wording here has to be made in their expectations too.
const char kLanguage[] =
    "[Constants]\n"
    "Dialog.FldrDntEx=Папка баз %s не существует\n"
    "Dialog.ErrorBDE=Ошибка BDE: %s\n"
    "Dialog.DifVersion=Базы версии %s, программа версии %s. Продолжить?\n"
    "Dialog.BaseDntEx=Нет таблицы \"%s\". Создать?\n"
    "Dialog.ErrorBase=Таблица %s (%s) не открывается: %s\n"
    "Dialog.ErrorUpdate=Таблицу не удалось обновить: %s\n";

// Gives each test its own program, data and registry folders, a fixed clock and scripted answers
// to dialogs, with the hooks of the check and of DataBaseUi() replaced by counters. A test queues
// its answers, runs one step of the check, then reads the questions asked and the counters.
// Language service, table folders and UI hooks are global state, so the destructor puts them back.
class DataBaseCheckTest : public ::testing::Test {
protected:
    DataBaseCheckTest()
    {
        // The environment comes first, because the language file is written into the folder
        // ZM_HOME names and loaded from there a few lines below.
        setenv("ZM_HOME", program.path().c_str(), 1);
        setenv("ZM_REGISTRY_DIR", registry.path().c_str(), 1);
        program.write("ZMOffice.Russian.lng", kLanguage);
        Lang = std::make_unique<TLanguage>("ZMOffice.");
        Lang->LoadFile("Russian");
        // CheckBDE refuses a database folder that does not exist, so both folders are made before
        // they are set as the table folders.
        fs::create_directories(Bases());
        fs::create_directories(Reports());
        SetTableFolders({Bases().string(), Reports().string()});
        TDataBaseUi& ui = DataBaseUi();
        ui.idleStep = [](bool) {};
        // PauseBeforeRetry uses this hook when it is set, so retries cost the tests no real time.
        ui.delay = [](int) {};
        ui.closeSplash = [this] { ++splashClosed; };
        // Three words, because VerifyDataBases cuts the stored version to three before comparing.
        check.VersionText = "3.1.2";
        check.Terminate = [this] { ++terminated; };
        check.CloseLauncher = [this] { ++launcherClosed; };
        check.ShowSettingsWindow = [this] { ++settingsShown; };
    }
    ~DataBaseCheckTest() override
    {
        // The global hooks captured this fixture, so they are dropped before its members are
        // destroyed.
        DataBaseUi() = {};
        SetTableFolders({});
        Lang.reset();
        unsetenv("ZM_HOME");
        unsetenv("ZM_REGISTRY_DIR");
    }

    fs::path Bases() const { return data.path() / "Bases"; }
    fs::path Reports() const { return data.path() / "Report"; }
    fs::path TableFile(int number) const
    {
        // Rep_0612 follows from the fixture's clock, December 2006. VerifyDataBases names the
        // report table by Date(), so this name and the clock must change together.
        return number == kReportTable ? Reports() / "Rep_0612.db" : fs::path(GetTablePath(number));
    }

    // Every table created, as after a first start.
    void CreateAll()
    {
        // One answer serves the whole loop, since "yes to all" lasts until VerifyDataBases
        // returns. The helper returns void because ASSERT_TRUE leaves the function with a plain
        // return.
        dialogs.Answer(mrYesToAll);
        ASSERT_TRUE(check.VerifyDataBases());
        // Tests count questions from zero after this call, so the one asked here must not remain
        // in the list.
        dialogs.clear();
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& asked : dialogs.asked())
            texts.push_back(asked.message.text);
        return texts;
    }

    TempFolder program;
    TempFolder data;
    TempFolder registry;
    // Noon on 14 December 2006: the half is half a day. The middle of the month keeps the report
    // table's name clear of a month's edge.
    ManualClock clock{EncodeDate(2006, 12, 14) + 0.5};
    // Members are destroyed in reverse order, so each scoped installation ends before the clock or
    // dialog service it was given. Keep each pair in this order.
    ScopedClock installedClock{clock};
    ScriptedDialogService dialogs;
    ScopedDialogService installedDialogs{dialogs};
    TDataBaseCheck check;
    int terminated = 0;
    int launcherClosed = 0;
    int settingsShown = 0;
    int splashClosed = 0;
};

TEST_F(DataBaseCheckTest, YesToAllCreatesEveryMissingTableWithOneQuestion)
{
    dialogs.Answer(mrYesToAll);
    EXPECT_TRUE(check.VerifyDataBases());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    const auto& question = dialogs.asked()[0].message;
    EXPECT_EQ(question.type, mtWarning);
    EXPECT_EQ(question.buttons, mbOKCancel | ButtonBit(mbYesToAll));
    // The folders start empty and the loop runs upwards from 0, so the single question is about
    // table 0.
    auto first = GetTableDescriptor(0);
    EXPECT_EQ(question.text, "Нет таблицы \"" + first->description + "\". Создать?");
    for (int number = 0; number < kTableCount; ++number)
        EXPECT_TRUE(fs::exists(TableFile(number))) << number;
    // The working day table lives in the program folder, the month's report table in the
    // reports folder.
    EXPECT_TRUE(fs::exists(program.file("EditList.db")));
    EXPECT_FALSE(fs::exists(Bases() / "EditList.db"));
    EXPECT_TRUE(fs::exists(Reports() / "Rep_0612.db"));
    EXPECT_EQ(terminated, 0);
}

TEST_F(DataBaseCheckTest, EachMissingTableIsAskedForAndCancelEndsTheProgram)
{
    CreateAll();
    fs::remove(TableFile(3));
    fs::remove(TableFile(kEditListTable));
    // Ok, unlike "yes to all", holds for one table only, so two missing tables need two answers.
    dialogs.Answer(mrOk);
    dialogs.Answer(mrOk);
    EXPECT_TRUE(check.VerifyDataBases());
    EXPECT_EQ(dialogs.asked().size(), 2u);
    EXPECT_TRUE(fs::exists(TableFile(3)));
    EXPECT_TRUE(fs::exists(TableFile(kEditListTable)));

    dialogs.clear();
    fs::remove(TableFile(40));
    // Cancel returns before CreateTable is reached, so the file stays missing. It ends the program
    // through EndProgram(false), which leaves the launcher's hook uncalled.
    dialogs.Answer(mrCancel);
    EXPECT_FALSE(check.VerifyDataBases());
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(launcherClosed, 0);
    EXPECT_FALSE(fs::exists(TableFile(40)));
}

TEST_F(DataBaseCheckTest, AnOldStructureIsUpgradedWithoutQuestions)
{
    CreateAll();
    const std::string path = TableFile(0).string();
    auto descriptor = GetTableDescriptor(0);
    // The last field is dropped to make the file older than the catalogue. The check must add it
    // again without a question.
    const std::string dropped = descriptor->fields.back().name;
    {
        // The block ends the query's life before the check opens the same table.
        TQuery query;
        query.SQL.Add("ALTER TABLE \"" + path + "\"");
        query.SQL.Add("DROP " + dropped + ";");
        query.ExecSQL();
    }
    EXPECT_TRUE(check.VerifyDataBases());
    EXPECT_TRUE(dialogs.asked().empty());
    TTable table;
    table.TableName = path;
    table.Open();
    bool found = false;
    // The field is looked up by name, so the test does not depend on where the upgrade puts it.
    for (int i = 0; i < table.FieldDefs().Count(); ++i)
        found = found || table.FieldDefs()[i].Name == dropped;
    EXPECT_TRUE(found) << dropped;
}

TEST_F(DataBaseCheckTest, ABrokenTableFileEndsTheProgram)
{
    CreateAll();
    const fs::path broken = TableFile(5);
    {
        // Truncation leaves just the 16 bytes written below. TableDamage swallows the failed
        // opening and returns no finding, so it is CheckTableStructure that reports this table.
        std::ofstream out(broken, std::ios::binary | std::ios::trunc);
        out << "this is no table";
    }
    dialogs.Answer(mrOk);
    EXPECT_FALSE(check.VerifyDataBases());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    const auto& box = dialogs.asked()[0].message;
    EXPECT_EQ(box.type, mtError);
    EXPECT_EQ(box.buttons, mbOKCancel);
    auto descriptor = GetTableDescriptor(5);
    // A search from the end that may start only at position 0 is a prefix test: it gives 0 when
    // the box begins with this text.
    EXPECT_EQ(box.text.rfind("Таблица " + descriptor->description + " (" + broken.string() + ") не открывается: ", 0),
              0u)
        << box.text;
    // Why, in Russian, and what repairs it.
    EXPECT_EQ(box.text.substr(("Таблица " + descriptor->description + " (" + broken.string() +
                               ") не открывается: ")
                                  .size()),
              "таблица «" + broken.filename().string() +
                  "» повреждена: файл слишком короток для таблицы Paradox; восстановите таблицу "
                  "программой Tablefix");
    EXPECT_EQ(splashClosed, 1);
    // The settings window belongs to Cancel; the launcher and the program are ended after either
    // button.
    EXPECT_EQ(settingsShown, 0);
    EXPECT_EQ(launcherClosed, 1);
    EXPECT_EQ(terminated, 1);

    // Cancel opens the settings window before the program ends.
    dialogs.clear();
    // The file is still broken, so the same path runs again. The counters are not reset, which is
    // why the launcher and termination counts reach 2.
    dialogs.Answer(mrCancel);
    EXPECT_FALSE(check.VerifyDataBases());
    EXPECT_EQ(settingsShown, 1);
    EXPECT_EQ(launcherClosed, 2);
    EXPECT_EQ(terminated, 2);
}

// A table another workplace holds is told by what the check met when it tried the table, also
// when the other workplace lets go of it before the message is up (as the splash closes).
TEST_F(DataBaseCheckTest, AHeldTableIsToldByWhatTheCheckMet)
{
    // The tables opened with no wait: a lock another holds fails at once.
    struct NoWait {
        // The member initialiser of saved runs before this body, so it keeps the timeout from
        // before the change. The destructor restores it even when an ASSERT leaves the test early.
        NoWait() { paradox::SetDefaultLockTimeoutMs(0); }
        ~NoWait() { paradox::SetDefaultLockTimeoutMs(saved); }
        int saved = paradox::DefaultLockTimeoutMs();
    } noWait;
    CreateAll();
    const fs::path held = TableFile(5);
    // The lock has to come from another process, as POSIX record locks do not conflict within one.
    // The optional lets the hook below release it in the middle of the check.
    std::optional<LockingChild> otherWorkplace(std::in_place, held, F_WRLCK);
    ASSERT_TRUE(otherWorkplace->locked());
    // CloseSplash runs after the structure check and before the message is built. By then the
    // table is free, so only the exception kept in openFailure can still say that it was held.
    DataBaseUi().closeSplash = [&] { otherWorkplace.reset(); };
    dialogs.Answer(mrOk);
    EXPECT_FALSE(check.VerifyDataBases());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    auto descriptor = GetTableDescriptor(5);
    // No repair tool is named here: OpenFailureText adds it for damaged tables and unknown causes,
    // not for one that is merely held.
    EXPECT_EQ(dialogs.asked()[0].message.text, "Таблица " + descriptor->description + " (" +
                                                   held.string() + ") не открывается: таблица «" +
                                                   held.filename().string() +
                                                   "» занята другим рабочим местом");
}

// A table that opens but reads only in part stops the start with what is wrong with it, in
// Russian, and the repair tool's name, rather than letting the program work on some of the rows.
TEST_F(DataBaseCheckTest, ADamagedTableIsReportedWithTheRepairTool)
{
    CreateAll();
    const fs::path damaged = TableFile(6);  // Protect, with its starting rows
    TTable rows;
    rows.TableName = damaged.string();
    rows.Open();
    // The true count is taken while the file is sound, and the table is closed before its bytes
    // are rewritten.
    const int count = rows.RecordCount();
    rows.Close();
    std::string bytes;
    {
        std::ifstream in(damaged, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The message must quote 40 exactly, so the table has to hold fewer starting rows than that
    // for the header to claim too many.
    bytes[6] = 40;  // the header counts more records than the blocks hold
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;

    dialogs.Answer(mrOk);
    EXPECT_FALSE(check.VerifyDataBases());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    const auto& box = dialogs.asked()[0].message;
    EXPECT_EQ(box.type, mtError);
    EXPECT_EQ(box.buttons, mbOKOnly);
    auto descriptor = GetTableDescriptor(6);
    // DamagedTableText builds this text in code and it goes out through DataBaseMessage, so
    // nothing in kLanguage affects it.
    EXPECT_EQ(box.text, "Таблица «" + descriptor->description + "» (" + damaged.string() +
                            ") повреждена: в заголовке 40 записей, а в блоках " +
                            std::to_string(count) +
                            ".\r\nЧасть записей не читается. Закройте программу и восстановите "
                            "таблицу программой Tablefix.");
    EXPECT_EQ(launcherClosed, 1);
    EXPECT_EQ(terminated, 1);
}

TEST_F(DataBaseCheckTest, VersionQuestion)
{
    // The case without a file has to stay first, because ZM.ini remains for later rounds. An empty
    // version gives an empty text, which skips the question; "3.1" has no third word and gives
    // "3.1.", which is not "3.1.2".
    const struct {
        const char* stored;
        bool asked;
    } cases[] = {
        {nullptr, false},        // no ZM.ini at all
        {"", false},
        {"3.1.2.137", false},    // compared as 3.1.2
        {"3.1.2", false},
        {"3.1", true},           // compared as "3.1." and so differs
        {"3.0.9", true},
    };
    // With all tables present, the version question is the only one that can come up.
    CreateAll();
    for (const auto& c : cases) {
        dialogs.clear();
        if (c.stored)
            TIniFile(Bases() / "ZM.ini").WriteString("Setting", "VesionInfo", c.stored);
        dialogs.Answer(mrNo);
        const bool ok = check.VerifyDataBases();
        EXPECT_EQ(ok, !c.asked) << (c.stored ? c.stored : "none");
        EXPECT_EQ(dialogs.asked().size() == 1 && dialogs.unansweredCount() == 0, c.asked);
    }
    // The list was not cleared after the last round, so this is the question for "3.0.9".
    const auto& question = dialogs.asked()[0].message;
    EXPECT_EQ(question.text, "Базы версии 3.0.9, программа версии 3.1.2. Продолжить?");
    EXPECT_EQ(question.type, mtConfirmation);
    EXPECT_EQ(question.buttons, mbYesNo);
    // No is the caller's to act on.
    EXPECT_EQ(terminated, 0);

    dialogs.clear();
    dialogs.Answer(mrYes);
    EXPECT_TRUE(check.VerifyDataBases());
}

TEST_F(DataBaseCheckTest, VersionNoTouchesNoTable)
{
    // No tables exist yet, so a check that went past the version would also ask about table 0. A
    // single question shows that it stopped first.
    TIniFile(Bases() / "ZM.ini").WriteString("Setting", "VesionInfo", "2.0.0");
    dialogs.Answer(mrNo);
    EXPECT_FALSE(check.VerifyDataBases());
    EXPECT_EQ(dialogs.asked().size(), 1u);
    EXPECT_FALSE(fs::exists(TableFile(0)));
}

TEST_F(DataBaseCheckTest, StaleLockFilesGoHeldOnesStay)
{
    const fs::path stale = Bases() / "PDOXUSRS.LCK";
    // The extension is compared in upper case, so this name counts as a lock file too. For
    // PDOXUSRS.NET.lck only the part after the last point matters.
    const fs::path lower = Bases() / "paradox.lck";
    const fs::path held = Bases() / "PDOXUSRS.NET.lck";
    const fs::path other = Bases() / "Notes.txt";
    for (const fs::path& file : {stale, lower, held, other})
        std::ofstream(file) << "x";
    fs::permissions(lower, fs::perms::owner_read);  // read-only: made writable first
    // DeleteFileIfUnlocked reports a held file by its result, not by an exception, so
    // DeleteLockFile gives up at once without retries.
    LockingChild holder(held, F_WRLCK);
    ASSERT_TRUE(holder.locked());
    check.FreeBDE();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(lower));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(dialogs.asked().empty());
}

// A link named like a lock file or like the probe table, leading to a read-only file outside the
// folder, and a FIFO named like a lock file: the start neither removes nor follows them, and the
// file outside keeps its rights and bytes.
TEST_F(DataBaseCheckTest, ALinkOrFifoNamedLikeALockFileIsLeftAndWhatItLeadsToUntouched)
{
    const TempFolder outside;
    const fs::path file = outside.write("victim", "another folder's file");
    fs::permissions(file, fs::perms::owner_read);
    const fs::path link = Bases() / "PDOXUSRS.LCK";
    const fs::path pipe = Bases() / "PARADOX.LCK";
    fs::create_symlink(file, link);
    // FreeBDE collects regular files only, so the pipe never reaches DeleteLockFile.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    fs::create_symlink(file, Bases() / "$Temp$.db");
    check.FreeBDE();
    // FreeBDE has already skipped the link while listing, so this direct call is what exercises
    // DeleteLockFile's own test of the file type.
    EXPECT_FALSE(check.DeleteLockFile(link.string()));
    EXPECT_TRUE(check.CheckBDE());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_fifo(pipe));
    // symlink_status looks at the link itself. CheckBDE removed the link, made a real probe under
    // the name and deleted that as well.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Bases() / "$Temp$.db")));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read);
    EXPECT_EQ(ReadWholeFile(file), "another folder's file");
}

TEST_F(DataBaseCheckTest, ProbeTable)
{
    EXPECT_TRUE(check.CheckBDE());
    EXPECT_FALSE(fs::exists(Bases() / "$Temp$.db"));

    // A leftover probe, even a read-only one, is replaced.
    std::ofstream(Bases() / "$Temp$.db") << "old";
    fs::permissions(Bases() / "$Temp$.db", fs::perms::owner_read);
    EXPECT_TRUE(check.CheckBDE());
    EXPECT_FALSE(fs::exists(Bases() / "$Temp$.db"));
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(terminated, 0);
}

TEST_F(DataBaseCheckTest, ProbeTableFailures)
{
    std::vector<std::string> told;
    check.Failed = [&told](const std::string& why) { told.push_back(why); };
    // The engine cannot create the probe where a folder of its name is in the way.
    fs::create_directories(Bases() / "$Temp$.db" / "inside");
    EXPECT_FALSE(check.CheckBDE());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].message.text.rfind("Ошибка BDE: ", 0), 0u);
    EXPECT_EQ(dialogs.asked()[0].message.type, mtError);
    EXPECT_EQ(terminated, 1);
    ASSERT_EQ(told.size(), 1u);
    // Failed receives the same reason as the box behind a longer introduction. Cutting after the
    // first ": " leaves the reason alone, ready to compare.
    EXPECT_EQ("Ошибка BDE: " + told[0].substr(told[0].find(": ") + 2),
              dialogs.asked()[0].message.text + "");

    dialogs.clear();
    told.clear();
    SetTableFolders({(data.path() / "nowhere").string(), Reports().string()});
    EXPECT_FALSE(check.CheckBDE());
    EXPECT_EQ(Texts(), std::vector<std::string>{"Папка баз " + (data.path() / "nowhere").string() + " не существует"});
    // Still 1 from the first half: for a missing folder CheckBDE returns false without calling
    // EndProgram.
    EXPECT_EQ(terminated, 1);  // the start sequence ends the program itself
    EXPECT_EQ(told, std::vector<std::string>{"папка баз данных «" +
                                             (data.path() / "nowhere").string() + "» не найдена"});
}

// A database folder that may be read but not written: the box names the folder, not the file
// the engine would have made first, and the start's end is told for the program's logs.
TEST_F(DataBaseCheckTest, AProbeInAFolderThatCannotBeWrittenNamesTheFolder)
{
    std::vector<std::string> told;
    check.Failed = [&told](const std::string& why) { told.push_back(why); };
    {
        // The inner block ends the read-only state before the folder's contents are examined
        // below.
        const ReadOnlyFolderScope readOnly(data.path(), Bases());
        EXPECT_FALSE(check.CheckBDE());
    }
    // A cause of NoAccess replaces the engine's own text with this one, and both the box and the
    // Failed hook carry it.
    const std::string why = "нет права записи в папку «" + Bases().string() + "»";
    EXPECT_EQ(Texts(), std::vector<std::string>{"Ошибка BDE: " + why});
    EXPECT_EQ(told, std::vector<std::string>{
                        "не удалось создать пробную таблицу в папке баз данных: " + why});
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(fs::is_empty(Bases()));
}

TEST_F(DataBaseCheckTest, StartBDEOnANormalInstallation)
{
    // StartBDE clears lock files before it creates the probe, so one left behind must neither stop
    // the start nor outlast it.
    std::ofstream(Bases() / "PDOXUSRS.LCK") << "x";
    EXPECT_TRUE(check.StartBDE());
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_FALSE(fs::exists(Bases() / "PDOXUSRS.LCK"));
}

} // namespace

namespace {

TEST_F(DataBaseCheckTest, WithoutALanguageServiceTheKeyAndArgumentsAreShown)
{
    // Without Lang, Ask joins the key and its text arguments with "\r". Cancel then stops at table
    // 0, so one text is expected.
    Lang.reset();
    dialogs.Answer(mrCancel);
    EXPECT_FALSE(check.VerifyDataBases());
    auto first = GetTableDescriptor(0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Dialog.BaseDntEx\r" + first->description});
    EXPECT_EQ(terminated, 1);
}

} // namespace

namespace {

TEST_F(DataBaseCheckTest, ALockFileAlreadyGoneCountsAsDeleted)
{
    int delays = 0;
    // Replaces the fixture's silent hook to count pauses. A missing file returns true on the first
    // attempt, before any retry, so the count stays 0.
    DataBaseUi().delay = [&](int) { ++delays; };
    EXPECT_TRUE(check.DeleteLockFile((Bases() / "GONE.LCK").string()));
    EXPECT_EQ(delays, 0);
}

} // namespace
