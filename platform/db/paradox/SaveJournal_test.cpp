// A save over several tables is all or nothing: stopped at any change of files (in this
// process's loop, and by a real kill of another process), or ended by an exception, every
// table of it is read back as before the save or every one as after it.
#include "platform/db/paradox/SaveJournal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/db/paradox/CrashingFiles.h"
#include "platform/db/paradox/FailingFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/ParadoxTestSupport.h"
#include "platform/db/paradox/PassThroughFiles.h"
#include "platform/db/paradox/SaveCrashLoop.h"
#include "platform/db/paradox/TableRebuild.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/testing/ChildProcess.h"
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

using Told = std::vector<std::pair<std::filesystem::path, TakeBack>>;

// What the opens tell while it lives.
class Listener {
public:
    Listener()
    {
        SetSaveTakenBackHandler([this](const std::filesystem::path& table, TakeBack result) {
            told.emplace_back(table, result);
        });
    }
    ~Listener() { SetSaveTakenBackHandler(nullptr); }
    Told told;
};

// A process that runs the save and stops (waits, holding what it holds) before its n-th change
// of files; killed (SIGKILL) when the object goes.
class StoppedSave {
public:
    StoppedSave(int n, const std::function<void()>& save)
    {
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        UniqueFd fromChild(pipeFds[0]), toParent(pipeFds[1]);
        child_ = ::fork();
        if (child_ == 0) {
            fromChild.reset();
            testing::CrashingFiles files(n, false);
            files.AtStop([&toParent] {
                (void)!::write(toParent.get(), "b", 1);
                for (;;)
                    ::pause();
            });
            SetDefaultFiles(&files);
            try {
                save();
            } catch (...) {
                ::_exit(2);
            }
            (void)!::write(toParent.get(), "d", 1);
            ::_exit(0);
        }
        toParent.reset();
        char got = 0;
        while (::read(fromChild.get(), &got, 1) < 0 && errno == EINTR) {}
        EXPECT_TRUE(got == 'b' || got == 'd') << "the saving process failed";
        finished_ = got == 'd';
    }
    ~StoppedSave()
    {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    StoppedSave(const StoppedSave&) = delete;
    StoppedSave& operator=(const StoppedSave&) = delete;

    // The save ran to its end before the n-th change.
    bool Finished() const { return finished_; }

private:
    pid_t child_ = -1;
    bool finished_ = false;
};

// Forks a process that runs the save and is killed (SIGKILL) at its n-th change of files;
// true when the save ran to its end before that.
bool SaveInAProcessKilledAtChange(int n, const std::function<void()>& save)
{
    return StoppedSave(n, save).Finished();
}

// The journal's head names `name` as its super-journal instead (its save and checksum kept and
// made anew).
void NameInJournal(const std::filesystem::path& journal, const std::string& name)
{
    const std::string bytes = ReadWholeFile(journal);
    ASSERT_GE(bytes.size(), 16u);
    const size_t length = testing::U32(bytes, 8);
    std::string head = bytes.substr(0, 8);
    for (int i = 0; i < 8; ++i)
        head += static_cast<char>(static_cast<uint64_t>(name.size()) >> (8 * i));
    head += name + bytes.substr(16 + length, 8);
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : head)
        h = (h ^ c) * 1099511628211ull;
    for (int i = 0; i < 8; ++i)
        head += static_cast<char>(h >> (8 * i));
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << head + bytes.substr(32 + length);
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

    // A save whose take-back failed (the disk failed): its journals stay, as a killed
    // process leaves them.
    void LeaveAnUnfinishedSave() const
    {
        auto save = std::make_unique<SaveJournal>();
        const auto tables = OpenAll();
        save->Include(tables);
        Change(tables);
        testing::FailingFiles failing;
        failing.FailWith(EIO);
        save.reset();
    }

    // The super-journal the save's journal names.
    static std::string SuperJournalNamedBy(const std::filesystem::path& journal)
    {
        const std::string bytes = ReadWholeFile(journal);
        return bytes.size() < 16 ? std::string() : bytes.substr(16, testing::U32(bytes, 8));
    }

