// Crash safety: a file layer that stops after the N-th change (as if the process died
// there, optionally in the middle of a write), a loop over every N, and a check that the
// table reads as before or after the statement, never damaged.
#include <gtest/gtest.h>

#include <unistd.h>
#include <functional>
#include <set>

#include "platform/db/paradox/CrashingFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/ParadoxTestSupport.h"
#include "platform/db/paradox/TableRebuild.h"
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

// A statement cut off after its journal was written, part-way into the table's blocks: the
// journal stays beside a torn table.
void LeaveAJournal(const std::filesystem::path& file)
{
    CrashingFiles files(4, true);  // after the journal, inside the table writes
    try {
        auto table = ParadoxTable::Open(file, {OpenMode::ReadWrite, 1000, &files});
        WriteStatement st(*table);
        for (size_t id = 0; id < table->RecordCount(); id += 2)
            st.Delete(id);
        st.Commit();
    } catch (const EParadoxError&) {}
    ASSERT_TRUE(files.crashed());
    ASSERT_TRUE(std::filesystem::exists(JournalPath(file)));
}

// The bytes of a journal of the earlier format (no word of its file): it cuts the file back
// to `length`, with the checksum that format carried.
std::string EarlierFormatJournal(uint64_t length)
{
    std::string journal = "ZMPXJRN1";
    auto append64 = [&journal](uint64_t v) {
        for (int i = 0; i < 8; ++i)
            journal += static_cast<char>(v >> (8 * i));
    };
    append64(length);
    append64(0);
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : journal)
        h = (h ^ c) * 1099511628211ull;
    append64(h);
    return journal;
}

// A writer died and left a journal; then another file took the table's name. The journal is
// not rolled back into that file: it is set aside under a name of its own, and the table
// stays exactly as it was put there, readable and writable.
TEST(ParadoxCrash, AJournalOfAnotherFileIsSetAsideNeverRolledBack)
{
    struct Case {
        const char* name;
        // Puts another file in the table's place; returns its bytes.
        std::function<std::string(const TempFolder&, const std::filesystem::path&)> replace;
    };
    const Case cases[] = {
        {"the table removed by hand and created again",
         [](const TempFolder&, const std::filesystem::path& file) {
             std::filesystem::remove(file);
             ParadoxTable::Create(file,
                                  {{"Name", FieldType::Alpha, 10}, {"Qty", FieldType::Short, 2}});
             return ReadWholeFile(file);
         }},
        {"an older backup copied over the table",
         [](const TempFolder& dir, const std::filesystem::path& file) {
             const std::string older = BeforeImage(dir, 30, false);
             dir.write(file.filename().string(), older);  // the same file, new bytes
             return older;
         }},
        {"an older backup moved into the table's place",
         [](const TempFolder& dir, const std::filesystem::path& file) {
             const std::string older = BeforeImage(dir, 30, false);
             std::filesystem::rename(dir.write("backup.db", older), file);
             return older;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        auto file = dir.write("t.db", BeforeImage(dir, 50, false));
        LeaveAJournal(file);
        const std::string journal = ReadWholeFile(JournalPath(file));
        const std::string placed = c.replace(dir, file);
        const auto aside = UnmatchedJournalPath(file);

        auto table = ParadoxTable::Open(file);
        EXPECT_EQ(table->Damage(), "");
        EXPECT_EQ(ReadWholeFile(file), placed);
        EXPECT_FALSE(std::filesystem::exists(JournalPath(file)));
        EXPECT_EQ(ReadWholeFile(aside), journal);
        const size_t rows = table->RecordCount();
        WriteStatement st(*table);
        st.Append(Row(99));
        st.Commit();
        EXPECT_EQ(ReadAll(file).size(), rows + 1);
    }
}

// A journal of the earlier format cannot tell its file: it is set aside too. A name taken by
// one set aside before is not reused.
TEST(ParadoxCrash, AJournalThatNamesNoFileIsSetAside)
{
    TempFolder dir;
    const std::string image = BeforeImage(dir, 50, false);
    auto file = dir.write("t.db", image);
    dir.write("t.db-journal.unmatched", "an earlier one");
    const std::string journal = EarlierFormatJournal(0x800);
    dir.write("t.db-journal", journal);
    EXPECT_EQ(ReadAll(file).size(), 50u);
    EXPECT_EQ(ReadWholeFile(file), image);
    EXPECT_FALSE(std::filesystem::exists(JournalPath(file)));
    EXPECT_EQ(ReadWholeFile(dir.file("t.db-journal.unmatched")), "an earlier one");
    EXPECT_EQ(ReadWholeFile(dir.file("t.db-journal.unmatched2")), journal);
}

// A rebuild (ALTER) stopped after any change of files, as if the process died there, with
// and without a file system that can exchange two names: the table under its name is whole,
// the old or the new one, and the next open for writing removes what the rebuild left.
TEST(ParadoxCrash, EveryStopOfARebuildLeavesTheTableWholeOldOrNew)
{
    TempFolder dir;
    const std::string before = BeforeImage(dir, 300, false);
    const std::vector<FieldDef> newFields = {{"Name", FieldType::Alpha, 10},
                                             {"Qty", FieldType::Short, 2},
                                             {"Extra", FieldType::Long, 4}};
    std::vector<Record> newRows;
    for (int i = 0; i < 300; ++i)
        newRows.push_back({Value::Text("row " + std::to_string(i)), Value::Integer(i), Value()});

    for (bool canExchange : {true, false}) {
        for (bool torn : {false, true}) {
            bool finished = false;
            int sawOld = 0, sawNew = 0;
            for (int n = 0; !finished; ++n) {
                const std::string where = "n=" + std::to_string(n) +
                                          (canExchange ? "" : " no exchange") +
                                          (torn ? " torn" : "");
                ASSERT_LT(n, 200) << where;
                for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
                    std::filesystem::remove(entry.path());
                auto file = dir.write("t.db", before);
                CrashingFiles files(n, torn, canExchange);
                RebuildOptions options;
                options.files = &files;
                try {
                    RebuildTable(file, newFields, options);
                } catch (const EParadoxError&) {
                    ASSERT_TRUE(files.crashed()) << where;
                }
                finished = !files.crashed();

                auto table = ParadoxTable::Open(file);
                EXPECT_EQ(table->Damage(), "") << where;
                if (table->Fields() == newFields) {
                    ++sawNew;
                    std::vector<Record> rows;
                    for (size_t i = 0; i < table->RecordCount(); ++i)
                        rows.push_back(table->GetRecord(i));
                    EXPECT_EQ(rows, newRows) << where;
                } else {
                    ++sawOld;
                    EXPECT_EQ(ReadWholeFile(file), before) << where;
                }
                table.reset();
                std::set<std::string> left;
                for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
                    left.insert(entry.path().filename().string());
                EXPECT_EQ(left, std::set<std::string>{"t.db"}) << where;
            }
            EXPECT_GT(sawOld, 2);
            EXPECT_GE(sawNew, 1);
        }
    }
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
