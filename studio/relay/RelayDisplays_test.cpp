#include "studio/relay/RelayDisplays.h"

#include "studio/relay/FDetector.h"

#include <gtest/gtest.h>

TEST(RelayDisplays, StatusTexts)
{
    EXPECT_EQ(StatusTextIndex(roAutomatic, rmWaitBlockStart), 0);
    EXPECT_EQ(StatusTextIndex(roAutomatic, rmEmulation), 3);
    EXPECT_EQ(StatusTextIndex(roAutomatic, rmIdle), 4);
    EXPECT_EQ(StatusTextIndex(roRelay, rmInBlock), 4);
}

TEST(RelayDisplays, ColumnsAndTheirRemoteValue)
{
    EXPECT_EQ(SourceColumnState(-1, 0), csFault);
    EXPECT_EQ(SourceColumnState(1, 0), csSilence);
    EXPECT_EQ(SourceColumnState(0, 400), csLive);
    EXPECT_EQ(SourceColumnState(0, 600), csIdle);
    EXPECT_EQ(RemoteColumns({csLive, csIdle, csSilence, csNone}), 786);
}

TEST(RelayDisplays, PendingCountdownAndViewNames)
{
    EXPECT_EQ(PendingCountdown(1000, 2500), " -1.5");
    EXPECT_EQ(SampleViewText(slLoaded, cvLeft), "Left");
    EXPECT_EQ(SampleViewText(slMissing, cvLeft), ">FILE<!");
    EXPECT_EQ(SampleViewText(slError, cvLeft), ">ERROR<");
    EXPECT_EQ(SampleViewText(slNotLoaded, cvLeft), "");
}
