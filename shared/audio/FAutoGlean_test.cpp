#include "shared/audio/FAutoGlean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/ToneFiles.h"
#include "platform/testing/TempFolder.h"
#include "shared/audio/FAutoAmplif.h"
#include "shared/audio/ZMRender.h"

namespace {

constexpr int kRate = 44100;

int16_t Db(double db)
{
    return static_cast<int16_t>(std::lround(32768.0 * std::pow(10.0, db / 20.0)));
}

// A stereo WAV file whose left sample follows level(seconds) in dB (below -100: silence).
std::string LevelFile(const TempFolder& folder, const std::string& name, double seconds,
                      const std::function<double(double)>& level)
{
    const int64_t frames = std::llround(seconds * kRate);
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2, 0);
    for (int64_t f = 0; f < frames; ++f) {
        const double db = level(double(f) / kRate);
        samples[size_t(f) * 2] = db < -100 ? int16_t(0) : Db(db);
    }
    const std::string path = folder.file(name).string();
    EXPECT_EQ(WriteSndfile(path, kRate, 2, samples), "");
    return path;
}

TMediaFileRec ItemOf(const std::string& path)
{
    TMediaFileRec item;
    item.Path = path;
    item.Mix.MixOut = 3.0f;  // the mix block the finder replaces, or leaves when it fails
    item.Mix.EndVolume = 77;
    return item;
}

constexpr double kBlock = 100.0 / (kRate * 4);  // seconds of a 100-byte block

}  // namespace

TEST(AutoGlean, LevelToVolume)
{
    const std::pair<double, int> cases[] = {{-60, 100}, {-41, 100}, {-36, 96}, {-30, 72}, {-24, 48}, {-12, 0}, {-6, 0}};
    for (const auto& [level, volume] : cases)
        EXPECT_EQ(TAutoGlean::LevelToVolume(level), volume) << level;
}

TEST(AutoGlean, TheDefaultShapeFindsStartFadeInMixOutAndFadeOut)
{
    TempFolder folder;
    // Silence, -30 dB from 0.75 s, -20 dB from 0.80 s, -10 dB from 1 s to 8 s, -28 dB to
    // 8.5 s, silence to 10 s.
    const std::string path = LevelFile(folder, "song.wav", 10.0, [](double t) {
        if (t < 0.75)
            return -200.0;
        if (t < 0.80)
            return -30.0;
        if (t < 1.0)
            return -20.0;
        if (t < 8.0)
            return -10.0;
        if (t < 8.5)
            return -28.0;
        return -200.0;
    });
    TMediaFileRec item = ItemOf(path);
    ASSERT_TRUE(AutoMixFile(item, ParseMixShape(DefaultMixShapeText)));
    EXPECT_NEAR(item.Mix.Start, 0.75, kBlock);
    EXPECT_NEAR(item.Mix.FadeIn, 0.05, 2 * kBlock);
    EXPECT_EQ(item.Mix.StartVolume, 72);
    EXPECT_FLOAT_EQ(item.Mix.MixIn, 0);
    EXPECT_NEAR(item.Mix.MixOut, 2.0, 2 * kBlock);
    EXPECT_NEAR(item.Mix.FadeOut, 0.5, 2 * kBlock);
    EXPECT_EQ(item.Mix.EndVolume, 64);
    EXPECT_TRUE(item.Mix.NoAutoMix);
    EXPECT_NEAR(item.Mix.Length, 10.0, 1e-6);
}

TEST(AutoGlean, EdgeCasesOfTheShape)
{
    TempFolder folder;
    // Loud to the very end, from a start already above the end level.
    const std::string loud = LevelFile(folder, "loud.wav", 4.0, [](double t) { return t < 0.5 ? -200.0 : -6.0; });
    struct Case {
        const char* shape;
        double fadeIn;
        double mixIn;
    } cases[] = {
        {"-32 -24 10 0;-24 -32 20 0", 0, 0},   // the start block is above the end level
        {"-20 -30 10 1;-24 -32 20 0", 0, 0},   // cut level at or above the end level: no fade-in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        TMediaFileRec item = ItemOf(loud);
        ASSERT_TRUE(AutoMixFile(item, ParseMixShape(c.shape)));
        EXPECT_NEAR(item.Mix.Start, 0.5, kBlock);
        EXPECT_FLOAT_EQ(item.Mix.FadeIn, c.fadeIn);
        EXPECT_FLOAT_EQ(item.Mix.MixIn, c.mixIn);
        // Above the mix level to its end: mix-out 0 (within the last block), no fade.
        EXPECT_NEAR(item.Mix.MixOut, 0, 2 * kBlock);
        EXPECT_NEAR(item.Mix.FadeOut, 0, 2 * kBlock);
    }
}

