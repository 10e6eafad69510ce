/*
 * Checks the plan grid's column widths, cell fills and hint text. The fill and the hint are plain
 * functions, tested with values alone, while the widths need a shown window whose events have been
 * processed.
 */
#include "office/minilists/MinilistDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/rtl/DateTime.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"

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
        // The window must get its real size before the expected width is worked out from it.
        QApplication::processEvents();
        ShowPlanHeaders(grid, EncodeDate(2026, 3, 16), c.days, {10.0 / 24});
        // The same sum as in FitPlanDays, with 70 for the time column; 120 days would get less
        // than 20 pixels each.
        const int expected = c.fill ? (grid.ClientWidth() - 70) / c.days - 1 : 20;
        EXPECT_EQ(grid.ColWidths(1), expected) << c.days << " days";
        EXPECT_EQ(grid.ColWidths(c.days), expected) << c.days << " days";
        grid.resize(1200, 200);  // the window grows: so do the days
        QApplication::processEvents();
        // At 1200 pixels 120 days still fall below the minimum, so their width does not grow.
        if (c.fill) {
            EXPECT_GT(grid.ColWidths(1), expected) << c.days << " days";
        }
    }
}

TEST(PlanGrid, ADayCellIsMarkedWhenSelectedOnAWeekendAndUnderTheMouse)
{
    // An arbitrary colour, told apart from the others in the table.
    const int32_t highlight = 0x996633;
    const struct {
        int32_t color;
        bool selected, weekend, hovered;
        int32_t fill;
    } cases[] = {
        {0xFFFFFF, false, false, false, 0xFFFFFF},
        {0xFFFFFF, false, true, false, 0xF0F0FF},
        {0xFFFFFF, true, true, false, highlight},  // selected white takes the highlight
        {0x00FFFF, true, false, false, ScaleColor(0x00FFFF, 0.7)},
        {0x00FFFF, false, true, false, 0x00FFFF},  // only white lightens on weekends
        {0xFFFFFF, false, true, true, ScaleColor(0xF0F0FF, 0.8)},
        {0x00FFFF, true, false, true, ScaleColor(ScaleColor(0x00FFFF, 0.7), 0.8)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlanDayCellFill(c.color, c.selected, c.weekend, c.hovered, highlight), c.fill)
            << std::hex << c.color << " " << c.selected << c.weekend << c.hovered;
}

TEST(PlanGrid, TheHintNamesTheDayAndTheTime)
{
    EXPECT_EQ(PlanHintText(EncodeDate(2026, 3, 16), 2, 10.5 / 24), "18.03.2026 10:30:00");
    // Day 1 after 31 December crosses into the next year, and time 0 is still written out.
    EXPECT_EQ(PlanHintText(EncodeDate(2026, 12, 31), 1, 0), "01.01.2027 00:00:00");
}
