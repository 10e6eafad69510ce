#include "platform/audio/PortAudioOutputDevice.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// The card's callback while paused: it plays silence and takes nothing, so after the pause
// the audio goes on exactly where it stopped (no sound card needed: the callback's buffer
// filling alone).
TEST(PortAudioOutputDevice, AHeldCardTakesNothingAndGoesOnWhereItStopped)
{
    BlockQueue queue;
    std::vector<uint8_t> first(400), second(400);
    std::iota(first.begin(), first.end(), uint8_t(1));
    std::iota(second.begin(), second.end(), uint8_t(101));
    ASSERT_TRUE(queue.Write(1, first.data(), 400));
    ASSERT_TRUE(queue.Write(2, second.data(), 400));

    std::vector<uint8_t> heard;
    std::vector<uint8_t> buffer(256);
    auto callback = [&](bool held) {
        uint32_t got = FillCardBuffer(queue, held, buffer.data(), 256, 0);
        heard.insert(heard.end(), buffer.begin(), buffer.end());
        return got;
    };
    EXPECT_EQ(callback(false), 256u);
    EXPECT_EQ(callback(true), 0u);
    EXPECT_EQ(callback(true), 0u);
    EXPECT_EQ(queue.PlayingId(), 1) << "the held card stays inside the block";
    EXPECT_EQ(callback(false), 256u);
    EXPECT_EQ(callback(false), 256u);
    EXPECT_EQ(callback(false), 32u) << "the queue runs dry: the rest is silence";

    // Every queued byte once, in order, with the pause as silence between.
    std::vector<uint8_t> expected(first.begin(), first.begin() + 256);
    expected.insert(expected.end(), 512, 0);
    expected.insert(expected.end(), first.begin() + 256, first.end());
    expected.insert(expected.end(), second.begin(), second.end());
    expected.insert(expected.end(), 256 - 32, 0);
    EXPECT_EQ(heard, expected);
}

}  // namespace
