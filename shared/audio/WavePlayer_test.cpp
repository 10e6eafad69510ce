/*
 * Tests the wave player without a sound card, mostly on the memory device, which plays by a manual
 * clock and records what was heard. A typical test queues blocks of one constant sample value,
 * advances the clock by part of a block or past the whole queue, and polls. It then compares the
 * recorded samples, the played-block events and the counters. The last tests use a bare player for
 * the device list, the missing selection and the 8-bit gain.
 */
#include "shared/audio/WavePlayer.h"

#include "platform/audio/ClockOutputDevice.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// In the default format (44100 Hz, 16 bits, stereo) this is 2000 samples or 1000 frames, about
// 22.7 ms. The n-th block heard therefore starts at sample 2000 * (n - 1) of the recording.
constexpr int kBlock = 4000;

std::vector<uint8_t> Block(int16_t value)
{
    std::vector<uint8_t> data(kBlock);
    for (size_t i = 0; i < data.size(); i += 2) {
        data[i] = static_cast<uint8_t>(value & 0xFF);
        data[i + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    }
    return data;
}

// A recording that is too short gives -1, a value no test here expects, so the check fails instead
// of reading past the end.
int16_t SampleAt(const std::vector<int16_t>& s, size_t i)
{
    return i < s.size() ? s[i] : int16_t(-1);
}

class WavePlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(output.SelectByName(" memory "));
        ASSERT_EQ(output.Open(), 0);
        // The data pointer holds only during the call, so the first sample is copied out; it is
        // enough to tell blocks of one constant value apart.
        output.OnBlockDone = [this](TWavePlayer&, const uint8_t* data, int id, int bytes) {
            int16_t first;
            std::memcpy(&first, data, 2);
            done.push_back({id, bytes, first});
        };
    }
    MemoryOutputDevice& Memory() { return *dynamic_cast<MemoryOutputDevice*>(output.Device()); }

    struct Done {
        int id, bytes;
        int16_t first;
        bool operator==(const Done&) const = default;
    };
    // The clock is declared before the player, so it is in place when the player is made and
    // outlives it: members are destroyed in reverse order.
    ManualClock clock;
    ScopedClock scoped{clock};
    TWavePlayer output;
    std::vector<Done> done;
};

TEST_F(WavePlayerTest, PollReportsEveryPlayedBlockInWriteOrderAndKeepsTheLargestPeak)
{
    EXPECT_TRUE(output.Write(Block(300)));
    EXPECT_TRUE(output.Write(Block(-9000)));
    EXPECT_TRUE(output.Write(Block(1200)));
    EXPECT_EQ(output.NextId(), 4);
    EXPECT_EQ(output.QueuedBytes(), 3 * kBlock);
    // 12000 bytes * 1000 / 176400 bytes a second is 68.03, rounded down.
    EXPECT_EQ(output.QueuedMs(), 68);

    clock.Advance(100);
    output.Poll();
    EXPECT_EQ(done, (std::vector<Done>{{1, kBlock, 300}, {2, kBlock, -9000}, {3, kBlock, 1200}}));
    // The block of -9000 is the loudest of the three; the device reports its peak as 8999.
    EXPECT_EQ(output.PeakLeft(), 8999);
    EXPECT_EQ(output.PeakRight(), 8999);
    EXPECT_NEAR(output.LevelLeft(), 20 * std::log10(8999 / 32768.0), 1e-9);
    EXPECT_EQ(output.QueuedBytes(), 0);
    EXPECT_EQ(output.NextAfterLastPlayed(), 4);

    // The next poll with one quiet block sets the peaks anew.
    output.Write(Block(10));
    clock.Advance(100);
    output.Poll();
    EXPECT_EQ(output.PeakLeft(), 10);
}

