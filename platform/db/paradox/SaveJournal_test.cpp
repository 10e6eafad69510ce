// A save over several tables is all or nothing: stopped at any change of files (in this
// process's loop, and by a real kill of another process), or ended by an exception, every
// table of it is read back as before the save or every one as after it.
#include "platform/db/paradox/SaveJournal.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/db/paradox/CrashingFiles.h"
#include "platform/db/paradox/FailingFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/ParadoxTestSupport.h"
#include "platform/db/paradox/SaveCrashLoop.h"
#include "platform/db/paradox/TableRebuild.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/testing/TempFolder.h"

namespace paradox::saves {
namespace {

using testing::CheckEveryStopOfASave;
using testing::FolderImage;
using testing::ReadTables;

Record Row(int i)
{
    return {Value::Text("row " + std::to_string(i)), Value::Integer(i)};
}

void Write(ParadoxTable& table, const std::function<void(WriteStatement&)>& change)
{
    WriteStatement st(table);
    change(st);
    st.Commit();
}

// Three tables, two of them in one folder and the third in a folder below it; the save
// changes each and the first twice (growing it, then cutting it down).
class SaveJournalTest : public ::testing::Test {
protected:
    SaveJournalTest()
    {
        std::filesystem::create_directory(dir_.file("sub"));
        Make(tables_[0], 50);
        Make(tables_[1], 300);
        Make(tables_[2], 10);
    }

    static void Make(const std::filesystem::path& file, int rows)
    {
        ParadoxTable::Create(file, {{"Name", FieldType::Alpha, 10}, {"Qty", FieldType::Short, 2}});
        auto table = ParadoxTable::Open(file);
        Write(*table, [rows](WriteStatement& st) {
            for (int i = 0; i < rows; ++i)
                st.Append(Row(i));
        });
    }

    std::vector<std::shared_ptr<ParadoxTable>> OpenAll() const
    {
        std::vector<std::shared_ptr<ParadoxTable>> tables;
        for (const auto& file : tables_)
            tables.push_back(ParadoxTable::Open(file));
        return tables;
    }

    // The save's statements, the first table's first one last but one.
    static void Change(const std::vector<std::shared_ptr<ParadoxTable>>& tables)
    {
        Write(*tables[0], [](WriteStatement& st) {
            st.Update(3, Row(-3));
            st.Append(Row(1000));
        });
        Write(*tables[1], [](WriteStatement& st) {
            for (size_t id = 0; id < 300; id += 3)
                st.Delete(id);
        });
        Write(*tables[2], [](WriteStatement& st) {
            for (int i = 0; i < 400; ++i)
                st.Append(Row(2000 + i));
        });
        Write(*tables[0], [](WriteStatement& st) {
            for (size_t id = 0; id < 51; id += 2)
                st.Delete(id);
        });
    }

    void Save() const
    {
        SaveJournal save;
        const auto tables = OpenAll();
        save.Include(tables);
        Change(tables);
        save.Commit();
    }

    std::set<std::string> FileNames() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path()))
            if (entry.is_regular_file())
                names.insert(entry.path().lexically_relative(dir_.path()).string());
        return names;
    }

    TempFolder dir_;
    const std::vector<std::filesystem::path> tables_{dir_.file("A.db"), dir_.file("B.db"),
                                                     dir_.file("sub/C.db")};
    const std::set<std::string> tableFiles_{"A.db", "B.db", "sub/C.db"};
};

TEST_F(SaveJournalTest, EveryStopLeavesAllItsTablesBeforeOrAllAfter)
{
    const testing::StopsSeen seen = CheckEveryStopOfASave(dir_.path(), tables_, [this] { Save(); });
    EXPECT_GT(seen.before, 10);
    EXPECT_GT(seen.after, 2);
}

