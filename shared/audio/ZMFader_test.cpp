/*
 * Tests the fader on a manual clock, advancing it and calling Tick by hand in place of the timer.
 * The fixture collects start and finish events as text and each reported value as a number, so
 * both the order of events and the size of the steps can be checked.
 */
#include "shared/audio/ZMFader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/Clock.h"

namespace {

class FaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fader.OnStart = [this](TZMFader&, double v) { events.push_back("start " + std::to_string(int(v))); };
        fader.OnValue = [this](TZMFader&, double v) { values.push_back(v); };
        fader.OnFinish = [this](TZMFader&, double v) { events.push_back("finish " + std::to_string(int(v))); };
    }

    ManualClock clock;
    ScopedClock scoped{clock};
    TZMFader fader;
    std::vector<std::string> events;
    std::vector<double> values;
};

// 200 ticks of 10 ms cover the 2 seconds, so each adds 100 / 200 = 0.5. The 201st value is the
// first one, reported by FadeTo itself at time 0.
TEST_F(FaderTest, MovesTheValueLinearlyOnTheClock)
{
    fader.SetValue(0);
    fader.FadeTo(2.0, 100);
    EXPECT_TRUE(fader.Running());
    EXPECT_EQ(events, std::vector<std::string>{"start 0"});
    for (int i = 0; i < 100; ++i) {
        clock.Advance(10);
        fader.Tick();
    }
    EXPECT_DOUBLE_EQ(fader.Value(), 50);
    for (int i = 0; i < 100; ++i) {
        clock.Advance(10);
        fader.Tick();
    }
    EXPECT_DOUBLE_EQ(fader.Value(), 100);
    EXPECT_FALSE(fader.Running());
    EXPECT_EQ(events, (std::vector<std::string>{"start 0", "finish 100"}));
    ASSERT_EQ(values.size(), 201u);
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_NEAR(values[i] - values[i - 1], 0.5, 1e-9) << i;
}

TEST_F(FaderTest, ZeroTooLongOrNoChangeJumpsAtOnceWithTheThreeEvents)
{
    // 100000 seconds is above the limit of one day, 86400.
    for (const double seconds : {0.0, -1.0, 100000.0}) {
        SCOPED_TRACE(seconds);
        events.clear();
        values.clear();
        fader.SetValue(10);
        fader.FadeTo(seconds, 70);
        EXPECT_EQ(events, (std::vector<std::string>{"start 10", "finish 70"}));
        EXPECT_EQ(values, std::vector<double>{70});
        EXPECT_FALSE(fader.Running());
    }
    events.clear();
    // 5 seconds is a valid time, but the value is 70 already.
    fader.FadeTo(5, 70);
    EXPECT_EQ(events, (std::vector<std::string>{"start 70", "finish 70"}));
    EXPECT_FALSE(fader.Running());
}

TEST_F(FaderTest, AFadeAcrossTheWrapOfTheSystemTickEndsOnTime)
{
    // Puts the 32-bit tick 500 ms before its wrap, so the one-second fade ends 500 ms after it.
    // After 99 ticks 990 of 1000 ms have passed, which gives 9.9.
    clock.Advance((uint64_t(1) << 32) - 500 - clock.TickMs() % (uint64_t(1) << 32));
    fader.SetValue(0);
    fader.FadeTo(1.0, 10);
    for (int i = 0; i < 99; ++i) {
        clock.Advance(10);
        fader.Tick();
    }
    EXPECT_TRUE(fader.Running());
    EXPECT_NEAR(fader.Value(), 9.9, 1e-9);
    clock.Advance(10);
    fader.Tick();
    EXPECT_FALSE(fader.Running());
    EXPECT_DOUBLE_EQ(fader.Value(), 10);
}

}  // namespace
