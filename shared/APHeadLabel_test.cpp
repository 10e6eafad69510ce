/*
 * Drives the header label through its public interface in three ways: reading values back after
 * the setters, painting into an image in memory and inspecting pixels, and sending mouse events
 * straight to the widget. Each test builds its own label, so no state passes between them. The
 * pixel tests go through Plain, which fixes size and background, then Rendered, then single pixel
 * reads or CountPixels. Expected widths come from the font metrics at run time, so the results do
 * not hang on one installed font.
 */
#include "shared/APHeadLabel.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

TEST(APHeadLabel, GradientDefaultsAndSetters)
{
    TAPHeadLabel label;
    EXPECT_EQ(label.Gradient().StartColor(), 0x808080);
    EXPECT_EQ(label.Gradient().EndColor(), 0xC0C0C0);
    EXPECT_EQ(label.Gradient().Style(), gsLeft);
    EXPECT_EQ(label.Gradient().ColorSteps(), 64);
    label.Gradient().SetStartColor(clRed);
    // 300 lies above the range 1..255 and is clamped to 255, not refused.
    label.Gradient().SetColorSteps(300);
    label.SetFontColor(clWhite);
    EXPECT_EQ(label.Gradient().StartColor(), clRed);
    EXPECT_EQ(label.Gradient().ColorSteps(), 255);
    EXPECT_EQ(label.FontColor(), clWhite);
}

// Four bands from 0 to 200 advance by 200 / 4 = 50, giving 0, 50, 100, 150, so the last band stays
// one step short of the end colour; green ends at 75 and blue at 30 in the same way.
TEST(APHeadLabel, BandsRunFromStartToEndWithoutReachingIt)
{
    TAPHeadLabel label;
    label.Gradient().SetStartColor(RGB(0, 0, 0));
    label.Gradient().SetEndColor(RGB(200, 100, 40));
    label.Gradient().SetColorSteps(4);
    // The size is asserted before indexing, so a wrong count stops the test instead of reading
    // past the vector.
    const std::vector<TColor> left = label.Gradient().BandColors();
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(left[0], RGB(0, 0, 0));
    EXPECT_EQ(left[3], RGB(150, 75, 30));

    label.Gradient().SetStyle(gsBottom);
    const std::vector<TColor> bottom = label.Gradient().BandColors();
    // gsBottom starts exactly at the end colour. It is therefore not the gsLeft list read
    // backwards, which would start at 150, 75, 30.
    EXPECT_EQ(bottom[0], RGB(200, 100, 40));

    label.Gradient().SetStyle(gsNone);
    EXPECT_TRUE(label.Gradient().BandColors().empty());
}

// With six steps the mirrored run takes bands 0 to 4 around band 2, so 0 pairs with 4 and 1 with
// 3. Band 5 is left over and takes the end colour.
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
    // clBtnFace names a system colour instead of plain RGB components, so this paint also covers a
    // gradient whose start has to be resolved first.
    label.Gradient().SetStartColor(clBtnFace);
    QImage image(label.size(), QImage::Format_ARGB32);
    label.render(&image);
    EXPECT_FALSE(image.isNull());
}

namespace {

// The label must have its final size before the call, since the image takes its size from it. The
// black fill gives a known value to pixels the label might leave untouched; a new QImage holds
// undefined ones.
QImage Rendered(TAPHeadLabel& label)
{
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    label.render(&image);
    return image;
}

int CountPixels(const QImage& image, QRgb colour, QRect area = {})
{
    // A default QRect is null and stands for the whole image. The loops include bottom() and
    // right(), because QRect counts them as the last row and column inside the area.
    if (area.isNull())
        area = image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            // Near the colour: anti-aliased text is pure only in its strokes' cores.
            count += std::abs(qRed(image.pixel(x, y)) - qRed(colour)) < 60 &&
                     std::abs(qGreen(image.pixel(x, y)) - qGreen(colour)) < 60 &&
                     std::abs(qBlue(image.pixel(x, y)) - qBlue(colour)) < 60;
    return count;
}

// A plain grey label of a fixed size.
void Plain(TAPHeadLabel& label, int width = 240, int height = 24)
{
    // Automatic bounds go off first; otherwise a caption set later would resize the label and move
    // the places the tests probe. The grey of 128 is 127 or 128 away from a channel of 255 or 0,
    // well beyond the tolerance of 60 in CountPixels, so background never counts as text.
    label.SetAutoBounds(false);
    label.Gradient().SetStyle(gsNone);
    label.Gradient().SetStartColor(RGB(128, 128, 128));
    label.resize(width, height);
}

} // namespace

