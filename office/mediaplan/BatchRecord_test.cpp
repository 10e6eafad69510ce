#include "office/mediaplan/BatchRecord.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "office/advertising/AdvTestStation.h"
#include "office/rotation/TableChanges.h"
#include "platform/db/paradox/CrashingFiles.h"
#include "shared/RecordFile.h"

namespace {

constexpr const char* Columns = "FDate, FName, FNumber";

// A batch that took "X" out of Tuesday's block and moved "Y" up from second to first; "Z"
// stands on Wednesday, a block the batch did not write.
class BatchRecordTest : public ::testing::Test {
protected:
    struct TPlaced {
        int day;  // after today
        std::string roll;
        int number;
    };

    BatchRecordTest()
    {
        Fill({{1, "X", 1}, {1, "Y", 2}, {1, "Y", 1}});
        TTableChange table(AdvTablePath(kAdvBlockTable));
        record.Fields = table.Snapshot().Fields();
        record.Before = {table.Snapshot().GetRecord(0), table.Snapshot().GetRecord(1)};
        record.After = {table.Snapshot().GetRecord(2)};
        MakeBackup(Before);
    }
    // The backup of AdvBlock holding these rows, as a batch makes it before it writes.
    void MakeBackup(const std::vector<TPlaced>& rows) const
    {
        Fill(rows);
        paradox::CopyTableFile(AdvTablePath(kAdvBlockTable), BatchBackupPath());
    }
    void Fill(const std::vector<TPlaced>& rows) const
    {
        AdvTestStation::Exec("DELETE FROM " + AdvTable(kAdvBlockTable));
        for (const TPlaced& row : rows)
            AdvTestStation::AddPlacement(kAdvBlockTable, row.roll, station.Today() + row.day, 1,
                                         2026, row.number, 10.0 / 24);
    }
    std::vector<std::vector<SqlValue>> Rows(const std::vector<TPlaced>& rows) const
    {
        Fill(rows);
        return AdvTestStation::Rows(kAdvBlockTable, Columns, Columns);
    }

