/*
 * Checks the converter from outside: which formats it takes, how pushed bytes turn into OnData
 * calls, and what Close still delivers. A recorder hooked to the four events gathers the output
 * bytes, the order of open and close and the error texts, and the tests compare these with the
 * audio pushed in. Each test builds its own converter, so no state passes between them.
 */
#include "shared/audio/WaveConverter.h"

#include "platform/audio/ToneFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

struct Recorder {
    std::vector<uint8_t> data;
    int dataEvents = 0;
    std::vector<std::string> events;
    std::vector<std::string> errors;

    // The hooks capture this, and the converter's destructor also closes and reports, so with a
    // recorder declared after its converter, Close must be called before the test ends.
    void Hook(tWaveConverter& c)
    {
        c.OnData = [this](tWaveConverter&, const uint8_t* d, int bytes) {
            data.insert(data.end(), d, d + bytes);
            ++dataEvents;
        };
        c.OnOpen = [this](tWaveConverter&) { events.push_back("open"); };
        c.OnClose = [this](tWaveConverter&) { events.push_back("close"); };
        c.OnError = [this](tWaveConverter&, const std::string& text) { errors.push_back(text); };
    }
};

TEST(WaveConverter, StartsWithCdSourceAndDatDestination)
{
    tWaveConverter c;
    EXPECT_EQ(c.SourceFormat(), (PcmFormat{44100, 2, 16}));
    EXPECT_EQ(c.DestFormat(), (PcmFormat{48000, 2, 16}));
    EXPECT_TRUE(c.IsSourceFormat(44100, 2, 16));
    EXPECT_FALSE(c.IsSourceFormat(-1, 2, 16));
    EXPECT_FALSE(c.IsSourceFormat(44100, 1, 16));
}

TEST(WaveConverter, ConvertibleFormats)
{
    // A rate of 6000 Hz and six channels are accepted, while 12 bits, no channels and a zero rate
    // are refused; Open must agree with CanConvert each time.
    struct Case {
        int rate, channels, bits;
        bool can;
    } cases[] = {{22050, 1, 16, true}, {48000, 2, 16, true}, {8000, 1, 8, true}, {6000, 1, 16, true},
                 {44100, 6, 16, true}, {44100, 2, 12, false}, {44100, 0, 16, false}, {0, 2, 16, false}};
    for (auto& k : cases) {
        tWaveConverter c;
        c.SetSourceFormat(k.rate, k.channels, k.bits);
        c.SetDestFormat(44100, 2, 16);
        EXPECT_EQ(c.CanConvert(), k.can) << k.rate << "/" << k.channels << "/" << k.bits;
        EXPECT_EQ(c.Open(), k.can) << "audio that cannot be converted is refused, not passed through";
    }
}

// 22.05 kHz mono pushed 10 bytes at a time: every push converts, and the whole second comes out
// as one second of 44.1 kHz stereo at the same level.
TEST(WaveConverter, SmallPushesConvertAtOnceAndCloseFlushes)
{
    ToneParams params;
    params.rate = 22050;
    params.channels = 1;
    params.seconds = 1;
    params.frequency = 441;
    std::vector<int16_t> tone = MakeTone(params);
    tWaveConverter c;
    Recorder r;
    r.Hook(c);
    c.SetSourceFormat(22050, 1, 16);
    c.SetDestFormat(44100, 2, 16);
    ASSERT_TRUE(c.Open());
    EXPECT_FALSE(c.Open()) << "already open";
    EXPECT_EQ(c.BufferSize, 44100) << "raised to one second of the source";
    const auto* bytes = reinterpret_cast<const uint8_t*>(tone.data());
    // 22050 samples of 2 bytes make 4410 pushes of five samples, each worth about ten output
    // frames; the limit of 4000 below leaves room for pushes that yield nothing yet.
    for (size_t pos = 0; pos < tone.size() * 2; pos += 10)
        c.Convert(bytes + pos, static_cast<int>(std::min<size_t>(10, tone.size() * 2 - pos)));
    EXPECT_GT(r.dataEvents, 4000) << "output comes as the resampler gives it, nearly every push";
    c.Close();
    EXPECT_EQ(r.events, (std::vector<std::string>{"open", "close"}));
    EXPECT_TRUE(r.errors.empty());
    // Four bytes make one stereo 16-bit frame; counted after Close, as the flushed tail belongs to
    // the second too.
    EXPECT_NEAR(static_cast<double>(r.data.size() / 4), 44100.0, 2.0);
    std::vector<int16_t> out(r.data.size() / 2);
    std::memcpy(out.data(), r.data.data(), out.size() * 2);
    int peak = 0;
    for (int16_t s : out)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 16384 * 0.69);
    EXPECT_LT(peak, 16384 * 1.02);
}

TEST(WaveConverter, CloseRunsALastStepEvenWithNothingHeld)
{
    tWaveConverter c;
    Recorder r;
    r.Hook(c);
    c.SetSourceFormat(8000, 1, 16);
    c.SetDestFormat(44100, 2, 16);
    ASSERT_TRUE(c.Open());
    std::vector<int16_t> samples(800, 1000);
    c.Convert(reinterpret_cast<const uint8_t*>(samples.data()), 1600);
    // Taken before Close, so growth after it comes from the flushing step alone.
    size_t before = r.data.size();
    c.Close();
    EXPECT_GT(r.data.size(), before) << "the resampler's delay comes out at the end";
    EXPECT_EQ(r.events.back(), "close");
    EXPECT_FALSE(c.IsOpen());
    c.Close();
    EXPECT_EQ(r.events.size(), 2u) << "closing a closed converter does nothing";
}

TEST(WaveConverter, APartFrameIsHeldForTheNextPush)
{
    tWaveConverter c;
    Recorder r;
    r.Hook(c);
    c.SetSourceFormat(44100, 2, 16);
    c.SetDestFormat(44100, 2, 16);
    ASSERT_TRUE(c.Open());
    const uint8_t frame[4] = {0x10, 0x00, 0x20, 0x00};
    // Three of a frame's four bytes give no output; the fourth completes it, and with equal
    // formats the bytes come out unchanged.
    c.Convert(frame, 3);
    EXPECT_TRUE(r.data.empty());
    c.Convert(frame + 3, 1);
    c.Close();
    EXPECT_EQ(r.data, std::vector<uint8_t>(frame, frame + 4));
}

}  // namespace
