#include "shared/APHeadLabel.h"

#include <gtest/gtest.h>

TEST(APHeadLabel, GradientDefaultsAndSetters)
{
    TAPHeadLabel label;
    EXPECT_EQ(label.Gradient().StartColor(), 0x808080);
    EXPECT_EQ(label.Gradient().EndColor(), 0xC0C0C0);
    EXPECT_EQ(label.Gradient().Style(), gsLeft);
    EXPECT_EQ(label.Gradient().ColorSteps(), 64);
    label.Gradient().SetStartColor(clRed);
    label.Gradient().SetColorSteps(300);
    label.SetFontColor(clWhite);
    EXPECT_EQ(label.Gradient().StartColor(), clRed);
    EXPECT_EQ(label.Gradient().ColorSteps(), 255);
    EXPECT_EQ(label.FontColor(), clWhite);
}

TEST(APHeadLabel, BandsRunFromStartToEndWithoutReachingIt)
{
    TAPHeadLabel label;
    label.Gradient().SetStartColor(RGB(0, 0, 0));
    label.Gradient().SetEndColor(RGB(200, 100, 40));
    label.Gradient().SetColorSteps(4);
    const std::vector<TColor> left = label.Gradient().BandColors();
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(left[0], RGB(0, 0, 0));
    EXPECT_EQ(left[3], RGB(150, 75, 30));

    label.Gradient().SetStyle(gsBottom);
    const std::vector<TColor> bottom = label.Gradient().BandColors();
    EXPECT_EQ(bottom[0], RGB(200, 100, 40));

    label.Gradient().SetStyle(gsNone);
    EXPECT_TRUE(label.Gradient().BandColors().empty());
}

TEST(APHeadLabel, BoundStyleMirrorsTheRun)
{
    TAPHeadLabel label;
    label.Gradient().SetStyle(dsBound);
    label.Gradient().SetStartColor(RGB(0, 0, 0));
    label.Gradient().SetEndColor(RGB(100, 100, 100));
    label.Gradient().SetColorSteps(6);
    const std::vector<TColor> bands = label.Gradient().BandColors();
    ASSERT_EQ(bands.size(), 6u);
    EXPECT_EQ(bands[0], RGB(100, 100, 100));
    EXPECT_EQ(bands[0], bands[4]);
    EXPECT_EQ(bands[1], bands[3]);
    EXPECT_EQ(bands[5], RGB(100, 100, 100));  // past the mirrored run: the end colour
}

TEST(APHeadLabel, PaintsOffscreen)
{
    TAPHeadLabel label;
    label.setText(QStringLiteral("Заголовок"));
    label.resize(200, 24);
    label.Gradient().SetStartColor(clBtnFace);
    QImage image(label.size(), QImage::Format_ARGB32);
    label.render(&image);
    EXPECT_FALSE(image.isNull());
}