    std::filesystem::path SuperJournalOf(const std::filesystem::path& folder) const
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("zmsave-"))
                return entry.path();
        return {};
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
        const bool finished = SaveInAProcessKilledAtChange(n, [this] { Save(); });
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
        if (finished)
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

// A table journal that names anything but a super-journal of its own (another table, a file
// of another folder by either path form, a name with "..", a FIFO, a folder) is set aside and
// told; nothing it names is removed, written or locked, nor a file in the folder that only has
// a super-journal's name.
TEST_F(SaveJournalTest, AJournalNamingAFileNotASuperJournalOfItsOwnTouchesNothing)
{
    TempFolder outside;
    const auto victim = outside.write("victim.db", "another folder's file");
    const auto lookalike = dir_.write("zmsave-0123456789abcdef.journal", "not a super-journal");
    ASSERT_EQ(::mkfifo(dir_.file("zmsave-00000000000000ff.journal").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir_.file("pipe").c_str(), 0600), 0);
    const std::string relative = victim.lexically_relative(dir_.path()).string();
    const char* const names[] = {"B.db",
                                 relative.c_str(),
                                 victim.c_str(),
                                 "sub/../B.db",
                                 "zmsave-00000000000000ff.journal",
                                 "pipe",
                                 "sub"};
    const FolderImage image(dir_.path());
    const auto before = ReadTables(tables_);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        image.Restore();
        LeaveAnUnfinishedSave();
        NameInJournal(JournalPath(tables_[0]), name);
        const std::string bytesB = ReadWholeFile(tables_[1]);
        Listener listener;
        const auto rows = ReadTables(tables_);
        EXPECT_EQ(rows[1], before[1]);
        EXPECT_EQ(rows[2], before[2]);
        EXPECT_EQ(listener.told[0], std::make_pair(tables_[0], TakeBack::ForeignFile));
        EXPECT_TRUE(std::filesystem::exists(dir_.file("A.db-journal.unmatched")));
        {
            SaveJournal save;  // a save in the folder looks for super-journals left there
            const std::vector<std::shared_ptr<ParadoxTable>> tables{ParadoxTable::Open(tables_[1])};
            save.Include(tables);
            Write(*tables[0], [](WriteStatement& st) { st.Append(Row(7000)); });
            save.Commit();
        }
        EXPECT_EQ(ReadWholeFile(victim), "another folder's file");
        EXPECT_EQ(ReadWholeFile(lookalike), "not a super-journal");
        EXPECT_TRUE(std::filesystem::is_fifo(dir_.file("zmsave-00000000000000ff.journal")));
        EXPECT_TRUE(std::filesystem::is_fifo(dir_.file("pipe")));
        EXPECT_TRUE(std::filesystem::is_directory(dir_.file("sub")));
        EXPECT_TRUE(std::filesystem::exists(tables_[1]));
        EXPECT_EQ(ReadTables({tables_[1]})[0].back(), Row(7000));
    }
}

// A save killed part-way in another process, then the same table of another station, made
// the same way and saved alike but with other values, put in the table's place: the stale
// journal is never written into it, and the open tells that the table could not be taken back.
TEST_F(SaveJournalTest, AStaleJournalIsNeverWrittenIntoAnotherStationsTable)
{
    auto save = [this](const char* client) {
        SaveJournal save;
        const auto tables = OpenAll();
        save.Include(tables);
        Write(*tables[0], [client](WriteStatement& st) {
            st.Update(3, {Value::Text(client), Value::Integer(3)});
        });
        Write(*tables[1], [](WriteStatement& st) { st.Delete(0); });
        save.Commit();
    };
    TempFolder other;
    const FolderImage image(dir_.path());
    save("Wxyz");
    const std::string otherStation = ReadWholeFile(tables_[0]);
    int staleJournals = 0;
    for (int n = 0;; ++n) {
        ASSERT_LT(n, 200);
        SCOPED_TRACE("killed at change " + std::to_string(n));
        image.Restore();
        const bool finished = SaveInAProcessKilledAtChange(n, [&save] { save("Qxyz"); });
        std::ofstream(tables_[0], std::ios::binary | std::ios::trunc) << otherStation;
        Listener listener;
        ReadTables({tables_[0]});
        EXPECT_EQ(ReadWholeFile(tables_[0]), otherStation);
        // Unless the save had happened by the kill: then the journal goes unused.
        if (!listener.told.empty()) {
            ++staleJournals;
            EXPECT_EQ(listener.told, (Told{{tables_[0], TakeBack::NotItsFile}}));
        }
        EXPECT_FALSE(std::filesystem::exists(JournalPath(tables_[0])));
        if (finished)
            break;
    }
    EXPECT_GT(staleJournals, 3);
}

