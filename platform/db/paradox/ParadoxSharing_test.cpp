// Two processes writing one table at once and a third reading it: nothing is lost, and no
// reader ever sees half a statement.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/ParadoxTestSupport.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/TempFolder.h"

namespace paradox {
namespace {

constexpr int kStatements = 60;
constexpr int kRowsPerStatement = 120;

// Appends kStatements statements of three rows named "<who> <n>"; after each one reads the
// table back and checks its own rows are there in order. Returns a failure text or "".
std::string Writer(const std::filesystem::path& file, const std::string& who)
{
    try {
        auto table = ParadoxTable::Open(file);
        for (int s = 0; s < kStatements; ++s) {
            {
                WriteStatement st(*table);
                for (int r = 0; r < kRowsPerStatement; ++r)
                    st.Append({Value::Text(who + " " + std::to_string(s * kRowsPerStatement + r)),
                               Value::Integer(s)});
                st.Commit();
            }
            int expectedNext = 0;
            for (size_t i = 0; i < table->RecordCount(); ++i) {
                std::string name = table->Get(i, 0).asText();
                if (name.rfind(who + " ", 0) != 0)
                    continue;
                if (name != who + " " + std::to_string(expectedNext))
                    return who + ": out of order: " + name;
                ++expectedNext;
            }
            if (expectedNext != (s + 1) * kRowsPerStatement)
                return who + ": rows missing";
        }
        return "";
    } catch (const std::exception& e) {
        return who + ": " + e.what();
    }
}

// Refreshes until the table is complete; every picture must hold whole statements only.
std::string Reader(const std::filesystem::path& file)
{
    try {
        auto table = ParadoxTable::Open(file, {OpenMode::ReadOnly});
        const size_t total = 2u * kStatements * kRowsPerStatement;
        for (int spins = 0; table->RecordCount() < total; ++spins) {
            if (spins > 2000000)
                return "reader: the table never filled";
            if (!table->RefreshIfChanged())
                continue;
            if (!table->Damage().empty())
                return "reader: damaged: " + table->Damage();
            if (table->RecordCount() % kRowsPerStatement != 0)
                return "reader: half a statement";
        }
        return "";
    } catch (const std::exception& e) {
        return std::string("reader: ") + e.what();
    }
}

pid_t Spawn(const std::function<std::string()>& work)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        std::string failure = work();
        if (!failure.empty())
            ::write(2, (failure + "\n").data(), failure.size() + 1);
        ::_exit(failure.empty() ? 0 : 1);
    }
    return pid;
}

TEST(ParadoxSharing, TwoProcessesWriteAndOneReadsWithNothingLost)
{
    TempFolder dir;
    auto file = dir.file("shared.db");
    ParadoxTable::Create(file,
                         {{"Name", FieldType::Alpha, 20}, {"Statement", FieldType::Short, 2}});

    pid_t reader = Spawn([&] { return Reader(file); });
    pid_t child = Spawn([&] { return Writer(file, "child"); });
    ASSERT_GT(reader, 0);
    ASSERT_GT(child, 0);
    EXPECT_EQ(Writer(file, "parent"), "");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child writer failed";
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader failed";

    auto table = ParadoxTable::Open(file);
    ASSERT_EQ(table->RecordCount(), 2u * kStatements * kRowsPerStatement);
    std::set<std::string> names;
    for (size_t i = 0; i < table->RecordCount(); ++i)
        names.insert(table->Get(i, 0).asText());
    EXPECT_EQ(names.size(), table->RecordCount());
    EXPECT_EQ(testing::LayoutProblem(file), "");
}

// What a structure change does: a copy of `held` (opened exclusively) with one more field,
// put in place of `file` by an atomic exchange. Returns where the old file is now.
std::filesystem::path ExchangeForWiderCopy(const std::filesystem::path& file,
                                           const ParadoxTable& held, const std::string& newField)
{
    std::vector<FieldDef> fields = held.Fields();
    fields.push_back({newField, FieldType::Long, 4});
    std::filesystem::path replacement = file;
    replacement += "." + newField;
    ParadoxTable::Create(replacement, fields);
    {
        auto copy = ParadoxTable::Open(replacement);
        WriteStatement st(*copy);
        for (size_t r = 0; r < held.RecordCount(); ++r) {
            Record record = held.GetRecord(r);
            record.emplace_back();
            st.Append(record);
        }
        st.Commit();
    }
    if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) != 0)
        throw std::runtime_error("cannot exchange the table files");
    return replacement;
}

// Whether the process has the file open (the file, not the name: it may have been renamed).
bool HasOpen(pid_t pid, const std::filesystem::path& file)
{
    struct stat wanted {};
    if (::stat(file.c_str(), &wanted) != 0)
        return false;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) == 0 && st.st_dev == wanted.st_dev &&
            st.st_ino == wanted.st_ino)
            return true;
    }
    return false;
}

