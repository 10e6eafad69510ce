#include "studio/panels/PanelDrag.h"

#include <gtest/gtest.h>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include "studio/onair/HourPlaylistView.h"

// A drop counts only when it is this program's own panel drag of an accepted source.
TEST(PanelDrag, OnlyTheProgramsOwnDragOfAnAcceptedSourceCounts)
{
    QWidget source;
    QMimeData ours;
    ours.setData(PanelDragFormat, "3");
    QMimeData text;
    text.setText("Jingle");
    StudioDragSource = dsJingles;
    const QDropEvent own(QPointF(1, 1), Qt::CopyAction, &ours, Qt::LeftButton, Qt::NoModifier);
    // Without a source object inside this program the drag came from outside.
    EXPECT_FALSE(IsOwnPanelDrag(own, {dsJingles}));
    const QDropEvent foreignText(QPointF(1, 1), Qt::CopyAction, &text, Qt::LeftButton,
                                 Qt::NoModifier);
    EXPECT_FALSE(IsOwnPanelDrag(foreignText, {dsJingles}));
    StudioDragSource = dsNone;
}