// One journal of a save that did not finish cut or damaged, or its super-journal's list
// damaged: the other tables are taken back; a table whose journal cannot be read stays as the
// save left it, its journal set aside, and is told; the super-journal stays while it lists
// journals or one names it.
TEST_F(SaveJournalTest, ADamagedJournalOfASaveIsSetAsideAndTold)
{
    struct Case {
        const char* name;
        std::function<void()> damage;
        Told told;
    };
    auto cut = [this](size_t length) {
        return [this, length] { std::filesystem::resize_file(JournalPath(tables_[0]), length); };
    };
    // A byte in the middle of A's journal part `part` (0: the first), after its length.
    auto changeInPart = [this](int part) {
        return [this, part] {
            std::string bytes = ReadWholeFile(JournalPath(tables_[0]));
            size_t at = 32 + testing::U32(bytes, 8);  // past the head
            for (int i = 0; i < part; ++i)
                at += 8 + testing::U32(bytes, at);
            const size_t length = testing::U32(bytes, at);
            ASSERT_LE(at + 8 + length, bytes.size());
            bytes[at + 8 + length / 2] ^= 0x20;
            std::ofstream(JournalPath(tables_[0]), std::ios::binary | std::ios::trunc) << bytes;
        };
    };
    const Case cases[] = {
        {"A's journal cut to nothing", cut(0), {{tables_[0], TakeBack::JournalDamaged}}},
        {"A's journal cut in its head", cut(20), {{tables_[0], TakeBack::JournalDamaged}}},
        {"a byte of A's first part changed",
         changeInPart(0),
         {{tables_[0], TakeBack::JournalDamaged}}},
        {"a byte of A's last part changed",
         changeInPart(1),
         {{tables_[0], TakeBack::JournalDamaged}}},
        {"the super-journal's list damaged after its first name",
         [this] {
             const auto super = SuperJournalOf(dir_.path());
             std::string bytes = ReadWholeFile(super);
             bytes[32 + 8 + std::string("A.db-journal").size() + 8 + 2] ^= 0x20;
             std::ofstream(super, std::ios::binary | std::ios::trunc) << bytes;
         },
         {{tables_[0], TakeBack::Done}}},
    };
    const FolderImage image(dir_.path());
    const auto before = ReadTables(tables_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image.Restore();
        LeaveAnUnfinishedSave();
        c.damage();
        const std::string left = ReadWholeFile(tables_[0]);
        Listener listener;
        const auto rows = ReadTables(tables_);
        Told told = c.told;
        told.emplace_back(tables_[1], TakeBack::Done);
        told.emplace_back(tables_[2], TakeBack::Done);
        EXPECT_EQ(listener.told, told);
        EXPECT_EQ(rows[1], before[1]);
        EXPECT_EQ(rows[2], before[2]);
        if (c.told[0].second == TakeBack::Done) {
            EXPECT_EQ(rows[0], before[0]);
            // Its list cannot be read whole: it stays for whoever looks after the station.
            EXPECT_FALSE(SuperJournalOf(dir_.path()).empty());
        } else {
            EXPECT_EQ(ReadWholeFile(tables_[0]), left);
            EXPECT_TRUE(std::filesystem::exists(dir_.file("A.db-journal.unmatched")));
        }
        EXPECT_EQ(testing::LeftJournals(dir_.path()), std::vector<std::filesystem::path>{});
    }
}