// A writer of another process opened the table and waits for its lock while the table is
// rebuilt and exchanged twice: the second time while it already waits on the first new
// file. Its statement must land in the file the path names at last, nothing lost.
TEST(ParadoxSharing, AWriterWaitingOnAnExchangedFileWritesIntoTheNewOne)
{
    TempFolder dir;
    auto file = dir.file("songs.db");
    ParadoxTable::Create(file,
                         {{"Name", FieldType::Alpha, 20}, {"Statement", FieldType::Short, 2}});
    {
        auto table = ParadoxTable::Open(file);
        WriteStatement st(*table);
        for (int i = 0; i < 50; ++i)
            st.Append({Value::Text("old " + std::to_string(i)), Value::Integer(i)});
        st.Commit();
    }

    int opened[2], go[2];
    ASSERT_EQ(::pipe(opened), 0);
    const UniqueFd openedRead(opened[0]), openedWrite(opened[1]);
    ASSERT_EQ(::pipe(go), 0);
    const UniqueFd goRead(go[0]), goWrite(go[1]);
    pid_t child = Spawn([&]() -> std::string {
        try {
            auto table = ParadoxTable::Open(file, {OpenMode::ReadWrite, 20000});
            char c = 'o';
            if (::write(opened[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1)
                return "child: no signal";
            WriteStatement st(*table);
            st.Append(
                {Value::Text("child"), Value::Integer(7), Value::Integer(1), Value::Integer(2)});
            st.Commit();
            if (table->Fields().size() != 4 || table->RecordCount() != 51)
                return "child: wrote into an old file";
            return "";
        } catch (const std::exception& e) {
            return std::string("child: ") + e.what();
        }
    });
    ASSERT_GT(child, 0);
    char c = 0;
    ASSERT_EQ(::read(opened[0], &c, 1), 1);

    auto first = ParadoxTable::Open(file, {OpenMode::Exclusive});
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    const auto original = ExchangeForWiderCopy(file, *first, "Added1");
    auto second = ParadoxTable::Open(file, {OpenMode::Exclusive});
    first.reset();
    DeleteTable(original);
    // The child now holds the first new file and waits for its lock.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!HasOpen(child, file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(HasOpen(child, file)) << "the child never reopened the exchanged table";
    const auto firstRebuild = ExchangeForWiderCopy(file, *second, "Added2");
    second.reset();
    DeleteTable(firstRebuild);

    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child writer failed";

    auto table = ParadoxTable::Open(file, {OpenMode::ReadOnly});
    ASSERT_EQ(table->Fields().size(), 4u);
    ASSERT_EQ(table->RecordCount(), 51u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(table->Get(i, 0).asText(), "old " + std::to_string(i));
    EXPECT_EQ(table->GetRecord(50), (Record{Value::Text("child"), Value::Integer(7),
                                            Value::Integer(1), Value::Integer(2)}));
    EXPECT_FALSE(std::filesystem::exists(original));
    EXPECT_FALSE(std::filesystem::exists(firstRebuild));
    EXPECT_EQ(testing::LayoutProblem(file), "");
}

// Tables opened with a ten-minute lock wait, and another process holding one: inside a wait
// budget of the thread every wait ends with the budget, a nested budget included, and the
// budget names the table it gave up (once, however often). This test only finishes because
// the budget ends the waits.
TEST(ParadoxSharing, AWaitBudgetEndsTheThreadsLockWaitsAndNamesTheTablesGivenUp)
{
    TempFolder dir;
    const auto locked = dir.file("Locked.db");
    const auto free = dir.file("Free.db");
    for (const auto& file : {locked, free})
        ParadoxTable::Create(file, {{"Name", FieldType::Alpha, 10}});
    constexpr int kTenMinutes = 600000;
    auto writing = ParadoxTable::Open(free, {OpenMode::ReadWrite, kTenMinutes});
    LockingChild other(locked, F_WRLCK);
    ASSERT_TRUE(other.locked());
    LockWaitBudget budget(0);
    EXPECT_THROW(ParadoxTable::Open(locked, {OpenMode::ReadOnly, kTenMinutes}), EParadoxError);
    {
        LockWaitBudget inner(kTenMinutes);
        try {
            WriteStatement statement(
                *ParadoxTable::Open(locked, {OpenMode::ReadWrite, kTenMinutes}));
            ADD_FAILURE() << "the statement took the lock another process holds";
        } catch (const EParadoxError& error) {
            EXPECT_NE(error.message().find("Locked.db"), std::string::npos) << error.message();
        }
        EXPECT_EQ(inner.GivenUp(), std::vector<std::string>{"Locked.db"});
    }
    // A table nobody holds is read and written as ever.
    {
        WriteStatement statement(*writing);
        statement.Append({Value::Text("x")});
        statement.Commit();
    }
    EXPECT_EQ(writing->RecordCount(), 1u);
    EXPECT_EQ(budget.GivenUp(), std::vector<std::string>{"Locked.db"});
}

// A budget inside another (a statement's inside a timer's): the tables the inner one gave up
// are the outer one's too, so that the timer knows which tables it could not have.
TEST(ParadoxSharing, TablesANestedBudgetGaveUpAreTheOuterBudgetsToo)
{
    TempFolder dir;
    const auto locked = dir.file("Locked.db");
    ParadoxTable::Create(locked, {{"Name", FieldType::Alpha, 10}});
    LockingChild other(locked, F_WRLCK);
    ASSERT_TRUE(other.locked());
    LockWaitBudget outer(0);
    {
        LockWaitBudget inner(0);
        EXPECT_THROW(ParadoxTable::Open(locked, {OpenMode::ReadOnly}), EParadoxError);
        EXPECT_EQ(inner.GivenUp(), std::vector<std::string>{"Locked.db"});
    }
    EXPECT_EQ(outer.GivenUp(), std::vector<std::string>{"Locked.db"});
}

}  // namespace
}  // namespace paradox
