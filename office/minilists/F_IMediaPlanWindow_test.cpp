/*
 * Opens the media plan window on one list and makes another current by double-clicking the small
 * list grid, with the station supplying the tables and the scripted dialog answers. The same click
 * is tried declined, accepted and on a free cell.
 */
#include "office/minilists/F_IMediaPlanWindow.h"

#include <QLabel>

#include <gtest/gtest.h>

#include "office/minilists/MinilistTestStation.h"
#include "office/shell/OfficeTDate.h"
#include "platform/ui/Grids.h"

TEST(MediaPlanWindow, TheSelectedCellsListBecomesTheCurrentOneAfterTheQuestion)
{
    MinilistTestStation station;
    const double ten = 10.0 / 24;
    station.AddRow(kBlocksTimeTable, {{"FTime", SqlValue(ten)}});
    station.AddList("News", mtRegular);
    station.AddList("Sport", mtRegular);
    station.AddPlacement("Sport", 0, ten);  // Mondays at 10:00
    TFr_IMediaPlan w("News");
    EXPECT_EQ(w.EItog->text().toStdString(), "Итого размещений: 0");
    // The grid has one column and three rows ahead of the plan's cells, so column 2, row 3 is the
    // cell that CellColor(1, 0) reads below.
    w.SGMedia->SetSelection({2, 3, 2, 3});  // Monday 16 March
    ASSERT_EQ(w.SGCurr->Cells(0, 1), "Sport");

    // The answer is set before the signal, because the question is asked while emit is still
    // running.
    station.dialogs.Answer(mrNo);
    emit w.SGCurr->CellDoubleClicked(0, 1);
    EXPECT_EQ(station.dialogs.asked().back().message.text,
              "Перейти к планированию минилиста Sport ?");
    EXPECT_EQ(w.Plan.Current, "News") << "declined";

    station.dialogs.Answer(mrYes);
    emit w.SGCurr->CellDoubleClicked(0, 1);
    EXPECT_EQ(w.Plan.Current, "Sport");
    EXPECT_EQ(w.Plan.CurrentIndex, w.Plan.Search("Sport"));
    EXPECT_EQ(w.windowTitle().toStdString(), "Медиаплан минилиста :Sport");
    EXPECT_EQ(w.SGMedia->Cells(2, 3), "X");
    EXPECT_EQ(w.SGMedia->Cells(2, 2), "1");
    EXPECT_NE(w.EItog->text().toStdString(), "Итого размещений: 0");
    EXPECT_EQ(w.Plan.CellColor(1, 0), 0x40FFFF) << "the new current list's cell";

    // A free cell shows no list: nothing is asked.
    w.SGMedia->SetSelection({3, 3, 3, 3});
    const size_t asked = station.dialogs.asked().size();
    emit w.SGCurr->CellDoubleClicked(0, 1);
    EXPECT_EQ(station.dialogs.asked().size(), asked);
}
