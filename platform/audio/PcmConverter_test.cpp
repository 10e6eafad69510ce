#include "platform/audio/PcmConverter.h"

#include "platform/audio/ToneFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

TEST(PcmConverter, TellsWhatItCanConvert)
{
    PcmFormat out{44100, 2, 16};
    EXPECT_TRUE(PcmConverter::CanConvert({22050, 1, 16}, out));
    EXPECT_TRUE(PcmConverter::CanConvert({8000, 1, 8}, out));
    EXPECT_TRUE(PcmConverter::CanConvert({48000, 6, 32}, out));
    EXPECT_FALSE(PcmConverter::CanConvert({44100, 2, 12}, out));
    EXPECT_FALSE(PcmConverter::CanConvert({44100, 0, 16}, out));
    EXPECT_FALSE(PcmConverter::CanConvert({0, 2, 16}, out));
    EXPECT_FALSE(PcmConverter::CanConvert({44100, 2, 16}, {44100, 2, 32}));
    PcmConverter c;
    std::string why;
    EXPECT_FALSE(c.Open({44100, 2, 12}, out, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(c.IsOpen());
}

// 22.05 kHz mono becomes 44.1 kHz stereo of the same length and level.
TEST(PcmConverter, ResamplesAndSpreadsMonoToBothSides)
{
    ToneParams params;
    params.rate = 22050;
    params.channels = 1;
    params.seconds = 1;
    params.frequency = 440;
    std::vector<int16_t> tone = MakeTone(params);
    PcmConverter c;
    ASSERT_TRUE(c.Open({22050, 1, 16}, {44100, 2, 16}));
    std::vector<uint8_t> out;
    // Pushed in odd amounts: a part frame is left to the caller.
    const auto* bytes = reinterpret_cast<const uint8_t*>(tone.data());
    size_t total = tone.size() * 2, pos = 0;
    while (pos < total) {
        size_t n = std::min<size_t>(1001, total - pos);
        size_t used = c.Convert(bytes + pos, n, out);
        EXPECT_EQ(used % 2, 0u);
        pos += used;
        if (used == 0)
            pos += n;   // only a part frame was left
    }
    c.Flush(out);
    size_t frames = out.size() / 4;
    EXPECT_NEAR(static_cast<double>(frames), 44100.0, 2.0);
    std::vector<int16_t> samples(out.size() / 2);
    std::memcpy(samples.data(), out.data(), out.size());
    int peakL = 0, peakR = 0;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        peakL = std::max(peakL, std::abs(static_cast<int>(samples[i])));
        peakR = std::max(peakR, std::abs(static_cast<int>(samples[i + 1])));
    }
    // Mono reaches each side at its own level, as the same material in stereo would.
    EXPECT_GT(peakL, 16384 * 0.98);
    EXPECT_LT(peakL, 16384 * 1.02);
    EXPECT_EQ(peakL, peakR);
}

}  // namespace
