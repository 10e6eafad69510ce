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
    EXPECT_TRUE(label.text().startsWith(shown.chopped(1)));
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), whole / 2);
}
