/*
 * Checks the button's two promises: a narrow one draws its caption in a smaller font, and one with
 * a whole caption never needs to. Widths are measured from the font in use, so the tests do not
 * depend on which font is installed.
 */
#include "shared/FitButton.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

TEST(FitButton, ACaptionThatDoesNotFitIsDrawnSmallerAndWhole)
{
    TFitButton button(QString::fromUtf8("Минилист"));
    QFont font = button.font();
    font.setPointSize(10);
    button.setFont(font);
    const int whole = QFontMetrics(font).horizontalAdvance(button.text());

    button.resize(whole + 20, 30);
    EXPECT_EQ(button.FittedFont().pointSizeF(), 10);

    // Three quarters of the caption's width forces a smaller font. The 8 pixels below are the room
    // FittedFont leaves at the edges.
    button.resize(whole * 3 / 4, 30);
    const QFont fitted = button.FittedFont();
    EXPECT_LT(fitted.pointSizeF(), 10);
    EXPECT_LE(QFontMetrics(fitted).horizontalAdvance(button.text()), button.width() - 8);

    // Far too narrow: the smallest font, no smaller.
    button.resize(10, 30);
    EXPECT_EQ(button.FittedFont().pointSizeF(), 6);
}

TEST(FitButton, ItAsksForItsWholeCaptionButMakesDoWithLess)
{
    TFitButton button(QString::fromUtf8("Приглушить песню"));
    EXPECT_GE(button.sizeHint().width(),
              button.fontMetrics().horizontalAdvance(button.text()));
    EXPECT_LT(button.minimumSizeHint().width(), button.sizeHint().width() / 2);
}

// A count-down caption is read whole at the button's own font even where the row is narrow.
TEST(FitButton, AWholeCaptionKeepsItsRoomInTheButtonsOwnFont)
{
    TFitButton button(QString::fromUtf8("Стоп 00:59:59"));
    button.SetWholeCaption(QString::fromUtf8("Стоп 00:00:00"));
    // The minimum holds the longest form plus 16 pixels, so 8 are left over for digits of slightly
    // different width.
    button.resize(button.minimumSizeHint().width(), 30);
    EXPECT_EQ(button.FittedFont().pointSizeF(), button.font().pointSizeF());
    EXPECT_LE(button.fontMetrics().horizontalAdvance(button.text()), button.width() - 8);
}
