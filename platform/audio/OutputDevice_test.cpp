#include "platform/audio/OutputDevice.h"

#include <gtest/gtest.h>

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

}  // namespace
