#include "platform/audio/OutputDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

namespace {

TEST(OutputDevice, TestDevicesAreChosenByName)
{
    struct Case {
        const char* name;
        bool test;
    } cases[] = {{"null", true}, {"memory", true}, {"wav:/tmp/x.wav", true}, {"wav:", false},
                 {"Null", false}, {"", false}, {"no such card", false}};
    for (auto& c : cases) {
        EXPECT_EQ(IsTestDeviceName(c.name), c.test) << c.name;
        auto device = CreateOutputDevice(c.name);
        EXPECT_EQ(device != nullptr, c.test) << c.name;
        if (device) {
            EXPECT_EQ(device->Name(), c.name);
        }
    }
}

// Sets ZM_SOUND_CARDS for one scope and puts the old value back.
class ScopedSoundCards {
public:
    explicit ScopedSoundCards(const char* value)
    {
        if (const char* old = std::getenv("ZM_SOUND_CARDS"))
            old_ = old;
        setenv("ZM_SOUND_CARDS", value, 1);
    }
    ~ScopedSoundCards()
    {
        if (old_.empty())
            unsetenv("ZM_SOUND_CARDS");
        else
            setenv("ZM_SOUND_CARDS", old_.c_str(), 1);
    }

private:
    std::string old_;
};

TEST(OutputDevice, HiddenSoundCardsLeaveTheListEmpty)
{
    ScopedSoundCards hidden("none");
    EXPECT_TRUE(ListSoundCards(true).empty());
    EXPECT_TRUE(ListSoundCards(false).empty());
    EXPECT_TRUE(CreateOutputDevice("memory"));
}

TEST(OutputDevice, ListingTheSoundCardsPrintsOneLineAtMost)
{
    // ALSA and JACK print each failed probe themselves (dozens of lines on a machine without
    // a card or a server); the listing keeps them quiet and says once what it found.
    ScopedSoundCards shown("all");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ListSoundCards(true);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(OutputDevice, PeaksCountNegativeSamplesAsOnesComplement)
{
    struct Case {
        PcmFormat format;
        std::vector<uint8_t> data;
        int16_t left, right;
    } cases[] = {
        // 16-bit stereo: L = -32768, R = 5; then L = 100, R = -5
        {{44100, 2, 16}, {0x00, 0x80, 0x05, 0x00, 0x64, 0x00, 0xFB, 0xFF}, 32767, 5},
        // 16-bit mono: both sides get the larger peak
        {{44100, 1, 16}, {0x10, 0x00, 0xF0, 0xFF}, 16, 16},
        // 8-bit stereo: distance from 128 (127 - b below it)
        {{44100, 2, 8}, {0, 200, 128, 127}, 127, 72},
        {{44100, 2, 16}, {}, 0, 0},
    };
    for (auto& c : cases) {
        int16_t l = -1, r = -1;
        MeasurePeaks(c.format, c.data.data(), static_cast<uint32_t>(c.data.size()), l, r);
        EXPECT_EQ(l, c.left);
        EXPECT_EQ(r, c.right);
    }
}

TEST(OutputDevice, StereoPeaksOfTheFastWayEqualThoseSampleBySample)
{
    // Random blocks with the extremes mixed in, of every length up to a few frames and of
    // engine-sized blocks, a half frame at the end included.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> extreme(0, 9);
    const PcmFormat stereo{44100, 2, 16};
    std::vector<uint32_t> sizes;
    for (uint32_t n = 0; n <= 18; ++n)
        sizes.push_back(n);
    for (uint32_t n : {3998u, 4000u, 4002u, 65536u})
        sizes.push_back(n);
    for (uint32_t bytes : sizes) {
        for (int round = 0; round < 20; ++round) {
            std::vector<uint8_t> data(bytes);
            for (uint32_t i = 0; i + 1 < bytes; i += 2) {
                const int pick = extreme(random);
                const uint16_t value = pick == 0   ? 0x8000   // -32768
                                       : pick == 1 ? 0x7FFF   // 32767
                                       : pick == 2 ? 0xFFFF   // -1
                                                   : static_cast<uint16_t>(byte(random) | (byte(random) << 8));
                data[i] = static_cast<uint8_t>(value);
                data[i + 1] = static_cast<uint8_t>(value >> 8);
            }
            if (bytes % 2)
                data[bytes - 1] = static_cast<uint8_t>(byte(random));
            int16_t fastLeft = -1, fastRight = -1, left = -1, right = -1;
            MeasurePeaks(stereo, data.data(), bytes, fastLeft, fastRight);
            MeasurePeaksBySample(stereo, data.data(), bytes, left, right);
            ASSERT_EQ(fastLeft, left) << bytes << " bytes, round " << round;
            ASSERT_EQ(fastRight, right) << bytes << " bytes, round " << round;
        }
    }
}

}  // namespace
