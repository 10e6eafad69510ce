/*
 * Checks the slot arithmetic against a table of cases, then runs one of them through real widgets
 * to show that the geometry is read and written back with vertical position and height unchanged.
 */
#include "office/library/PanelLayout.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

struct Case {
    const char* name;
    std::vector<TBarSlot> in;
    std::vector<double> percentages;
    int width;
    // A hidden slot is listed too: it gets the running left edge and keeps its own width.
    std::vector<std::pair<int, int>> placed;  // left, width
};

TEST(PanelLayout, SharesTheFreeWidthByPercentages)
{
    const std::vector<Case> cases = {
        // 98 and 98 before the last weighted control is widened to the right edge.
        {"halves", {{true, 0, 10}, {true, 0, 10}}, {50, 50}, 201, {{1, 98}, {101, 100}}},
        {"normalised", {{true, 0, 10}, {true, 0, 10}}, {30, 30}, 201, {{1, 98}, {101, 100}}},
        {"hidden weighted", {{true, 0, 10}, {false, 0, 10}, {true, 0, 10}}, {50, 50, 50}, 201,
         {{1, 98}, {101, 10}, {101, 100}}},
        {"fixed and shared", {{true, 0, 40}, {true, 0, 10}, {true, 0, 30}}, {0, 100}, 200,
         // free = 200 - 3 - 40 - 30 = 127; the weighted one reaches the next control's left
         {{1, 40}, {43, 128}, {171, 30}}},
        {"no weights", {{true, 0, 40}, {true, 0, 30}}, {}, 200, {{1, 40}, {43, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TBarSlot> bar = c.in;
        LayoutBarSlots(bar, c.percentages, c.width);
        // Stops the test on a size mismatch, since the loop below indexes both lists.
        ASSERT_EQ(bar.size(), c.placed.size());
        for (size_t i = 0; i < bar.size(); ++i) {
            EXPECT_EQ(bar[i].Left, c.placed[i].first) << i;
            EXPECT_EQ(bar[i].Width, c.placed[i].second) << i;
        }
    }
}

TEST(PanelLayout, PlacesTheControlsOfAPanel)
{
    QWidget panel;
    panel.resize(202, 20);
    QWidget a(&panel), b(&panel);
    a.setGeometry(0, 2, 10, 16);
    b.setGeometry(0, 2, 10, 16);
    // Without a width argument the panel's 202 less 1 gives 201, so the numbers equal those of the
    // "halves" case.
    PanelLayoutPercent(panel, {&a, &b}, {50, 50});
    EXPECT_EQ(a.geometry(), QRect(1, 2, 98, 16));
    EXPECT_EQ(b.geometry(), QRect(101, 2, 100, 16));
}

}  // namespace