// The super-journal of a save that died before it wrote a table names no journal: the next
// save that makes one in its folder removes it. A live save's is never removed.
TEST_F(SaveJournalTest, ASuperJournalLeftWithoutJournalsIsRemovedByTheNextSave)
{
    {
        // The super-journal's write, sync and folder sync pass; the table's journal fails.
        testing::CrashingFiles files(3, false);
        SaveJournal save(&files);
        std::vector<std::shared_ptr<ParadoxTable>> tables{
            ParadoxTable::Open(tables_[0], {OpenMode::ReadWrite, 1000, &files})};
        save.Include(tables);
        EXPECT_THROW(Change(tables), EParadoxError);
    }
    ReadTables({tables_[0]});
    ASSERT_EQ(FileNames().size(), tableFiles_.size() + 1);

    SaveJournal live;
    const std::vector<std::shared_ptr<ParadoxTable>> first{ParadoxTable::Open(tables_[1])};
    live.Include(first);
    Write(*first[0], [](WriteStatement& st) { st.Append(Row(5000)); });
    std::thread([this] {
        SaveJournal other;
        const std::vector<std::shared_ptr<ParadoxTable>> second{ParadoxTable::Open(tables_[2])};
        other.Include(second);
        Write(*second[0], [](WriteStatement& st) { st.Append(Row(6000)); });
        other.Commit();
    }).join();
    EXPECT_EQ(FileNames().size(), tableFiles_.size() + 2) << "the live save's journals";
    live.Commit();
    EXPECT_EQ(FileNames(), tableFiles_);
    EXPECT_EQ(ReadTables({tables_[1]})[0].back(), Row(5000));
    EXPECT_EQ(ReadTables({tables_[2]})[0].back(), Row(6000));
}

// A save that ends by an exception (the caller's, or a statement's that failed) puts every
// table back as it was, byte for byte, before it lets go: its own objects read the old rows,
// and no journal is left.
TEST_F(SaveJournalTest, ASaveEndedByAnExceptionPutsEveryTableBack)
{
    struct Case {
        const char* name;
        std::function<void(const std::vector<std::shared_ptr<ParadoxTable>>&)> statements;
    };
    const Case cases[] = {
        {"the caller fails after two tables",
         [](const auto& tables) {
             Write(*tables[0], [](WriteStatement& st) { st.Append(Row(1000)); });
             Write(*tables[1], [](WriteStatement& st) { st.Delete(0); });
             throw std::runtime_error("the caller's failure");
         }},
        {"the disk of the third table is full",
         [this](const auto& tables) {
             testing::FailingFiles full;
             full.FailOnlyUnder(dir_.file("sub"));
             full.FailWith(ENOSPC);
             Change(tables);
         }},
    };
    const FolderImage image(dir_.path());
    std::vector<std::string> bytes;
    for (const auto& file : tables_)
        bytes.push_back(ReadWholeFile(file));
    const auto before = ReadTables(tables_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image.Restore();
        const auto tables = OpenAll();
        try {
            SaveJournal save;
            save.Include(tables);
            c.statements(tables);
            save.Commit();
            ADD_FAILURE() << "the save did not fail";
        } catch (const std::exception&) {}
        for (size_t i = 0; i < tables_.size(); ++i) {
            EXPECT_EQ(ReadWholeFile(tables_[i]), bytes[i]) << tables_[i];
            EXPECT_FALSE(HeldByAnother(tables_[i])) << tables_[i];
            tables[i]->RefreshIfChanged();
            std::vector<Record> rows;
            for (size_t id = 0; id < tables[i]->RecordCount(); ++id)
                rows.push_back(tables[i]->GetRecord(id));
            EXPECT_EQ(rows, before[i]) << tables_[i];
        }
        EXPECT_EQ(FileNames(), tableFiles_);
    }
}

// A save left unfinished, then one of its tables replaced by another file: that table's
// journal does not fit it and is set aside, never applied; the others are taken back and
// told of, and the save's super-journal goes with the last of them.
TEST_F(SaveJournalTest, AJournalOfASaveThatDoesNotFitItsTableIsSetAside)
{
    const auto before = ReadTables(tables_);
    {
        auto save = std::make_unique<SaveJournal>();
        const auto tables = OpenAll();
        save->Include(tables);
        Change(tables);
        testing::FailingFiles failing;  // the take-back fails: the journals stay
        failing.FailWith(EIO);
        save.reset();
    }
    const std::string journal = ReadWholeFile(JournalPath(tables_[0]));
    std::filesystem::remove(tables_[0]);
    ParadoxTable::Create(tables_[0], {{"Name", FieldType::Alpha, 10}});
    const std::string placed = ReadWholeFile(tables_[0]);
    std::vector<std::pair<std::filesystem::path, TakeBack>> told;
    SetSaveTakenBackHandler([&told](const std::filesystem::path& table, TakeBack result) {
        told.emplace_back(table, result);
    });
    const auto rows = ReadTables(tables_);
    SetSaveTakenBackHandler(nullptr);
    EXPECT_EQ(ReadWholeFile(tables_[0]), placed);
    EXPECT_EQ(rows[1], before[1]);
    EXPECT_EQ(rows[2], before[2]);
    EXPECT_EQ(told, (std::vector<std::pair<std::filesystem::path, TakeBack>>{
                        {tables_[0], TakeBack::NotItsFile},
                        {tables_[1], TakeBack::Done},
                        {tables_[2], TakeBack::Done}}));
    EXPECT_EQ(ReadWholeFile(dir_.file("A.db-journal.unmatched")), journal);
    // The first folder's super-journal waits for the next save there: the save's last table
    // was opened from another folder.
    std::set<std::string> names = FileNames();
    std::erase_if(names, [](const std::string& name) { return name.starts_with("zmsave-"); });
    EXPECT_EQ(names, (std::set<std::string>{"A.db", "A.db-journal.unmatched", "B.db", "sub/C.db"}));
}