    // AdvBlock before the batch, as its backup holds it.
    const std::vector<TPlaced> Before = {{1, "X", 1}, {1, "Y", 2}, {2, "Z", 1}};
    AdvTestStation station;
    TBlockWrite record;
};

TEST_F(BatchRecordTest, TakesBackOnlyWhatTheBatchChangedOrRefusesWithTheSpot)
{
    struct Case {
        const char* what;
        std::vector<TPlaced> now;       // AdvBlock before "Вернуть"
        std::string refusal;            // empty: taken back
        std::vector<TPlaced> expected;  // AdvBlock afterwards
    };
    const std::vector<TPlaced>& before = Before;
    const std::vector<Case> cases = {
        {"as the batch left it", {{1, "Y", 1}, {2, "Z", 1}}, "", before},
        {"another spot added since, in a block the batch wrote and in another",
         {{1, "Y", 1}, {1, "W", 2}, {2, "Z", 1}, {2, "W", 2}},
         "",
         {{1, "X", 1}, {1, "Y", 2}, {1, "W", 2}, {2, "Z", 1}, {2, "W", 2}}},
        {"the batch never came to its write", before, "", before},
        {"a spot of another block changed since",
         {{1, "Y", 1}, {2, "Z", 4}},
         "",
         {{1, "X", 1}, {1, "Y", 2}, {2, "Z", 4}}},
        {"the spot the batch moved up moved again",
         {{1, "Y", 3}, {2, "Z", 1}},
         "«Y» 17.03.26 10:00",
         {{1, "Y", 3}, {2, "Z", 1}}},
        {"the spot the batch took out placed again",
         {{1, "Y", 1}, {1, "X", 5}, {2, "Z", 1}},
         "«X» 17.03.26 10:00",
         {{1, "Y", 1}, {1, "X", 5}, {2, "Z", 1}}},
        {"both changed",
         {{1, "Y", 3}, {1, "X", 5}},
         "«X» 17.03.26 10:00 и ещё 1",
         {{1, "Y", 3}, {1, "X", 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto expected = Rows(c.expected);
        Fill(c.now);
        WriteBatchRecord(record);
        EXPECT_EQ(TakeBackBatch(), c.refusal);
        EXPECT_EQ(AdvTestStation::Rows(kAdvBlockTable, Columns, Columns), expected);
    }
}

TEST_F(BatchRecordTest, WithoutARecordNothingIsTakenBack)
{
    WriteBatchRecord(record);
    ASSERT_TRUE(std::filesystem::exists(BatchRecordPath()));
    EXPECT_TRUE(DeleteBatchRecord());
    EXPECT_FALSE(std::filesystem::exists(BatchRecordPath()));
    Fill({{1, "Y", 1}});
    EXPECT_ANY_THROW(TakeBackBatch());
    EXPECT_EQ(AdvTestStation::Rows(kAdvBlockTable, Columns).size(), 1u);
}

// Files beside AdvBlock that belong to the record: the record itself and what a cut-off
// write left.
std::vector<std::string> RecordFiles()
{
    const std::string name = BatchRecordPath().filename().string();
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(BatchRecordPath().parent_path()))
        if (entry.path().filename().string().starts_with(name))
            found.push_back(entry.path().filename().string());
    return found;
}

TEST_F(BatchRecordTest, AWriteCutOffAnywhereLeavesAWholeRecordOrNoneAndItsLeftoversGo)
{
    // Left by the table-file records of earlier versions killed while they were written.
    for (const char* leftover :
         {".part-journal", ".part-journal.unmatched", ".part-journal.unmatched2"})
        std::ofstream(BatchRecordPath().string() + leftover) << "journal";
    const std::vector<TPlaced> left = {{1, "Y", 1}, {2, "Z", 1}};
    const auto before = Rows(Before);
    bool crashed = true;
    for (int allowed = 0; crashed; ++allowed) {
        SCOPED_TRACE(allowed);
        Fill(left);
        paradox::testing::CrashingFiles files(allowed, true);
        try {
            WriteBatchRecord(record, &files);
        } catch (const EInOutError&) {}
        crashed = files.crashed();
        if (std::filesystem::exists(BatchRecordPath())) {
            EXPECT_EQ(TakeBackBatch(), "");
            EXPECT_EQ(AdvTestStation::Rows(kAdvBlockTable, Columns, Columns), before);
        } else {
            EXPECT_ANY_THROW(TakeBackBatch());
        }
        EXPECT_TRUE(DeleteBatchRecord());
        EXPECT_EQ(RecordFiles(), std::vector<std::string>{});
    }
}

// A file of `size` bytes beginning with `head`, the rest a hole that takes no disk.
void SparseFile(const std::filesystem::path& path, const std::string& head, uint64_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << head;
    std::filesystem::resize_file(path, size);
}

// The reason a take-back is refused for.
std::string Refusal()
{
    try {
        TakeBackBatch();
    } catch (const ERecordFile& refused) {
        return refused.what();
    }
    return "taken back";
}

// A record of 250 MB with a sound header is refused for its size, which is all that is
// looked at (its bytes are no record's, and reading them would have found that instead).
TEST_F(BatchRecordTest, AnOversizedRecordIsRefusedOnItsSizeAlone)
{
    const uint64_t size = uint64_t{250} << 20;
    const auto left = Rows({{1, "Y", 1}, {2, "Z", 1}});
    TRecordWriter length;
    length.U64(size - 8 - 8 - 32);
    SparseFile(BatchRecordPath(), "ZMBATCH2" + length.Bytes(), size);
    const std::string refusal = Refusal();
    EXPECT_NE(refusal.find("размер 250 МБ больше допустимого"), std::string::npos) << refusal;
    EXPECT_EQ(AdvTestStation::Rows(kAdvBlockTable, Columns, Columns), left);
}

// A backup grown to 1 GB: against the batch's own record it is refused by its size alone; a
// record naming a backup of that size (another program may write both) is refused because no
// AdvBlock is that large, before the backup is read; and a batch over it writes no record.
TEST_F(BatchRecordTest, AnOversizedBackupIsRefusedOnItsSizeAlone)
{
    const uint64_t size = uint64_t{1} << 30;
    const auto left = Rows({{1, "Y", 1}, {2, "Z", 1}});
    WriteBatchRecord(record);
    std::filesystem::resize_file(BatchBackupPath(), size);
    std::string refusal = Refusal();
    EXPECT_NE(refusal.find("другой размер"), std::string::npos) << refusal;

    TRecordWriter fingerprint;
    fingerprint.U64(size);
    TRecordWriter naming;
    naming.Text(fingerprint.Bytes() + std::string(32, '\0'));
    naming.U64(record.Fields.size());
    for (const paradox::FieldDef& field : record.Fields) {
        naming.Text(field.name);
        naming.U8(static_cast<uint8_t>(field.type));
        naming.I64(field.size);
    }
    naming.U64(0);
    WriteRecordFile(BatchRecordPath(), "ZMBATCH2", naming.Bytes());
    refusal = Refusal();
    EXPECT_NE(refusal.find("размер 1024 МБ больше допустимого"), std::string::npos) << refusal;
    EXPECT_EQ(AdvTestStation::Rows(kAdvBlockTable, Columns, Columns), left);

    EXPECT_TRUE(DeleteBatchRecord());
    EXPECT_THROW(WriteBatchRecord(record), ERecordFile);
    EXPECT_FALSE(std::filesystem::exists(BatchRecordPath()));
}

}  // namespace
