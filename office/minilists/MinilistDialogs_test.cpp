#include "office/minilists/MinilistDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/rtl/DateTime.h"
#include "platform/ui/Grids.h"

TEST(PlanGrid, TheDayColumnsShareTheGridsWidthAndKeepAtLeast20Pixels)
{
    const struct {
        int days;
        bool fill;  // the days fill the width; else each keeps 20 pixels
    } cases[] = {{7, true}, {31, true}, {120, false}};
    for (const auto& c : cases) {
        QWidget window;
        TStringGrid& grid = *NewPlanGrid(
            &window, [](int, int) { return 0xFFFFFF; }, [] { return EncodeDate(2026, 3, 16); });
        grid.resize(1000, 200);
        window.show();
        QApplication::processEvents();
        ShowPlanHeaders(grid, EncodeDate(2026, 3, 16), c.days, {10.0 / 24});
        const int expected = c.fill ? (grid.ClientWidth() - 70) / c.days - 1 : 20;
        EXPECT_EQ(grid.ColWidths(1), expected) << c.days << " days";
        EXPECT_EQ(grid.ColWidths(c.days), expected) << c.days << " days";
        grid.resize(1200, 200);  // the window grows: so do the days
        QApplication::processEvents();
        if (c.fill) {
            EXPECT_GT(grid.ColWidths(1), expected) << c.days << " days";
        }
    }
}
