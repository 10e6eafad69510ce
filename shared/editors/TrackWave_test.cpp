#include "shared/editors/TrackWave.h"

#include <gtest/gtest.h>

#include "shared/audio/RenderTestData.h"
#include "shared/editors/ScrollImage.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 100;
// 64 pixels a second and a hundred blocks a second: pixel steps are exact binary fractions.
constexpr double kScale = 64;
constexpr double kOrigin = 1;
constexpr double kLength = 6;

// A second whose levels stay above silence and jump from block to block, so that the line
// between two columns leaves their own spans and crosses into both.
TRenderBlock Levels(int second, int block)
{
    const int n = second * 100 + block;
    const auto high = int16_t(2000 + (n * 7919) % 28000);
    const auto low = int16_t(high - (n * 104729) % 2000);
    return {low, high, 0};
}

void AddSecond(TRenderData& data, int second)
{
    AddTestSecond(data, second, Levels);
}

TRenderData Rendered(std::initializer_list<int> seconds)
{
    return RenderedTestSeconds(seconds, Levels);
}

TTrackWave Wave(const TRenderData& data, double start)
{
    return {&data, start, kScale, kOrigin, kOrigin + kLength, kLength, 1.5};
}

const QImage& Paint(TScrollImage& image, const TTrackWave& wave)
{
    return image.Paint(
        wave.Start, wave.Scale, kWidth, kHeight,
        [&wave](QImage& picture, int x0, int x1) { DrawTrackWave(picture, x0, x1, wave); });
}

// The picture a drawing of every column gives.
QImage Fresh(const TTrackWave& wave)
{
    TScrollImage image(1);
    return Paint(image, wave);
}

}  // namespace

TEST(TrackWave, AScrolledPictureEqualsAFreshlyDrawnOne)
{
    const TRenderData data = Rendered({0, 1, 2, 3, 4, 5});
    TScrollImage image(1);
    // From before the file's start across to past its end, forward and back by whole pixels.
    double start = -0.5;
    Paint(image, Wave(data, start));
    EXPECT_EQ(image.DrawnColumns(), kWidth);
    for (const int pixels : {10, 1, 37, 150, 200, -3, -64, -1, 0}) {
        start += pixels / kScale;
        const QImage& shown = Paint(image, Wave(data, start));
        EXPECT_EQ(image.DrawnColumns(), pixels == 0 ? 0 : std::abs(pixels) + 1) << start;
        EXPECT_EQ(shown, Fresh(Wave(data, start))) << start;
    }
}

TEST(TrackWave, ARenderedSecondDrawsOnlyItsColumnsAndTheirNeighbours)
{
    TRenderData data = Rendered({0, 1, 3, 4, 5});
    TScrollImage image(1);
    const QImage before = Paint(image, Wave(data, 0));
    // File second 2 was drawn flat; now it is there.
    AddSecond(data, 2);
    image.InvalidateTime(kOrigin + 2, kOrigin + 3);
    const QImage& after = Paint(image, Wave(data, 0));
    EXPECT_EQ(image.DrawnColumns(), int(kScale) + 2);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, Fresh(Wave(data, 0)));
}

TEST(TrackWave, UnrenderedSecondsAndAMissingRenderDrawNoWaveform)
{
    const TRenderData none = Rendered({});
    TTrackWave flat = Wave(none, -0.5);
    const QImage picture = Fresh(flat);
    const QColor navy(0, 0, 128);
    // Unrendered seconds: the centre line alone inside the body.
    const int centre = (kHeight - 4) / 2 + 3;
    EXPECT_EQ(picture.pixelColor(200, centre), navy);
    EXPECT_NE(picture.pixelColor(200, centre - 5), navy);
    // No render at all: the gray panel and the silver body only.
    flat.Data = nullptr;
    const QImage empty = Fresh(flat);
    EXPECT_EQ(empty.pixelColor(10, 50), QColor(128, 128, 128));
    EXPECT_EQ(empty.pixelColor(200, 50), QColor(192, 192, 192));
    EXPECT_EQ(empty.pixelColor(200, 2), QColor(128, 128, 128));
}

TEST(ScrollImage, AZoomOrAPartPixelDrawsTheWholePictureAndNoChangeDrawsNothing)
{
    const TRenderData data = Rendered({0, 1, 2});
    TScrollImage image(1);
    TTrackWave wave = Wave(data, 0);
    Paint(image, wave);
    Paint(image, wave);
    EXPECT_EQ(image.DrawnColumns(), 0);
    wave.Scale = kScale * 1.25;
    Paint(image, wave);
    EXPECT_EQ(image.DrawnColumns(), kWidth);
    wave.Start = 0.5 / wave.Scale;
    Paint(image, wave);
    EXPECT_EQ(image.DrawnColumns(), kWidth);
    image.Invalidate();
    Paint(image, wave);
    EXPECT_EQ(image.DrawnColumns(), kWidth);
}