TEST_F(WavePlayerTest, RewriteIsRefusedForThePlayingBlockAndHeardForTheOthers)
{
    output.Write(Block(100));
    output.Write(Block(200));
    output.Write(Block(300));
    // 10 ms is less than one block, so block 1 is still playing and none has been reported as
    // played.
    clock.Advance(10);
    output.Poll();
    EXPECT_EQ(output.QueuedBlockIds(), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(output.PlayingBlockId(), 1);

    auto fresh = Block(555);
    EXPECT_FALSE(output.RewriteBlock(1, fresh.data(), kBlock));
    // Filled again because RewriteBlock applies the gain in the caller's buffer even when it is
    // refused.
    fresh = Block(555);
    EXPECT_TRUE(output.RewriteBlock(2, fresh.data(), kBlock));
    EXPECT_FALSE(output.RewriteBlock(2, fresh.data(), 100)) << "another size";
    clock.Advance(100);
    output.Poll();
    auto s = Memory().PlayedSamples();
    // Sample 1999 is the last of block 1, 2000 the first of block 2 and 4000 the first of block 3.
    EXPECT_EQ(SampleAt(s, 1999), 100);
    EXPECT_EQ(SampleAt(s, 2000), 555);
    EXPECT_EQ(SampleAt(s, 4000), 300);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[1].first, 555) << "the played block reports its new contents";
}

TEST_F(WavePlayerTest, GainIsClampedAndAppliedOnWrite)
{
    struct Case {
        double asked, stored;
    } cases[] = {{30, 20}, {-40, -24}, {6, 6}, {0, 0}};
    // Nothing is queued yet, so these calls only store the gain; the last one brings the factor
    // back to 1.
    for (auto& c : cases) {
        output.SetGainDb(c.asked);
        EXPECT_EQ(output.GainDb(), c.stored);
    }
    output.SetGainDb(20);   // factor 10
    output.Write(Block(1000));
    output.Write(Block(-5000));
    clock.Advance(100);
    output.Poll();
    auto s = Memory().PlayedSamples();
    EXPECT_EQ(SampleAt(s, 0), 10000);
    EXPECT_EQ(SampleAt(s, 2000), -32768) << "clipped at the 16-bit limit";
}

TEST_F(WavePlayerTest, GainChangeRescalesQueuedBlocksButNotThePlayingOne)
{
    output.Write(Block(1000));
    output.Write(Block(1000));
    output.Write(Block(20000));
    clock.Advance(10);
    output.Poll();
    // The two waiting blocks become 1000 * 1.9953 = 1995 and 20000 * 1.9953 = 39905, which is over
    // the limit of 32767.
    output.SetGainDb(6);   // factor 1.9953
    clock.Advance(100);
    output.Poll();
    auto s = Memory().PlayedSamples();
    EXPECT_EQ(SampleAt(s, 0), 1000) << "the playing block is left alone";
    EXPECT_EQ(SampleAt(s, 2000), 1995) << "factor × sample, truncated";
    EXPECT_EQ(SampleAt(s, 4000), 32767) << "clipped";
}

// SetGainDb rewrites queued blocks only when more than one is written, so the single block keeps
// its level and the next one gets the gain in Write.
TEST_F(WavePlayerTest, GainChangeWithOneBlockQueuedChangesOnlyLaterBlocks)
{
    output.Write(Block(1000));
    output.SetGainDb(6);
    output.Write(Block(1000));
    clock.Advance(100);
    output.Poll();
    auto s = Memory().PlayedSamples();
    EXPECT_EQ(SampleAt(s, 0), 1000);
    EXPECT_EQ(SampleAt(s, 2000), 1995);
}