TEST(APHeadLabel, OnlyTheFirstImageOfAGlyphStripIsDrawn)
{
    QPixmap strip(64, 16);
    QPainter painter(&strip);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i)
        painter.fillRect(i * 16, 0, 16, 16, colours[i]);
    // The painter has to finish before the pixmap is handed on, since SetGlyph keeps a copy.
    painter.end();
    TAPHeadLabel label;
    Plain(label);
    label.SetGlyph(strip);
    // 64 / 16 = 4 whole squares, so the strip counts as four images.
    EXPECT_EQ(label.NumGlyphs(), 4);
    const QImage image = Rendered(label);
    // x is the margin 2 plus half of the 16 pixel image, y half of the label's 24. The mask drops
    // the alpha byte.
    EXPECT_EQ(image.pixel(2 + 8, 12) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(CountPixels(image, qRgb(0, 255, 0)), 0);
    EXPECT_EQ(CountPixels(image, qRgb(0, 0, 255)), 0);
    EXPECT_EQ(label.TextStart(), 2 + 16 + 2);
    label.SetGlyphMode(gmOverlayed);
    EXPECT_EQ(label.TextStart(), 2);

    // 20 is no whole multiple of 16, so the pixmap counts as one image. Only its size matters
    // here; it is never painted.
    QPixmap odd(20, 16);
    label.SetGlyph(odd);
    EXPECT_EQ(label.NumGlyphs(), 1);
}

TEST(APHeadLabel, ALongCaptionIsShortenedAndNeverReachesTheSubCaption)
{
    TAPHeadLabel label;
    Plain(label);
    label.SetFontColor(RGB(255, 255, 255));
    label.SubCaption().SetColor(RGB(255, 0, 0));
    label.SubCaption().SetCaption("12:00");
    // Forty wide letters cannot fit in 240 pixels, which forces the shortening.
    label.SetCaption(QString(40, QChar('W')));
    const QString shown = label.ShortenedCaption();
    EXPECT_TRUE(shown.endsWith("...")) << shown.toStdString();
    const QFontMetrics metrics(label.font());
    QFont subFont = label.font();
    // 8 points is the sub-caption's default size, and the 8 subtracted below is its default
    // margin.
    subFont.setPointSize(8);
    const int subWidth = QFontMetrics(subFont).horizontalAdvance("12:00");
    EXPECT_LE(label.TextStart() + metrics.horizontalAdvance(shown), label.width() - subWidth - 8);
    const QImage image = Rendered(label);
    const int subLeft = label.width() - 8 - subWidth;
    EXPECT_GT(CountPixels(image, qRgb(255, 0, 0), QRect(subLeft, 0, subWidth, 24)), 0);
    EXPECT_EQ(CountPixels(image, qRgb(255, 255, 255), QRect(subLeft, 0, label.width() - subLeft, 24)), 0)
        << "the caption stays left of the sub-caption";

    label.SetCaption("Short");
    EXPECT_EQ(label.ShortenedCaption(), "Short");
}

TEST(APHeadLabel, ASubCaptionWiderThanTheLabelIsNotDrawn)
{
    TAPHeadLabel label;
    Plain(label, 60);
    label.SubCaption().SetColor(RGB(255, 0, 0));
    label.SubCaption().SetCaption("a sub-caption far too wide");
    EXPECT_EQ(CountPixels(Rendered(label), qRgb(255, 0, 0)), 0);
    // The short text shows that red does appear when there is room, so the zero above comes from
    // the width alone.
    label.SubCaption().SetCaption("ab");
    EXPECT_GT(CountPixels(Rendered(label), qRgb(255, 0, 0)), 0);
}

