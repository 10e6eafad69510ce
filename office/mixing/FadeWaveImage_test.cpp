#include "office/mixing/FadeWaveImage.h"

#include <gtest/gtest.h>

#include "shared/audio/RenderTestData.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 100;
// 64 pixels a second and a hundred blocks a second: pixel steps are exact binary fractions.
constexpr double kPps = 64;
const QColor kPanel(212, 208, 200);

// Ten seconds whose level rises with the second and within it.
TRenderBlock Levels(int second, int block)
{
    const auto level = int16_t(1000 * (second + 1) + 50 * block);
    return {int16_t(-level), level, 0};
}

void AddSecond(TRenderData& data, int second)
{
    AddTestSecond(data, second, Levels);
}

TRenderData Rendered(std::initializer_list<int> seconds)
{
    return RenderedTestSeconds(seconds, Levels);
}

TFadeWaveView View(double start, double pps = kPps, double gain = 1)
{
    return {start, pps, 10, gain};
}

// The image a fresh paint of the view gives.
QImage Fresh(const TRenderData& data, const TFadeWaveView& view)
{
    TFadeWaveImage image;
    return image.Paint(&data, view, kWidth, kHeight, kPanel);
}

}  // namespace

TEST(FadeWaveImage, AScrollByWholePixelsDrawsOnlyTheExposedColumns)
{
    const TRenderData data = Rendered({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    TFadeWaveImage image;
    image.Paint(&data, View(-0.5), kWidth, kHeight, kPanel);
    EXPECT_EQ(image.DrawnColumns(), kWidth);
    // Forward by 10 pixels, back by 3, and not at all.
    const struct {
        double start;
        int drawn;
    } steps[] = {{-0.5 + 10 / kPps, 10}, {-0.5 + 7 / kPps, 3}, {-0.5 + 7 / kPps, 0}};
    for (const auto& step : steps) {
        const QImage& shown = image.Paint(&data, View(step.start), kWidth, kHeight, kPanel);
        EXPECT_EQ(image.DrawnColumns(), step.drawn) << step.start;
        EXPECT_EQ(shown, Fresh(data, View(step.start))) << step.start;
    }
}

TEST(FadeWaveImage, ZoomSizeGainOrAPartPixelDrawTheWholeImage)
{
    const TRenderData data = Rendered({0, 1, 2});
    TFadeWaveImage image;
    image.Paint(&data, View(0), kWidth, kHeight, kPanel);
    image.Paint(&data, View(0, kPps * 1.25), kWidth, kHeight, kPanel);
    EXPECT_EQ(image.DrawnColumns(), kWidth);
    image.Paint(&data, View(0, kPps * 1.25, 2), kWidth, kHeight, kPanel);
    EXPECT_EQ(image.DrawnColumns(), kWidth);
    image.Paint(&data, View(0.5 / kPps, kPps * 1.25, 2), kWidth, kHeight, kPanel);
    EXPECT_EQ(image.DrawnColumns(), kWidth);
    image.Paint(&data, View(0.5 / kPps, kPps * 1.25, 2), kWidth + 1, kHeight, kPanel);
    EXPECT_EQ(image.DrawnColumns(), kWidth + 1);
    // A scroll wider than the image leaves nothing to keep.
    image.Paint(&data, View(1000 / kPps, kPps * 1.25, 2), kWidth + 1, kHeight, kPanel);
    EXPECT_EQ(image.DrawnColumns(), kWidth + 1);
}

TEST(FadeWaveImage, ARenderedSecondDrawsOnlyItsColumns)
{
    TRenderData data = Rendered({0, 1, 3, 4});
    TFadeWaveImage image;
    const QImage before = image.Paint(&data, View(0), kWidth, kHeight, kPanel);
    // Second 2 was drawn flat; now it is there.
    AddSecond(data, 2);
    image.InvalidateTime(2, 3);
    const QImage& after = image.Paint(&data, View(0), kWidth, kHeight, kPanel);
    EXPECT_EQ(image.DrawnColumns(), int(kPps));
    EXPECT_NE(after, before);
    EXPECT_EQ(after, Fresh(data, View(0)));
}
