/*
 * Checks the meter through its public state: status and mode bits, LED colours, the count of
 * painted LEDs, the scale's marks and the pixels of its picture. No test shows a widget, so where
 * a picture is needed, SetLevels after a resize is what builds it. The scale tests measure text
 * with the meter's own font, so they do not depend on fixed glyph widths.
 */
#include "shared/LedMetter.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <string>
#include <vector>

TEST(LedMetter, StatusFollowsTheMask)
{
    TLedMetter meter;
    int changes = 0;
    meter.OnChangeStatus = [&] { ++changes; };
    meter.SetStatus(0);
    EXPECT_EQ(meter.Status(), 3) << "0 becomes 2, not allowed by 170, so the next allowed";
    EXPECT_EQ(meter.MinValue(), 42);
    // Bit 5 alone: from 3 the scan passes 4 and takes 5. Later steps go round all eight and come
    // back to 5, which is no change.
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
    // 0xB5 is 1011 0101: status 5 in the low three bits, then vertical (16), smooth (32) and mono
    // (128). The default mask allows 5; a refused status would be replaced and the mode would not
    // read back the same.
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
    // The level of 3 is clamped to 0 for lighting, and reaches the clip threshold of -0.2.
    EXPECT_EQ(TLedMetter::LedColor(0, 3, false, -0.2), 0xFFFFFF) << "clip LED white";
    // -0.3 rounds to 0 and lights the LED, but stays below the threshold.
    EXPECT_EQ(TLedMetter::LedColor(0, -0.3, false, -0.2), 0x0000FF) << "lit red, not clipping";
    EXPECT_EQ(TLedMetter::LedColor(-20, -100, false, -0.2), 0x008000) << "unlit";
    EXPECT_EQ(TLedMetter::LedColor(-7, -7, false, -0.2), 0x00FFFF);
    EXPECT_EQ(TLedMetter::LedColor(-20, -10, true, -0.2), 0x909090);
    // -11 is step 4 of 8 from green to yellow: red 255 / 8 * 4 = 127.5, cut to 0x7F.
    EXPECT_EQ(TLedMetter::LedColor(-11, -5, false, -0.2), 0x00FF7F) << "half-way to yellow";
}

TEST(LedMetter, SameLevelsTwicePaintNothingTheSecondTime)
{
    TLedMetter meter;
    meter.resize(200, 30);
    meter.SetLevels(-6, -6);
    // The first call finds no picture of this size and draws everything: 25 LEDs in each bar for
    // the default 24 dB range.
    const int painted = meter.PaintedLeds();
    meter.SetLevels(-6, -6);
    EXPECT_EQ(meter.PaintedLeds(), painted);
    // Raising the right level by 1 dB lights just the -5 LED of its bar; the left bar matches its
    // cache.
    meter.SetLevels(-5, -6);
    EXPECT_EQ(meter.PaintedLeds(), painted + 1);
}

namespace {

std::vector<std::string> Texts(const std::vector<TLedMetter::TScaleMark>& marks)
{
    std::vector<std::string> texts;
    for (const TLedMetter::TScaleMark& mark : marks)
        texts.push_back(mark.Text.toStdString());
    return texts;
}

}  // namespace

TEST(LedMetter, TheScaleNamesTheRangeAndTheMarksBelowIt)
{
    struct Case {
        uint8_t status;
        std::vector<std::string> texts;
    };
    // The middle marks depend on the range: 42 needs more than 50 dB, so 48 dB goes without it,
    // and only the 12 dB range has -6 in place of -12.
    for (const Case& c :
         {Case{0, {"-12", "-6", "-3"}}, Case{1, {"-24", "-20", "-12", "-3"}},
          Case{4, {"-48", "-20", "-12", "-3"}}, Case{7, {"-90", "-42", "-20", "-12", "-3"}}}) {
        TLedMetter meter;
        // The mask has to be set before the status, which would otherwise be checked against the
        // default mask.
        meter.SetMaskShow(
            uint8_t(1 << c.status));  // status 0 is written as 2: the mask leads back to it
        meter.resize(600, 30);
        meter.SetStatus(c.status);
        const auto marks = meter.ScaleMarks();
        EXPECT_EQ(Texts(marks), c.texts) << "status " << int(c.status);
        EXPECT_EQ(marks.back().Colour, 2) << "-3 in the colour of high levels";
    }
    TLedMetter meter;
    meter.resize(600, 30);
    meter.SetMaskShow(1);
    meter.SetStatus(0);
    EXPECT_EQ(meter.ScaleMarks()[1].Colour, 1) << "-6 of the 12 dB range in the middle colour";
}

TEST(LedMetter, MarksThatWouldRunIntoEachOtherAreLeftOut)
{
    for (const bool vertical : {false, true}) {
        TLedMetter meter;
        meter.SetMaskShow(0xFF);
        meter.SetLedMode(7 | (vertical ? 16 : 0));  // the 90 dB range
        // At 110 pixels the pitch is 109 / 91, about 1.2, which puts -20 and -12 only 10 pixels
        // apart in either direction, too close for both texts.
        meter.resize(vertical ? QSize(40, 110) : QSize(110, 30));
        const auto marks = meter.ScaleMarks();
        const QFontMetrics metrics = meter.fontMetrics();
        ASSERT_FALSE(marks.empty());
        EXPECT_EQ(marks.front().Text, "-90") << "the range is always named";
        EXPECT_LT(marks.size(), 5u) << "vertical " << vertical;
        for (size_t i = 0; i < marks.size(); ++i) {
            const QRect text(marks[i].TopLeft,
                             QSize(metrics.horizontalAdvance(marks[i].Text), metrics.height()));
            EXPECT_TRUE(meter.rect().contains(text)) << marks[i].Text.toStdString();
            if (i == 0)
                continue;
            // The list holds only the marks kept, so each is compared with the last one drawn, not
            // with one left out. Vertical marks climb, so their y falls.
            const TLedMetter::TScaleMark& before = marks[i - 1];
            if (vertical)
                EXPECT_LE(marks[i].TopLeft.y() + metrics.height() + 2, before.TopLeft.y())
                    << marks[i].Text.toStdString();
            else
                EXPECT_GE(marks[i].TopLeft.x(),
                          before.TopLeft.x() + metrics.horizontalAdvance(before.Text) + 2)
                    << marks[i].Text.toStdString();
        }
    }
}

TEST(LedMetter, TheScaleFitsBetweenTheBars)
{
    TLedMetter meter;
    meter.resize(300, 30);
    meter.SetLevels(0, 0);
    const QImage& picture = meter.Picture();
    // Both bars lit at 0 dB; the scale's text lies between them, and no LED covers it.
    const auto marks = meter.ScaleMarks();
    ASSERT_FALSE(marks.empty());
    const int textTop = marks.front().TopLeft.y();
    const int textBottom = textTop + meter.fontMetrics().height() - 1;
    // The same sum as BarThickness makes: 8 pixels, so the text must start at row 8 or below and
    // end above row 20, where the second bar starts.
    const int firstBarEnd = (30 - 13) / 2;
    EXPECT_GE(textTop, firstBarEnd);
    EXPECT_LT(textBottom, firstBarEnd + 12) << "the second bar starts 12 pixels after the first";
    int lit = 0;
    // Row 1 is the first row of the first bar. Its 25 LEDs each give up one column to the gap,
    // which leaves well over 200 coloured.
    for (int x = 0; x < 300; ++x)
        lit += picture.pixelColor(x, 1) != QColor(Qt::black);
    EXPECT_GT(lit, 200);
}
