/*
 * Tests the pocket page by feeding made-up press and drop events straight to its Drag object,
 * without going through the event filter. The fixture fills the pocket with three elements, lays
 * the page out so that cell positions are real, and registers a small list as a drag source that
 * logs the flag of each call. Press sets the selection a following Drop works on, and the checks
 * then compare the pocket's items, the grid and the source list.
 */
#include "office/library/FR_Pocket.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>

#include "office/library/LibraryTestStation.h"
#include "platform/ui/Grids.h"
#include "shared/APHeadLabel.h"

namespace {

using Paths = std::vector<std::string>;

TMediaFileRec Element(const std::string& path, uint16_t kind = etMusic)
{
    TMediaFileRec e;
    e.Path = path;
    e.Title = path;
    e.Kind = kind;
    return e;
}

Paths PathsOf(const std::vector<TMediaFileRec>& items)
{
    Paths paths;
    for (const TMediaFileRec& e : items)
        paths.push_back(e.Path.str());
    return paths;
}

// A pocket page with three elements, and a list that hands its rows over by drag code 1.
class PocketFrameTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the station is there before the
    // page and outlives it.
    LibraryTestStation station;
    TFrPocket frame;
    std::vector<TMediaFileRec> list{Element("\\HOUR1.MP3"), Element("\\HOUR2.MP3")};
    std::vector<bool> copyOnlyFlags;

    PocketFrameTest()
    {
        frame.resize(500, 400);
        frame.Init();
        // Set directly, because AppendFile places an element relative to the selection and the
        // starting order would depend on it.
        frame.Pocket->Items = {Element("\\A.MP3"), Element("\\B.MP3"), Element("\\C.MP3")};
        frame.ShowPocketList();
        frame.show();
        // Lets the pending layout and show events run, so that CellRect gives the final positions.
        QApplication::processEvents();
        SetPocketSource(DragHourGrid, [this](bool copyOnly) {
            // Logged before the empty check, so an unwanted call shows up even when there is
            // nothing to hand over.
            copyOnlyFlags.push_back(copyOnly);
            if (list.empty())
                return false;
            frame.AppendFile(list.front());
            list.erase(list.begin());
            return true;
        });
    }
    // The registration outlives the fixture and its lambda holds this fixture's address, so it has
    // to be withdrawn here.
    ~PocketFrameTest() override { SetPocketSource(DragHourGrid, {}); }

    QPointF RowCentre(int row) const
    {
        const TRect r = frame.SGPocket->CellRect(0, row);
        return QPointF((r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0);
    }
    void Press(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF at = RowCentre(row);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, button, button, Qt::NoModifier);
        frame.Drag.Event(&press);
    }
    // A drop of the code at the point; `ours` tells whether the drag runs in this program.
    bool Drop(int code, QPointF at, bool ours = true)
    {
        const std::unique_ptr<QMimeData> data = DragSourceData(code);
        if (ours)
            DragSourceKind = code;
        // The mime data is the same for both kinds of drag; only DragSourceKind, set above, marks
        // one as begun in this program.
        QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        const bool taken = frame.Drag.Event(&drop);
        // Cleared again so that a later drop with `ours` false does not pass as this program's
        // own.
        DragSourceKind = 0;
        return taken;
    }
};

TEST_F(PocketFrameTest, ItsOwnRowMovesToTheRowItIsDroppedOn)
{
    Press(1);
    EXPECT_EQ(frame.Pocket->Selected, 0);
    EXPECT_TRUE(Drop(DragPocket, RowCentre(3)));
    // Row 3 is index 2, so A goes from index 0 to the end and the other two move up.
    EXPECT_EQ(PathsOf(frame.Pocket->Items), (Paths{"\\B.MP3", "\\C.MP3", "\\A.MP3"}));
    EXPECT_EQ(frame.SGPocket->Cells(0, 3), "\\A.MP3");
    // Below the last row: the last place.
    Press(1);
    // This point yields an index past the last element, which PocketDrop limits to 2; B moves from
    // first to last.
    EXPECT_TRUE(Drop(DragPocket, QPointF(20, frame.SGPocket->CellRect(0, 3).Bottom + 30)));
    EXPECT_EQ(PathsOf(frame.Pocket->Items), (Paths{"\\C.MP3", "\\A.MP3", "\\B.MP3"}));
    // On its own row: nothing changes.
    Press(2);
    EXPECT_TRUE(Drop(DragPocket, RowCentre(2)));
    EXPECT_EQ(PathsOf(frame.Pocket->Items), (Paths{"\\C.MP3", "\\A.MP3", "\\B.MP3"}));
}

