// Copying a table file whole while another process writes to it, or after a crash left a
// journal beside it: every copy reads back whole here and in pxlib.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/db/paradox/CrashingFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/ParadoxTestSupport.h"
#include "platform/db/paradox/PxlibRecords.h"
#include "platform/testing/TempFolder.h"

namespace paradox {
namespace {

// The unit every copy is judged by: a record count that is not a multiple of 40 means a statement
// was copied half written.
constexpr int kRowsPerStatement = 40;

std::vector<FieldDef> Fields()
{
    return {{"Name", FieldType::Alpha, 20}, {"Statement", FieldType::Long, 4}};
}

// CopyProblem relies on callers numbering statements from 0 without gaps: statement s then fills
// rows s * 40 to s * 40 + 39, each carrying s in its second field.
void AppendStatement(ParadoxTable& table, int statement)
{
    WriteStatement st(table);
    for (int r = 0; r < kRowsPerStatement; ++r)
        st.Append({Value::Text("row " + std::to_string(statement) + "." + std::to_string(r)), Value::Integer(statement)});
    st.Commit();
}

// Empty when the copy holds whole statements 0..n-1 in order, as the table had them.
std::string CopyProblem(const std::filesystem::path& copy)
{
    auto table = ParadoxTable::Open(copy, {OpenMode::ReadOnly});
    if (!table->Damage().empty())
        return "damaged: " + table->Damage();
    // With 85 rows, 85 % 40 leaves 5, so the third statement would be there only in part. An empty
    // table passes, as a copy taken before the first commit may be.
    if (table->RecordCount() % kRowsPerStatement != 0)
        return "half a statement: " + std::to_string(table->RecordCount());
    // Row 85 must carry 85 / 40 = 2; a lost, repeated or swapped block shows up here even when the
    // count is right.
    for (size_t i = 0; i < table->RecordCount(); ++i)
        if (table->Get(i, 1).asInteger() != static_cast<int64_t>(i / kRowsPerStatement))
            return "row " + std::to_string(i) + " out of place";
    if (const std::string layout = testing::LayoutProblem(copy); !layout.empty())
        return "layout: " + layout;
    // A second, independent reader has to agree on the count, so a mistake shared by the engine's
    // own writer and reader does not pass unnoticed.
    const int pxlib = PxlibRecords(copy);
    if (pxlib != static_cast<int>(table->RecordCount()))
        return "pxlib reads " + std::to_string(pxlib) + " records";
    return "";
}

TEST(CopyTableFile, EveryCopyIsWholeWhileAnotherProcessWrites)
{
    TempFolder dir;
    const auto file = dir.file("Shared.db");
    ParadoxTable::Create(file, Fields());
    constexpr int kStatements = 150;
    // Halfway through, the writer waits until a copy has been taken, so that at least one
    // copy meets a table in the middle of its writes however the machine schedules the two.
    int halfway[2];
    int goOn[2];
    // Both pipes are made before the fork so that the two processes share them; each then uses one
    // end of each.
    ASSERT_EQ(::pipe(halfway), 0);
    ASSERT_EQ(::pipe(goOn), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        int status = 0;
        try {
            auto table = ParadoxTable::Open(file);
            for (int s = 0; s < kStatements; ++s) {
                // At s = 75, statements 0 to 74 are committed and the writer blocks between two
                // statements until the parent answers.
                if (s == kStatements / 2) {
                    char byte = 'h';
                    if (::write(halfway[1], &byte, 1) != 1 || ::read(goOn[0], &byte, 1) != 1)
                        status = 2;
                }
                AppendStatement(*table, s);
            }
        } catch (const std::exception&) {
            status = 1;
        }
        ::_exit(status);
    }
    ::close(halfway[1]);
    ::close(goOn[0]);
    const auto copy = dir.file("Copy.db");
    int copies = 0;
    size_t halfwayRows = 0;
    bool released = false;
    // waitpid returns 0 while the writer still runs, so copying goes on until it has exited.
    for (int status = 0; ::waitpid(writer, &status, WNOHANG) == 0; ++copies) {
        pollfd reached{halfway[0], POLLIN, 0};
        // Asked before the copy starts: a copy begun earlier could hold fewer rows than the
        // halfway count. The byte is never read from the pipe, so `released` keeps later rounds
        // from counting as halfway again.
        const bool atHalfway = !released && ::poll(&reached, 1, 0) == 1;
        CopyTableFile(file, copy);
        const std::string problem = CopyProblem(copy);
        ASSERT_EQ(problem, "") << "copy " << copies;
        if (atHalfway) {
            halfwayRows = ParadoxTable::Open(copy, {OpenMode::ReadOnly})->RecordCount();
            const char byte = 'g';
            ASSERT_EQ(::write(goOn[1], &byte, 1), 1);
            released = true;
        }
    }
    ::close(halfway[0]);
    ::close(goOn[1]);
    // With the writer gone, nothing changes the table any more, and this copy must hold all 150 *
    // 40 = 6000 rows.
    CopyTableFile(file, copy);
    EXPECT_EQ(CopyProblem(copy), "");
    EXPECT_EQ(ParadoxTable::Open(copy, {OpenMode::ReadOnly})->RecordCount(), size_t(kStatements * kRowsPerStatement));
    EXPECT_TRUE(released) << "no copy was taken while the writer waited halfway";
    // 75 statements of 40 rows: exactly 3000, since the writer could not go on before this copy
    // was checked.
    EXPECT_EQ(halfwayRows, size_t(kStatements / 2 * kRowsPerStatement)) << "the copy taken halfway";
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".Copy.db", 0), std::string::npos) << "a temporary copy left";
}

