/*
 * Feeds the watch blocks of chosen length and level and checks the running total, the moment it
 * fires and the mode it keeps.
 */
#include "studio/relay/FSilence.h"

#include <gtest/gtest.h>

TEST(Silence, SilenceMustLastTheWholeLimit)
{
    TSilence watch(0);
    int fired = 0;
    watch.OnEvent = [&](TSilence&, int mode) {
        EXPECT_EQ(mode, smWatchSilence);
        ++fired;
    };
    watch.Start(smWatchSilence, 10, -32);
    // 79 blocks of 0.125 s make 9.875 s, just short of 10; the next one reaches it exactly, as
    // 0.125 has no rounding error in binary.
    for (int i = 0; i < 79; ++i)
        watch.Feed(0.125, -40);
    EXPECT_EQ(fired, 0);
    watch.Feed(0.125, -40);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(watch.Mode(), smWatchSilence);

    watch.Start(smWatchSilence, 10, -32);
    for (int i = 0; i < 48; ++i)
        watch.Feed(0.125, -40);
    for (int i = 0; i < 8; ++i)
        watch.Feed(0.125, -20);
    // 48 silent blocks give 6 s, and 8 loud ones take 2 * 1 s away.
    EXPECT_DOUBLE_EQ(watch.Accumulated(), 4.0);
}

TEST(Silence, SoundBackCountsTheThresholdAsSilence)
{
    TSilence watch(1);
    int fired = 0;
    watch.OnEvent = [&](TSilence&, int) { ++fired; };
    watch.Start(smWatchSound, 5, -32);
    watch.Feed(1, -20);
    // A level equal to the threshold is not above it, so this second cancels the first.
    watch.Feed(1, -32);
    EXPECT_DOUBLE_EQ(watch.Accumulated(), 0.0);
    for (int i = 0; i < 5; ++i)
        watch.Feed(1, -10);
    EXPECT_EQ(fired, 1);
}

TEST(Silence, ANonPositiveLimitSwitchesTheWatchOff)
{
    TSilence watch(0);
    watch.Start(smWatchSilence, 0, -32);
    EXPECT_EQ(watch.Mode(), smOff);
    watch.Feed(100, -90);
    EXPECT_EQ(watch.Accumulated(), 0.0);
}
