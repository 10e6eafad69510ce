// Crash safety: a file layer that stops after the N-th change (as if the process died
// there, optionally in the middle of a write), a loop over every N, and a check that the
// table reads as before or after the statement, never damaged.
#include <gtest/gtest.h>

#include <unistd.h>
#include <functional>

#include "platform/db/paradox/CrashingFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/ParadoxTestSupport.h"
#include "platform/testing/TempFolder.h"

namespace paradox {
namespace {

using paradox::testing::CrashingFiles;

using Statement = std::function<void(WriteStatement&)>;

Record Row(int i)
{
    return {Value::Text("row " + std::to_string(i)), Value::Integer(i)};
}

std::vector<Record> ReadAll(const std::filesystem::path& file)
{
    auto table = ParadoxTable::Open(file);
    EXPECT_EQ(table->Damage(), "");
    std::vector<Record> rows;
    for (size_t i = 0; i < table->RecordCount(); ++i)
        rows.push_back(table->GetRecord(i));
    return rows;
}

// A table of `rows` records in our layout; with `freeBlock` a foreign layout with a free
// block at the end, which the first write compacts.
std::string BeforeImage(const TempFolder& dir, int rows, bool freeBlock)
{
    auto file = dir.file("image.db");
    std::filesystem::remove(file);
    ParadoxTable::Create(file, {{"Name", FieldType::Alpha, 10}, {"Qty", FieldType::Short, 2}});
    {
        auto table = ParadoxTable::Open(file);
        WriteStatement st(*table);
        for (int i = 0; i < rows; ++i)
            st.Append(Row(i));
        st.Commit();
    }
    std::string bytes = ReadWholeFile(file);
    if (freeBlock) {
        unsigned blocks = testing::U16(bytes, 0x0C);
        bytes.append(2048, '\0');
        testing::SetU16(bytes, 0x0C, blocks + 1);
        testing::SetU16(bytes, 0x3A, blocks + 1);
        testing::SetU16(bytes, 0x4D, blocks + 1);
    }
    std::filesystem::remove(file);
    return bytes;
}

struct Scenario {
    const char* name;
    int rows;
    bool freeBlock;
    Statement statement;
};

const std::vector<Scenario>& Scenarios()
{
    static const std::vector<Scenario> scenarios = {
        {"append into the last block", 100, false,
         [](WriteStatement& st) { st.Append(Row(1000)); }},
        {"append new blocks", 160, false,
         [](WriteStatement& st) {
             for (int i = 0; i < 400; ++i)
                 st.Append(Row(2000 + i));
         }},
        {"update in place", 400, false,
         [](WriteStatement& st) {
             st.Update(5, Row(-5));
             st.Update(390, Row(-390));
         }},
        {"delete and repack", 400, false,
         [](WriteStatement& st) {
             for (size_t id = 3; id < 400; id += 2)
                 st.Delete(id);
             st.Append(Row(3000));
         }},
        {"delete everything", 400, false,
         [](WriteStatement& st) {
             for (size_t id = 0; id < 400; ++id)
                 st.Delete(id);
         }},
        {"compact a foreign layout", 300, true, [](WriteStatement& st) { st.Update(0, Row(-1)); }},
        // Only a few bytes of each record change: the journal keeps just those, over more
        // than one chunk of the file.
        {"change one field of every record", 6000, false,
         [](WriteStatement& st) {
             for (int i = 0; i < 6000; ++i)
                 st.Update(static_cast<size_t>(i), {Value::Text("row " + std::to_string(i)), Value::Integer(-i)});
         }},
        {"change records far apart", 6000, false,
         [](WriteStatement& st) {
             for (int i = 0; i < 6000; i += 700)
                 st.Update(static_cast<size_t>(i), Row(-i));
             st.Append(Row(7000));
         }},
    };
    return scenarios;
}

TEST(ParadoxCrash, EveryStopLeavesTheTableBeforeOrAfter)
{
    TempFolder dir;
    for (const Scenario& s : Scenarios()) {
        const std::string before = BeforeImage(dir, s.rows, s.freeBlock);
        auto file = dir.write("t.db", before);
        const std::vector<Record> beforeRows = ReadAll(file);
        {
            auto table = ParadoxTable::Open(file);
            WriteStatement st(*table);
            s.statement(st);
            st.Commit();
        }
        const std::vector<Record> afterRows = ReadAll(file);
        ASSERT_NE(beforeRows, afterRows) << s.name;

        for (bool torn : {false, true}) {
            bool finished = false;
            int sawBefore = 0, sawAfter = 0;
            for (int n = 0; !finished; ++n) {
                ASSERT_LT(n, 100) << s.name;
                file = dir.write("t.db", before);
                std::filesystem::remove(JournalPath(file));
                CrashingFiles files(n, torn);
                try {
                    auto table = ParadoxTable::Open(file, {OpenMode::ReadWrite, 1000, &files});
                    WriteStatement st(*table);
                    s.statement(st);
                    st.Commit();
                } catch (const EParadoxError&) {
                    ASSERT_TRUE(files.crashed()) << s.name << " n=" << n;
                }
                finished = !files.crashed();
                const std::vector<Record> rows = ReadAll(file);  // rolls a leftover journal back
                std::string where =
                    std::string(s.name) + " n=" + std::to_string(n) + (torn ? " torn" : "");
                EXPECT_FALSE(std::filesystem::exists(JournalPath(file))) << where;
                if (rows == beforeRows) {
                    ++sawBefore;
                    EXPECT_EQ(ReadWholeFile(file), before) << where;  // byte for byte
                } else {
                    ++sawAfter;
                    ASSERT_EQ(rows, afterRows) << where;
                    EXPECT_EQ(testing::LayoutProblem(file), "") << where;
                }
            }
            EXPECT_GT(sawBefore, 2) << s.name;
            EXPECT_GE(sawAfter, 1) << s.name;
        }
    }
}

// A crash during the roll-back itself: the journal stays until a roll-back completes.
TEST(ParadoxCrash, ACrashWhileRollingBackIsRolledBackLater)
{
    TempFolder dir;
    const Scenario& s = Scenarios()[3];
    const std::string before = BeforeImage(dir, s.rows, s.freeBlock);
    // Stop the statement just after its blocks were written, before the journal is deleted.
    int lastPoint = 0;
    for (int n = 0;; ++n) {
        auto file = dir.write("t.db", before);
        CrashingFiles files(n, false);
        try {
            auto table = ParadoxTable::Open(file, {OpenMode::ReadWrite, 1000, &files});
            WriteStatement st(*table);
            s.statement(st);
            st.Commit();
        } catch (const EParadoxError&) {}
        if (!files.crashed())
            break;
        lastPoint = n;
        std::filesystem::remove(JournalPath(file));
    }
    for (int m = 0;; ++m) {
        ASSERT_LT(m, 50);
        auto file = dir.write("t.db", before);
        {
            CrashingFiles files(lastPoint, false);
            try {
                auto table = ParadoxTable::Open(file, {OpenMode::ReadWrite, 1000, &files});
                WriteStatement st(*table);
                s.statement(st);
                st.Commit();
            } catch (const EParadoxError&) {}
        }
        ASSERT_TRUE(std::filesystem::exists(JournalPath(file)));
        CrashingFiles recovery(m, m % 2 == 1);
        bool recovered = true;
        try {
            ParadoxTable::Open(file, {OpenMode::ReadWrite, 1000, &recovery});
        } catch (const EParadoxError&) {
            recovered = false;
        }
        EXPECT_EQ(recovered, !recovery.crashed()) << "m=" << m;
        ReadAll(file);
        EXPECT_EQ(ReadWholeFile(file), before) << "m=" << m;
        if (recovered)
            break;
    }
}

// A journal cut off while it was written never touches the table.
TEST(ParadoxCrash, AnIncompleteJournalIsDropped)
{
    TempFolder dir;
    const std::string before = BeforeImage(dir, 50, false);
    auto file = dir.write("t.db", before);
    dir.write("t.db-journal", "ZMPXJRN1 half a journal");
    EXPECT_EQ(ReadAll(file).size(), 50u);
    EXPECT_FALSE(std::filesystem::exists(JournalPath(file)));
    EXPECT_EQ(ReadWholeFile(file), before);
}

// A journal that cannot be read (here a folder in its place) fails the open with an error,
// and the descriptor opened to read it is closed all the same.
TEST(ParadoxCrash, AnUnreadableJournalFailsTheOpenWithoutLeakingItsDescriptor)
{
    TempFolder dir;
    auto file = dir.write("t.db", BeforeImage(dir, 5, false));
    std::filesystem::create_directory(JournalPath(file));
    auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto before = openDescriptors();
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(ParadoxTable::Open(file, {OpenMode::ReadWrite, 1000}), EParadoxError);
    EXPECT_EQ(openDescriptors(), before);
}

// Copying a table's files after a crash copies the table as it was before the cut-off
// statement, never the torn file, and takes its family files along.
TEST(ParadoxCrash, CopyingTheFilesRollsBackFirst)
{
    TempFolder dir;
    TempFolder target;
    const std::string before = BeforeImage(dir, 50, false);
    auto file = dir.write("t.db", before);
    dir.write("T.PX", "index");
    target.write("t.db", "an older copy");
    CrashingFiles files(4, true);  // after the journal, inside the table writes
    try {
        auto table = ParadoxTable::Open(file, {OpenMode::ReadWrite, 1000, &files});
        WriteStatement st(*table);
        for (size_t id = 0; id < 50; id += 2)
            st.Delete(id);
        st.Commit();
    } catch (const EParadoxError&) {}
    ASSERT_TRUE(files.crashed());
    ASSERT_TRUE(std::filesystem::exists(JournalPath(file)));
    ASSERT_NE(ReadWholeFile(file), before);

    CopyTableFiles(file, target.path());
    EXPECT_EQ(ReadWholeFile(target.file("t.db")), before);
    EXPECT_EQ(ReadWholeFile(target.file("T.PX")), "index");
    EXPECT_FALSE(std::filesystem::exists(JournalPath(file)));
    EXPECT_FALSE(std::filesystem::exists(target.file("t.db-journal")));
    EXPECT_THROW(CopyTableFiles(dir.file("missing.db"), target.path()), EParadoxError);
}

// A reader that may not write cannot roll back; it says so instead of reading half a change.
TEST(ParadoxCrash, AReadOnlyReaderRollsBackWhenItMayWriteTheFile)
{
    TempFolder dir;
    const std::string before = BeforeImage(dir, 50, false);
    auto file = dir.write("t.db", before);
    CrashingFiles files(4, false);  // after the journal, inside the table writes
    try {
        auto table = ParadoxTable::Open(file, {OpenMode::ReadWrite, 1000, &files});
        WriteStatement st(*table);
        st.Delete(0);
        st.Commit();
    } catch (const EParadoxError&) {}
    ASSERT_TRUE(files.crashed());
    ASSERT_TRUE(std::filesystem::exists(JournalPath(file)));
    auto reader = ParadoxTable::Open(file, {OpenMode::ReadOnly});
    EXPECT_EQ(reader->RecordCount(), 50u);
    EXPECT_EQ(ReadWholeFile(file), before);
}

}  // namespace
}  // namespace paradox
