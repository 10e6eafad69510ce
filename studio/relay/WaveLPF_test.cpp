/*
 * Checks the block analyser from outside: tail length, hop and elapsed time, loudness gate,
 * channel mixing, ignored input and tail resizing. The tests build interleaved 16-bit stereo
 * frames, pass them on as bytes and read the outcome from a Blocks recorder or from the samples
 * the analyser holds. At the default size and overlap the block starts with a tail of 64 zeros, so
 * 960 frames complete the first block and the first sample fed sits at index 64.
 */
#include "studio/relay/WaveLPF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

std::vector<int16_t> Frames(int count, int16_t left, int16_t right)
{
    std::vector<int16_t> frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back(left);
        frames.push_back(right);
    }
    return frames;
}

void Feed(tWaveLPF& lpf, const std::vector<int16_t>& frames)
{
    // The length is in bytes: 960 stereo frames are 1920 values, so 3840 bytes.
    lpf.AddSamples(reinterpret_cast<const uint8_t*>(frames.data()),
                   static_cast<int>(frames.size() * sizeof(int16_t)));
}

struct Blocks {
    explicit Blocks(tWaveLPF& lpf)
    {
        // The handler holds a pointer to this recorder, so the recorder must neither move nor go
        // away while samples are fed.
        lpf.OnBlock = [this](tWaveLPF&, const TABPFValues& values, double elapsed) {
            this->values.push_back(values);
            this->elapsed.push_back(elapsed);
        };
    }
    std::vector<TABPFValues> values;
    std::vector<double> elapsed;
};

}  // namespace

TEST(WaveLPF, OverlapSetsTheTailAndTheHop)
{
    struct Case {
        int n, overlap, retained;
    };
    // For 1024 and overlap 2 the hop is 3 * 48000 * 5 / 1000 = 720, which leaves 304. For 2048 the
    // divisor is 500, so hop and tail both double.
    const Case cases[] = {{1024, 1, 64},  {1024, 2, 304}, {1024, 3, 544},  {1024, 4, 784},
                          {2048, 1, 128}, {2048, 2, 608}, {2048, 3, 1088}, {2048, 4, 1568}};
    for (const Case& c : cases) {
        tWaveLPF lpf;
        lpf.SetBlockSize(c.n);
        lpf.SetOverlap(c.overlap);
        EXPECT_EQ(lpf.Retained(), c.retained) << c.n << " " << c.overlap;
    }
}

TEST(WaveLPF, EveryHopGivesOneBlockWithItsElapsedTime)
{
    tWaveLPF lpf;
    lpf.Enabled = true;
    Blocks blocks(lpf);
    Feed(lpf, Frames(960, 0, 0));  // 64 retained zeros + 960 = one block
    ASSERT_EQ(blocks.values.size(), 1u);
    Feed(lpf, Frames(960, 0, 0));
    ASSERT_EQ(blocks.values.size(), 2u);
    // 960 samples at 48 per millisecond; the retained 64 are not new input and add no time.
    EXPECT_NEAR(blocks.elapsed[1], 20.0, 1e-9);
}