// Another process saving the tables is killed (SIGKILL) at each change of files in turn: this
// process's next open of each table finds it all before or all after the save, and tells of
// every table it takes back that the dead save had changed.
TEST_F(SaveJournalTest, AProcessKilledAtAnyStepOfASaveLeavesItWholeOrUndone)
{
    std::vector<std::filesystem::path> told;
    SetSaveTakenBackHandler([&told](const std::filesystem::path& table, TakeBack result) {
        EXPECT_EQ(result, TakeBack::Done) << table;
        told.push_back(table);
    });
    const FolderImage image(dir_.path());
    std::vector<std::string> bytes;
    for (const auto& file : tables_)
        bytes.push_back(ReadWholeFile(file));
    const auto before = ReadTables(tables_);
    Save();
    const auto after = ReadTables(tables_);
    int sawBefore = 0, sawAfter = 0;
    for (int n = 0;; ++n) {
        ASSERT_LT(n, 500);
        SCOPED_TRACE("killed at change " + std::to_string(n));
        image.Restore();
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        UniqueFd fromChild(pipeFds[0]), toParent(pipeFds[1]);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            fromChild.reset();
            testing::CrashingFiles files(n, false);
            files.AtStop([&toParent] {
                (void)!::write(toParent.get(), "b", 1);
                for (;;)
                    ::pause();
            });
            SetDefaultFiles(&files);
            try {
                Save();
            } catch (...) {
                ::_exit(2);
            }
            (void)!::write(toParent.get(), "d", 1);
            ::_exit(0);
        }
        toParent.reset();
        char got = 0;
        while (::read(fromChild.get(), &got, 1) < 0 && errno == EINTR) {}
        if (got == 'b')
            ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(got == 'b' || got == 'd') << "the saving process failed";

        std::vector<std::filesystem::path> changed;
        for (size_t i = 0; i < tables_.size(); ++i)
            if (ReadWholeFile(tables_[i]) != bytes[i])
                changed.push_back(tables_[i]);
        told.clear();
        const auto rows = ReadTables(tables_);
        if (rows == before) {
            ++sawBefore;
            for (const auto& table : changed)
                EXPECT_NE(std::find(told.begin(), told.end(), table), told.end()) << table;
        } else {
            ++sawAfter;
            EXPECT_EQ(rows, after);
            EXPECT_EQ(told, std::vector<std::filesystem::path>{});
        }
        EXPECT_EQ(testing::LeftJournals(dir_.path()), std::vector<std::filesystem::path>{});
        if (got == 'd')
            break;
    }
    SetSaveTakenBackHandler(nullptr);
    EXPECT_GT(sawBefore, 10);
    EXPECT_GT(sawAfter, 2);
}

// A table object opened before its file was replaced (rebuilt by another workplace) takes the
// new file when its first statement of the save reads it: the statement still belongs to the
// save, and a save that does not finish takes it back too.
TEST_F(SaveJournalTest, ATableReplacedBeforeItWasIncludedStaysInTheSave)
{
    const auto tables = OpenAll();
    RebuildTable(tables_[0], {{"Name", FieldType::Alpha, 10}, {"Qty", FieldType::Short, 2}});
    const auto before = ReadTables(tables_);
    try {
        SaveJournal save;
        save.Include(tables);
        Change(tables);
        throw std::runtime_error("the caller's failure");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(ReadTables(tables_), before);
    EXPECT_EQ(FileNames(), tableFiles_);
}

TEST_F(SaveJournalTest, AThreadHasOneSaveAtATime)
{
    SaveJournal save;
    EXPECT_EQ(SaveJournal::Current(), &save);
    EXPECT_THROW(SaveJournal(), EParadoxError);
    save.Commit();
    EXPECT_EQ(SaveJournal::Current(), nullptr);
}

}  // namespace
}  // namespace paradox::saves
