#include "shared/audio/ZMPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/ClockOutputDevice.h"
#include "platform/rtl/Clock.h"
#include "platform/testing/TempFolder.h"
#include "shared/audio/TestTones.h"

namespace {

constexpr int kRate = 44100;
constexpr int kPieceFrames = 25;

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(player.SelectDevice("memory"));
        ASSERT_EQ(player.OpenOutput(), 0);
        player.OnStartChannel = [this](TMediaFileRec& e) { events.push_back("start:" + e.Title.str()); };
        player.OnMixChannel = [this](TMediaFileRec& e) { events.push_back("mix:" + e.Title.str()); };
        player.OnStopChannel = [this](TMediaFileRec& e) { events.push_back("stop:" + e.Title.str()); };
        player.OnErrorFile = [this](TMediaFileRec& e) { events.push_back("error:" + e.Title.str()); };
    }

    std::string Tone(const std::string& name, double seconds, const ToneFunction& tone, int rate = kRate,
                     ToneFileKind kind = ToneFileKind::Wav, int channels = 2)
    {
        const std::string path = folder.file(name).string();
        EXPECT_TRUE(WriteToneFile(path, seconds, rate, channels, tone, kind));
        return path;
    }

    static TMediaFileRec Item(const std::string& path, const std::string& title)
    {
        TMediaFileRec item;
        item.Path = path;
        item.Title = title;
        item.Mix.StartVolume = 100;
        item.Mix.EndVolume = 100;
        return item;
    }

    // Runs the clock and the pump as the owner's timer would, in 10 ms ticks.
    void Run(double seconds)
    {
        const int ticks = static_cast<int>(seconds * 100);
        for (int i = 0; i < ticks; ++i) {
            clock.Advance(10);
            player.Pump();
        }
    }

    std::vector<int16_t> Recording()
    {
        auto* memory = dynamic_cast<MemoryOutputDevice*>(player.Output().Device());
        return memory ? memory->PlayedSamples() : std::vector<int16_t>{};
    }

    // First frame from `from` on whose sample on the side is at least `level` in magnitude.
    static int64_t FirstFrameAbove(const std::vector<int16_t>& samples, int side, int level, int64_t from = 0)
    {
        for (int64_t f = from; f * 2 + side < int64_t(samples.size()); ++f)
            if (std::abs(samples[size_t(f * 2 + side)]) >= level)
                return f;
        return -1;
    }
    static int64_t LastFrameAbove(const std::vector<int16_t>& samples, int side, int level)
    {
        for (int64_t f = int64_t(samples.size()) / 2 - 1; f >= 0; --f)
            if (std::abs(samples[size_t(f * 2 + side)]) >= level)
                return f;
        return -1;
    }
    static int16_t At(const std::vector<int16_t>& samples, double seconds, int side)
    {
        const size_t index = size_t(std::llround(seconds * kRate)) * 2 + size_t(side);
        return index < samples.size() ? samples[index] : int16_t(0);
    }

    ManualClock clock;
    ScopedClock scopedClock{clock};
    TempFolder folder;
    TZMPlayer player;
    std::vector<std::string> events;
};

}  // namespace

TEST_F(PlayerTest, OneFilePlaysWholeWithItsEvents)
{
    TMediaFileRec a = Item(Tone("a.wav", 2.0, LeftLevel(10000)), "A");
    ASSERT_TRUE(player.AddChannel(a));
    EXPECT_GT(a.ChannelId, 0);
    Run(4);
    const std::vector<int16_t> rec = Recording();
    EXPECT_EQ(FirstFrameAbove(rec, 0, 10000), 0);
    EXPECT_NEAR(double(LastFrameAbove(rec, 0, 10000)), 2.0 * kRate - 1, kPieceFrames);
    EXPECT_EQ(FirstFrameAbove(rec, 1, 1), -1);
    EXPECT_EQ(events, (std::vector<std::string>{"start:A", "mix:A", "stop:A"}));
    EXPECT_EQ(player.ChannelCount(), 0u);
}
