/*
 * Checks the eliding label by resizing it without showing it and reading back what it would draw
 * and hint. Widths are taken from the label's own font metrics, so the tests hold for whatever
 * font is in use.
 */
#include "shared/ElidedLabel.h"

#include <gtest/gtest.h>

TEST(ElidedLabel, AsksForItsWholeTextAndEndsACutTextWithAnEllipsis)
{
    TElidedLabel label("Эмуляция: вещание своего плейлиста");
    const int whole = label.fontMetrics().horizontalAdvance(label.text());
    EXPECT_GE(label.sizeHint().width(), whole);
    EXPECT_LT(label.minimumSizeHint().width(), whole / 3) << "it gives way on a narrow window";
    label.resize(label.sizeHint());
    EXPECT_EQ(label.ShownText(), label.text());
    label.resize(whole / 2, label.sizeHint().height());
    const QString shown = label.ShownText();
    EXPECT_TRUE(shown.endsWith("…")) << shown.toStdString();
    // chopped(1) takes off the ellipsis, a single character; what remains must be an unchanged
    // beginning of the text.
    EXPECT_TRUE(label.text().startsWith(shown.chopped(1)));
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), whole / 2);
}

TEST(ElidedLabel, ACutTextIsShownWholeOnPointingAndAnOwnHintKeepsItsPlace)
{
    TElidedLabel label("Звук источника 1 восстановлен");
    label.resize(label.sizeHint());
    EXPECT_TRUE(label.HintText().isEmpty()) << "a whole text needs no hint";
    // Half the wished width is sure to cut the text, so the hint turns from empty to the whole
    // text.
    label.resize(label.sizeHint().width() / 2, label.sizeHint().height());
    EXPECT_EQ(label.HintText(), label.text());
    label.setToolTip("Своя подсказка");
    EXPECT_EQ(label.HintText(), QString("Своя подсказка"));
}

// A path cut in its middle keeps its beginning and its last folder.
TEST(ElidedLabel, APathGivesWayInItsMiddle)
{
    TElidedLabel label("/home/station/media/music/archive/NEW");
    label.SetElideMode(Qt::ElideMiddle);
    label.resize(label.sizeHint().width() / 2, label.sizeHint().height());
    const QStringList parts = label.ShownText().split("…");
    // Exactly two parts mean one ellipsis; asserting it first keeps parts[1] valid.
    ASSERT_EQ(parts.size(), 2) << label.ShownText().toStdString();
    EXPECT_TRUE(label.text().startsWith(parts[0]));
    EXPECT_TRUE(label.text().endsWith(parts[1]));
    EXPECT_TRUE(parts[1].endsWith("/NEW"));
}