TEST_F(PocketFrameTest, ARowOfARegisteredListComesInBeforeTheSelectedElement)
{
    Press(2);
    // Dropped on row 3, where C stands, yet the new element lands before the selected B: for a
    // foreign row the selection decides the place.
    EXPECT_TRUE(Drop(DragHourGrid, RowCentre(3)));
    EXPECT_EQ(copyOnlyFlags, std::vector<bool>{false}) << "a drag moves the row";
    EXPECT_EQ(PathsOf(frame.Pocket->Items),
              (Paths{"\\A.MP3", "\\HOUR1.MP3", "\\B.MP3", "\\C.MP3"}));
    EXPECT_EQ(PathsOf(list), Paths{"\\HOUR2.MP3"});
    // A second pocket reads the same file, which shows that the drop was saved and not merely kept
    // in memory.
    TPocket reread(frame.Pocket->File());
    reread.Read();
    EXPECT_EQ(reread.Items.size(), 4u) << "the file is written";
}

TEST_F(PocketFrameTest, OnlyDragsOfThisProgramFromKnownListsAreTaken)
{
    EXPECT_FALSE(Drop(DragHourGrid, RowCentre(1), false)) << "the same data from another program";
    // No source is registered for this code, unlike the hour grid's.
    EXPECT_FALSE(Drop(DragJingles, RowCentre(1)));
    EXPECT_FALSE(Drop(DragHourGrid, RowCentre(0))) << "the header row";
    // The fixture's destructor withdraws the source once more, which is harmless: erasing an
    // absent key does nothing.
    SetPocketSource(DragHourGrid, {});
    EXPECT_FALSE(PocketAccepts(DragHourGrid)) << "the list has gone";
    EXPECT_FALSE(Drop(DragHourGrid, RowCentre(1)));
    // Together with the unchanged count this shows that the refused drops did not reach the source
    // at all.
    EXPECT_TRUE(copyOnlyFlags.empty());
    EXPECT_EQ(frame.Pocket->Items.size(), 3u);
}

TEST_F(PocketFrameTest, AnEmptyPocketTakesADrop)
{
    while (!frame.Pocket->Items.empty()) {
        // Selected anew on each round, so the loop does not depend on what DeleteSelected leaves
        // selected.
        frame.Pocket->Selected = 0;
        frame.Pocket->DeleteSelected();
    }
    frame.ShowPocketList();
    EXPECT_EQ(frame.SGPocket->RowCount(), 2) << "one empty row under the header";
    EXPECT_TRUE(Drop(DragHourGrid, RowCentre(1)));
    EXPECT_EQ(PathsOf(frame.Pocket->Items), Paths{"\\HOUR1.MP3"});
}

TEST_F(PocketFrameTest, TakingTheSelectedElementForAPlaylist)
{
    Press(2);
    TMediaFileRec taken;
    ASSERT_TRUE(frame.GetSelectFile(taken));
    EXPECT_EQ(taken.Path.str(), "\\B.MP3");
    EXPECT_EQ(PathsOf(frame.Pocket->Items), (Paths{"\\A.MP3", "\\C.MP3"}));
    EXPECT_EQ(frame.SGPocket->RowCount(), 3);
    // B stood at index 1; once it is taken, C moves up into that index, and the two elements left
    // need three grid rows with the header.
    EXPECT_EQ(frame.Pocket->Selected, 1) << "the next row is selected";
}

}  // namespace

// The copy button toggles the mode that keeps taken elements, and its header label shows it:
// light green while on, silver to white while off.
TEST_F(PocketFrameTest, TheCopyButtonTogglesTheModeAndItsHeaderShowsIt)
{
    ASSERT_FALSE(frame.Pocket->CopyMode);
    EXPECT_EQ(frame.HDCopy->Gradient().StartColor(), clSilver);
    // click() flips the checkable button and emits clicked, so this runs the page's own handler
    // just as a user's click does.
    frame.SBCopy->click();
    EXPECT_TRUE(frame.Pocket->CopyMode);
    EXPECT_TRUE(frame.SBCopy->isChecked());
    EXPECT_EQ(frame.HDCopy->Gradient().StartColor(), 0xA0FFA0u);
    EXPECT_EQ(frame.HDCopy->Gradient().EndColor(), 0xE0FFE0u);
    frame.SBCopy->click();
    EXPECT_FALSE(frame.Pocket->CopyMode);
    EXPECT_EQ(frame.HDCopy->Gradient().StartColor(), clSilver);
    EXPECT_EQ(frame.HDCopy->Gradient().EndColor(), clWhite);
}