// A save whose take-back the full disk stops: until room comes back, every read of its tables
// that still holds a part of it fails with the disk's cause, in this process and in another
// one, and none sees the save half done; the first read with room takes it back and tells so.
TEST_F(SaveJournalTest, ATakeBackTheFullDiskStopsKeepsEveryReadOfTheHalfOut)
{
    const auto before = ReadTables(tables_);
    auto tables = OpenAll();
    {
        testing::FailingFiles full;
        try {
            SaveJournal save;
            save.Include(tables);
            Write(*tables[0], [](WriteStatement& st) { st.Delete(0); });
            Write(*tables[1], [](WriteStatement& st) { st.Delete(1); });
            full.FailWith(ENOSPC);
            Write(*tables[2], [](WriteStatement& st) { st.Delete(2); });
            ADD_FAILURE() << "the disk was not full";
        } catch (const EParadoxError&) {}
        // What each read gives: 'b' the rows before the save, 'f' refused for the full disk.
        auto reads = [this, &before](const std::vector<std::shared_ptr<ParadoxTable>>& objects) {
            std::string seen;
            for (size_t i = 0; i < tables_.size(); ++i) {
                try {
                    const auto table =
                        objects.empty()
                            ? std::shared_ptr<ParadoxTable>(ParadoxTable::Open(tables_[i]))
                            : objects[i];
                    table->RefreshIfChanged();
                    std::vector<Record> rows;
                    for (size_t id = 0; id < table->RecordCount(); ++id)
                        rows.push_back(table->GetRecord(id));
                    seen += rows == before[i] ? 'b' : 'h';
                } catch (const EParadoxError& e) {
                    seen += e.Cause() == TFailureCause::DiskFull ? 'f' : 'e';
                }
            }
            return seen;
        };
        EXPECT_EQ(reads(tables), "ffb");
        EXPECT_EQ(reads({}), "ffb");
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        UniqueFd fromChild(pipeFds[0]), toParent(pipeFds[1]);
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string seen = reads({});
            (void)!::write(toParent.get(), seen.data(), seen.size());
            ::_exit(0);
        }
        toParent.reset();
        char seen[3] = {};
        size_t got = 0;
        for (ssize_t n; got < sizeof seen &&
                        (n = ::read(fromChild.get(), seen + got, sizeof seen - got)) != 0;)
            if (n > 0)
                got += static_cast<size_t>(n);
        ::waitpid(child, nullptr, 0);
        EXPECT_EQ(std::string(seen, got), "ffb") << "read by another process";
    }
    Listener listener;
    EXPECT_EQ(ReadTables(tables_), before);
    EXPECT_EQ(listener.told, (Told{{tables_[0], TakeBack::Done}, {tables_[1], TakeBack::Done}}));
    EXPECT_EQ(testing::LeftJournals(dir_.path()), std::vector<std::filesystem::path>{});
}

// Saves killed in other processes between making their super-journal and its first write leave
// empty files of a super-journal's name: the next save in the folder removes them, but for the
// one a live save holds (stopped there, not killed), which goes once that save is gone, and a
// file of such a name that is neither empty nor a super-journal, which stays.
TEST_F(SaveJournalTest, EmptySuperJournalsOfKilledSavesAreRemovedByTheNextSave)
{
    // Each of another table of the folder: a live save holds its table.
    auto saveOf = [](const std::filesystem::path& table) {
        return [table] {
            SaveJournal save;
            const std::vector<std::shared_ptr<ParadoxTable>> tables{ParadoxTable::Open(table)};
            save.Include(tables);
            Write(*tables[0], [](WriteStatement& st) { st.Append(Row(5000)); });
            save.Commit();
        };
    };
    const auto liveSave = saveOf(tables_[0]), killedSave = saveOf(tables_[1]),
               save = saveOf(dir_.write("D.db", ReadWholeFile(tables_[1])));
    auto superJournals = [this] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
            if (entry.path().filename().string().starts_with("zmsave-"))
                names.insert(entry.path().filename().string());
        return names;
    };
    const std::string lookalike = "zmsave-0123456789abcdef.journal";
    dir_.write(lookalike, "not a super-journal");
    auto live = std::make_unique<StoppedSave>(0, liveSave);
    ASSERT_FALSE(live->Finished());
    std::set<std::string> held = superJournals();
    held.erase(lookalike);
    ASSERT_EQ(held.size(), 1u);
    ASSERT_EQ(std::filesystem::file_size(dir_.file(*held.begin())), 0u);
    held.insert(lookalike);
    // A save's first change is its super-journal's first write.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(SaveInAProcessKilledAtChange(0, killedSave));
    EXPECT_GT(superJournals().size(), held.size());
    save();
    EXPECT_EQ(superJournals(), held);
    live.reset();
    save();
    EXPECT_EQ(superJournals(), std::set<std::string>{lookalike});
    EXPECT_EQ(ReadWholeFile(dir_.file(lookalike)), "not a super-journal");
}

