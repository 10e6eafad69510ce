/*
 * Checks colour conversion and canvas drawing by comparing numbers and single pixels. The colour
 * tests need no canvas. The drawing tests paint on a white in-memory image inside an inner block,
 * so the canvas is destroyed before the pixels are read back.
 */
#include "platform/ui/Graphics.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

TEST(Graphics, ColourBytesAreRedFirst)
{
    // Red sits in the lowest byte: 0x12 ends up rightmost and blue, 0x56, in bits 16 to 23.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412);
    EXPECT_EQ(GetRValue(clRed), 255);
    EXPECT_EQ(GetBValue(clNavy), 128);
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(FromQColor(QColor(1, 2, 3)), RGB(1, 2, 3));
}

TEST(Graphics, SystemColoursBecomePlainRgb)
{
    EXPECT_TRUE(IsSystemColor(clBtnFace));
    EXPECT_TRUE(IsSystemColor(static_cast<TColor>(0x8000000F)));
    EXPECT_FALSE(IsSystemColor(clWhite));
    for (const TColor system : {clBtnFace, clWindow, clHighlight, clActiveCaption, clInfoBk, clGrayText}) {
        const TColor rgb = ColorToRGB(system);
        // A plain RGB value uses only the low 24 bits, so shifting them out must leave zero; a
        // marker left in the top byte would fail here.
        EXPECT_EQ(static_cast<uint32_t>(rgb) >> 24, 0u) << std::hex << system;
    }
    EXPECT_EQ(ColorToRGB(clWhite), clWhite);
    // The window colour follows the application's palette.
    EXPECT_EQ(ColorToRGB(clWindow), FromQColor(QGuiApplication::palette().color(QPalette::Base)));
}

TEST(Graphics, CanvasFillsLinesAndText)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TCanvas canvas(image);
        canvas.Brush.Color = clRed;
        canvas.FillRect(Rect(0, 0, 10, 10));
        canvas.Pen.Color = clBlue;
        canvas.MoveTo(0, 15);
        canvas.LineTo(20, 15);
        EXPECT_GT(canvas.TextWidth("WWW"), canvas.TextWidth("W"));
        EXPECT_GT(canvas.TextHeight("W"), 0);
    }
    EXPECT_EQ(image.pixelColor(9, 9), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(255, 255, 255)); // right and bottom excluded
    EXPECT_EQ(image.pixelColor(19, 15), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(20, 15), QColor(255, 255, 255)); // the end point is not drawn
}

TEST(Graphics, TextRectStaysInsideItsRectangle)
{
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TCanvas canvas(image);
        canvas.Brush.Color = clYellow;
        canvas.Font.Color = clBlack;
        // Eight wide letters against a 10-pixel rectangle: text that spills out shows up below as
        // a non-white pixel in columns 10 to 59.
        canvas.TextRect(Rect(0, 0, 10, 20), 0, 0, "WWWWWWWW");
    }
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 0));
    for (int x = 10; x < 60; ++x)
        for (int y = 0; y < 20; ++y)
            ASSERT_EQ(image.pixelColor(x, y), QColor(255, 255, 255)) << x << "," << y;
}
