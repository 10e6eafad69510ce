#include "shared/station/DataBase.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/Text.h"
#include "platform/testing/TempFolder.h"
#include "shared/ProgramKind.h"
#include "shared/station/RepTables.h"

namespace {

// ---------------------------------------------------------------------------------------
// Fill ratio from the header of a table file

std::string ParadoxHeader(uint16_t recordSize, uint16_t headerSize, uint8_t blockKb,
                          int32_t records, uint16_t fileBlocks)
{
    std::string bytes(18, '\0');
    auto put16 = [&](int at, uint16_t v) {
        bytes[at] = char(v & 0xFF);
        bytes[at + 1] = char(v >> 8);
    };
    put16(0, recordSize);
    put16(2, headerSize);
    bytes[4] = 2;
    bytes[5] = char(blockKb);
    for (int i = 0; i < 4; ++i)
        bytes[6 + i] = char((uint32_t(records) >> (8 * i)) & 0xFF);
    put16(10, fileBlocks);
    put16(12, fileBlocks);
    return bytes;
}

// A file of the header followed by its blocks, as long as a real one.
std::string ParadoxFile(uint16_t recordSize, uint8_t blockKb, int32_t records,
                        uint16_t fileBlocks)
{
    std::string bytes = ParadoxHeader(recordSize, 0x800, blockKb, records, fileBlocks);
    bytes.resize(0x800 + size_t(fileBlocks) * blockKb * 1024, '\0');
    return bytes;
}

TEST(FillRatio, FromTheHeader)
{
    TempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        double expected;
    };
    const Case cases[] = {
        // 20 records a block: 50 blocks needed of 80.
        {"half.db", ParadoxFile(100, 2, 1000, 80), 0.375},
        {"full.db", ParadoxFile(100, 2, 1000, 50), 0.0},
        {"remainder.db", ParadoxFile(100, 2, 1001, 60), 1.0 - 51.0 / 60.0},
        {"emptyOneBlock.db", ParadoxFile(100, 2, 0, 1), 0.0},
        {"emptyNoBlock.db", ParadoxFile(100, 2, 0, 0), 0.0},
        // No record needs a block, so even spare blocks count as nothing to gain.
        {"emptyManyBlocks.db", ParadoxFile(100, 2, 0, 5), 0.0},
        // Records larger than a block: nothing fits, the ratio is 0.
        {"huge.db", ParadoxFile(4000, 2, 10, 10), 0.0},
        // Two 1024-byte records do not fit a 2 KB block beside its 6 link bytes.
        {"oneABlock.db", ParadoxFile(1024, 2, 10, 10), 0.0},
        {"short.db", std::string(17, '\x01'), -1.0},
        {"zeroRecordSize.db", ParadoxFile(0, 2, 10, 10), -1.0},
        {"headerPastEnd.db", ParadoxHeader(100, 0x800, 2, 10, 1), -1.0},
    };
    for (const Case& c : cases) {
        const std::string path = folder.write(c.name, c.bytes).string();
        EXPECT_DOUBLE_EQ(GetParadoxFillRatio(path), c.expected) << c.name;
    }
    EXPECT_EQ(GetParadoxFillRatio(folder.file("missing.db").string()), -1.0);
    EXPECT_EQ(GetParadoxFillRatio(""), -1.0);
}

TEST(FillRatio, OfCatalogueTables)
{
    TempFolder folder;
    const std::filesystem::path report = folder.path() / "Report";
    std::filesystem::create_directories(report);
    SetTableFolders({folder.path().string(), report.string()});
    ManualClock clock(EncodeDate(2007, 3, 18) + 0.5);
    ScopedClock useClock(clock);

    folder.write("AdvRoll.db", ParadoxFile(100, 2, 1000, 80));
    EXPECT_DOUBLE_EQ(GetTableFillRatio(32, "AdvRoll"), 0.375);
    // The report table is the current month's.
    std::filesystem::copy_file(folder.file("AdvRoll.db"), report / "Rep_0703.db");
    EXPECT_DOUBLE_EQ(GetTableFillRatio(27, "Rep_"), 0.375);
    EXPECT_EQ(GetTableFillRatio(11, "BaseSong"), -1.0);
    SetTableFolders({});
}

}  // namespace