// A save of another process paused between making its super-journal and its first table
// journal: a save of this process in the same folder, which removes the super-journals left
// there by saves that died, leaves that one alone; killed later, the other save is taken back
// whole.
TEST_F(SaveJournalTest, ALiveSavesSuperJournalIsNeverRemovedByAnotherSave)
{
    // Stops before the change after the super-journal is on disk (written, synced, folder).
    class PausingFiles final : public ForwardingFiles {
    public:
        PausingFiles(int toParent, int fromParent) : toParent_(toParent), fromParent_(fromParent) {}
        void Write(int fd, const void* data, size_t size, uint64_t offset) override
        {
            if (++writes_ == 2) {
                (void)!::write(toParent_, "m", 1);
                char go = 0;
                while (::read(fromParent_, &go, 1) < 0 && errno == EINTR) {}
            }
            ForwardingFiles::Write(fd, data, size, offset);
        }

    private:
        int toParent_, fromParent_;
        int writes_ = 0;
    };
    const auto before = ReadTables(tables_);
    int up[2], down[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(down), 0);
    UniqueFd fromChild(up[0]), toParent(up[1]), fromParent(down[0]), toChild(down[1]);
    const pid_t child = ::fork();
    if (child == 0) {
        PausingFiles files(toParent.get(), fromParent.get());
        SetDefaultFiles(&files);
        SaveJournal save;
        const std::vector<std::shared_ptr<ParadoxTable>> tables{ParadoxTable::Open(tables_[0]),
                                                                ParadoxTable::Open(tables_[1])};
        save.Include(tables);
        Write(*tables[0], [](WriteStatement& st) { st.Delete(0); });
        Write(*tables[1], [](WriteStatement& st) { st.Delete(0); });
        (void)!::write(toParent.get(), "s", 1);
        for (;;)
            ::pause();
    }
    char got = 0;
    while (::read(fromChild.get(), &got, 1) < 0 && errno == EINTR) {}
    ASSERT_EQ(got, 'm');
    {
        SaveJournal save;  // in the first two tables' folder, where the other save's lies
        const std::vector<std::shared_ptr<ParadoxTable>> tables{
            ParadoxTable::Open(dir_.write("D.db", ReadWholeFile(tables_[2])))};
        save.Include(tables);
        Write(*tables[0], [](WriteStatement& st) { st.Append(Row(9000)); });
        save.Commit();
    }
    (void)!::write(toChild.get(), "g", 1);
    while (::read(fromChild.get(), &got, 1) < 0 && errno == EINTR) {}
    EXPECT_EQ(got, 's');
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(ReadTables({tables_[0], tables_[1]}), (std::vector{before[0], before[1]}));
}

