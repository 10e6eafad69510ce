/*
 * Checks the peak analyser on its own with synthetic blocks: bin labels, the limit on held
 * samples, blocks without peaks, and one or two tones. Each spectral test fills a whole block,
 * calls Compute and reads the peaks. Tone positions are checked to within about one bin, 46.875 Hz
 * at the default rate and size.
 */
#include "studio/relay/ZM_LPF3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

// Clears first, because samples added to a full block are dropped.
void FillTone(TZM_LPF3& lpf, double hz, double amplitude)
{
    lpf.Clear();
    for (int i = 0; i < lpf.Size(); ++i)
        lpf.AddSample(
            float(amplitude * std::sin(2 * std::numbers::pi * hz * i / lpf.SampleRate())));
}

}  // namespace

TEST(ZM_LPF3, BinsAreLabelledAFifthOfABinLow)
{
    TZM_LPF3 lpf;
    EXPECT_FLOAT_EQ(lpf.BinFrequency(0), 1.0f);
    EXPECT_FLOAT_EQ(lpf.BinFrequency(1), 37.5f);
    EXPECT_FLOAT_EQ(lpf.BinFrequency(21), 975.0f);
    // 1000 is no power of two, so the size stays at 1024.
    lpf.SetSize(1000);
    EXPECT_EQ(lpf.Size(), 1024);
    lpf.SetSize(2048);
    // The bin width halves to 23.4375 Hz, and a fifth less is 18.75.
    EXPECT_FLOAT_EQ(lpf.BinFrequency(1), 18.75f);
}

TEST(ZM_LPF3, HoldsAtMostItsBlock)
{
    TZM_LPF3 lpf;
    lpf.SetSize(128);
    for (int i = 0; i < 200; ++i)
        lpf.AddSample(float(i));
    // Samples 128 to 199 were dropped, so the last one held is 127.
    EXPECT_EQ(lpf.Held(), 128);
    EXPECT_EQ(lpf.Sample(127), 127.0f);
    EXPECT_EQ(lpf.Sample(128), 0.0f);
    lpf.Clear();
    EXPECT_EQ(lpf.Sample(0), 0.0f);
}

TEST(ZM_LPF3, SilenceAndNoiseGiveNoPeaks)
{
    TZM_LPF3 lpf;
    for (int i = 0; i < 1024; ++i)
        lpf.AddSample(0);
    lpf.Compute();
    EXPECT_EQ(lpf.PeakCount(), 0);

    // The fixed seed repeats the same block on each run. Noise spreads over 512 bins, about 0.2 %
    // each, far below the 3 % a peak needs.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-10000, 10000);
    lpf.Clear();
    for (int i = 0; i < 1024; ++i)
        lpf.AddSample(noise(random));
    lpf.Compute();
    EXPECT_EQ(lpf.PeakCount(), 0);
}

TEST(ZM_LPF3, AToneIsOnePeakWithItsNeighbours)
{
    TZM_LPF3 lpf;
    FillTone(lpf, 1000, 10000);
    lpf.Compute();
    ASSERT_GE(lpf.PeakCount(), 1);
    // 1000 Hz lies in bin 21 (labels 975 and 1021.875 around it).
    EXPECT_GT(lpf.PeakFrequency(0), 975.0f - 46.875f);
    EXPECT_LT(lpf.PeakFrequency(0), 1021.875f);
    EXPECT_GT(lpf.PeakLevel(0), 40.0f);
    float total = 0;
    for (int i = 0; i < lpf.PeakCount(); ++i) {
        total += lpf.PeakLevel(i);
        if (i > 0) {
            // Compared with the first peak only: peaks are ranked by their centre bin before the
            // neighbours are added, so later levels need not fall steadily.
            EXPECT_LE(lpf.PeakLevel(i), lpf.PeakLevel(0));
        }
    }
    EXPECT_LE(lpf.PeakCount(), TZM_LPF3::kMaxPeaks);
    // The walk stops once the peaks describe more than 80 %; the last one may cross it.
    EXPECT_LE(total - lpf.PeakLevel(lpf.PeakCount() - 1), 80.0f);
    EXPECT_EQ(lpf.PeakLevel(-1), 0.0f);
    EXPECT_EQ(lpf.PeakLevel(12), 0.0f);
    EXPECT_EQ(lpf.PeakFrequency(lpf.PeakCount()), 0.0f);
}

TEST(ZM_LPF3, TwoTonesAreTwoPeaksStrongestFirst)
{
    TZM_LPF3 lpf;
    lpf.Clear();
    // 1500 and 3000 Hz fall exactly on bins 32 and 64, far enough apart that neither peak takes in
    // the other's bins.
    for (int i = 0; i < 1024; ++i) {
        const double t = double(i) / 48000;
        lpf.AddSample(float(9000 * std::sin(2 * std::numbers::pi * 1500 * t) +
                            5000 * std::sin(2 * std::numbers::pi * 3000 * t)));
    }
    lpf.Compute();
    ASSERT_GE(lpf.PeakCount(), 2);
    EXPECT_NEAR(lpf.PeakFrequency(0), 1500, 47);
    EXPECT_NEAR(lpf.PeakFrequency(1), 3000, 47);
}
