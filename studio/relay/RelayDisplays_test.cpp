/*
 * Checks the display functions with fixed times and states, so neither a clock nor a frame is
 * needed. The inputs fall on both sides of the choices made there, such as fresh against old data
 * or a running against a finished title. Expected title times go through DurationToText as well,
 * so the tests pin the seconds and not the layout of the text.
 */
#include "studio/relay/RelayDisplays.h"

#include "shared/Engine.h"
#include "studio/relay/FDetector.h"

#include <gtest/gtest.h>

TEST(RelayDisplays, StatusTexts)
{
    EXPECT_EQ(StatusTextIndex(roAutomatic, rmWaitBlockStart), 0);
    EXPECT_EQ(StatusTextIndex(roAutomatic, rmEmulation), 3);
    EXPECT_EQ(StatusTextIndex(roAutomatic, rmIdle), 4);
    // The override wins although the mode alone would give 1.
    EXPECT_EQ(StatusTextIndex(roRelay, rmInBlock), 4);
}

TEST(RelayDisplays, ColumnsAndTheirRemoteValue)
{
    EXPECT_EQ(SourceColumnState(-1, 0), csFault);
    EXPECT_EQ(SourceColumnState(1, 0), csSilence);
    // 400 and 600 lie on either side of the 500 ms limit between live and idle.
    EXPECT_EQ(SourceColumnState(0, 400), csLive);
    EXPECT_EQ(SourceColumnState(0, 600), csIdle);
    EXPECT_EQ(RemoteColumns({csLive, csIdle, csSilence, csNone}), 786);
}

TEST(RelayDisplays, PendingCountdownAndViewNames)
{
    // The leading space pads the text to five characters.
    EXPECT_EQ(PendingCountdown(1000, 2500), " -1.5");
    EXPECT_EQ(SampleViewText(slLoaded, cvLeft), "Left");
    EXPECT_EQ(SampleViewText(slMissing, cvLeft), ">FILE<!");
    EXPECT_EQ(SampleViewText(slError, cvLeft), ">ERROR<");
    EXPECT_EQ(SampleViewText(slNotLoaded, cvLeft), "");
}

TEST(RelayDisplays, TheTitleStripCountsDownTheTitle)
{
    // A title of 180 s that arrived 60 s ago: two minutes to go, a third of the way.
    const TTitleStrip running = TitleStrip("Abc - Xyz", 1000, 180000, 61000);
    EXPECT_FALSE(running.Over);
    EXPECT_EQ(running.Time, DurationToText(6, -120));
    EXPECT_DOUBLE_EQ(running.Progress, 1.0 / 3);
    // The title ends at 1000 + 180000 = 181000, so 191000 is ten seconds past it.
    const TTitleStrip over = TitleStrip("Abc - Xyz", 1000, 180000, 191000);
    EXPECT_TRUE(over.Over);
    EXPECT_TRUE(over.HasLength);
    EXPECT_EQ(over.Time, DurationToText(6, 10));
    // Before the first title nothing runs.
    const TTitleStrip none = TitleStrip("", 0, 0, 5000);
    EXPECT_TRUE(none.Over);
    EXPECT_FALSE(none.HasLength);
}

TEST(RelayDisplays, TheVerticalMeterIsAsWideAsItsBarsAndMarks)
{
    struct Case {
        bool mono, marks;
        int textWidth, width;
    };
    // Text of 15 needs 15 + 3 = 18, just the minimum for the marks; 21 needs 24, so two bars give
    // 14 + 24 = 38.
    for (const Case& c :
         {Case{false, true, 15, 32}, Case{true, true, 15, 25}, Case{false, false, 15, 14},
          Case{true, false, 15, 14}, Case{false, true, 21, 38}}) {
        EXPECT_EQ(VerticalMeterWidth(c.mono, c.marks, c.textWidth), c.width)
            << "mono " << c.mono << ", marks " << c.marks << ", text " << c.textWidth;
    }
}
