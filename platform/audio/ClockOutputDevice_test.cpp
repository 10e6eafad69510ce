/*
 * Checks how the clock-driven output devices turn elapsed time into played audio, without a sound
 * card or real waiting. The playing tests open a device, queue blocks under ids with Write, move a
 * manual clock on, and then read the state or call Poll, which hands back the blocks that have
 * ended. Expected numbers are the advanced milliseconds times the sample rate, so a change to the
 * block size or to an Advance shifts every figure after it. The memory device exposes its
 * recording, the null device is run for length, and the wav device is judged by the file it
 * leaves.
 */
#include "platform/audio/ClockOutputDevice.h"

#include "platform/audio/ToneFiles.h"
#include "platform/rtl/Clock.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstring>
#include <fstream>

namespace {

// The size is in bytes: a block is 2000 interleaved samples, so in a recording without gaps sample
// 2000 is the first of the second block.
constexpr uint32_t kBlock = 4000;   // 1000 stereo frames, about 22.7 ms at 44.1 kHz

// A block whose every sample holds the same value, so the recording shows which block played.
std::vector<uint8_t> Block(int16_t value)
{
    std::vector<uint8_t> data(kBlock);
    for (size_t i = 0; i < kBlock; i += 2) {
        // Low byte first, as 16-bit PCM is laid out in a wav file: 1000 is 0x03E8 and is stored as
        // E8 03.
        data[i] = static_cast<uint8_t>(value & 0xFF);
        data[i + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    }
    return data;
}

std::vector<int> Ids(const std::vector<PlayedBlock>& played)
{
    std::vector<int> ids;
    for (auto& p : played)
        ids.push_back(p.id);
    return ids;
}

// The member order matters: scoped is built from clock and so must follow it, and device, declared
// last, is destroyed while both still exist.
class ClockDeviceTest : public ::testing::Test {
protected:
    ManualClock clock;
    ScopedClock scoped{clock};
    MemoryOutputDevice device;
    PcmFormat format{44100, 2, 16};
};

TEST_F(ClockDeviceTest, ConsumesByTheClockAndReportsBlocksInOrderWithPeaks)
{
    ASSERT_EQ(device.Open(format), kOutputOk);
    auto a = Block(1000), b = Block(-2000), c = Block(3000);
    ASSERT_EQ(device.Write(1, a.data(), kBlock), kOutputOk);
    ASSERT_EQ(device.Write(2, b.data(), kBlock), kOutputOk);
    ASSERT_EQ(device.Write(3, c.data(), kBlock), kOutputOk);

    EXPECT_TRUE(device.Poll().empty()) << "no time has passed";
    clock.Advance(10);   // 441 frames: block 1 has begun
    EXPECT_TRUE(device.Poll().empty());
    EXPECT_EQ(device.PlayingBlockId(), 1);
    EXPECT_EQ(device.PositionFrames(), 441u);

    // Block 3 is 205 frames in at this point, so it is playing and must not be in the polled list.
    clock.Advance(40);   // 2205 frames in all: blocks 1 and 2 done, 3 playing
    auto played = device.Poll();
    EXPECT_EQ(Ids(played), (std::vector<int>{1, 2}));
    EXPECT_EQ(played[0].peakLeft, 1000);
    // The complement of -2000 is 1999. Taken this way even -32768 gives 32767, which still fits 16
    // bits.
    EXPECT_EQ(played[1].peakRight, 1999) << "a negative sample counts as its one's complement";
    EXPECT_EQ(played[0].bytes, kBlock);
    EXPECT_EQ(device.PlayingBlockId(), 3);
    // Counted in bytes, four to a frame, and including the 205 frames of the unfinished block 3.
    EXPECT_EQ(device.Played().size(), 2205u * 4);
}

TEST_F(ClockDeviceTest, RewriteNeverTouchesThePlayingOrAPlayedBlock)
{
    ASSERT_EQ(device.Open(format), kOutputOk);
    auto a = Block(100), b = Block(200), c = Block(300);
    device.Write(1, a.data(), kBlock);
    device.Write(2, b.data(), kBlock);
    device.Write(3, c.data(), kBlock);
    clock.Advance(10);
    device.Poll();
    ASSERT_EQ(device.PlayingBlockId(), 1);

    auto fresh = Block(777);
    EXPECT_FALSE(device.Rewrite(1, fresh.data(), kBlock)) << "the playing block is refused";
    EXPECT_TRUE(device.Rewrite(3, fresh.data(), kBlock));
    EXPECT_FALSE(device.Rewrite(9, fresh.data(), kBlock)) << "an unknown id is refused";
    // 400 bytes are 100 whole frames and block 2 is still waiting, so only the differing size can
    // cause this refusal.
    EXPECT_FALSE(device.Rewrite(2, fresh.data(), 400)) << "another size is refused";

    // 110 ms in all are 4851 frames, well past the 3000 queued, so all three blocks have ended.
    clock.Advance(100);
    device.Poll();
    EXPECT_FALSE(device.Rewrite(2, fresh.data(), kBlock)) << "a played block is refused";
    auto samples = device.PlayedSamples();
    // Not an exact size, because the gap after block 3 is recorded as well. It must stop the test
    // on failure, since the lines below index into the samples.
    ASSERT_GE(samples.size(), 3u * 2000);
    EXPECT_EQ(samples[0], 100) << "the playing block kept its audio";
    EXPECT_EQ(samples[1999], 100);
    EXPECT_EQ(samples[2000], 200);
    EXPECT_EQ(samples[4000], 777) << "the queued block plays its new audio";
}

TEST_F(ClockDeviceTest, PlaysOnBetweenPollsAsACardDoes)
{
    // A caller that works long between two polls meets the device further on: the block it
    // began meanwhile is reported playing and refuses a rewrite, the next one still takes it.
    ASSERT_EQ(device.Open(format), kOutputOk);
    auto a = Block(100), b = Block(200), c = Block(300);
    device.Write(1, a.data(), kBlock);
    device.Write(2, b.data(), kBlock);
    device.Write(3, c.data(), kBlock);
    clock.Advance(10);
    device.Poll();
    ASSERT_EQ(device.PlayingBlockId(), 1);
    clock.Advance(20);   // 1323 frames in all: block 2 has begun, no poll since
    EXPECT_EQ(device.PlayingBlockId(), 2);
    auto fresh = Block(777);
    EXPECT_FALSE(device.Rewrite(2, fresh.data(), kBlock));
    // 31 ms are about 1367 frames, still inside block 2, which ends at frame 2000, so block 3 is
    // open to a rewrite.
    clock.Advance(1);
    EXPECT_TRUE(device.Rewrite(3, fresh.data(), kBlock));
    // The calls since the last poll already moved the device past block 1, yet its end has to be
    // kept for this Poll to report.
    EXPECT_EQ(Ids(device.Poll()), (std::vector<int>{1}));
}

TEST_F(ClockDeviceTest, GapIsRecordedAsSilenceButIdleTimeIsNot)
{
    ASSERT_EQ(device.Open(format), kOutputOk);
    clock.Advance(1000);   // nothing queued yet: no air, nothing recorded
    device.Poll();
    EXPECT_TRUE(device.Played().empty());

    auto a = Block(500), b = Block(600);
    device.Write(1, a.data(), kBlock);
    clock.Advance(1000);   // block 1 (1000 frames), then 43100 frames of gap
    device.Poll();
    EXPECT_EQ(device.Underruns(), 1u);
    device.Write(2, b.data(), kBlock);
    clock.Advance(1000);
    device.Poll();
    auto samples = device.PlayedSamples();
    // Two seconds of stereo samples, although three have passed: the second before the first write
    // is missing.
    ASSERT_EQ(samples.size(), 2u * 44100 * 2);
    EXPECT_EQ(samples[1999], 500);
    EXPECT_EQ(samples[2000], 0) << "the gap is heard as silence";
    // Block 1 and the gap fill 1000 + 43100 = 44100 frames, so block 2 starts at sample 88200.
    EXPECT_EQ(samples[88200], 600) << "the next block comes after the gap";
    EXPECT_EQ(device.PositionFrames(), 2000u) << "the position counts queued audio only";
}

TEST_F(ClockDeviceTest, IdleTimeBeforeAWriteIsNotPlayedOutOfTheQueue)
{
    ASSERT_EQ(device.Open(format), kOutputOk);
    clock.Advance(10000);   // the player stood idle for 10 s
    auto a = Block(1), b = Block(2);
    device.Write(1, a.data(), kBlock);
    device.Write(2, b.data(), kBlock);
    // If the idle 10 s counted, 441000 frames would have run through both blocks at once. Only
    // these 10 ms may.
    clock.Advance(10);
    EXPECT_TRUE(device.Poll().empty()) << "the first block started at its write";
    EXPECT_EQ(device.PositionFrames(), 441u);
    EXPECT_EQ(device.Underruns(), 0u);
}

TEST_F(ClockDeviceTest, ALongGapIsCountedOnceAndRecordedUpToAMinute)
{
    ASSERT_EQ(device.Open(format), kOutputOk);
    auto a = Block(7), b = Block(8);
    device.Write(1, a.data(), kBlock);
    for (int i = 0; i < 300; ++i) {   // five minutes of polls without audio
        clock.Advance(1000);
        device.Poll();
    }
    EXPECT_EQ(device.Underruns(), 1u);
    // In bytes: the 4000 of block 1, then 60 s of silence at 176400 a second. The other four
    // minutes of the gap are left out.
    EXPECT_EQ(device.Played().size(), 4u * 1000 + 60u * 176400);
    device.Write(2, b.data(), kBlock);
    clock.Advance(1000);
    device.Poll();
    auto samples = device.PlayedSamples();
    // The same place in samples: 2000 of block 1, then 60 s at 88200 a second.
    EXPECT_EQ(samples[2000 + 60 * 88200], 8) << "the next block follows the recorded minute";
    EXPECT_EQ(device.Underruns(), 2u) << "the silence after it is a new gap";
}

TEST_F(ClockDeviceTest, PauseStopsTheClockAndResetDropsTheQueue)
{
    ASSERT_EQ(device.Open(format), kOutputOk);
    auto a = Block(1), b = Block(2), c = Block(3);
    device.Write(1, a.data(), kBlock);
    device.Write(2, b.data(), kBlock);
    device.Write(3, c.data(), kBlock);
    clock.Advance(10);
    device.Poll();
    device.Pause();
    EXPECT_TRUE(device.IsPaused());
    // Five seconds would play the whole queue many times over if the pause did not hold the clock.
    clock.Advance(5000);
    EXPECT_TRUE(device.Poll().empty()) << "nothing plays while paused";
    EXPECT_EQ(device.PositionFrames(), 441u);
    device.Restart();
    // The count resumes at 441, and 441 + 882 = 1323 lies past the end of block 1 and inside block
    // 2.
    clock.Advance(20);   // 882 more frames: block 1 done
    EXPECT_EQ(Ids(device.Poll()), (std::vector<int>{1}));
    EXPECT_EQ(device.Underruns(), 0u);

    // Block 2 is playing and block 3 waiting here. Both are dropped, and id 0 stands for no block
    // playing.
    device.Reset();
    EXPECT_EQ(device.PlayingBlockId(), 0);
    EXPECT_EQ(device.PositionFrames(), 0u);
    clock.Advance(1000);
    EXPECT_TRUE(device.Poll().empty()) << "dropped blocks are not reported";
    EXPECT_EQ(device.Underruns(), 0u) << "silence after a reset is not a gap";
}

TEST_F(ClockDeviceTest, RefusesBadBlocksAndFormats)
{
    // The closed device is reported ahead of the null, empty block.
    EXPECT_EQ(device.Write(1, nullptr, 0), kOutputNotOpen);
    EXPECT_EQ(device.QueryFormat(PcmFormat{44100, 2, 12}), kOutputBadFormat);
    EXPECT_EQ(device.QueryFormat(PcmFormat{0, 2, 16}), kOutputBadFormat);
    ASSERT_EQ(device.Open(format), kOutputOk);
    EXPECT_EQ(device.Open(format), kOutputBusy);
    auto a = Block(1);
    EXPECT_EQ(device.Write(1, a.data(), 3), kOutputBadBlock) << "not whole frames";
    // The refused write just before used the same id, so a failed write must not leave its id
    // taken.
    EXPECT_EQ(device.Write(1, a.data(), kBlock), kOutputOk);
    EXPECT_EQ(device.Write(1, a.data(), kBlock), kOutputBadBlock) << "id already queued";
}

// An hour of air through the null device takes well under a second with the manual clock.
TEST(NullOutputDevice, PlaysAnHourByTheManualClock)
{
    ManualClock clock;
    ScopedClock scoped(clock);
    NullOutputDevice device;
    ASSERT_EQ(device.Open(PcmFormat{44100, 2, 16}), kOutputOk);
    // At most 133 blocks are queued at once (133 * 4000 = 532000 bytes, the first total to reach
    // 529200), so with 256 buffers one comes round again only after its block has been reported
    // played.
    std::vector<std::vector<uint8_t>> ring(256, std::vector<uint8_t>(kBlock));
    int nextId = 1;
    uint64_t queued = 0, played = 0;
    // 50 ticks of 20 ms make a second, and each tick is exactly 882 frames, so no rounding can
    // build up over the hour.
    for (int tick = 0; tick < 3600 * 50; ++tick) {
        for (auto& p : device.Poll()) {
            // The count is unsigned. It cannot wrap as long as each block is reported once, with
            // the size it was written with.
            queued -= p.bytes;
            ++played;
        }
        while (queued < 3 * 176400) {   // keep about 3 s queued
            ASSERT_EQ(device.Write(nextId, ring[static_cast<size_t>(nextId) % ring.size()].data(), kBlock), kOutputOk);
            ++nextId;
            queued += kBlock;
        }
        clock.Advance(20);
    }
    // The loop ends on an Advance, so the blocks that ended in the last 20 ms are still to be
    // collected.
    played += device.Poll().size();
    EXPECT_EQ(device.PositionFrames(), 3600u * 44100);
    EXPECT_EQ(device.Underruns(), 0u);
    // The hour is 158760000 frames, which is 158760 whole blocks, so no block is cut at the end.
    EXPECT_EQ(played, 3600u * 44100 / 1000);
}

TEST(WavFileOutputDevice, FileHoldsWhatWasPlayed)
{
    ManualClock clock;
    ScopedClock scoped(clock);
    TempFolder folder;
    auto file = folder.file("air.wav");
    std::unique_ptr<OutputDevice> device = CreateOutputDevice("wav:" + file.string());
    ASSERT_TRUE(device);
    EXPECT_EQ(device->Name(), "wav:" + file.string());
    ASSERT_EQ(device->Open(PcmFormat{22050, 2, 16}), kOutputOk);
    auto a = Block(1234), b = Block(-4321);
    device->Write(1, a.data(), kBlock);
    device->Write(2, b.data(), kBlock);
    clock.Advance(1000);
    EXPECT_EQ(device->Poll().size(), 2u);
    device->Close();

    // libsndfile wants the format field zero when it opens a file for reading, hence the cleared
    // struct.
    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_TRUE(in);
    EXPECT_EQ(info.samplerate, 22050);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.frames, 22050) << "one second: two blocks and the gap after them";
    std::vector<int16_t> samples(44100);
    // The count is in frames, so 22050 fills all 44100 samples of the buffer.
    sf_readf_short(in, samples.data(), 22050);
    sf_close(in);
    EXPECT_EQ(samples[0], 1234);
    EXPECT_EQ(samples[1999], 1234);
    EXPECT_EQ(samples[2000], -4321);
    EXPECT_EQ(samples[3999], -4321);
    EXPECT_EQ(samples[4000], 0);
}

// The data size the file's header gives, read as another program would while it grows.
uint32_t HeaderDataBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Zeroed so that a missing or shorter file yields a size of 0 instead of stray bytes.
    uint8_t h[44] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    // Bytes 40 to 43 hold the data size, low byte first. Each is widened before its shift, because
    // a byte of 128 or more shifted by 24 would overflow a signed int.
    return uint32_t(h[40]) | uint32_t(h[41]) << 8 | uint32_t(h[42]) << 16 | uint32_t(h[43]) << 24;
}