TEST_F(WavePlayerTest, ResetDropsTheQueueAndPauseSilencesTheLevels)
{
    output.Write(Block(1000));
    output.Write(Block(1000));
    // 30 ms is past the end of block 1 (22.7 ms) but inside block 2, so exactly one block is
    // reported before the pause.
    clock.Advance(30);
    output.Poll();
    EXPECT_EQ(output.PeakLeft(), 1000);
    output.Pause(true);
    EXPECT_TRUE(output.IsPaused());
    EXPECT_EQ(output.LevelLeft(), -96);
    clock.Advance(1000);
    output.Poll();
    EXPECT_EQ(done.size(), 1u) << "nothing plays while paused";
    output.Restart();
    EXPECT_FALSE(output.IsPaused());
    output.Reset();
    EXPECT_EQ(output.QueuedBytes(), 0);
    EXPECT_EQ(output.NextAfterLastPlayed(), 1);
    EXPECT_TRUE(output.QueuedBlockIds().empty());
    EXPECT_EQ(output.NextId(), 3) << "ids keep running after a reset";
    clock.Advance(1000);
    output.Poll();
    EXPECT_EQ(done.size(), 1u);
}

TEST_F(WavePlayerTest, FailedWriteRaisesOnErrorWithTheWriteMark)
{
    std::vector<int> codes;
    output.OnError = [&](TWavePlayer&, int code) { codes.push_back(code); };
    // A stereo 16-bit frame takes 4 bytes.
    EXPECT_FALSE(output.Write(std::vector<uint8_t>(3)));   // not whole frames
    EXPECT_EQ(codes, (std::vector<int>{0x10000000 + kOutputBadBlock}));
    EXPECT_EQ(output.QueuedBytes(), 0);
    EXPECT_TRUE(output.IsOpen()) << "the player decides to close";
    output.Close();
    // WriteBlock stops before it reaches the device here, so the code comes without the 0x10000000
    // added to a refused write.
    EXPECT_FALSE(output.Write(Block(1)));
    EXPECT_EQ(codes.back(), kOutputNotOpen);
}

// The number of sound cards depends on the machine, so the counts are checked relative to the
// cards found at the start.
TEST(WavePlayer, DeviceListAndSelection)
{
    TWavePlayer output;
    if (output.DeviceCount() == 0) {
        EXPECT_EQ(output.Selected(), -1) << "no sound card: nothing selected";
    }
    int cards = output.DeviceCount();
    EXPECT_EQ(output.DeviceName(cards), "");
    EXPECT_EQ(output.DeviceName(-1), "");
    EXPECT_FALSE(output.SelectByName("no such card"));
    EXPECT_TRUE(output.SelectByName("null"));
    EXPECT_EQ(output.DeviceName(output.Selected()), "null");
    EXPECT_TRUE(output.SelectByName("wav:/tmp/zm-out.wav"));
    EXPECT_EQ(output.DeviceCount(), cards + 2);
    output.SelectIndex(output.DeviceCount());   // ignored
    EXPECT_EQ(output.DeviceName(output.Selected()), "wav:/tmp/zm-out.wav");
    // Already listed, so it is selected again without a third entry.
    output.SelectByName("null");
    output.RefreshDevices();
    EXPECT_EQ(output.DeviceCount(), cards + 2) << "test devices stay listed";
}

TEST(WavePlayer, OpenWithoutASelectedDeviceIsARangeError)
{
    TWavePlayer output;
    if (output.Selected() >= 0)
        GTEST_SKIP() << "this machine has a sound card";
    EXPECT_THROW(output.Open(), ERangeError);
}

// ApplyGain needs only the format and the gain, not an open device. 140 is 12 above silence: 120
// after the gain, stored as 248. 100 gives -280, held at -128 and stored as 0; 255 gives 1270 and
// stays 255.
TEST(WavePlayer, EightBitGainFollowsTheOffsetBinaryRule)
{
    TWavePlayer output;
    output.SetFormat(44100, 8, 2);
    output.SetGainDb(20);   // factor 10
    std::vector<uint8_t> data = {128, 140, 100, 0, 255};
    output.ApplyGain(data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(data, (std::vector<uint8_t>{128, 248, 0, 0, 255}));
}

}  // namespace
