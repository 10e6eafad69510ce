/*
 * Pins the exact bytes of the output blocks, the wording of the status lines and the behaviour
 * with nothing connected. Expected blocks are spelled out byte by byte, so a change in field
 * order, width or padding fails here. The list tests overfill their input to check the entry
 * limits and the text cuts together.
 */
#include "studio/shell/StudioOutput.h"

#include <gtest/gtest.h>

#include "platform/rtl/Clock.h"

namespace {

// Lets expected blocks mix numbers and character literals; each value is narrowed to its low byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

} // namespace

TEST(OutputModules, NowPlayingBlockInfoAndDrcpLayouts)
{
    // "Я" is 0xDF in code page 1251.
    EXPECT_EQ(NowPlayingBlock(3, 0x05, "A\rЯ", 1.2345),
              Bytes({3, 0x05, 0xD2, 0x04, 0, 0, 'A', 13, 0xDF}));
    // A negative length is sent as 0, and an empty text adds no bytes after the six of the header.
    EXPECT_EQ(NowPlayingBlock(0, 1, "", -5), Bytes({0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(NowPlayingBlock(0, 1, "", 5e9), Bytes({0, 1, 0, 0, 0, 0})) << "too long becomes 0";
    // 65.536 s is 65536 ms, or 0x00010000, so only the third length byte is set, which shows the
    // byte order.
    EXPECT_EQ(BlockInfoBlock(2, "x\ry", 65.536), Bytes({2, 0x00, 0x00, 0x01, 0, 'x', 13, 'y'}));
    EXPECT_EQ(BlockInfoBlock(2, std::string(200, 'a'), 0).size(), 5u + 129u);
    // Every byte of Size differs, and Begin has two different bytes, so a swapped order cannot
    // pass. End and Extr cover the top bit.
    const TDrcpRecord drcp{7, 0x01020304, 0x0506, 0xFFFF, 10, 0x80000000u};
    EXPECT_EQ(DrcpBlock(drcp), Bytes({1, 7, 4, 3, 2, 1, 6, 5, 0xFF, 0xFF, 10, 0, 0, 0, 0, 0, 0, 0x80}));
    EXPECT_EQ(DrcpBlock(drcp).size(), DrcpRecordSize);
    // 1.5 is 0x3FF8000000000000 as a double, sent from its low end.
    EXPECT_EQ(DateTimeBlock(1.5), Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
}

TEST(OutputModules, ClockBlockListAndPlayedListLayouts)
{
    // The second clock has an empty name and still ends with its zero: one type byte, four length
    // bytes, one end byte.
    EXPECT_EQ(ClocksBlock({{0, 1.0, "Ab"}, {2, 0, ""}}), Bytes({0, 0xE8, 3, 0, 0, 'A', 'b', 0, 2, 0, 0, 0, 0, 0}));
    // Here an excessive length throws, where the other blocks write 0.
    EXPECT_THROW(ClocksBlock({{0, 5e9, "x"}}), std::range_error);

    std::vector<TOutputBlockEntry> blocks(40, TOutputBlockEntry{1, 2.0, "Второе", std::string(70, 'n')});
    const std::vector<uint8_t> list = BlockListBlock(blocks);
    ASSERT_EQ(list.size(), 34u * OutputBlockEntrySize);
    EXPECT_EQ(std::vector<uint8_t>(list.begin(), list.begin() + 7), Bytes({1, 0xD0, 0x07, 0, 0, 6, 0xC2}));
    // Offset 70 follows the kind (1), the length (4) and the whole 65-byte SecondName. The 70
    // letters given for Name become 64, and offset 134 is the last byte of the entry.
    EXPECT_EQ(list[70], 64) << "the name is cut to 64 characters";
    EXPECT_EQ(list[134], 'n');

    std::vector<TOutputPlayedEntry> played(100, TOutputPlayedEntry{2.0, 0x0C, -1, "Art", "Tit"});
    const std::vector<uint8_t> history = PlayedListBlock(played);
    ASSERT_EQ(history.size(), 65u * OutputPlayedEntrySize);
    // The start 2.0 fills bytes 0 to 7, the kind is byte 8, and the length -1 becomes four zeros
    // before the artist's length byte.
    EXPECT_EQ(std::vector<uint8_t>(history.begin(), history.begin() + 17),
              Bytes({0, 0, 0, 0, 0, 0, 0, 0x40, 0x0C, 0, 0, 0, 0, 3, 'A', 'r', 't'}));
    // The title's length byte stands at 8 + 1 + 4 + 65 = 78, whatever the artist's own length.
    EXPECT_EQ(history[78], 3);
    EXPECT_EQ(history[79], 'T');
}

TEST(OutputModules, StatusLines)
{
    TOutputStatus status;
    status.OutputOpen = true;
    status.CurrentClockType = 1;
    status.CurrentClockName = std::string(64, 'c');
    status.NextClockType = 5;
    // Six characters over the limit, while the current name above is exactly 64 and must stay
    // whole.
    status.NextClockName = std::string(70, 'n');
    status.SourceStatus = 7;
    status.DetectorMode = 3;
    const std::vector<std::string> lines = OutputStatusLines(status, "");
    ASSERT_EQ(lines.size(), 12u) << "no block on air: no BLOCKTYPE_C line";
    EXPECT_EQ(lines[0], "C_CLOCKTYPE=B");
    EXPECT_EQ(lines[1], "C_CLOCKNAME=" + std::string(64, 'c'));
    EXPECT_EQ(lines[1].size(), 76u);
    EXPECT_EQ(lines[2], "N_CLOCKTYPE=X");
    EXPECT_EQ(lines[3].size(), 76u);
    EXPECT_EQ(lines[5], "SOURCESTATUS=2");
    EXPECT_EQ(lines[6], "PLAYER=STOP");
    EXPECT_EQ(lines[7], "DETECTOR=H");
    EXPECT_EQ(lines[11], "SYSMSG=");
    status.OutputOpen = false;
    status.BlockKind = 4;
    // DetectorMode is still 3 from above, so "R" shows that the override wins over "H".
    status.DetectorOverride = 2;
    const std::vector<std::string> more = OutputStatusLines(status, "x");
    EXPECT_EQ(more[0], "C_CLOCKTYPE=E");
    EXPECT_EQ(more[7], "DETECTOR=R");
    // The optional line comes in at index 8 and moves the later ones down, so the last line is
    // reached through back().
    EXPECT_EQ(more[8], "BLOCKTYPE_C=4");
    EXPECT_EQ(more.back(), "SYSMSG=x");
}

TEST(OutputModules, NothingConnectedSendsNothingAndFailsNothing)
{
    ManualClock clock;
    ScopedClock scope(clock);
    // The deadline outlives a test. Clearing it makes the tick below build and send its lines
    // instead of returning early.
    ResetOutputStatusDeadline();
    EXPECT_NO_THROW(OutputStatusTick(TOutputStatus{}));
    EXPECT_NO_THROW(OutputSend(ocNowPlaying, NowPlayingBlock(0, 0, "x", 1)));
}