TEST(AutoGlean, ASlowDecayIsFadedOverTheShapeLengthFromItsLoudestRest)
{
    TempFolder folder;
    // -10 dB to 5 s, then falls 10 dB a second: -24 dB at 6.4 s, -32 dB at 7.2 s.
    const std::string path = LevelFile(folder, "decay.wav", 9.0, [](double t) { return t < 5 ? -10.0 : -10.0 - 10 * (t - 5); });
    TMediaFileRec item = ItemOf(path);
    ASSERT_TRUE(AutoMixFile(item, ParseMixShape("-32 -24 1 0;-24 -32 5 1")));
    EXPECT_NEAR(9.0 - item.Mix.MixOut, 6.4, 0.01);
    EXPECT_NEAR(item.Mix.FadeOut, 0.5, 1e-6);
    // The loudest block between the shortened stop (6.9 s) and the first one: -29 dB.
    EXPECT_EQ(item.Mix.EndVolume, TAutoGlean::LevelToVolume(-29.0));
}

TEST(AutoGlean, SilentShortMissingAndVeryLongFiles)
{
    TempFolder folder;
    const TMixShape shape = ParseMixShape(DefaultMixShapeText);
    // Silent: nothing is found, the mix block stays as it was.
    TMediaFileRec silent = ItemOf(LevelFile(folder, "silent.wav", 3.0, [](double) { return -200.0; }));
    ASSERT_TRUE(AutoMixFile(silent, shape));
    EXPECT_FLOAT_EQ(silent.Mix.MixOut, 3.0f);
    EXPECT_EQ(silent.Mix.EndVolume, 77);
    EXPECT_FALSE(silent.Mix.NoAutoMix);
    // 0.1 s of sound.
    TMediaFileRec shortOne = ItemOf(LevelFile(folder, "short.wav", 0.1, [](double) { return -6.0; }));
    ASSERT_TRUE(AutoMixFile(shortOne, shape));
    EXPECT_NEAR(shortOne.Mix.Start, 0, kBlock);
    EXPECT_TRUE(shortOne.Mix.NoAutoMix);
    // Missing: false, channel id 0.
    TMediaFileRec missing = ItemOf(folder.file("missing.wav").string());
    EXPECT_FALSE(AutoMixFile(missing, shape));
    EXPECT_EQ(missing.ChannelId, 0);
    EXPECT_FLOAT_EQ(missing.Mix.MixOut, 3.0f);

    // Three hours: a WAV whose loud first and last seconds frame a sparse silent middle; only
    // the seconds at both ends are decoded.
    const std::string longPath = folder.file("long.wav").string();
    const int64_t seconds = 3 * 3600;
    ASSERT_EQ(WriteSparseWav(longPath, kRate, seconds, {0, seconds - 2}, Db(-10)), "");
    TMediaFileRec longOne = ItemOf(longPath);
    ASSERT_TRUE(AutoMixFile(longOne, shape));
    EXPECT_NEAR(longOne.Mix.Length, double(seconds), 1e-3);
    EXPECT_NEAR(longOne.Mix.Start, 0, kBlock);
    EXPECT_NEAR(longOne.Mix.MixOut, 1.0, 2 * kBlock);
}

TEST(AutoGlean, AutoMixSongMarksTheSong)
{
    TempFolder folder;
    TSongCard song;
    song.Element.Path = LevelFile(folder, "song.wav", 3.0, [](double t) { return t < 0.5 ? -200.0 : -10.0; });
    ASSERT_TRUE(AutoMixSong(song, ParseMixShape(DefaultMixShapeText)));
    EXPECT_NEAR(song.Element.Mix.Start, 0.5, kBlock);
    EXPECT_GT(song.DateMark, 0);
    TSongCard missing;
    missing.Element.Path = folder.file("missing.wav").string();
    EXPECT_FALSE(AutoMixSong(missing, ParseMixShape(DefaultMixShapeText)));
    EXPECT_EQ(missing.DateMark, 0);
}

TEST(AutoAmplif, PeakAndRmsGiveTheAmplificationToTheTarget)
{
    TempFolder folder;
    // -12 dB for 1 s, then -20 dB for 2 s.
    const std::string path = LevelFile(folder, "a.wav", 3.0, [](double t) { return t < 1 ? -12.0 : -20.0; });
    TAutoAmplif amplif(kRate);
    std::vector<double> progress;
    amplif.OnProgress = [&](double percent) { progress.push_back(percent); };
    amplif.TargetLevel = -1;
    ASSERT_TRUE(amplif.Analyse(path));
    EXPECT_NEAR(amplif.Amplification, -1 - (-12), 0.01);
    EXPECT_DOUBLE_EQ(amplif.Length, 3.0);
    EXPECT_EQ(progress, (std::vector<double>{0, 33, 67, 100}));
    // RMS over 1 s windows: the loudest window is the first, the left channel at -12 dB and
    // the right silent; divided by the byte count the value is half the sample's magnitude
    // over the root of two.
    amplif.RmsMode = true;
    amplif.RmsBlock = 1000;
    ASSERT_TRUE(amplif.Analyse(path));
    const double value = std::round(std::sqrt(double(Db(-12)) * Db(-12) / 4));
    EXPECT_NEAR(amplif.Amplification, -1 - 20 * std::log10((value + 1) / 32768), 0.01);
    EXPECT_FALSE(amplif.Analyse(folder.file("missing.wav").string()));
    EXPECT_FLOAT_EQ(amplif.Amplification, 0);
}
