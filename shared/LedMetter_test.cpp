#include "shared/LedMetter.h"

#include <gtest/gtest.h>

TEST(LedMetter, StatusFollowsTheMask)
{
    TLedMetter meter;
    int changes = 0;
    meter.OnChangeStatus = [&] { ++changes; };
    meter.SetStatus(0);
    EXPECT_EQ(meter.Status(), 3) << "0 becomes 2, not allowed by 170, so the next allowed";
    EXPECT_EQ(meter.MinValue(), 42);
    meter.SetMaskShow(1 << 5);
    meter.NextStatus();
    EXPECT_EQ(meter.Status(), 5);
    changes = 0;
    meter.NextStatus();
    meter.NextStatus();
    EXPECT_EQ(meter.Status(), 5);
    EXPECT_EQ(changes, 0) << "a single allowed range never changes";
    meter.SetMaskShow(0);
    EXPECT_EQ(meter.MaskShow(), 170);
}

TEST(LedMetter, LedModePacksEveryFlag)
{
    TLedMetter meter;
    meter.SetLedMode(0xB5);
    EXPECT_TRUE(meter.Mono());
    EXPECT_TRUE(meter.Smooth());
    EXPECT_TRUE(meter.Vertical());
    EXPECT_FALSE(meter.GrayScale());
    EXPECT_FALSE(meter.HideMarks());
    EXPECT_EQ(meter.Status(), 5);
    EXPECT_EQ(meter.MinValue(), 60);
    EXPECT_EQ(meter.GetLedMode(), 0xB5);
}

TEST(LedMetter, LedColours)
{
    EXPECT_EQ(TLedMetter::LedColor(0, 3, false, -0.2), 0xFFFFFF) << "clip LED white";
    EXPECT_EQ(TLedMetter::LedColor(0, -0.3, false, -0.2), 0x0000FF) << "lit red, not clipping";
    EXPECT_EQ(TLedMetter::LedColor(-20, -100, false, -0.2), 0x008000) << "unlit";
    EXPECT_EQ(TLedMetter::LedColor(-7, -7, false, -0.2), 0x00FFFF);
    EXPECT_EQ(TLedMetter::LedColor(-20, -10, true, -0.2), 0x909090);
    EXPECT_EQ(TLedMetter::LedColor(-11, -5, false, -0.2), 0x00FF7F) << "half-way to yellow";
}

TEST(LedMetter, SameLevelsTwicePaintNothingTheSecondTime)
{
    TLedMetter meter;
    meter.resize(200, 30);
    meter.SetLevels(-6, -6);
    const int painted = meter.PaintedLeds();
    meter.SetLevels(-6, -6);
    EXPECT_EQ(meter.PaintedLeds(), painted);
    meter.SetLevels(-5, -6);
    EXPECT_EQ(meter.PaintedLeds(), painted + 1);
}
