/*
 * Checks that the window of the head station's hours follows the two global hour lists: headers
 * over one empty row while both are empty, one row per entry of the longer list after a refresh,
 * and no window once it is closed.
 */
#include "studio/onair/F_ComHours.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/ui/Grids.h"

namespace {

TComHourEntry Entry(std::string_view first, std::string_view second)
{
    TComHourEntry entry;
    entry.First = first;
    entry.Second = second;
    return entry;
}

}  // namespace

TEST(ComHours, BothEmptyListsLeaveOneEmptyRowUnderTheHeaders)
{
    // The lists are global, so entries left by another test would add rows here.
    ComCurrentHour.clear();
    ComNextHour.clear();
    ShowComHours();
    ASSERT_TRUE(ComHoursWindow());
    TStringGrid& grid = *ComHoursWindow()->Grid;
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(0, 0), "В плейлисте текущего часа");
    EXPECT_EQ(grid.Cells(1, 0), "Следующий час");
    EXPECT_EQ(grid.Cells(0, 1), "");
    EXPECT_EQ(grid.Cells(1, 1), "");

    // Refreshed while open: the longer list gives the rows, the shorter one leaves empty cells.
    ComCurrentHour = {Entry("Artist", "Song"), Entry("Other", "Tune")};
    ComNextHour = {Entry("News", "10:00")};
    RefreshComHours();
    // The header row plus two rows for the longer list; the shorter list leaves its second cell
    // empty.
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cells(0, 1), "Artist - Song");
    EXPECT_EQ(grid.Cells(0, 2), "Other - Tune");
    EXPECT_EQ(grid.Cells(1, 1), "News - 10:00");
    EXPECT_EQ(grid.Cells(1, 2), "");
    ComNextHour = {};
    RefreshComHours();
    EXPECT_EQ(grid.Cells(1, 1), "");

    CloseComHours();
    // No event loop runs here, so a posted deferred deletion is delivered by hand before the
    // window pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ComHoursWindow(), nullptr);
    ComCurrentHour.clear();
}
