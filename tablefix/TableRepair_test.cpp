/*
 * Drives TTableRepair end to end on small Paradox tables written into a temporary folder. A
 * typical test builds a sound table, damages chosen bytes, runs the analysis, and checks both the
 * log and the recomputed header. It then runs a repair and reads the records back with two
 * separate readers, pxlib and the table engine. The order matters: a repair works on what the last
 * analysis read, so the damage has to be in the file before ReadData. Later tests replace the file
 * layer with ones that fail or stop part-way, to check what a refused or interrupted repair leaves
 * behind.
 */
#include "tablefix/TableRepair.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <tuple>

#include "platform/db/paradox/CrashingFiles.h"
#include "platform/db/paradox/FailingFiles.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/testing/TempFolder.h"
#include "tablefix/TableFixtures.h"

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

namespace {

// Keeps the log in memory. A verbose ReadData clears it first, so after such an analysis the lines
// describe that run alone. A repair's closing analysis adds to it instead, which lets a test look
// at the lines after the repair's own message.
class TLines : public TRepairLog {
public:
    void Out(const std::string& line) override { lines.push_back(line); }
    void Clear() override { lines.clear(); }
    // Finds the text as part of a single line; a phrase spread over two lines is not found. Checks
    // through Contains(log.lines) differ: they need the whole line to be equal.
    bool Has(const std::string& text) const
    {
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

// 1 KB blocks of 12-byte records hold 84 records; 300 records fill blocks 1..3 and put
// 48 into block 4.
constexpr int PerBlock = 84;
constexpr int Records = 300;
constexpr int BlockBytes = 1024;
// Block n starts at HeaderBytes + (n - 1) * BlockBytes. Block 4, for instance, starts at 2048 + 3
// * 1024 = 5120, which is the base of the cut positions used below.
constexpr int HeaderBytes = 0x800;

// The members are destroyed in reverse order: the repair goes first, then the log it holds by
// reference, and the folder with the table files last. Keep the declarations in this order.
class TableRepairTest : public testing::Test {
protected:
    // The three numbers are the record size in bytes, the block size in KB and the record count.
    // Without arguments the result is the four-block table described above.
    std::filesystem::path Make(const TFixtureTable& table = {12, 1, Records},
                               const std::string& name = "SONGS.DB")
    {
        return WriteFixtureTable(folder.file(name), table);
    }

    // The analysis is verbose, so it clears the log and adds the verdict. Both matter to the
    // tests: a check that a line is absent would otherwise trip over lines from an earlier run.
    void Analyse(const std::filesystem::path& file)
    {
        repair.SetFileName(file);
        repair.ReadData(true);
    }

    // Every record that was sound before the damage reads back, in pxlib and in our engine.
    void ExpectReadable(const std::filesystem::path& file, const std::vector<int>& expected)
    {
        EXPECT_EQ(PxlibQuantities(file), expected);
        EXPECT_EQ(EngineQuantities(file), expected);
    }

    TempFolder folder;
    TLines log;
    // With a lock wait of 0 a repair gives up at once on a table that is in use, so the test of a
    // busy table does not pause.
    TTableRepair repair{log, 0};
};

TEST_F(TableRepairTest, SoundTableAgreesWithItsHeader)
{
    const auto file = Make();
    Analyse(file);
    EXPECT_EQ(repair.Analysed(), repair.AsRead());
    EXPECT_EQ(repair.AsRead().RecordCount, Records);
    EXPECT_EQ(repair.Blocks().size(), 4u);
    // The last block has no next block, block 3 before it and 48 records, so its last record
    // starts at 47 * 12 = 564.
    EXPECT_EQ(repair.Blocks()[3].Header, (TBlockHeader{0, 3, 47 * 12}));
    EXPECT_THAT(log.lines, Contains("Анализ закончен."));
    EXPECT_THAT(log.lines, Contains("целый. Иначе- импортируйте заголовок из backup-а"));
    // Writing, correcting and importing stay allowed on a sound table. The two resets are off
    // because the analysis found nothing for them to mend.
    EXPECT_EQ(repair.Buttons(), (TRepairButtons{true, true, true, false, false}));
    ExpectReadable(file, Quantities(Records));
}

struct TVerdictCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
    const char* says;
};

// "Sound" means what readers need is there: a header they accept, counts that agree and
// blocks without findings. What the analysis cannot check it says it cannot.
TEST_F(TableRepairTest, SoundVerdictOnlyWhereReadersFindWhatTheyNeed)
{
    const std::vector<TVerdictCase> cases = {
        {"file type byte", [](const auto& file) { PatchBytes(file, 4, std::string(1, '\x07')); },
         "это не таблица данных Paradox (тип файла 7)"},
        {"field type in the list",
         [](const auto& file) { PatchBytes(file, 0x78, std::string(1, '\x07')); },
         "неизвестный тип поля 1"},
        {"over-full block counted as full",
         [](const auto& file) {
             // A full block's last record starts at 83 * 12 = 996. The patched 1008 claims an 85th
             // record, yet the chain and the counts in the header stay as they were, so only the
             // offset can give the damage away.
             PatchBlock(file, 2, {3, 1, 84 * 12});
         },
         "Неверный размер данных в блоке 2"},
        {"keyed table: its index is not checked",
         [](const auto& file) {
             // Both patches are needed to make a table the analysis takes for a keyed one: type 0
             // at offset 4 and a 1 at offset 0x23.
             PatchBytes(file, 4, std::string(1, '\0'));
             PatchU16(file, 0x23, 1);
         },
         "Индекс таблицы (.PX) не проверяется"},
    };
    for (const TVerdictCase& c : cases) {
        std::filesystem::remove(folder.file("SONGS.DB"));
        const auto file = Make();
        c.damage(file);
        Analyse(file);
        EXPECT_TRUE(log.Has(c.says)) << c.name << testing::PrintToString(log.lines);
        // The case is told apart by the word "keyed" in its name, so renaming it changes what is
        // expected. An index that was not checked is only mentioned: the verdict stays "sound",
        // while the other three cases must lose it.
        const bool readersNeedMore = std::string(c.name).find("keyed") == std::string::npos;
        EXPECT_EQ(log.Has("целый."), !readersNeedMore) << c.name;
    }
}

// A repair the disk refuses to write (the copy of the table, then the repair itself) is told
// in Russian, and the table stays as it was.
TEST_F(TableRepairTest, ARepairTheDiskRefusesIsToldInRussian)
{
    const auto file = Make();
    paradox::testing::FailingFiles disk;
    TTableRepair fixing{log, 0, &disk};
    // Each call damages the record count again, since a repair that succeeded has mended it. The
    // returned bytes are taken after the analysis and before the repair, so comparing them with
    // the file shows whether the repair changed anything.
    auto damageAndWrite = [&] {
        PatchS32(file, 6, 5);
        fixing.SetFileName(file);
        fixing.ReadData(true);
        const std::string damaged = ReadWholeFile(file);
        fixing.WriteHeader();
        return damaged;
    };
    // No copy of the table exists yet, so the first thing the full disk refuses is the copy. The
    // repair has to stop there, before it touches the table.
    disk.FailWith(ENOSPC);
    std::string damaged = damageAndWrite();
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole binary tables.
    EXPECT_TRUE(ReadWholeFile(file) == damaged);
    EXPECT_TRUE(log.Has("Не удалось сохранить копию таблицы " + file.string() +
                        ".bak: на диске нет места. Исправление не выполнено"))
        << testing::PrintToString(log.lines);

    disk.FailWith(0);
    // This run succeeds and leaves the tool with its copy made. The next one skips that step, so
    // the same disk error now hits the write of the table itself and gives the other message.
    damageAndWrite();  // the copy is kept now
    disk.FailWith(ENOSPC);
    damaged = damageAndWrite();
    EXPECT_TRUE(ReadWholeFile(file) == damaged);
    EXPECT_TRUE(
        log.Has("Ошибка записи в файл, таблица оставлена без изменений: на диске нет "
                "места (таблица «SONGS.DB»)"))
        << testing::PrintToString(log.lines);
}

TEST_F(TableRepairTest, AnalysisNeverWritesTheFile)
{
    const auto file = Make();
    // The damage gives the analysis something to mend: its copy then differs from the file, and a
    // stray write would show in the comparison.
    PatchS32(file, 6, 5);
    const std::string before = ReadWholeFile(file);
    Analyse(file);
    EXPECT_EQ(ReadWholeFile(file), before);
}

// One damaged header field. The width picks the patch: 4 bytes for the record count, 2 for the
// block counts and the block pointers.
struct THeaderDamage {
    const char* name;
    long long offset;
    int width;
    int32_t value;
    const char* verdict;
};

class HeaderDamageTest : public TableRepairTest,
                         public testing::WithParamInterface<THeaderDamage> {};

TEST_P(HeaderDamageTest, WritingTheAnalysedHeaderMendsIt)
{
    const auto& damage = GetParam();
    const auto file = Make();
    // The header is read before the damage. It is what the analysis must arrive at from the blocks
    // alone, and what the file must hold after the write.
    const TTableHeader sound = ReadHeader(file);
    if (damage.width == 4)
        PatchS32(file, damage.offset, damage.value);
    else
        PatchU16(file, damage.offset, static_cast<uint16_t>(damage.value));

    Analyse(file);
    EXPECT_TRUE(log.Has(damage.verdict));
    EXPECT_TRUE(log.Has("Выполните запись новых данных или корректировку"));
    // The damaged field has to be recomputed without disturbing the others, hence the comparison
    // of the whole header.
    EXPECT_EQ(repair.Analysed(), sound);

    repair.WriteHeader();
    EXPECT_TRUE(log.Has("Заголовок таблицы записан"));
    EXPECT_EQ(ReadHeader(file), sound);
    ExpectReadable(file, Quantities(Records));
}

// The wrong values lie on both sides of the true ones: 7 and 100000 against 300 records, 9 against
// 4 data blocks, 2 against 4 blocks in the file. The value 100000 does not fit in 16 bits, so it
// also tests the upper half of the record count. The lambda turns the name into the test's suffix,
// so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Fields, HeaderDamageTest,
    testing::Values(THeaderDamage{"RecordCount", 6, 4, 7, "Неверное количество записей"},
                    THeaderDamage{"RecordCountHigh", 6, 4, 100000, "Неверное количество записей"},
                    THeaderDamage{"DataBlocks", 10, 2, 9, "Неверное количество блоков с данными"},
                    THeaderDamage{"FileBlocks", 12, 2, 2, "Неверное количество блоков в файле"},
                    THeaderDamage{"FirstBlock", 14, 2, 0, "Неверный указатель на первый блок"},
                    THeaderDamage{"LastBlock", 16, 2, 2, "Неверный указатель на последний блок"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableRepairTest, WritingBumpsTheChangeCount)
{
    const auto file = Make();
    PatchS32(file, 6, 1);
    Analyse(file);
    repair.WriteHeader();
    // The expected 3 is an absolute value, so it depends on what the fixture writes at 0x2D as
    // well as on the bump. The cast keeps a byte of 0x80 or more from comparing as a negative
    // number.
    EXPECT_EQ(static_cast<unsigned char>(ReadWholeFile(file)[0x2D]), 3);
}

TEST_F(TableRepairTest, BrokenNextLinkLeavesBlocksOffTheChainUntilRelinked)
{
    const auto file = Make();
    const TTableHeader sound = ReadHeader(file);
    // A next link of 0 ends the chain, so the walk sees blocks 1 and 2 only: 2 * 84 = 168 records,
    // with block 2 as the last. Blocks 3 and 4 still hold data and have to be reported as left
    // out.
    PatchBlock(file, 2, {0, 1, 83 * 12});
    Analyse(file);
    EXPECT_EQ(repair.Analysed().RecordCount, 2 * PerBlock);
    EXPECT_EQ(repair.Analysed().LastBlock, 2);
    EXPECT_TRUE(log.Has("Блок 3 с данными не входит в цепочку блоков"));
    EXPECT_TRUE(log.Has("Блок 4 с данными не входит в цепочку блоков"));
    EXPECT_TRUE(repair.Buttons().ClearStruct);

    // The forward chain no longer reaches all the blocks, but the back links 4 to 3 to 2 to 1 are
    // whole, and relinking can take the order from them.
    repair.ClearStruct();
    EXPECT_TRUE(log.Has("Сброс структуры выполнен!"));
    EXPECT_EQ(ReadBlock(file, 2), (TBlockHeader{3, 1, 83 * 12}));
    EXPECT_EQ(ReadHeader(file), sound);
    ExpectReadable(file, Quantities(Records));
}

// Checks the offsets near the top of their signed 16-bit range: a full block's last record starts
// at 126 * 257 = 32382, and the limit is 32767. Arithmetic that is too narrow would turn such an
// offset negative and make the block look empty.
TEST_F(TableRepairTest, TablesOfLargeBlocksAreRelinked)
{
    // 32 KB blocks of 257-byte records: 127 records a block, 300 records in three blocks.
    const auto file = Make({257, 32, 300});
    const TTableHeader sound = ReadHeader(file);
    ASSERT_EQ(sound.MaxTableSize, 32);
    ASSERT_EQ(sound.FileBlocks, 3);
    // The offset is left at its right value and only the link is cut, so 127 + 127 records remain
    // on the chain and the 46 in block 3 drop off.
    PatchBlock(file, 2, {0, 1, 126 * 257});
    Analyse(file);
    EXPECT_EQ(repair.Analysed().RecordCount, 2 * 127);
    EXPECT_TRUE(log.Has("Блок 3 с данными не входит в цепочку блоков"));
    ASSERT_TRUE(repair.Buttons().ClearStruct);

    repair.ClearStruct();
    EXPECT_EQ(ReadBlock(file, 2), (TBlockHeader{3, 1, 126 * 257}));
    EXPECT_EQ(ReadHeader(file), sound);
    ExpectReadable(file, Quantities(300));
}

TEST_F(TableRepairTest, WrongPreviousLinkIsReported)
{
    const auto file = Make();
    // Only the back link is wrong. The chain read forwards still reaches all four blocks, so
    // relinking can keep its order and set the link back to 2.
    PatchBlock(file, 3, {4, 7, 83 * 12});
    Analyse(file);
    EXPECT_TRUE(log.Has("Неверная ссылка на предыдущий блок в блоке 3"));
    EXPECT_TRUE(repair.Buttons().ClearStruct);
    repair.ClearStruct();
    EXPECT_EQ(ReadBlock(file, 3), (TBlockHeader{4, 2, 83 * 12}));
    ExpectReadable(file, Quantities(Records));
}

TEST_F(TableRepairTest, LinkPastTheEndOfTheFileIsReported)
{
    const auto file = Make();
    // The file has four blocks, so a link to block 9 leads nowhere. The walk must stop at block 2
    // and not read past the end of the file.
    PatchBlock(file, 2, {9, 1, 83 * 12});
    Analyse(file);
    EXPECT_TRUE(log.Has("Ссылка на блок 9 за пределами файла в блоке 2"));
    EXPECT_EQ(repair.Analysed().LastBlock, 2);
    repair.ClearStruct();
    ExpectReadable(file, Quantities(Records));
}

// A walk that runs in a circle cannot tell how many blocks the chain has, so the analysis keeps
// the number stored in the header and leaves the recount to the relinking.
TEST_F(TableRepairTest, LoopKeepsTheStoredDataBlocksAndAsksForRelinking)
{
    const auto file = Make();
    PatchBlock(file, 3, {1, 2, 83 * 12});
    // The stored number is made to differ from the true 4. Without this patch the check below
    // could not tell a kept value from a recounted one.
    PatchU16(file, 10, 3);
    Analyse(file);
    EXPECT_TRUE(log.Has("Обнаружено зацикливание блоков. Выполните инициализацию блоков"));
    EXPECT_EQ(repair.Analysed().DataBlocks, 3);
    EXPECT_EQ(repair.Analysed().RecordCount, Records);
    EXPECT_TRUE(repair.Buttons().ClearStruct);

    // With the loop gone the blocks can be counted again, and the header gets 4.
    repair.ClearStruct();
    EXPECT_EQ(ReadHeader(file).DataBlocks, 4);
    ExpectReadable(file, Quantities(Records));
}

// A chain without a loop visits at most as many blocks as the file holds. With three blocks the
// fourth step is therefore the proof, even though block 3 is never reached.
TEST_F(TableRepairTest, LoopOfTwoBlocksInThreeIsFoundAfterFourSteps)
{
    // 3 * 84 = 252 records fill exactly three blocks, so the offset 83 * 12 in the patch below is
    // block 2's true one.
    const auto file = Make({12, 1, 3 * PerBlock});
    PatchBlock(file, 2, {1, 1, 83 * 12});
    Analyse(file);
    EXPECT_TRUE(log.Has("Обнаружено зацикливание блоков"));
    // Block 2 was the last one visited: 1, 2, 1, 2.
    EXPECT_EQ(repair.Analysed().LastBlock, 2);
    EXPECT_EQ(repair.Analysed().DataBlocks, 3);
}

// One wrong offset in a block header and what the correction makes of it. The lost records are a
// half-open range: 299 to 300 is one record, and equal ends mean none.
struct TOffsetDamage {
    const char* name;
    unsigned block;
    int16_t offset;
    // The text up to the block number; the test appends the number, a full stop and a space. One
    // of the findings has an exclamation mark before the number, so the prefixes are not
    // interchangeable.
    const char* finding;
    int16_t corrected;
    int lostFrom, lostTo;      // records no longer on the table after the repair
    bool leftEmptyOnTheChain;  // the block is then empty and must be relinked off the chain
};

class OffsetDamageTest : public TableRepairTest,
                         public testing::WithParamInterface<TOffsetDamage> {};

TEST_P(OffsetDamageTest, CorrectionPutsTheOffsetBackInRange)
{
    const auto& d = GetParam();
    const auto file = Make();
    // Reads the header and changes the offset alone, so that the links stay right and the finding
    // can come only from the size.
    TBlockHeader block = ReadBlock(file, d.block);
    block.LastOffset = d.offset;
    PatchBlock(file, d.block, block);

    Analyse(file);
    EXPECT_TRUE(log.Has(std::string(d.finding) + std::to_string(d.block) + ". "));
    repair.Correct();
    EXPECT_TRUE(log.Has("Корректировка выполнена"));
    EXPECT_EQ(ReadBlock(file, d.block).LastOffset, d.corrected);
    // An emptied block 4 takes its records 252 to 299 out of the count: 300 - 48 = 252.
    EXPECT_EQ(ReadHeader(file).RecordCount, Records - (d.lostTo - d.lostFrom));
    ExpectReadable(file, Quantities(Records, d.lostFrom, d.lostTo));

    // A fresh analysis clears the log, so the checks below see the corrected table and not the
    // findings from before the correction.
    Analyse(file);
    EXPECT_EQ(log.Has("Пустой блок " + std::to_string(d.block) + " в цепочке блоков"),
              d.leftEmptyOnTheChain);
    // Correction leaves the links alone. A block that it emptied is still on the chain, which is a
    // finding of its own, and only relinking takes it off. The analysis at the end of this branch
    // gives the verdict for the check that follows.
    if (d.leftEmptyOnTheChain) {
        EXPECT_FALSE(log.Has("целый."));
        repair.ClearStruct();
        ExpectReadable(file, Quantities(Records, d.lostFrom, d.lostTo));
        Analyse(file);
    }
    EXPECT_TRUE(log.Has("целый."));
}

// An offset that is too large goes down to the full block's 83 * 12 = 996; block 2 really is full,
// so nothing is lost. The uneven 47 * 12 - 5 = 559 goes down to 46 * 12 = 552, which drops record
// 299. Negative offsets become -12, the mark of an empty block, and all 48 records of block 4 go.
INSTANTIATE_TEST_SUITE_P(
    Offsets, OffsetDamageTest,
    testing::Values(
        // Block 2 claims one record more than fits (format capacity: 84 records).
        TOffsetDamage{"OverFull", 2, 84 * 12, "Неверный размер данных в блоке ", 83 * 12, 0, 0,
                      false},
        TOffsetDamage{"FarOverFull", 2, 30000, "Неверный размер данных в блоке ", 83 * 12, 0, 0,
                      false},
        // Not a multiple of the record size: lowered to the record below.
        TOffsetDamage{"NotMultiple", 4, 47 * 12 - 5, "Неверный размер данных в блоке! ", 46 * 12,
                      299, 300, false},
        // A negative offset other than the empty mark: the block is empty.
        TOffsetDamage{"Negative", 4, -5, "Неверный размер данных в блоке ", -12, 252, 300, true},
        TOffsetDamage{"VeryNegative", 4, -30000, "Неверный размер данных в блоке ", -12, 252, 300,
                      true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableRepairTest, ShortLastBlockCountsOnlyTheRecordsPresent)
{
    // Block 4 keeps 6 + 240 + 5 = 251 bytes. After the 6-byte block header that is room for 20
    // whole records, while its stored offset still claims 48.
    const auto file = Make();
    // Block 4 holds 48 records; cut the file after 20 of them and part of the 21st.
    TruncateFile(file, HeaderBytes + 3 * BlockBytes + 6 + 20 * 12 + 5);
    Analyse(file);
    EXPECT_TRUE(log.Has("Файл кончается внутри блока 4: в нём 251 байт из 1024"));
    EXPECT_TRUE(log.Has("Неверный размер данных в блоке 4. Выполните корректировку данных"));
    EXPECT_EQ(repair.Analysed().FileBlocks, 4);
    EXPECT_EQ(repair.Analysed().RecordCount, 3 * PerBlock + 20);
    // Not taken for a loop: the chain's four blocks are all in the file.
    EXPECT_FALSE(log.Has("зацикливание"));

    // Correcting sets the offset to the 20th record, 19 * 12 = 228. The records before the cut are
    // kept and the partial one is dropped.
    repair.Correct();
    EXPECT_EQ(ReadBlock(file, 4).LastOffset, 19 * 12);
    ExpectReadable(file, Quantities(3 * PerBlock + 20));
}

TEST_F(TableRepairTest, FileCutAtABlockBoundaryLosesOnlyTheMissingBlock)
{
    const auto file = Make();
    // Nothing of block 4 remains, so no block is cut short. The damage shows only in block 3's
    // link, which now points past the end, and in the header's counts.
    TruncateFile(file, HeaderBytes + 3 * BlockBytes);
    Analyse(file);
    EXPECT_TRUE(log.Has("Ссылка на блок 4 за пределами файла в блоке 3"));
    EXPECT_EQ(repair.Analysed().FileBlocks, 3);
    repair.ClearStruct();
    // Relinking ends the chain at block 3. The 48 records of block 4 went with the cut, and the
    // other 252 must still be readable.
    ExpectReadable(file, Quantities(3 * PerBlock));
}

TEST_F(TableRepairTest, TailTooShortForABlockHeaderIsNotABlock)
{
    const auto file = Make();
    // A block header takes 6 bytes and only 4 follow block 3. The tail is reported but not counted
    // as a block, because there is no complete header to read.
    TruncateFile(file, HeaderBytes + 3 * BlockBytes + 4);
    Analyse(file);
    EXPECT_TRUE(log.Has("Файл кончается внутри блока 4: в нём 4 байт из 1024"));
    EXPECT_EQ(repair.Analysed().FileBlocks, 3);
}

// One header value that makes the table impossible to lay out in blocks. The width is 1 byte for
// the block size and 2 for the record and header sizes.
struct TUnusableHeader {
    const char* name;
    long long offset;
    int width;
    int value;
    const char* message;
};

class UnusableHeaderTest : public TableRepairTest,
                           public testing::WithParamInterface<TUnusableHeader> {};

TEST_P(UnusableHeaderTest, IsRefusedAndCanBeImported)
{
    const auto& d = GetParam();
    const auto file = Make();
    // The backup holds no records: only its sizes are wanted, and a blank table of the same
    // structure is enough for that.
    const auto backup = WriteFixtureTable(folder.file("BACKUP.DB"), {12, 1, 0});
    if (d.width == 1)
        PatchBytes(file, d.offset, std::string(1, static_cast<char>(d.value)));
    else
        PatchU16(file, d.offset, static_cast<uint16_t>(d.value));
    const std::string damaged = ReadWholeFile(file);

    Analyse(file);
    EXPECT_TRUE(log.Has(d.message));
    EXPECT_TRUE(log.Has("Импортируйте заголовок из backup-а"));
    EXPECT_EQ(repair.Buttons(), (TRepairButtons{false, false, true, false, false}));
    // The repairs are called although their buttons are off. The refusal has to be in the methods
    // themselves, not only in the window that shows the buttons.
    repair.WriteHeader();
    repair.Correct();
    repair.ClearData();
    repair.ClearStruct();
    EXPECT_EQ(ReadWholeFile(file), damaged);

    // The backup of an empty table of the same structure brings the sizes back; the counts
    // come from the blocks.
    repair.ImportHeader(backup);
    // The import brings the backup's record count of 0 along with its sizes, so the analysis that
    // follows reports the count as wrong. The WriteHeader below replaces it with the 300 counted
    // in the blocks.
    EXPECT_TRUE(log.Has("Неверное количество записей"));
    repair.WriteHeader();
    ExpectReadable(file, Quantities(Records));
}

// The last case is close to the limit: 1020 bytes would fit in a 1024-byte block, but not after
// its 6-byte header, which leaves 1018.
INSTANTIATE_TEST_SUITE_P(
    Sizes, UnusableHeaderTest,
    testing::Values(
        TUnusableHeader{"RecordSize0", 0, 2, 0, "Размер записи в заголовке равен 0"},
        TUnusableHeader{"BlockSize0", 5, 1, 0, "Неверный размер блока в заголовке: 0 КБ"},
        TUnusableHeader{"BlockSize200", 5, 1, 200, "Неверный размер блока в заголовке: 200 КБ"},
        TUnusableHeader{"HeaderSize0", 2, 2, 0, "Неверный размер заголовка: 0"},
        TUnusableHeader{"RecordBiggerThanBlock", 0, 2, 1020, "Размер записи 1020 больше блока"}),
    [](const auto& info) { return std::string(info.param.name); });

// One size that is wrong but passes a simple range check, so it can be caught only by comparing it
// with the field list or with the blocks.
struct TWrongGeometry {
    const char* name;
    long long offset;
    int width;
    int value;
    const char* message;
};

class WrongGeometryTest : public TableRepairTest,
                          public testing::WithParamInterface<TWrongGeometry> {};

// One flipped bit makes a size plausible but wrong: repairs on it would write block headers
// into records or hide them. The header is checked against its field list and the blocks;
// block repairs are refused, and importing the header mends the table.
TEST_P(WrongGeometryTest, RefusesBlockRepairsAndPointsToTheImport)
{
    const auto& d = GetParam();
    // 2000 records at 84 a block make 24 blocks. That gives the analysis many blocks to compare,
    // so wrong sizes stand out from a few damaged blocks.
    const auto file = Make({12, 1, 2000});
    const auto backup = WriteFixtureTable(folder.file("BACKUP.DB"), {12, 1, 0});
    if (d.width == 1)
        PatchBytes(file, d.offset, std::string(1, static_cast<char>(d.value)));
    else
        PatchU16(file, d.offset, static_cast<uint16_t>(d.value));
    const std::string damaged = ReadWholeFile(file);

    Analyse(file);
    EXPECT_TRUE(log.Has(d.message)) << testing::PrintToString(log.lines);
    EXPECT_TRUE(log.Has("Импортируйте заголовок из backup-а или пустого файла такой же структуры"));
    EXPECT_FALSE(log.Has("целый."));
    EXPECT_EQ(repair.Buttons(), (TRepairButtons{false, false, true, false, false}));
    // As with an unusable header, each repair must refuse by itself. One that ran on these sizes
    // would put block headers in the wrong places.
    repair.WriteHeader();
    repair.Correct();
    repair.ClearData();
    repair.ClearStruct();
    EXPECT_TRUE(ReadWholeFile(file) == damaged);

    // The import restores the sizes but brings the counts of an empty table. WriteHeader is
    // therefore still needed to store the counts found in the blocks.
    repair.ImportHeader(backup);
    repair.WriteHeader();
    ExpectReadable(file, Quantities(2000));
}

// The record size is caught by the field list, the other three by the blocks. A header size of
// 0xC00 is 1024 bytes too large, exactly one block, so the analysis starts at block 2 and finds
// its numbers off by one against the links. With blocks taken for 2 KB, it meets only every other
// block header.
INSTANTIATE_TEST_SUITE_P(
    FlippedBits, WrongGeometryTest,
    testing::Values(
        TWrongGeometry{"RecordSize", 0, 2, 13, "размер записи не сходится с полями"},
        TWrongGeometry{"HeaderSize", 2, 2, 0xC00, "Размеры в заголовке не подходят к блокам"},
        TWrongGeometry{"BlockSizeDoubled", 5, 1, 2, "Размеры в заголовке не подходят к блокам"},
        TWrongGeometry{"BlockSizeQuadrupled", 5, 1, 4, "Размеры в заголовке не подходят к блокам"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableRepairTest, ImportOfAnUnusableHeaderIsRefused)
{
    const auto file = Make();
    const auto other = Make({12, 1, 0}, "OTHER.DB");
    // A record size of 0 in the source file. The source is checked before anything is written, so
    // a bad backup cannot replace a working header.
    PatchU16(other, 0, 0);
    Analyse(file);
    const std::string before = ReadWholeFile(file);
    repair.ImportHeader(other);
    EXPECT_TRUE(log.Has("Размер записи в заголовке равен 0. Заголовок не импортирован"));
    EXPECT_EQ(ReadWholeFile(file), before);
    // A missing source is reported by its path; the table named in the tool is not at fault here.
    repair.ImportHeader(folder.file("MISSING.DB"));
    EXPECT_TRUE(log.Has("Файл не существует " + folder.file("MISSING.DB").string()));
}

TEST_F(TableRepairTest, ShortFileHeaderIsReported)
{
    // Three bytes are fewer than the 18 of the table header, so there are no sizes to work with
    // and writing must stay off.
    const auto file = folder.write("TINY.DB", "abc");
    Analyse(file);
    EXPECT_TRUE(log.Has("Ошибка чтения файла " + file.string()));
    EXPECT_FALSE(repair.Buttons().Write);
}

TEST_F(TableRepairTest, MissingFileIsReported)
{
    Analyse(folder.file("NONE.DB"));
    EXPECT_THAT(log.lines, Contains(folder.file("NONE.DB").string() + " not found!"));
    EXPECT_FALSE(repair.IsOpen());
}

// Two kinds of wrong offset get two kinds of advice. In block 2 the offset 1950 is beyond the full
// 1900, which a correction can cap. In block 3 the offset 150 is not a multiple of 100, for which
// the log proposes a reset of the block data.
TEST_F(TableRepairTest, OverFullAndUnevenOffsetsOfHundredByteRecordsAreReportedAndCounted)
{
    // 2 KB blocks of 100-byte records: 20 records a block, the full offset 1900.
    const auto file = Make({100, 2, 60});
    PatchBlock(file, 2, {3, 1, 1950});
    PatchBlock(file, 3, {0, 2, 150});
    Analyse(file);
    EXPECT_TRUE(log.Has("Неверный размер данных в блоке 2. Выполните корректировку данных"));
    EXPECT_TRUE(log.Has("Неверный размер данных в блоке! 3. Выполните сброс данных блоков"));
    EXPECT_TRUE(repair.Buttons().ClearData);
    // 20 + 20 (block 2 counted full) + 2 (150 div 100 + 1).
    EXPECT_EQ(repair.Analysed().RecordCount, 42);
}

TEST_F(TableRepairTest, ResettingDataFillsEveryBlockWithTheFormatsCapacity)
{
    // 1 KB blocks of 170-byte records: 1024 div 170 would say 6 records, but after the
    // 6-byte block header only 5 fit.
    const auto file = Make({170, 1, 13});
    // Block 3 holds 3 records, so its true offset is 340. The patched 173 is not a multiple of
    // 170, which is what turns the reset button on.
    PatchBlock(file, 3, {0, 2, 170 + 3});
    Analyse(file);
    ASSERT_TRUE(repair.Buttons().ClearData);
    repair.ClearData();
    EXPECT_TRUE(log.Has("Сброшены данные в блоке 3"));
    EXPECT_TRUE(log.Has("Сброс данных блоков выполнен!"));
    // After the reset all three blocks claim 5 records, with the last at 4 * 170 = 680, and the
    // header therefore counts 15.
    for (unsigned n = 1; n <= 3; ++n)
        EXPECT_EQ(ReadBlock(file, n).LastOffset, 4 * 170);
    EXPECT_EQ(ReadHeader(file).RecordCount, 15);
    // Blocks 1 and 2 were full; block 3's records come back with two blank ones after them.
    const auto read = PxlibQuantities(file);
    // These have to be ASSERTs: the lines below dereference the result and step 13 elements into
    // it, which is undefined behaviour if it is empty or shorter.
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 15u);
    EXPECT_EQ(std::vector<int>(read->begin(), read->begin() + 13), Quantities(13));
    ASSERT_TRUE(EngineQuantities(file).has_value());
    EXPECT_EQ(EngineQuantities(file)->size(), 15u);
}

TEST_F(TableRepairTest, RelinkingPutsEmptyBlocksOnTheFreeList)
{
    const auto file = Make();
    PatchU16(file, 0x4D, 3);  // a stale free list pointing into the chain
    // An offset of minus one record size marks the block as empty, which drops records 84 to 167.
    // The links stay right, so the only fault in the chain is that it runs through an empty block.
    PatchBlock(file, 2, {3, 1, -12});
    Analyse(file);
    EXPECT_TRUE(log.Has("Пустой блок 2 в цепочке блоков. Выполните сброс структуры таблицы"));
    ASSERT_TRUE(repair.Buttons().ClearStruct);

    repair.ClearStruct();
    // Block 1 now links to 3 and block 3 back to 1. Block 2 is off the chain with both links at 0,
    // and the free list starts at it.
    EXPECT_EQ(ReadBlock(file, 1), (TBlockHeader{3, 0, 83 * 12}));
    EXPECT_EQ(ReadBlock(file, 3), (TBlockHeader{4, 1, 83 * 12}));
    EXPECT_EQ(ReadBlock(file, 2), (TBlockHeader{0, 0, -12}));
    // The head of the free list is a 16-bit value with the low byte first. The length 2 is given
    // because the string contains a zero byte, where a plain literal would end.
    EXPECT_EQ(ReadWholeFile(file).substr(0x4D, 2), std::string("\x02\x00", 2));
    // The two counts part here: three blocks hold data, but the file still has four, since the
    // freed block stays in it.
    EXPECT_EQ(ReadHeader(file).DataBlocks, 3);
    EXPECT_EQ(ReadHeader(file).FileBlocks, 4);
    ExpectReadable(file, Quantities(Records, PerBlock, 2 * PerBlock));
    Analyse(file);
    EXPECT_TRUE(log.Has("целый."));
}

// A block of nothing but zeros (a file grown without being written) holds no records: it
// is neither counted nor relinked into the table as a blank row.
TEST_F(TableRepairTest, AllZeroBlocksHoldNoRecords)
{
    const auto file = Make();
    // Cutting at a size beyond the end makes the file longer, and the new blocks 5 and 6 read as
    // zeros. An offset of 0 would by itself mean one record, as (1 - 1) * 12 = 0, so blank blocks
    // need a check of their own.
    TruncateFile(file, HeaderBytes + 6 * BlockBytes);
    // The cut link gives the relinking something to mend; the two blank blocks must not come back
    // as data when it runs.
    PatchBlock(file, 2, {0, 1, 83 * 12});
    Analyse(file);
    EXPECT_FALSE(log.Has("Блок 5 с данными"));
    EXPECT_FALSE(log.Has("Блок 6 с данными"));
    ASSERT_TRUE(repair.Buttons().ClearStruct);

    repair.ClearStruct();
    EXPECT_EQ(ReadHeader(file).RecordCount, Records);
    EXPECT_EQ(ReadHeader(file).DataBlocks, 4);
    // A blank block leaves the repair with the proper empty mark, so a later reader does not take
    // its offset of 0 for one record.
    EXPECT_EQ(ReadBlock(file, 5).LastOffset, -12);
    ExpectReadable(file, Quantities(Records));
}

// Which of the links are set to zero in all blocks of the table.
enum class TZeroLinks { Back, Forward, Both };

class ZeroLinksTest : public TableRepairTest,
                      public testing::WithParamInterface<std::tuple<int, TZeroLinks>> {};

// Links of zero, as some writers leave them: the analysis does not take them for wrong sizes,
// and relinking keeps the order the links still tell. 200-byte records fill a 1 KB block with
// 5; the last block holds 3. In tables of two blocks and more the first two blocks swap
// places in the file, so that the chain's order is not the file's.
TEST_P(ZeroLinksTest, RelinkingKeepsTheOrderTheOtherLinksTell)
{
    const auto [blocks, zero] = GetParam();
    // Each block holds 5 records but the last has 3: one block gives 3 records, two give 8, and
    // 600 give 2998.
    const int records = blocks * 5 - 2;
    const auto file = Make({200, 1, records});
    const unsigned header = ReadHeader(file).HeaderSize;
    std::vector<int> fileOrder = Quantities(records);
    if (blocks > 1) {
        // Swaps the contents of the first two blocks, then mends the links and the header's
        // pointers to match: the chain starts at block 2, goes to block 1 and on to block 3 if
        // there is one. The table stays sound, but its record order no longer follows the file.
        const std::string bytes = ReadWholeFile(file);
        PatchBytes(file, header, bytes.substr(header + BlockBytes, BlockBytes));
        PatchBytes(file, header + BlockBytes, bytes.substr(header, BlockBytes));
        PatchBlock(file, 2, {1, 0, 4 * 200});
        PatchBlock(file, 1,
                   {static_cast<uint16_t>(blocks > 2 ? 3 : 0), 2, ReadBlock(file, 1).LastOffset});
        if (blocks > 2)
            PatchBlock(file, 3, {ReadBlock(file, 3).Next, 1, ReadBlock(file, 3).LastOffset});
        PatchU16(file, 14, 2);
        if (blocks == 2)
            PatchU16(file, 16, 1);
        // Puts the expected values into file order, the second five before the first five. With
        // two blocks the second one holds only 3, hence the min: 8 records become 5, 6, 7, 0, 1,
        // 2, 3, 4.
        std::rotate(fileOrder.begin(), fileOrder.begin() + 5,
                    fileOrder.begin() + std::min(10, records));
    }
    // Makes sure the swap itself left a sound table. If it did not, a failure further down would
    // say nothing about the relinking.
    ASSERT_EQ(EngineQuantities(file), Quantities(records));
    for (unsigned n = 1; n <= static_cast<unsigned>(blocks); ++n) {
        TBlockHeader block = ReadBlock(file, n);
        // The conditions name the one case that leaves the link alone, so Both goes through the
        // two of them.
        if (zero != TZeroLinks::Forward)
            block.Prev = 0;
        if (zero != TZeroLinks::Back)
            block.Next = 0;
        PatchBlock(file, n, block);
    }

    // With zero links nearly every block of the 600 has something wrong, yet the sizes are right.
    // Taking that for wrong sizes would refuse the block repairs that this table needs.
    Analyse(file);
    EXPECT_FALSE(log.Has("Размеры в заголовке не подходят к блокам"))
        << testing::PrintToString(log.lines);
    if (blocks == 1) {
        // One block has no neighbours: zero links are its right links.
        EXPECT_TRUE(log.Has("целый."));
        ExpectReadable(file, Quantities(records));
        return;
    }
    ASSERT_TRUE(repair.Buttons().ClearStruct);
    repair.ClearStruct();
    EXPECT_TRUE(log.Has("Сброс структуры выполнен!"));
    // With both links gone nothing tells the order but the file.
    ExpectReadable(file, zero == TZeroLinks::Both ? fileOrder : Quantities(records));
    // However the order was found, no record may be lost or counted twice, and the relinked table
    // must pass a fresh analysis.
    EXPECT_EQ(ReadHeader(file).RecordCount, records);
    Analyse(file);
    EXPECT_TRUE(log.Has("целый.")) << testing::PrintToString(log.lines);
}

// Builds names such as 2BlocksBackLinksZero from the pair of parameters, so a failed run shows its
// case without the parameter's index being looked up.
std::string ZeroLinksName(const testing::TestParamInfo<std::tuple<int, TZeroLinks>>& info)
{
    const auto [blocks, zero] = info.param;
    const char* links = zero == TZeroLinks::Back      ? "Back"
                        : zero == TZeroLinks::Forward ? "Forward"
                                                      : "Both";
    return std::to_string(blocks) + "Blocks" + links + "LinksZero";
}

// Three table sizes with three kinds of zero links make nine tests. One block has no neighbours,
// two have only ends, and 600 make a long chain.
INSTANTIATE_TEST_SUITE_P(OneTwoAndSixHundredBlocks, ZeroLinksTest,
                         testing::Combine(testing::Values(1, 2, 600),
                                          testing::Values(TZeroLinks::Back, TZeroLinks::Forward,
                                                          TZeroLinks::Both)),
                         ZeroLinksName);

// Before its first write the tool keeps the table as it was beside it, and never over an
// older copy, so that a repair can be undone.
TEST_F(TableRepairTest, FirstRepairKeepsTheOriginalBesideTheTable)
{
    const auto file = Make();
    PatchS32(file, 6, 7);
    const std::string original = ReadWholeFile(file);
    const auto copy = folder.file("SONGS.DB.bak");
    Analyse(file);
    EXPECT_FALSE(std::filesystem::exists(copy));  // the analysis writes nothing
    repair.WriteHeader();
    EXPECT_TRUE(ReadWholeFile(copy) == original);
    EXPECT_TRUE(log.Has("Копия таблицы до исправления: " + copy.string()));

    // Later repairs of the same table keep that copy of the original.
    ASSERT_TRUE(repair.SetAnalysedValue(5, "1"));
    repair.WriteHeader();
    EXPECT_EQ(ReadHeader(file).RecordCount, 1);
    EXPECT_TRUE(ReadWholeFile(copy) == original);

    // Another run of the tool keeps its own original under the next free name.
    const std::string second = ReadWholeFile(file);
    TLines otherLog;
    TTableRepair other(otherLog, 0);
    other.SetFileName(file);
    other.ReadData(true);
    other.WriteHeader();
    EXPECT_TRUE(ReadWholeFile(copy) == original);
    EXPECT_TRUE(ReadWholeFile(folder.file("SONGS.DB.2.bak")) == second);
    // The new object counted the blocks again, so the record count of 1 written above is replaced
    // by the true 300.
    EXPECT_EQ(ReadHeader(file).RecordCount, Records);
}

// One repair together with the damage it mends. The done text must be a complete log line, since
// it is searched for by equality.
struct TRepairVerdict {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
    std::function<void(TTableRepair&)> repair;
    const char* done;
    int kept;  // records on the repaired table, the first ones
};

// The log ends with what the table is now, not with the findings from before the repair.
TEST_F(TableRepairTest, EveryRepairEndsWithTheVerdictOnTheRepairedTable)
{
    const std::vector<TRepairVerdict> cases = {
        {"write header", [](const auto& file) { PatchS32(file, 6, 7); },
         [](TTableRepair& r) { r.WriteHeader(); }, "Заголовок таблицы записан", Records},
        {"correct",
         [](const auto& file) {
             // The offset 559 is lowered to 552, so the last record is given up and 299 remain.
             PatchBlock(file, 4, {0, 3, 47 * 12 - 5});
         },
         [](TTableRepair& r) { r.Correct(); }, "Корректировка выполнена", Records - 1},
        {"relink",
         [](const auto& file) {
             PatchBlock(file, 2, {0, 1, 83 * 12});
         },
         [](TTableRepair& r) { r.ClearStruct(); }, "Сброс структуры выполнен!", Records},
    };
    for (const TRepairVerdict& c : cases) {
        std::filesystem::remove(folder.file("SONGS.DB"));
        const auto file = Make();
        c.damage(file);
        Analyse(file);
        // The damaged table must not be called sound. Otherwise the verdict found after the repair
        // might just be the earlier one.
        ASSERT_FALSE(log.Has("целый.")) << c.name;
        c.repair(repair);
        const auto done = std::find(log.lines.begin(), log.lines.end(), c.done);
        ASSERT_NE(done, log.lines.end()) << c.name;
        // Only the lines after the repair's own message count. The findings from before the repair
        // are still in the log, and the checks for absence would run into them.
        const std::vector<std::string> after(done + 1, log.lines.end());
        EXPECT_THAT(after, Contains("Анализ закончен.")) << c.name;
        EXPECT_THAT(after, Contains("целый. Иначе- импортируйте заголовок из backup-а")) << c.name;
        EXPECT_THAT(after, Not(Contains("Выполните запись новых данных или корректировку")))
            << c.name;
        ExpectReadable(file, Quantities(c.kept));
    }
}

TEST_F(TableRepairTest, KeyedTableIsNeverRelinkedInFileOrder)
{
    const auto file = Make();
    // A file with the table's name and the extension .px is enough to make the table count as
    // keyed; its content is no real index. The table's own header is left unchanged.
    folder.write("SONGS.px", "index");
    PatchBlock(file, 2, {0, 1, 83 * 12});
    Analyse(file);
    const std::string before = ReadWholeFile(file);
    // Block 2's cut link would normally be a case for relinking. Here the repair must say that the
    // table has a key and write nothing.
    repair.ClearStruct();
    EXPECT_TRUE(log.Has("Таблица с ключом"));
    EXPECT_EQ(ReadWholeFile(file), before);
}

TEST_F(TableRepairTest, FirstBlockComesFromTheBlockNothingPrecedes)
{
    const auto file = Make();
    // Starting from block 3, the walk would find only 84 + 48 = 132 records. Block 1 is the one
    // that no other block precedes, and from there all 300 are reached.
    PatchU16(file, 14, 3);  // block 3 has a predecessor: not a chain's start
    Analyse(file);
    EXPECT_EQ(repair.Analysed().FirstBlock, 1);
    EXPECT_EQ(repair.Analysed().RecordCount, Records);
}

// An empty block is not accepted as the start of the chain, and no other block lacks a
// predecessor. The analysis then reports no chain at all, with zero records, and lists the blocks
// with data as left out of it.
TEST_F(TableRepairTest, NoFirstBlockWhenTheOnlyUnprecededBlockIsEmpty)
{
    const auto file = Make();
    PatchU16(file, 14, 0);
    PatchBlock(file, 1, {2, 0, -12});
    Analyse(file);
    EXPECT_EQ(repair.Analysed().FirstBlock, 0);
    EXPECT_EQ(repair.Analysed().LastBlock, 0);
    EXPECT_EQ(repair.Analysed().RecordCount, 0);
    EXPECT_TRUE(log.Has("Блок 2 с данными не входит в цепочку блоков"));

    // Relinking starts from the blocks that hold data, so records 84 to 299 come back even though
    // the analysis found no first block.
    repair.ClearStruct();
    ExpectReadable(file, Quantities(Records, 0, PerBlock));
}

TEST_F(TableRepairTest, RepairWaitsForNoWriter)
{
    const auto file = Make();
    PatchS32(file, 6, 1);
    // The table is analysed before the lock is taken, so the refusal below comes from the repair
    // and not from a failed analysis.
    Analyse(file);
    {
        // Another program's statement holds the table's writer lock.
        auto table = paradox::ParadoxTable::Open(file, {paradox::OpenMode::Exclusive, 0, nullptr});
        const std::string before = ReadWholeFile(file);
        repair.WriteHeader();
        EXPECT_TRUE(log.Has("Таблица занята другой программой"));
        EXPECT_EQ(ReadWholeFile(file), before);
    }
}

TEST_F(TableRepairTest, TableChangedSinceTheAnalysisIsNotOverwritten)
{
    const auto file = Make();
    Analyse(file);
    // Stands for another program's write after the analysis. The tool's copy is now out of date,
    // and writing it would undo that change, so the 1 must survive.
    PatchS32(file, 6, 1);
    repair.WriteHeader();
    EXPECT_TRUE(log.Has("Таблица изменилась после анализа"));
    EXPECT_EQ(ReadHeader(file).RecordCount, 1);
}

TEST_F(TableRepairTest, LeftoverJournalStopsTheRepair)
{
    const auto file = Make();
    PatchS32(file, 6, 1);
    Analyse(file);
    // The temporary stream closes at the end of the statement, so the journal is complete on disk
    // before the repair looks for it. It appears only after the analysis, which means the repair
    // has to check for a journal itself. Its content is not a real one and cannot be rolled back.
    std::ofstream(paradox::JournalPath(file)) << "journal";
    repair.WriteHeader();
    EXPECT_TRUE(log.Has("журнал незаконченной записи"));
    EXPECT_EQ(ReadHeader(file).RecordCount, 1);
}

// A writer died and left a journal, then the table was replaced by another file: the
// journal is set aside, never rolled back into the table now there, and the log says so.
TEST_F(TableRepairTest, JournalOfAReplacedTableIsSetAsideAndReported)
{
    const auto file = Make();
    paradox::testing::CrashingFiles files(4, true);  // after the journal, inside the table writes
    try {
        auto table =
            paradox::ParadoxTable::Open(file, {paradox::OpenMode::ReadWrite, 1000, &files});
        paradox::WriteStatement statement(*table);
        for (size_t id = 0; id < table->RecordCount(); id += 2)
            statement.Delete(id);
        // The commit is meant to fail part-way, and the exception is dropped for that reason. The
        // check for the journal below proves that the stop came late enough to leave one.
        statement.Commit();
    } catch (const paradox::EParadoxError&) {}
    ASSERT_TRUE(std::filesystem::exists(paradox::JournalPath(file)));
    // The new table takes the old one's name while the old journal stays beside it. Rolling that
    // journal back would write blocks of the former table into this one.
    std::filesystem::rename(Make({12, 1, 10}, "FRESH.DB"), file);
    const std::string placed = ReadWholeFile(file);

    Analyse(file);
    EXPECT_TRUE(log.Has("написан для другого файла")) << testing::PrintToString(log.lines);
    EXPECT_FALSE(log.Has("отменена по журналу"));
    EXPECT_TRUE(std::filesystem::exists(folder.file("SONGS.DB-journal.unmatched")));
    EXPECT_EQ(ReadWholeFile(file), placed);
    EXPECT_EQ(repair.Analysed().RecordCount, 10);
    EXPECT_TRUE(log.Has("целый."));
}

TEST_F(TableRepairTest, EditedRowsGoIntoTheAnalysedCopy)
{
    const auto file = Make();
    Analyse(file);
    // Reading stops at the first character that is not a digit, so the text gives 123.
    EXPECT_TRUE(repair.SetAnalysedValue(5, "123abc"));
    EXPECT_EQ(repair.Analysed().RecordCount, 123);
    EXPECT_TRUE(repair.SetAnalysedValue(9, "3"));
    EXPECT_EQ(repair.Analysed().LastBlock, 3);
    // Text without leading digits counts as 0 and is accepted; it is not treated as a refused
    // edit.
    EXPECT_TRUE(repair.SetAnalysedValue(6, ""));
    EXPECT_EQ(repair.Analysed().DataBlocks, 0);
    EXPECT_FALSE(repair.SetAnalysedValue(3, "1"));
    // 70000 does not fit in the 16-bit block count, whose largest value is 65535. The edit is
    // refused and the field keeps its 4, neither cut down nor capped.
    EXPECT_FALSE(repair.SetAnalysedValue(7, "70000"));
    EXPECT_EQ(repair.Analysed().FileBlocks, 4);
    repair.WriteHeader();
    EXPECT_EQ(ReadHeader(file).RecordCount, 123);
}

struct TCrashScenario {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
    std::function<void(TTableRepair&)> repair;
};

// A repair stopped after any one of its changes (as if the process died there, also
// half-way into a write) leaves the table as it was or as repaired, once the tool or the
// engine has opened it again.
TEST_F(TableRepairTest, RepairCutOffAtAnyWriteLeavesTheTableBeforeOrRepaired)
{
    // The name does not begin with SONGS.DB, so the clean-up between the runs leaves this file in
    // place.
    const auto backup = WriteFixtureTable(folder.file("BACKUP.DB"), {12, 1, 0});
    const std::vector<TCrashScenario> scenarios = {
        {"write header", [](const auto& file) { PatchS32(file, 6, 7); },
         [](TTableRepair& r) { r.WriteHeader(); }},
        {"correct and complete the last block",
         [](const auto& file) {
             PatchBlock(file, 2, {3, 1, 84 * 12});
             // Combines an over-full block 2 with a file that ends inside block 4, so one repair
             // has to change block headers, the table header and the length of the file.
             TruncateFile(file, HeaderBytes + 3 * BlockBytes + 6 + 20 * 12 + 5);
         },
         [](TTableRepair& r) { r.Correct(); }},
        {"reset block data",
         [](const auto& file) {
             PatchBlock(file, 3, {4, 2, 83 * 12 - 5});
         },
         [](TTableRepair& r) { r.ClearData(); }},
        {"relink",
         [](const auto& file) {
             PatchBlock(file, 2, {0, 1, 83 * 12});
         },
         [](TTableRepair& r) { r.ClearStruct(); }},
        {"import a header", [](const auto& file) { PatchU16(file, 0, 0); },
         [&backup](TTableRepair& r) { r.ImportHeader(backup); }},
    };
    // Each call uses a new tool and a new log, like a program started afresh. Without a repair it
    // only analyses, which is when a journal left by the run before is rolled back. Without a file
    // layer it works on the real files.
    auto run = [this](const std::function<void(TTableRepair&)>& repair, paradox::FileLayer* files) {
        TLines lines;
        TTableRepair tool(lines, 0, files);
        tool.SetFileName(folder.file("SONGS.DB"));
        tool.ReadData(true);
        if (repair)
            repair(tool);
    };
    for (const TCrashScenario& s : scenarios) {
        std::filesystem::remove(folder.file("SONGS.DB"));
        const auto file = Make();
        s.damage(file);
        const std::string before = ReadWholeFile(file);
        // An uninterrupted run first gives the repaired bytes. Every interrupted run is then
        // compared with these two states.
        run(s.repair, nullptr);
        const std::string after = ReadWholeFile(file);
        ASSERT_NE(before, after) << s.name;

        for (bool torn : {false, true}) {
            int sawBefore = 0;
            int sawAfter = 0;
            bool finished = false;
            // n sets how far the file layer lets the repair go before it stops. The loop moves
            // that point on by one until a run gets through without a crash, so each change has
            // been a stopping place once. The limit of 100 ends the test if that never happens.
            for (int n = 0; !finished; ++n) {
                ASSERT_LT(n, 100) << s.name;
                folder.write("SONGS.DB", before);
                // Removes what the previous round left beside the table. An old journal or copy
                // would otherwise be taken for this round's and change the outcome.
                for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
                    if (entry.path().filename().string().rfind("SONGS.DB", 0) == 0 &&
                        entry.path() != file)
                        std::filesystem::remove(entry.path());
                paradox::testing::CrashingFiles files(n, torn);
                run(s.repair, &files);
                finished = !files.crashed();
                // The check comes after a second start because the promise holds only then:
                // straight after the crash the table itself may be half written.
                run(nullptr, nullptr);  // the tool started again finds what is left
                const std::string where =
                    std::string(s.name) + " n=" + std::to_string(n) + (torn ? " torn" : "");
                EXPECT_FALSE(std::filesystem::exists(paradox::JournalPath(file))) << where;
                const std::string now = ReadWholeFile(file);
                // The copy may be missing if the stop came before it was made. If it exists under
                // its final name, it must be complete.
                if (std::filesystem::exists(folder.file("SONGS.DB.bak"))) {
                    EXPECT_TRUE(ReadWholeFile(folder.file("SONGS.DB.bak")) == before) << where;
                }
                if (now == before) {
                    ++sawBefore;
                } else {
                    ++sawAfter;
                    EXPECT_TRUE(now == after) << where;
                }
            }
            // Guards the test itself: several stops must have left the old table and at least one
            // run the repaired one. Otherwise the loop would not have tested both outcomes.
            EXPECT_GE(sawBefore, 3) << s.name;
            EXPECT_GE(sawAfter, 1) << s.name;
        }
    }
}

TEST(TableHeaderRows, ShowTheBlockSizeAsTheLargestTable)
{
    TTableHeader header;
    header.MaxTableSize = 4;
    // A block number has 16 bits, so 4 KB blocks allow 4 KB * 65536 = 256 MB. The row shows that
    // limit, not the 4 stored in the field.
    EXPECT_EQ(HeaderRowValue(header, 4), "256 Мб");
    EXPECT_EQ(HeaderRowCaption(1), "Размер 1 записи");
    EXPECT_EQ(HeaderRowCaption(9), "Последний блок");
    EXPECT_FALSE(HeaderRowEditable(3));
    EXPECT_TRUE(HeaderRowEditable(5));
}

TEST(TableHeaderBytes, RoundTrip)
{
    // The negative record count checks that the sign survives the way through the four bytes.
    TTableHeader header{12, 0x800, 2, 2, -5, 3, 4, 1, 3};
    EXPECT_EQ(DecodeTableHeader(EncodeTableHeader(header)), header);
}

}  // namespace