// A file of 20 GB with nothing written in it, named like a journal, beside what a save killed
// in another process left (a super-journal with none of its table journals yet, or with those of
// the folder's two tables): a new save in the folder goes on, and the opens take the killed save
// back whole and remove its super-journal; in a process whose memory is bounded far below the
// file's size, without reading the file.
TEST_F(SaveJournalTest, AHugeFileNamedLikeAJournalStopsNoSaveAndNoTakeBack)
{
    const std::filesystem::path other = dir_.write("D.db", ReadWholeFile(tables_[2]));
    const FolderImage image(dir_.path());
    const auto before = ReadTables(tables_);
    bool sawNoJournal = false, sawBothJournals = false;
    for (int n = 0; !sawNoJournal || !sawBothJournals; ++n) {
        ASSERT_LT(n, 200) << "no kill left what is looked for";
        image.Restore();
        if (SaveInAProcessKilledAtChange(n, [this] { Save(); }))
            FAIL() << "the save ended before every kill looked for";
        std::vector<bool> journals;
        for (const auto& table : tables_)
            journals.push_back(std::filesystem::exists(JournalPath(table)));
        // Written, not only made: a super-journal a kill left empty is nobody's.
        const std::filesystem::path super = SuperJournalOf(dir_.path());
        const bool written = !super.empty() && std::filesystem::file_size(super) > 0;
        bool& seen = journals[0] ? sawBothJournals : sawNoJournal;
        if (!written || journals[0] != journals[1] || seen)
            continue;
        seen = true;
        SCOPED_TRACE("killed at change " + std::to_string(n));
        const std::filesystem::path huge = dir_.file("Notes.DB-journal");
        {
            const UniqueFd fd(::open(huge.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
            ASSERT_EQ(::ftruncate(fd.get(), off_t{20} << 30), 0);
        }
        std::string expected = "saved; before; ";
        for (size_t i = 0; i < tables_.size(); ++i)
            if (journals[i])
                expected += "told " + tables_[i].filename().string() + "; ";
        expected += "no super-journal";
        const std::string seenThere = OutputOfBoundedChild(
            [this, &other, &before] {
                {
                    SaveJournal save;
                    const std::vector<std::shared_ptr<ParadoxTable>> tables{
                        ParadoxTable::Open(other)};
                    save.Include(tables);
                    Write(*tables[0], [](WriteStatement& st) { st.Append(Row(8000)); });
                    save.Commit();
                }
                std::string seen = "saved; ";
                Listener listener;
                seen += ReadTables(tables_) == before ? "before; " : "not before; ";
                for (const auto& [table, result] : listener.told)
                    seen += "told " + table.filename().string() +
                            (result == TakeBack::Done ? "; " : " but not taken back; ");
                return seen + (SuperJournalOf(dir_.path()).empty() ? "no super-journal"
                                                                   : "a super-journal left");
            },
            60, uint64_t{1} << 30);
        EXPECT_EQ(seenThere, expected);
        EXPECT_EQ(std::filesystem::file_size(huge), uintmax_t{20} << 30);
    }
}

// A save killed in another process after it happened, before its journals went: they name its
// super-journal, which is gone. Another save's super-journal (made alike, listing the same
// journal names) put under that name never decides their fate: no table is taken back, and each
// journal is set aside and told as one whose save's outcome cannot be known.
TEST_F(SaveJournalTest, AnotherSavesSuperJournalUnderItsNameNeverTakesASaveBack)
{
    const FolderImage image(dir_.path());
    LeaveAnUnfinishedSave();
    const std::string anotherSaves = ReadWholeFile(SuperJournalOf(dir_.path()));
    image.Restore();
    Save();
    const auto after = ReadTables(tables_);
    int happened = 0;
    for (int n = 0;; ++n) {
        ASSERT_LT(n, 500);
        SCOPED_TRACE("killed at change " + std::to_string(n));
        image.Restore();
        if (SaveInAProcessKilledAtChange(n, [this] { Save(); }))
            break;
        const std::filesystem::path journal = JournalPath(tables_[0]);
        if (!SuperJournalOf(dir_.path()).empty() || !std::filesystem::exists(journal))
            continue;
        ++happened;
        dir_.write(SuperJournalNamedBy(journal), anotherSaves);
        Told expected;
        for (const auto& table : tables_)
            if (std::filesystem::exists(JournalPath(table)))
                expected.emplace_back(table, TakeBack::OutcomeUnknown);
        Listener listener;
        EXPECT_EQ(ReadTables(tables_), after);
        EXPECT_EQ(listener.told, expected);
        EXPECT_TRUE(std::filesystem::exists(dir_.file("A.db-journal.unmatched")));
    }
    EXPECT_GT(happened, 0);
}

// A save over two folders killed in another process at each step, then the first folder moved
// away before the next open of the other folder's table: a journal left there is set aside and
// told as one whose save's outcome cannot be known, never dropped as done; the table stays as
// the kill left it.
TEST_F(SaveJournalTest, AJournalWhoseSavesFirstFolderIsGoneIsSetAsideAndTold)
{
    const std::filesystem::path one = dir_.file("one"), two = dir_.file("two"),
                                moved = dir_.file("moved");
    std::filesystem::create_directory(one);
    std::filesystem::create_directory(two);
    Make(one / "A.db", 50);
    Make(two / "C.db", 10);
    const std::filesystem::path c = two / "C.db";
    auto save = [&one, &c] {
        SaveJournal save;
        const std::vector<std::shared_ptr<ParadoxTable>> tables{ParadoxTable::Open(one / "A.db"),
                                                                ParadoxTable::Open(c)};
        save.Include(tables);
        Write(*tables[0], [](WriteStatement& st) { st.Update(3, Row(-3)); });
        Write(*tables[1], [](WriteStatement& st) { st.Append(Row(4000)); });
        Write(*tables[0], [](WriteStatement& st) { st.Delete(0); });
        save.Commit();
    };
    const FolderImage image(dir_.path());
    int unknown = 0;
    for (int n = 0;; ++n) {
        ASSERT_LT(n, 500);
        SCOPED_TRACE("killed at change " + std::to_string(n));
        std::filesystem::remove_all(moved);
        image.Restore();
        const bool finished = SaveInAProcessKilledAtChange(n, save);
        const bool left = std::filesystem::exists(JournalPath(c));
        const std::string bytes = ReadWholeFile(c);
        std::filesystem::rename(one, moved);
        Listener listener;
        EXPECT_NO_THROW(ParadoxTable::Open(c));
        if (left) {
            ++unknown;
            EXPECT_EQ(listener.told, (Told{{c, TakeBack::OutcomeUnknown}}));
            EXPECT_TRUE(ReadWholeFile(c) == bytes) << "the table was changed";
            EXPECT_TRUE(std::filesystem::exists(two / "C.db-journal.unmatched"));
        } else {
            EXPECT_EQ(listener.told, Told{});
        }
        std::filesystem::rename(moved, one);
        if (finished)
            break;
    }
    EXPECT_GT(unknown, 2);
}

// A save over two folders (a table of its first folder, whose super-journal decides, and one of
// another folder, where a row is updated and one appended) killed in another process at each
// step; then one of the folders moved away, or none, and both tables opened where they are now,
// either one first: the save is done or undone as a whole, but for a table whose journal is set
// aside, which is told and stays as the kill left it. No table keeps part of the save in silence,
// and no journal is left.
TEST_F(SaveJournalTest, ASaveOverTwoFoldersKilledAtAnyStepWithAFolderMovedIsNeverHalfKeptInSilence)
{
    const std::filesystem::path first = dir_.file("a"), other = dir_.file("b");
    std::filesystem::create_directory(first);
    std::filesystem::create_directory(other);
    Make(first / "T1.db", 50);
    Make(other / "T2.db", 10);
    auto save = [&first, &other] {
        SaveJournal save;
        const std::vector<std::shared_ptr<ParadoxTable>> tables{
            ParadoxTable::Open(first / "T1.db"), ParadoxTable::Open(other / "T2.db")};
        save.Include(tables);
        Write(*tables[0], [](WriteStatement& st) { st.Update(3, Row(-3)); });
        Write(*tables[1], [](WriteStatement& st) {
            st.Update(5, Row(-5));
            st.Append(Row(999));
        });
        Write(*tables[0], [](WriteStatement& st) { st.Delete(0); });
        save.Commit();
    };
    const std::vector<std::filesystem::path> files{first / "T1.db", other / "T2.db"};
    const FolderImage image(dir_.path());
    std::vector<std::string> original;
    for (const auto& file : files)
        original.push_back(ReadWholeFile(file));
    const auto before = ReadTables(files);
    save();
    const auto after = ReadTables(files);
    image.Restore();
    const struct {
        const char* moved;
        int folder;  // the table whose folder is moved; -1: none
        bool firstOpenedFirst;
    } arrangements[] = {
        {"nothing moved", -1, true},         {"nothing moved", -1, false},
        {"the first folder moved", 0, true}, {"the first folder moved", 0, false},
        {"the other folder moved", 1, true}, {"the other folder moved", 1, false},
    };
    for (const auto& arrangement : arrangements) {
        int undone = 0, done = 0;
        for (int n = 0;; ++n) {
            ASSERT_LT(n, 500);
            SCOPED_TRACE(std::string(arrangement.moved) + ", " +
                         (arrangement.firstOpenedFirst ? "the first folder's table"
                                                       : "the other folder's table") +
                         " opened first, killed at change " + std::to_string(n));
            const std::filesystem::path moved = dir_.file("moved");
            std::filesystem::remove_all(moved);
            image.Restore();
            const bool finished = SaveInAProcessKilledAtChange(n, save);
            std::vector<std::filesystem::path> now = files;
            std::vector<std::string> left;
            for (const auto& file : files)
                left.push_back(ReadWholeFile(file));
            if (arrangement.folder >= 0) {
                const auto folder = files[static_cast<size_t>(arrangement.folder)].parent_path();
                std::filesystem::rename(folder, moved);
                now[static_cast<size_t>(arrangement.folder)] =
                    moved / files[static_cast<size_t>(arrangement.folder)].filename();
            }
            Listener listener;
            // A table whose journal is set aside may be damaged as the kill left it.
            std::vector<std::vector<Record>> rows(2);
            std::vector<std::string> damage(2);
            for (const size_t i : arrangement.firstOpenedFirst ? std::vector<size_t>{0, 1}
                                                               : std::vector<size_t>{1, 0}) {
                const auto table = ParadoxTable::Open(now[i]);
                damage[i] = table->Damage();
                for (size_t id = 0; id < table->RecordCount(); ++id)
                    rows[i].push_back(table->GetRecord(id));
            }
            std::vector<bool> told(2, false), aside(2, false);
            for (const auto& [table, result] : listener.told) {
                const size_t i = table == now[0] ? 0 : 1;
                EXPECT_EQ(table, now[i]);
                EXPECT_FALSE(told[i]) << table << " told twice";
                told[i] = true;
                aside[i] = result != TakeBack::Done;
                if (!aside[i]) {
                    EXPECT_EQ(rows[i], before[i]) << table << " told as taken back";
                }
            }
            std::set<std::string> sides;
            for (size_t i = 0; i < 2; ++i) {
                if (aside[i]) {
                    EXPECT_TRUE(ReadWholeFile(now[i]) == left[i])
                        << now[i] << " set aside, but changed";
                    continue;
                }
                EXPECT_EQ(damage[i], "") << now[i];
                if (rows[i] == before[i]) {
                    sides.insert("before");
                    EXPECT_TRUE(told[i] || left[i] == original[i])
                        << now[i] << " taken back in silence";
                } else if (rows[i] == after[i]) {
                    sides.insert("after");
                } else {
                    ADD_FAILURE() << now[i] << " keeps part of the save, and nothing says so";
                }
            }
            EXPECT_LE(sides.size(), 1u) << "one table as before the save, the other as after it";
            undone += sides.count("before") > 0;
            done += sides.count("after") > 0;
            EXPECT_EQ(testing::LeftJournals(dir_.path()), std::vector<std::filesystem::path>{});
            if (finished)
                break;
        }
        EXPECT_GT(undone, 10) << arrangement.moved;
        EXPECT_GT(done, 2) << arrangement.moved;
    }
    std::filesystem::remove_all(dir_.file("moved"));
}

// A journal naming a file of a super-journal's name whose bytes are not a super-journal's (its
// head lost): the file decides nothing. Every table of the save stays as the save left it, its
// journal set aside and told as damaged.
TEST_F(SaveJournalTest, AFileWithASuperJournalsNameButNotItsHeadIsTakenForDamaged)
{
    LeaveAnUnfinishedSave();
    const std::filesystem::path super = SuperJournalOf(dir_.path());
    std::string bytes = ReadWholeFile(super);
    bytes.replace(0, 8, "NOTAHEAD");
    std::ofstream(super, std::ios::binary | std::ios::trunc) << bytes;
    std::vector<std::string> left;
    for (const auto& table : tables_)
        left.push_back(ReadWholeFile(table));
    Listener listener;
    ReadTables(tables_);
    EXPECT_EQ(listener.told, (Told{{tables_[0], TakeBack::JournalDamaged},
                                   {tables_[1], TakeBack::JournalDamaged},
                                   {tables_[2], TakeBack::JournalDamaged}}));
    for (size_t i = 0; i < tables_.size(); ++i) {
        EXPECT_TRUE(ReadWholeFile(tables_[i]) == left[i]) << tables_[i] << " was changed";
        EXPECT_TRUE(std::filesystem::exists(JournalPath(tables_[i]).string() + ".unmatched"));
    }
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
