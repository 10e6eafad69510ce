// How many rows a table can hold: the block size a new table gets from its record size, the
// block size an existing table keeps, and a table that is full.
#include <gtest/gtest.h>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/ParadoxTestSupport.h"
#include "platform/db/paradox/PxlibRecords.h"
#include "platform/db/paradox/TableRebuild.h"
#include "platform/testing/TempFolder.h"

namespace paradox {
namespace {

constexpr size_t kMaxBlocks = 65535;

// Alpha fields adding up to `bytes` (at most 255 bytes each).
std::vector<FieldDef> RecordOf(size_t bytes)
{
    std::vector<FieldDef> fields;
    for (int i = 1; bytes > 0; ++i) {
        const size_t size = std::min<size_t>(bytes, 255);
        fields.push_back({"F" + std::to_string(i), FieldType::Alpha, static_cast<int>(size)});
        bytes -= size;
    }
    return fields;
}

unsigned BlockKbOf(const std::filesystem::path& file)
{
    return static_cast<uint8_t>(ReadWholeFile(file)[5]);
}

size_t RowsItHolds(const std::filesystem::path& file)
{
    const std::string b = ReadWholeFile(file);
    return (static_cast<uint8_t>(b[5]) * 1024u - 6) / testing::U16(b, 0) * kMaxBlocks;
}

TEST(ParadoxCapacity, ANewTableGetsTheBlockItsRowsNeed)
{
    struct Case {
        size_t recordSize;
        uint8_t version;
        uint32_t rowsToHold;
        unsigned blockKb;
    };
    const Case cases[] = {
        {12, 0x0C, kRowsOfANewTable, 2},      // 170 a block: 11 million rows in 2 KB blocks
        {200, 0x0C, kRowsOfANewTable, 16},    // 8 KB is a size one reader refuses
        {1000, 0x0C, kRowsOfANewTable, 32},   // a song row: 32 a block, 2.1 million
        {1100, 0x0C, kRowsOfANewTable, 32},   // 32 KB is the largest block there is
        {1000, 0x09, kRowsOfANewTable, 4},    // Paradox 4 files have no larger blocks
        {5000, 0x09, kRowsOfANewTable, 16},   // ... unless a record needs one
        {1000, 0x0C, 0, 2},                   // no rows asked: the smallest block for a record
        {3000, 0x0C, 0, 4},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        auto file = dir.file("t.db");
        CreateOptions options;
        options.version = c.version;
        options.rowsToHold = c.rowsToHold;
        ParadoxTable::Create(file, RecordOf(c.recordSize), options);
        EXPECT_EQ(BlockKbOf(file), c.blockKb) << c.recordSize << " bytes, version " << int(c.version);
    }
}

TEST(ParadoxCapacity, ARebuiltTableKeepsItsBlockSize)
{
    TempFolder dir;
    auto file = dir.file("old.db");
    CreateOptions old;
    old.blockSizeKb = 2;
    old.rowsToHold = 0;  // a table made before tables grew their blocks
    ParadoxTable::Create(file, RecordOf(1000), old);
    ASSERT_EQ(BlockKbOf(file), 2u);
    {
        auto table = ParadoxTable::Open(file, {OpenMode::Exclusive});
        WriteStatement st(*table);
        for (int i = 0; i < 5; ++i)
            st.Append({Value::Text("row " + std::to_string(i))});
        st.Commit();
        std::vector<FieldDef> fields = table->Fields();
        fields.push_back({"FExtra", FieldType::Short, 2});
        RebuildTable(std::move(table), fields);
    }
    EXPECT_EQ(BlockKbOf(file), 2u);
    auto table = ParadoxTable::Open(file);
    EXPECT_EQ(table->RecordCount(), 5u);
    EXPECT_EQ(table->Get(4, 0).asText(), "row 4");
}

// 1 KB blocks of one record each: the file's 65535 blocks hold 65535 rows (64 MB).
TEST(ParadoxCapacity, AFullTableSaysSoByNameAndLosesNothing)
{
    TempFolder dir;
    auto file = dir.file("Full.db");
    CreateOptions options;
    options.blockSizeKb = 1;
    options.rowsToHold = 0;
    ParadoxTable::Create(file, RecordOf(1000), options);
    ASSERT_EQ(RowsItHolds(file), kMaxBlocks);
    auto table = ParadoxTable::Open(file);
    {
        WriteStatement st(*table);
        for (size_t i = 0; i + 1 < kMaxBlocks; ++i)
            st.Append({Value::Text(std::to_string(i))});
        st.Commit();
    }
    try {
        WriteStatement st(*table);
        st.Append({Value::Text("one")});
        st.Append({Value::Text("two")});
        st.Commit();
        FAIL() << "two rows more than fit were taken";
    } catch (const EParadoxError& e) {
        EXPECT_NE(std::string(e.what()).find("Full.db: the table is full"), std::string::npos) << e.what();
    }
    EXPECT_EQ(table->RecordCount(), kMaxBlocks - 1);
    {
        WriteStatement st(*table);
        st.Append({Value::Text("last")});
        st.Commit();
    }
    auto reread = ParadoxTable::Open(file, {OpenMode::ReadOnly});
    ASSERT_EQ(reread->RecordCount(), kMaxBlocks);
    EXPECT_EQ(reread->Get(0, 0).asText(), "0");
    EXPECT_EQ(reread->Get(kMaxBlocks - 2, 0).asText(), std::to_string(kMaxBlocks - 2));
    EXPECT_EQ(reread->Get(kMaxBlocks - 1, 0).asText(), "last");
    EXPECT_EQ(reread->Damage(), "");
    EXPECT_EQ(testing::LayoutProblem(file), "");
}

TEST(ParadoxCapacity, PxlibReadsLargeBlocks)
{
    TempFolder dir;
    auto file = dir.file("Songs.db");
    ParadoxTable::Create(file, RecordOf(1000));
    ASSERT_EQ(BlockKbOf(file), 32u);
    {
        auto table = ParadoxTable::Open(file);
        WriteStatement st(*table);
        for (int i = 0; i < 200; ++i)  // seven blocks, the last part full
            st.Append({Value::Text("Песня " + std::to_string(i))});
        st.Commit();
        WriteStatement st2(*table);
        for (size_t id = 3; id < 200; id += 11)
            st2.Delete(id);
        st2.Commit();
    }
    EXPECT_EQ(testing::LayoutProblem(file), "");
    auto table = ParadoxTable::Open(file, {OpenMode::ReadOnly});
    EXPECT_EQ(table->Damage(), "");
    EXPECT_EQ(PxlibRecords(file), static_cast<int>(table->RecordCount()));
    EXPECT_EQ(table->RecordCount(), 200u - 18u);
}

}  // namespace
}  // namespace paradox