TEST(CopyTableFile, ALeftoverJournalIsRolledBackBeforeTheCopy)
{
    TempFolder dir;
    const auto file = dir.file("Crashed.db");
    const auto copy = dir.file("Copy.db");
    int withJournal = 0;
    // Moves the crash through the statement's file changes, as the journal exists only during some
    // of them.
    for (int allowed = 3; allowed < 12; ++allowed) {
        std::filesystem::remove(file);
        ParadoxTable::Create(file, Fields());
        {
            auto table = ParadoxTable::Open(file);
            AppendStatement(*table, 0);
        }
        // Only the second statement runs over the crashing layer; the first is already committed
        // and is the state to return to.
        testing::CrashingFiles crashing(allowed, true);
        try {
            auto table = ParadoxTable::Open(file, {OpenMode::ReadWrite, 10000, &crashing});
            AppendStatement(*table, 1);
        } catch (const Exception&) {
        }
        // The crash came before the journal had its name, or the statement got past removing it:
        // nothing to roll back in this round.
        if (!std::filesystem::exists(JournalPath(file)))
            continue;
        ++withJournal;
        CopyTableFile(file, copy);
        EXPECT_EQ(CopyProblem(copy), "") << allowed;
        // 40 rows, not 80: the cut-off second statement is not in the copy.
        EXPECT_EQ(ParadoxTable::Open(copy, {OpenMode::ReadOnly})->RecordCount(), size_t(kRowsPerStatement)) << allowed;
        EXPECT_FALSE(std::filesystem::exists(JournalPath(file)));
    }
    // Without this, the test would pass even if each round had been skipped.
    EXPECT_GT(withJournal, 0) << "no crash left a journal";
}

TEST(CopyTableFile, AFailedCopyKeepsTheOldOne)
{
    TempFolder dir;
    const auto file = dir.file("T.db");
    ParadoxTable::Create(file, Fields());
    {
        auto table = ParadoxTable::Open(file);
        AppendStatement(*table, 0);
    }
    const auto copy = dir.file("Copy.db");
    CopyTableFile(file, copy);
    const std::string before = ReadWholeFile(copy);
    // The source is missing but the target exists, so this is the call that could harm the old
    // copy.
    EXPECT_THROW(CopyTableFile(dir.file("Missing.db"), copy), EParadoxError);
    EXPECT_THROW(CopyTableFile(file, dir.file("no such folder") / "Copy.db"), EParadoxError);
    EXPECT_EQ(ReadWholeFile(copy), before);
}

}  // namespace
}  // namespace paradox
