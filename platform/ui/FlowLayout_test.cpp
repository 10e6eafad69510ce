/*
 * Checks wrapping and size hints on a strip of equal fixed-size labels, with widths chosen around
 * the points where the row count changes.
 */
#include "platform/ui/FlowLayout.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

namespace {

// Four items of 100 x 20 with 6 pixels between them.
struct Strip {
    Strip()
    {
        for (int i = 0; i < 4; ++i) {
            auto* item = new QLabel(&owner);
            item->setFixedSize(100, 20);
            items.push_back(item);
            layout->addWidget(item);
        }
    }
    QWidget owner;
    // Initialised after owner, whose address it takes; the widget then owns the layout.
    TFlowLayout* layout = new TFlowLayout(&owner, 6);
    std::vector<QLabel*> items;
};

}  // namespace

TEST(FlowLayout, ItemsWrapWhereTheRowIsFullAndKeepTheirSize)
{
    const struct {
        int width;
        // Four items need 4 * 100 + 3 * 6 = 418, so 417 wraps; two need 206, so 205 leaves one per
        // row. At 90 an item is wider than the row yet keeps its 100 pixels.
        int rows;
    } cases[] = {{430, 1}, {418, 1}, {417, 2}, {311, 2}, {206, 2}, {205, 4}, {90, 4}};
    for (const auto& c : cases) {
        Strip strip;
        strip.layout->setGeometry(QRect(0, 0, c.width, 200));
        int rows = 1;
        for (size_t i = 1; i < strip.items.size(); ++i) {
            EXPECT_EQ(strip.items[i]->width(), 100) << c.width;
            if (strip.items[i]->y() > strip.items[i - 1]->y()) {
                ++rows;
                EXPECT_EQ(strip.items[i]->x(), 0) << c.width;
            }
        }
        EXPECT_EQ(rows, c.rows) << c.width;
        EXPECT_EQ(strip.layout->heightForWidth(c.width), c.rows * 20 + (c.rows - 1) * 6) << c.width;
    }
}

TEST(FlowLayout, HintsAreOneRowAndTheWidestItem)
{
    Strip strip;
    EXPECT_EQ(strip.layout->sizeHint(), QSize(4 * 100 + 3 * 6, 20));
    EXPECT_EQ(strip.layout->minimumSize(), QSize(100, 20));
}
