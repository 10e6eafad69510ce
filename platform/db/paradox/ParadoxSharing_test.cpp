// Two processes writing one table at once and a third reading it: nothing is lost, and no
// reader ever sees half a statement.
#include <gtest/gtest.h>

#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/ParadoxTestSupport.h"
#include "platform/testing/TempFolder.h"

namespace paradox {
namespace {

constexpr int kStatements = 60;
constexpr int kRowsPerStatement = 120;

// Appends kStatements statements of three rows named "<who> <n>"; after each one reads the
// table back and checks its own rows are there in order. Returns a failure text or "".
std::string Writer(const std::filesystem::path& file, const std::string& who) {
    try {
        auto table = ParadoxTable::Open(file);
        for (int s = 0; s < kStatements; ++s) {
            {
                WriteStatement st(*table);
                for (int r = 0; r < kRowsPerStatement; ++r)
                    st.Append({Value::Text(who + " " + std::to_string(s * kRowsPerStatement + r)), Value::Integer(s)});
                st.Commit();
            }
            int expectedNext = 0;
            for (size_t i = 0; i < table->RecordCount(); ++i) {
                std::string name = table->Get(i, 0).asText();
                if (name.rfind(who + " ", 0) != 0) continue;
                if (name != who + " " + std::to_string(expectedNext)) return who + ": out of order: " + name;
                ++expectedNext;
            }
            if (expectedNext != (s + 1) * kRowsPerStatement) return who + ": rows missing";
        }
        return "";
    } catch (const std::exception& e) {
        return who + ": " + e.what();
    }
}

// Refreshes until the table is complete; every picture must hold whole statements only.
std::string Reader(const std::filesystem::path& file) {
    try {
        auto table = ParadoxTable::Open(file, {OpenMode::ReadOnly});
        const size_t total = 2u * kStatements * kRowsPerStatement;
        for (int spins = 0; table->RecordCount() < total; ++spins) {
            if (spins > 2000000) return "reader: the table never filled";
            if (!table->RefreshIfChanged()) continue;
            if (!table->Damage().empty()) return "reader: damaged: " + table->Damage();
            if (table->RecordCount() % kRowsPerStatement != 0) return "reader: half a statement";
        }
        return "";
    } catch (const std::exception& e) {
        return std::string("reader: ") + e.what();
    }
}

pid_t Spawn(const std::function<std::string()>& work) {
    pid_t pid = ::fork();
    if (pid == 0) {
        std::string failure = work();
        if (!failure.empty()) ::write(2, (failure + "\n").data(), failure.size() + 1);
        ::_exit(failure.empty() ? 0 : 1);
    }
    return pid;
}

TEST(ParadoxSharing, TwoProcessesWriteAndOneReadsWithNothingLost) {
    TempFolder dir;
    auto file = dir.file("shared.db");
    ParadoxTable::Create(file, {{"Name", FieldType::Alpha, 20}, {"Statement", FieldType::Short, 2}});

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
    for (size_t i = 0; i < table->RecordCount(); ++i) names.insert(table->Get(i, 0).asText());
    EXPECT_EQ(names.size(), table->RecordCount());
    EXPECT_EQ(testing::LayoutProblem(file), "");
}

}  // namespace
}  // namespace paradox