TEST(APHeadLabel, BoundLinesAreDrawnInTheirColour)
{
    TAPHeadLabel label;
    Plain(label, 100, 20);
    label.SetBoundColor(RGB(0, 0, 255));
    // Only two sides are asked for. On a 100 by 20 label they are column 0 and row 19; the probes
    // at column 99 and row 0 must stay free of the colour.
    label.SetBoundLines(blLeft | blBottom);
    const QImage image = Rendered(label);
    EXPECT_EQ(image.pixel(0, 10) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(image.pixel(50, 19) & 0xFFFFFF, 0x0000FFu);
    EXPECT_NE(image.pixel(99, 10) & 0xFFFFFF, 0x0000FFu);
    EXPECT_NE(image.pixel(50, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_NE(image.pixel(99, 19) & 0xFFFFFF, 0x0000FFu) << "the end pixel is not drawn";
}

TEST(APHeadLabel, WriteRules)
{
    TAPHeadLabel label;
    label.SubCaption().SetCaption("sub");
    label.SetAlignment(taCenter);
    EXPECT_EQ(label.Alignment(), taLeft) << "taLeft alone while there is a sub-caption";
    // Emptying the sub-caption lifts the restriction to taLeft, so the next alignment is accepted.
    label.SubCaption().SetCaption("");
    label.SetAlignment(taRight);
    EXPECT_EQ(label.Alignment(), taRight);
    label.SubCaption().SetEllipsis(true);
    EXPECT_FALSE(label.SubCaption().Ellipsis()) << "not without a caption";
    label.SubCaption().SetCaption("x");
    label.SubCaption().SetEllipsis(true);
    EXPECT_EQ(label.SubCaption().Text(), "x...");

    label.SetRoundBit(9);
    EXPECT_EQ(label.RoundBit(), 7);
    label.SetRoundBit(-1);
    EXPECT_EQ(label.RoundBit(), 0);
    // Four low bits are cleared in each component: 0x3F becomes 0x30, 0x1F becomes 0x10 and 0xFF
    // becomes 0xF0.
    label.SetRoundBit(4);
    label.Gradient().SetStartColor(RGB(0x3F, 0x1F, 0xFF));
    label.Gradient().SetStyle(gsNone);
    label.Gradient().SetStyle(gsLeft);
    EXPECT_EQ(label.Gradient().BandColors()[0], RGB(0x30, 0x10, 0xF0));

    label.SetAlign(alClient);
    EXPECT_FALSE(label.AutoBounds());
    label.SetAutoBounds(true);
    EXPECT_FALSE(label.AutoBounds()) << "not while the label fills its parent";
    label.SetAlign(alTop);
    label.SetAutoBounds(true);
    EXPECT_TRUE(label.AutoBounds());
}

TEST(APHeadLabel, AutomaticBoundsFollowTheContent)
{
    TAPHeadLabel label;
    label.SetCaption("Caption");
    const int narrow = label.width();
    label.SetCaption("A much longer caption");
    EXPECT_GT(label.width(), narrow);
    const QFontMetrics metrics(label.font());
    // The automatic width is the text, 12 fixed pixels and the room of "... ".
    EXPECT_EQ(label.width(), metrics.horizontalAdvance("A much longer caption") + 2 + 2 + 8 +
                                 metrics.horizontalAdvance("... "));
    EXPECT_EQ(label.height(), metrics.height());
    label.SetBoundLines(blTop | blBottom);
    label.AdjustBounds();
    EXPECT_EQ(label.height(), metrics.height() + 2);
    QPixmap tall(8, 40);
    label.SetGlyph(tall);
    // The 40 pixel glyph is now taller than the text and sets the height; the two bound lines add
    // 2.
    EXPECT_EQ(label.height(), 42);
    label.SetAlign(alTop);
    label.resize(500, label.height());
    label.SetCaption("Other");
    EXPECT_EQ(label.width(), 500) << "a label aligned to the top keeps its width";
}

TEST(APHeadLabel, PressesAndDoubleClicksOnTheGlyphOrTheLabel)
{
    TAPHeadLabel label;
    Plain(label);
    QPixmap glyph(16, 16);
    label.SetGlyph(glyph);
    std::vector<std::string> fired;
    label.OnClick = [&] { fired.push_back("click"); };
    label.OnDblClick = [&] { fired.push_back("double"); };
    label.OnGlyphClick = [&] { fired.push_back("glyph click"); };
    label.OnGlyphDblClick = [&] { fired.push_back("glyph double"); };
    // sendEvent delivers before it returns, so the event may live on the stack and the order in
    // fired is the order of the calls. The glyph covers x from 2 to 17, so 5 hits it and 100
    // misses it.
    auto press = [&](QEvent::Type type, int x, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent event(type, QPointF(x, 10), label.mapToGlobal(QPointF(x, 10)), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(&label, &event);
    };
    press(QEvent::MouseButtonPress, 5);
    press(QEvent::MouseButtonRelease, 5);
    press(QEvent::MouseButtonPress, 100);
    press(QEvent::MouseButtonDblClick, 5);
    press(QEvent::MouseButtonDblClick, 100);
    press(QEvent::MouseButtonPress, 100, Qt::RightButton);
    // Six events leave four entries: the release and the right button add nothing.
    EXPECT_EQ(fired, (std::vector<std::string>{"glyph click", "click", "glyph double", "double"}));
    label.OnGlyphClick = nullptr;
    press(QEvent::MouseButtonPress, 5);
    EXPECT_EQ(fired.back(), "click") << "without a glyph event the label's fires";
}
