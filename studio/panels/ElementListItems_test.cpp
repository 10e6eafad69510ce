#include "studio/panels/ElementListItems.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QListWidget>

// A narrow list keeps the play length whole at its right edge and clips the title before it;
// the row's text stays the title, so the search by initial letters finds it, and pointing at
// the row shows it whole.
TEST(ElementListItems, TheLengthStandsWholeAtTheRightOfANarrowList)
{
    QListWidget list;
    UseElementItems(list);
    AddElementItem(list, "Очень длинное название песни", 242);
    list.resize(100, 60);
    list.show();
    list.doItemsLayout();
    QCoreApplication::processEvents();
    EXPECT_EQ(list.item(0)->text(), "Очень длинное название песни");
    EXPECT_EQ(list.item(0)->toolTip(), "Очень длинное название песни") << "read whole on pointing";
    EXPECT_EQ(ElementItemLength(list.model()->index(0, 0)), "04:02");
    EXPECT_EQ(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    QImage image(list.viewport()->size(), QImage::Format_RGB32);
    list.viewport()->render(&image);
    const QRect row = list.visualItemRect(list.item(0));
    EXPECT_LE(row.right(), list.viewport()->width()) << "the row is no wider than the list";
    // Something is drawn in the length's place at the right end of the row.
    const QColor background = image.pixelColor(row.right() - 1, image.height() - 2);
    int inked = 0;
    for (int x = row.right() - 30; x < row.right(); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            inked += image.pixelColor(x, y) != background;
    EXPECT_GT(inked, 10);
}

// The length keeps the width of its text inside the row, and the title ends before it with a
// gap: in the list of a 1024-pixel screen (85 pixels) the two no longer run into each other.
TEST(ElementListItems, TheTitleEndsBeforeTheWholeLength)
{
    QListWidget list;
    const int lengthWidth = QFontMetrics(list.font()).horizontalAdvance("04:18");
    for (int rowWidth : {85, 120, 300}) {
        const QRect row(3, 10, rowWidth, 18);
        const ElementRowParts parts = SplitElementRow(row, lengthWidth);
        EXPECT_TRUE(row.contains(parts.length)) << rowWidth;
        EXPECT_EQ(parts.length.width(), lengthWidth) << rowWidth;
        EXPECT_GE(parts.title.left(), row.left()) << rowWidth;
        EXPECT_LT(parts.title.right() + 4, parts.length.left()) << rowWidth;
        EXPECT_GT(parts.title.width(), rowWidth - lengthWidth - 12) << rowWidth;
    }
    // A row with no room for a title draws none over the length.
    const ElementRowParts narrow = SplitElementRow(QRect(0, 0, lengthWidth + 4, 18), lengthWidth);
    EXPECT_LE(narrow.title.width(), 0);
}