TEST(WaveLPF, TheGateDecidesWhetherABlockIsAnalysed)
{
    // The default gate is 823: one step below it is gated, and 823 of either sign passes.
    for (int16_t level : {822, -823, 823}) {
        tWaveLPF lpf;
        lpf.Enabled = true;
        lpf.SetView(cvLeft);
        Blocks blocks(lpf);
        std::vector<int16_t> frames = Frames(960, 0, 0);
        // The left value of frame 500. The left view is needed, as the mid view would halve the
        // click and put even 823 under the gate.
        frames[2 * 500] = level;
        Feed(lpf, frames);
        ASSERT_EQ(blocks.values.size(), 1u);
        // A lone click spreads evenly over the spectrum: no peaks either way, but only the
        // analysed block's spectrum was computed; the gated one never touched the analyser.
        EXPECT_TRUE(blocks.values[0].Peaks.empty());
        EXPECT_EQ(blocks.values[0].Total, 0.0f);
    }
    tWaveLPF lpf;
    lpf.Enabled = true;
    Blocks blocks(lpf);
    std::vector<int16_t> tone;
    for (int i = 0; i < 960; ++i) {
        // The tone peaks at 822 at most, one below the gate; doubled, it reaches 1644 at most and
        // is analysed.
        const auto v =
            static_cast<int16_t>(822 * std::sin(2 * std::numbers::pi * 1000 * i / 48000.0));
        tone.push_back(v);
        tone.push_back(v);
    }
    Feed(lpf, tone);
    EXPECT_TRUE(blocks.values.back().Peaks.empty());
    for (int16_t& v : tone)
        v = static_cast<int16_t>(v * 2);
    // 960 samples are 20 whole periods of 1000 Hz, so the second feed continues the tone without a
    // phase jump.
    Feed(lpf, tone);
    ASSERT_FALSE(blocks.values.back().Peaks.empty());
    EXPECT_NEAR(blocks.values.back().Peaks[0].Frequency, 1000, 47);
}

TEST(WaveLPF, ViewsMixTheChannels)
{
    struct Case {
        int view;
        float expected;
    };
    // Mid is (1000 + 2000) / 2 and side is (1000 - 2000) / 2; the unknown view 7 gives the same as
    // mid.
    const Case cases[] = {
        {cvMid, 1500}, {cvSide, -500}, {cvLeft, 1000}, {cvRight, 2000}, {7, 1500}};
    for (const Case& c : cases) {
        tWaveLPF lpf;
        lpf.Enabled = true;
        lpf.SetView(c.view);
        Feed(lpf, Frames(1, 1000, 2000));
        EXPECT_EQ(lpf.Analyser().Sample(64), c.expected) << c.view;
    }
}

TEST(WaveLPF, DisabledInputIsIgnoredAndPartFramesDropped)
{
    tWaveLPF lpf;
    Blocks blocks(lpf);
    Feed(lpf, Frames(2000, 1000, 1000));
    EXPECT_TRUE(blocks.values.empty());
    EXPECT_EQ(lpf.Elapsed(), 0);
    lpf.Enabled = true;
    const std::vector<int16_t> frames = Frames(2, 1000, 1000);
    // Seven bytes are one whole frame and three bytes over: 64 retained zeros plus one sample are
    // held.
    lpf.AddSamples(reinterpret_cast<const uint8_t*>(frames.data()), 7);
    EXPECT_EQ(lpf.Analyser().Held(), 65);
}

TEST(WaveLPF, ResizingTheTail)
{
    // Setting the same size and overlap again empties the block without refeeding the tail.
    tWaveLPF lpf;
    lpf.Enabled = true;
    Feed(lpf, Frames(100, 5, 5));
    lpf.SetBlockSize(1024);
    lpf.SetOverlap(1);
    EXPECT_EQ(lpf.Analyser().Held(), 0);

    // Growing the tail from 64 to 128 keeps the newest samples at its end.
    tWaveLPF grow;
    grow.Enabled = true;
    std::vector<int16_t> frames;
    for (int i = 0; i < 960; ++i) {
        frames.push_back(static_cast<int16_t>(i));
        frames.push_back(static_cast<int16_t>(i));
    }
    Feed(grow, frames);  // one block; its last 64 samples (896..959) are kept
    // The new size empties the block; the overlap then changes the tail from 64 to 128, and the
    // longer tail is fed in again with 64 zeros ahead of the old samples.
    grow.SetBlockSize(2048);
    grow.SetOverlap(1);
    EXPECT_EQ(grow.Retained(), 128);
    EXPECT_EQ(grow.Analyser().Held(), 128);
    EXPECT_EQ(grow.Analyser().Sample(63), 0.0f);
    EXPECT_EQ(grow.Analyser().Sample(64), 896.0f);
    EXPECT_EQ(grow.Analyser().Sample(127), 959.0f);
}