TEST(WavFileOutputDevice, HeaderIsWrittenAtOpenOnAskingThePositionAndAtCloseNotAtEveryPoll)
{
    ManualClock clock;
    ScopedClock scoped(clock);
    TempFolder folder;
    auto file = folder.file("air.wav");
    std::unique_ptr<OutputDevice> device = CreateOutputDevice("wav:" + file.string());
    ASSERT_EQ(device->Open(PcmFormat{22050, 2, 16}), kOutputOk);
    EXPECT_EQ(std::filesystem::file_size(file), 44u);
    auto a = Block(1000), b = Block(2000);
    device->Write(1, a.data(), kBlock);
    device->Write(2, b.data(), kBlock);
    for (int i = 0; i < 10; ++i) {
        clock.Advance(10);
        device->Poll();
    }
    EXPECT_EQ(HeaderDataBytes(file), 0u) << "polls leave the header alone";
    // A tenth of a second on air: the two blocks and the gap after them.
    EXPECT_EQ(device->PositionFrames(), 2000u);
    // Asking for the position is what brought the header up to date, so that call has to come
    // first. The position leaves out the 205 gap frames, while the header counts them.
    EXPECT_EQ(HeaderDataBytes(file), 2205u * 4);
    clock.Advance(1000);
    device->Poll();
    device->Close();
    // 1100 ms at 22050 Hz are 24255 frames, the closing gap included.
    EXPECT_EQ(HeaderDataBytes(file), 24255u * 4);
    EXPECT_EQ(std::filesystem::file_size(file), 44u + 24255u * 4);
}

TEST(WavFileOutputDevice, OpenFailsForAFolderThatDoesNotExist)
{
    // Creating the device succeeds even for a bad path. The file is first needed in Open, which is
    // where the failure shows.
    auto device = CreateOutputDevice("wav:/no/such/folder/air.wav");
    ASSERT_TRUE(device);
    EXPECT_NE(device->Open(PcmFormat{44100, 2, 16}), kOutputOk);
    EXPECT_FALSE(device->IsOpen());
}

}  // namespace
