/*
 * Drives the hour playlist frame through its public handlers, button clicks and a few real Qt
 * events, then checks the grid, the block queue and what reached the hooks. A fixture builds a
 * station, a queue of three songs and hooks that write their arguments into its members, so a
 * check reads either the queue or those records. The frame is created at the first Frame() call,
 * which lets a case change the queue or hooks beforehand. The drag source, the element list window
 * and the work monitor are shared by the whole program, so cases must leave them cleared. The last
 * case works without the fixture and plays two songs through a real player and on-air panel.
 */
#include "studio/onair/F_Playlist.h"

#include <gtest/gtest.h>

#include <optional>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/onair/HourClock.h"
#include "studio/onair/HourPlaylist.h"
#include "studio/onair/HourViews.h"
#include "studio/onair/OnAirPanel.h"
#include "studio/onair/OnAirTestStation.h"
#include "studio/shell/StudioMonitor.h"

namespace {

// The default length of 100 s is part of the expected times: with the clock at 09:59:00 the second
// block starts at 10:00:40.
TMediaFileRec Song(const std::string& path, const std::string& artist, double length = 100)
{
    TMediaFileRec e;
    // Cases that need another kind, such as a jingle or an underlay, overwrite this after the
    // element is in its block.
    e.Kind = etMusic;
    e.Path = path;
    e.Artist = artist;
    e.Title = "Title " + artist;
    e.Mix.Length = float(length);
    return e;
}

// The block and its single element carry the same title and artist, so Artists() can identify a
// block by its first element.
TAirBlockPtr SongBlock(const std::string& path, const std::string& artist)
{
    TAirBlockPtr block = NewAirBlock(abSong, "Title " + artist, artist);
    block->Elements.push_back(Song(path, artist));
    return block;
}

// An advertising block of one spot that waits until the moment given.
TAirBlockPtr DueAdvert(double waitUntil)
{
    TAirBlockPtr advert = NewAirBlock(abAdvert, "Adv", "");
    advert->Elements.push_back(Song("\\SPOT.WAV", ""));
    // Moments are counted in days, so callers add 1.0 / 1440 for a minute and 20.0 / 86400 for
    // twenty seconds.
    advert->WaitUntil = waitUntil;
    return advert;
}

class PlaylistFrameTest : public ::testing::Test {
protected:
    // The hooks capture the fixture and read its members when they are called, so a case may set a
    // member such as selected after the frame exists.
    PlaylistFrameTest()
    {
        clock.Current.Date = EncodeDate(2026, 12, 14);
        clock.Current.Hour = 9;
        clock.Next.Date = EncodeDate(2026, 12, 14);
        // The next hour is 11 and not 10; the next-clock case has to add its rows to hour 11 to
        // find them.
        clock.Next.Hour = 11;
        for (const char* artist : {"A", "B", "C"})
            queue.Queue.push_back(SongBlock(std::string("\\") + artist + ".WAV", artist));
        // Only the number of entries is kept for each send, which is enough to see both how often
        // and how much was sent.
        hooks.SendPlaylist = [this](const std::vector<TPlaylistOutputEntry>& entries) { sent.push_back(entries.size()); };
        hooks.SelectedSong = [this](bool fromGuide) {
            guideAsked = fromGuide;
            // With nothing selected the hook hands over no block, as a panel without a selection
            // would.
            return selected ? SongBlock(selected->Path.str(), selected->Artist.str()) : nullptr;
        };
        // An underlay comes back for every source, so a drop from effects or jingles is also
        // expected to insert an underlay; the source itself is checked through panelSource.
        hooks.PanelBlock = [this](int source) {
            panelSource = source;
            TAirBlockPtr block = NewAirBlock(abUnderlay, "Bed", "");
            block->Elements.push_back(Song("\\BED.WAV", ""));
            block->Elements.back().Kind = etUnderlay;
            return block;
        };
        // A fresh block is returned even when a target is given, so the path where the minilist
        // merges into its target is not taken here.
        hooks.InfoBlock = [this](TAirBlock* target) {
            infoTargets.push_back(target);
            TAirBlockPtr block = NewAirBlock(abInfo, "News", "");
            block->Elements.push_back(Song("\\NEWS.WAV", ""));
            return block;
        };
        hooks.PreListen = [this](const TMediaFileRec& e, int mode) { listened.emplace_back(e.Path.str(), mode); };
        hooks.OpenTransitionEditor = [this](int row, bool whole) { editor.emplace_back(row, whole); };
        hooks.ViewModeChanged = [this](int mode) { savedMode = mode; };
    }

    ~PlaylistFrameTest() override
    {
        // The frame goes first and explicitly: sent, editor and the other records are declared
        // after it and would otherwise be destroyed before it, while its hooks still refer to
        // them.
        frame.reset();
        CloseElementList();
        // No event loop runs between cases, so objects waiting for a deferred deletion go only
        // when these events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The drag source is global; a value left by a cancelled drop would leak into the next
        // case.
        StudioDragSource = dsNone;
    }

    // The frame gets a copy of the hooks at this first call. Later changes must go to the frame's
    // own Hooks, not to the fixture's.
    TF_Playlist& Frame()
    {
        if (!frame) {
            frame = std::make_unique<TF_Playlist>(playlist, hooks);
            frame->resize(400, 300);
            frame->show();
            // Showing and processing the events gives the grid its real size before cells, column
            // widths or mouse positions are checked.
            QCoreApplication::processEvents();
        }
        return *frame;
    }

    // A block without elements is listed by its name. Adverts, underlays and information blocks
    // have an element with an empty artist here, so they appear as an empty string.
    std::vector<std::string> Artists() const
    {
        std::vector<std::string> artists;
        for (const TAirBlockPtr& block : queue.Queue)
            artists.push_back(block->Elements.empty() ? block->Name.str() : block->Elements.front().Artist.str());
        return artists;
    }

    // The declaration order matters: clock and playlist are built on the station and the queue,
    // and members are destroyed in reverse order.
    TOnAirTestStation station;
    TAirBlockQueue queue;
    THourClock clock{station.host};
    THourPlaylist playlist{station.host, queue, clock, nullptr};
    TPlaylistViewHooks hooks;
    std::unique_ptr<TF_Playlist> frame;
    std::vector<size_t> sent;
    std::optional<TMediaFileRec> selected;
    bool guideAsked = false;
    // -1 means that no panel was asked for a block, which is how a refused drop is recognised.
    int panelSource = -1;
    std::vector<TAirBlock*> infoTargets;
    std::vector<std::pair<std::string, int>> listened;
    std::vector<std::pair<int, bool>> editor;
    int savedMode = -1;
    ScriptedDialogService dialogs;
    // Must follow dialogs, which it refers to; the questions asked by the frame then show up in
    // dialogs.asked().
    ScopedDialogService dialogScope{dialogs};
};

}  // namespace

TEST_F(PlaylistFrameTest, ShowsOneRowPerBlockAndTheClosingRowAndSendsThePlaylist)
{
    TF_Playlist& f = Frame();
    // Three blocks and the closing row make four; the closing row has no number and is not part of
    // the three entries sent to the output modules.
    ASSERT_EQ(f.SGPList->RowCount(), 4);
    EXPECT_EQ(f.SGPList->Cells(0, 0), "1");
    EXPECT_EQ(f.SGPList->Cells(2, 1), "B\nTitle B");
    EXPECT_EQ(f.SGPList->Cells(0, 3), "");
    EXPECT_EQ(f.SGPList->ColWidths(0), 50);
    EXPECT_EQ(f.SGPList->ColWidths(1), 24);
    EXPECT_GT(f.SGPList->ColWidths(2), 200);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), 3u);
}

TEST_F(PlaylistFrameTest, ARefreshPassesItsControlPointsInOrderAndTimesThePreparedCommands)
{
    TF_Playlist& f = Frame();
    // The scheduler prepares an advertising block that starts the list and an information
    // block whose command is a number that keeps its length.
    TAirBlock advert;
    TAirBlock info;
    // Both commands start at 9 s so that a change is visible: ":Run" drops to 0.1 s, while the
    // numeric "3" stays at 9.
    for (auto [block, path] : {std::pair{&advert, ":Run"}, std::pair{&info, "3"}}) {
        TMediaFileRec command;
        command.Kind = etCommand;
        command.Path = path;
        command.Mix.Length = 9;
        block->Elements.push_back(command);
    }
    std::string recheckedAt;
    f.Hooks.PreparedBlocks = [&] { return std::array<TAirBlock*, 2>{&advert, &info}; };
    // Stores the control point that is current at the moment of the call, which pins the schedule
    // recheck to step 6 of the rebuild.
    f.Hooks.RecheckSchedule = [&] { recheckedAt = StudioMonitor.CurrentControlPoint; };
    // Building the frame has already passed control points; they are dropped so that the list
    // holds one rebuild only.
    ClearStudioMonitor();
    f.RefreshPlayList();

    std::vector<std::string> passed;
    // The monitor keeps the newest point first, so walking it backwards gives the order in which
    // they were passed.
    for (auto it = StudioMonitor.ControlPoints.rbegin(); it != StudioMonitor.ControlPoints.rend(); ++it)
        passed.push_back(it->Text);
    EXPECT_EQ(passed, (std::vector<std::string>{"PlayList.1", "PlayList.2", "PlayList.3", "PlayList.4", "PlayList.5",
                                                "PlayList.6", "PlayList.7", "PlayList.8", "PlayList.Create",
                                                "PlayList.CreateOK"}));
    EXPECT_EQ(recheckedAt, "PlayList.6");
    EXPECT_FLOAT_EQ(advert.Elements[0].Mix.Length, 0.1f);
    EXPECT_FLOAT_EQ(info.Elements[0].Mix.Length, 9);

    // A rebuild that fails on its way leaves the step it failed in as the current point.
    f.Hooks.SendPlaylist = [](const std::vector<TPlaylistOutputEntry>&) { throw std::runtime_error("peer gone"); };
    EXPECT_THROW(f.RefreshPlayList(), std::runtime_error);
    // The send happens between "PlayList.Create" and "PlayList.CreateOK", so the exception leaves
    // the former as the current point.
    EXPECT_EQ(StudioMonitor.CurrentControlPoint, "PlayList.Create");
    ClearStudioMonitor();
}

TEST_F(PlaylistFrameTest, TheModeButtonCyclesTheTimeColumnAndSavesTheMode)
{
    TF_Playlist& f = Frame();
    f.SBChangeMode->click();
    f.SBChangeMode->click();
    EXPECT_EQ(f.ViewMode(), 2);
    EXPECT_EQ(savedMode, 2);
    EXPECT_TRUE(queue.ViewChanged);
    // 09:59:00 now, the second block starts after the first's 100 s.
    EXPECT_EQ(f.SGPList->Cells(0, 1), "2\n10:00:40");
    // The modes run from 0 to 4: from 2, three more clicks give 3, 4 and then 0 again.
    for (int i = 0; i < 3; ++i)
        f.SBChangeMode->click();
    EXPECT_EQ(f.ViewMode(), 0);
}

TEST_F(PlaylistFrameTest, HoldingWithCtrlHoldsTheRangeAndTheHeldSongSurvivesTheNextClock)
{
    TF_Playlist& f = Frame();
    // The modifier is remembered from the press, because the later click on the hold button
    // carries none.
    f.GridMouseDown(2, 1, Qt::LeftButton, Qt::ControlModifier);
    f.GridMouseUp();
    EXPECT_TRUE(f.FirstRowNotHeld());
    f.SBHoldNext->click();
    EXPECT_FALSE(f.FirstRowNotHeld());
    EXPECT_TRUE(queue.Queue[0]->Kind & kBlockHeld);
    EXPECT_TRUE(queue.Queue[1]->Kind & kBlockHeld);
    EXPECT_FALSE(queue.Queue[2]->Kind & kBlockHeld);
    // Going to the next clock removes the blocks that are not held: C leaves, A and B stay.
    playlist.ClearPlayList();
    EXPECT_EQ(Artists(), (std::vector<std::string>{"A", "B"}));
    // Shift selects the range as Ctrl does, and since its blocks are already held, the same button
    // now releases them.
    f.GridMouseDown(2, 1, Qt::LeftButton, Qt::ShiftModifier);
    f.SBHoldNext->click();
    EXPECT_FALSE(queue.Queue[0]->Kind & kBlockHeld);
    EXPECT_FALSE(queue.Queue[1]->Kind & kBlockHeld);
}

TEST_F(PlaylistFrameTest, DroppingAQueuedSongAsksAndNoLeavesTheQueueAlone)
{
    TF_Playlist& f = Frame();
    // The artist differs and the path differs from the queued one only in case, so the match is
    // made by path and ignores case.
    selected = Song("\\b.wav", "Other");
    dialogs.Answer(mrNo);
    StudioDragSource = dsLibrary;
    f.DropOnRow(0);
    EXPECT_EQ(Artists(), (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    // The question counts positions from 1, so the song in row 1 is named as position 2.
    EXPECT_NE(dialogs.asked()[0].message.text.find("позиция 2"), std::string::npos);
    // The drag ends even when the answer is no.
    EXPECT_EQ(StudioDragSource, dsNone);

    dialogs.Answer(mrYes);
    StudioDragSource = dsGuide;
    f.DropOnRow(1);
    EXPECT_TRUE(guideAsked);
    // After a yes the song goes in at the drop row and the queued copy stays where it was.
    EXPECT_EQ(Artists(), (std::vector<std::string>{"A", "Other", "B", "C"}));

    // A new song goes in without a question; past the last row means the end.
    selected = Song("\\NEW.WAV", "New");
    StudioDragSource = dsLibrary;
    f.DropOnRow(99);
    EXPECT_EQ(Artists().back(), "New");
    // Still two questions, so the new song raised none.
    EXPECT_EQ(dialogs.asked().size(), 2u);
}

TEST_F(PlaylistFrameTest, BlocksMoveByDragAndTheLastOneStaysLastBelowTheGrid)
{
    TF_Playlist& f = Frame();
    f.GridMouseDown(2, 0, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(StudioDragSource, dsPlaylist);
    // The row is the block's index after the move: A taken out of A, B, C and put at 2 gives B, C,
    // A.
    f.DropOnRow(2);
    EXPECT_EQ(Artists(), (std::vector<std::string>{"B", "C", "A"}));
    f.GridMouseDown(2, 2, Qt::LeftButton, Qt::NoModifier);
    // Row 4 lies past the closing row; the last block must be neither lost nor moved.
    f.DropOnRow(4);
    EXPECT_EQ(Artists(), (std::vector<std::string>{"B", "C", "A"}));
    // A negative row cancels; a drag from the advertising page's block rows is refused.
    f.GridMouseDown(2, 0, Qt::LeftButton, Qt::NoModifier);
    f.DropOnRow(-1);
    StudioDragSource = dsAdvRows;
    f.DropOnRow(0);
    EXPECT_EQ(Artists(), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(panelSource, -1);
}

TEST_F(PlaylistFrameTest, PanelsHandTheirBlocksToTheDropRowAndTheUnderlayButtonToTheTop)
{
    TF_Playlist& f = Frame();
    StudioDragSource = dsEffects;
    f.DropOnRow(1);
    EXPECT_EQ(panelSource, dsEffects);
    EXPECT_EQ(Artists(), (std::vector<std::string>{"A", "", "B", "C"}));
    // The button inserts at the top whatever row the effects block went into before.
    f.SBGetPlayBack->click();
    EXPECT_EQ(panelSource, dsUnderlays);
    EXPECT_EQ(queue.Queue[0]->KindByte(), abUnderlay);
    EXPECT_EQ(queue.Queue.size(), 5u);
}

TEST_F(PlaylistFrameTest, TheDeleteButtonFollowsTheSelection)
{
    // The advert waits for a moment one minute ahead, and EnableDeleteAdvBlock is off by default,
    // so it may not be deleted.
    queue.Queue.push_back(DueAdvert(station.clock.NowDateTime() + 1.0 / 1440));
    TF_Playlist& f = Frame();
    f.GridMouseDown(2, 3, Qt::LeftButton, Qt::NoModifier);
    f.GridMouseUp();
    EXPECT_FALSE(f.SBDelete->isEnabled());
    // Calls the handler directly, past the disabled button, to show that the handler refuses as
    // well.
    f.SBDeleteClick();
    EXPECT_EQ(queue.Queue.size(), 4u);
    f.GridMouseDown(2, 4, Qt::LeftButton, Qt::NoModifier);  // the closing row
    EXPECT_FALSE(f.SBDelete->isEnabled());
    EXPECT_FALSE(f.SBHoldNext->isEnabled());
    f.GridMouseDown(2, 1, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(f.SBDelete->isEnabled());
    f.SBDelete->click();
    EXPECT_EQ(Artists(), (std::vector<std::string>{"A", "C", ""}));
    // Deleting must also mark the on-air side as changed, not just the view.
    EXPECT_TRUE(queue.OnAirChanged);
}

TEST_F(PlaylistFrameTest, TheImageOfAnAdvertBlockShowsItsContentWhileTheButtonIsHeld)
{
    TAirBlockPtr advert = NewAirBlock(abAdvert, "Adv", "");
    advert->Elements.push_back(Song("\\SPOT1.WAV", "Spot 1", 30));
    advert->Elements.push_back(Song("\\SPOT2.WAV", "Spot 2", 20));
    queue.Queue.insert(queue.Queue.begin(), std::move(advert));
    TF_Playlist& f = Frame();
    // Column 1 is the image. A press on it opens the content of an advert and starts no drag,
    // hence the dsNone check below.
    f.GridMouseDown(1, 0, Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(ElementListWindow());
    EXPECT_EQ(ElementListWindow()->windowTitle(), QStringLiteral("Содержимое рекламного блока"));
    // Two spots and one row above them.
    EXPECT_EQ(ElementListWindow()->Grid->RowCount(), 3);
    EXPECT_EQ(StudioDragSource, dsNone);
    f.GridMouseUp();
    // The window is deleted later, not at once, so it is still found until these events are sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ElementListWindow(), nullptr);
    // The image of a song starts a drag like the rest of the row.
    f.GridMouseDown(1, 1, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(ElementListWindow(), nullptr);
    EXPECT_EQ(StudioDragSource, dsPlaylist);
    f.GridMouseUp();
    EXPECT_EQ(StudioDragSource, dsNone);
}

TEST_F(PlaylistFrameTest, RightButtonPreListensAndDoubleClickOpensTheTransitionEditor)
{
    TAirBlockPtr jingle = NewAirBlock(abJingle, "J", "");
    jingle->Elements.push_back(Song("\\J.WAV", ""));
    jingle->Elements.back().Kind = etJingle;
    queue.Queue.push_back(std::move(jingle));
    TF_Playlist& f = Frame();
    f.GridMouseDown(2, 1, Qt::RightButton, Qt::NoModifier);
    f.GridMouseDown(2, 3, Qt::RightButton, Qt::NoModifier);
    // Adds nothing to the list, so two entries remain from three right clicks.
    f.GridMouseDown(0, 0, Qt::RightButton, Qt::NoModifier);  // the time column is not for clicks
    EXPECT_EQ(listened, (std::vector<std::pair<std::string, int>>{{"\\B.WAV", 1}, {"\\J.WAV", 10}}));
    f.GridMouseDown(2, 2, Qt::LeftButton, Qt::NoModifier);
    f.GridDoubleClick();
    // Ctrl at the press limits the editor to the block's first element, which arrives as false;
    // without it the whole block is meant.
    f.GridMouseDown(2, 0, Qt::LeftButton, Qt::ControlModifier);
    f.GridDoubleClick();
    EXPECT_EQ(editor, (std::vector<std::pair<int, bool>>{{2, true}, {0, false}}));
    // The press before a double click had started a drag, and the double click must take it back.
    EXPECT_EQ(StudioDragSource, dsNone);
}

TEST_F(PlaylistFrameTest, TheNextClockButtonShowsTheNextHourWhileHeld)
{
    station.AddRows(EncodeDate(2026, 12, 14), 11, {{0, "\\N1.WAV", "First", "Artist", 180}, {5, "\\J.WAV", "Jingle", "", 8}});
    TF_Playlist& f = Frame();
    // Emits the signals directly, so the window can be checked between the press and the release.
    f.SBNextClock->pressed();
    ASSERT_TRUE(ElementListWindow());
    EXPECT_EQ(ElementListWindow()->windowTitle(), QStringLiteral("Содержание следующего музыкального часа"));
    EXPECT_EQ(ElementListWindow()->Grid->RowCount(), 3);
    // The first element is in row 1, since row 0 is the heading; that makes three rows for two
    // elements.
    EXPECT_EQ(ElementListWindow()->Grid->Cells(1, 1), "First");
    f.SBNextClock->released();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ElementListWindow(), nullptr);
}

TEST_F(PlaylistFrameTest, AttachedToItsPlaceTheFrameFollowsThePlaylistTick)
{
    QFrame place;
    place.resize(420, 500);
    // The place owns this frame, not the fixture, and it is destroyed at the end of the case while
    // the queue and playlist still exist.
    TF_Playlist* f = AttachHourPlaylistView(place, playlist, hooks);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->parentWidget(), &place);
    playlist.SourceCaption = "Список 10";
    queue.Queue.push_back(SongBlock("\\D.WAV", "D"));
    // The block was put straight into the queue, so the change is flagged by hand for the tick to
    // pick up.
    queue.MarkViewChanged();
    // Attaching may already have sent a playlist; after clearing, exactly one send of four entries
    // is expected from the tick.
    sent.clear();
    playlist.TimerTick();
    EXPECT_EQ(f->SGPList->RowCount(), 5);
    EXPECT_EQ(f->PanShList->text(), QStringLiteral("Список 10"));
    EXPECT_EQ(sent, std::vector<size_t>{4});
    EXPECT_TRUE(queue.Prepare);
}

TEST_F(PlaylistFrameTest, ARealDropBelowTheRowsAppendsTheBlock)
{
    TF_Playlist& f = Frame();
    StudioDragSource = dsJingles;
    // Stays empty: the frame learns what is dragged from StudioDragSource, not from the mime data.
    QMimeData mime;
    QWidget* viewport = f.SGPList->viewport();
    // Two pixels above the bottom edge, which is below the last row at this frame size, so the
    // drop means the end of the list.
    const QPointF below(100, viewport->height() - 2);
    QDragEnterEvent enter(below.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(below, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_EQ(panelSource, dsJingles);
    EXPECT_EQ(queue.Queue.back()->KindByte(), abUnderlay);
    EXPECT_EQ(queue.Queue.size(), 4u);
}

TEST_F(PlaylistFrameTest, HotKeysPutTheSelectedPanelBlockAtTheSelectedRow)
{
    TF_Playlist& f = Frame();
    f.GridMouseDown(2, 2, Qt::LeftButton, Qt::NoModifier);
    f.GridMouseUp();
    f.HotKeyGetInfoBlock();
    EXPECT_EQ(infoTargets, std::vector<TAirBlock*>{nullptr})
        << "a hot key gives a block of its own";
    EXPECT_EQ(queue.Queue[2]->KindByte(), abInfo);
    f.HotKeyGetPlayBack();
    EXPECT_EQ(panelSource, dsUnderlays);
    EXPECT_EQ(queue.Queue.size(), 5u);
    // Both inserted blocks read as an empty string, so this shows that they stand between B and C
    // but not which of them comes first.
    EXPECT_EQ(Artists(), (std::vector<std::string>{"A", "B", "", "", "C"}));
}

TEST_F(PlaylistFrameTest, AMinilistDroppedOnARowHasThatBlockAsItsTarget)
{
    TF_Playlist& f = Frame();
    // Taken before the drop, because the inserted block pushes this one from row 1 to row 2.
    TAirBlock* second = queue.Queue[1].get();
    StudioDragSource = dsInfoBlocks;
    f.DropOnRow(1);
    ASSERT_EQ(infoTargets, std::vector<TAirBlock*>{second});
    EXPECT_EQ(queue.Queue[1]->KindByte(), abInfo) << "the block given back goes in at the row";
    StudioDragSource = dsInfoBlocks;
    f.DropOnRow(int(queue.Queue.size()));
    EXPECT_EQ(infoTargets.back(), nullptr) << "below the list there is no target";
}

TEST_F(PlaylistFrameTest, TheFirstRowBlinksInTheWarningColoursBeforeADueAdvert)
{
    // The moment is fixed before the clock is moved to a full second, so the advert is slightly
    // less than 20 s ahead at the first check.
    queue.Queue.push_front(DueAdvert(station.clock.NowDateTime() + 20.0 / 86400));
    TF_Playlist& f = Frame();
    // On the blink's on phase (the first half of every second).
    station.clock.Advance(1000 - station.clock.TickMs() % 1000);
    f.BlinkExecute();
    EXPECT_EQ(f.BlinkStateNow(), 0);  // 20 s ahead
    station.clock.Advance(6000);
    f.BlinkExecute();
    // Six seconds later less than 14 s remain, which is inside the warning time.
    EXPECT_EQ(f.BlinkStateNow(), 2);
    station.clock.Advance(500);
    f.BlinkExecute();
    EXPECT_EQ(f.BlinkStateNow(), 0);  // the off phase
    station.clock.Advance(500);
    hooks.BlinkInputs = [](TBlinkInputs& in) { in.RelayForced = true; };
    // The frame holds its own copy of the hooks, so setting the fixture's alone would change
    // nothing.
    f.Hooks.BlinkInputs = hooks.BlinkInputs;
    f.BlinkExecute();
    // The advert is still due in this on phase, so a forced relay takes precedence over its
    // warning.
    EXPECT_EQ(f.BlinkStateNow(), 3);
}

// Checks that start times follow the real playing position, not just the sum of the block lengths.
TEST(PlaylistFrameOnAir, TheFirstRowStartsWhenTheElementOnAirReachesItsMixPoint)
{
    const double day = EncodeDate(2026, 12, 14);
    TOnAirTestStation station(day + 10.0 / 24);
    station.AddWeekAir(0, 0, "Day");
    const std::string first = station.MusicTone("FIRST.WAV", 6.0, 0, 8000, 8000);
    const std::string second = station.MusicTone("SECOND.WAV", 4.0, 1, 8000, 8000);
    // The first song is 6 s long with a mix-out of 1 s, the second 4 s without one.
    station.AddRows(day, 10, {{0, first, "first", "A", 6.0, 1.0}, {0, second, "second", "B", 4.0}});
    TZMPlayer player;
    player.SetSampleRate(8000);
    ASSERT_TRUE(player.SelectDevice("memory"));
    ASSERT_EQ(player.OpenOutput(), 0);
    TAirBlockQueue queue{&player};
    THourClock clock{station.host};
    THourPlaylist playlist{station.host, queue, clock, &player};
    TOnAirPanel panel(station.host, queue, player);
    // Must be set before the clock runs, since this is what loads the hour's rows into the
    // playlist.
    clock.OnNewHour = [&](bool loadExtras) { playlist.RunNewClock(loadExtras); };
    panel.Attach(&playlist, &clock);
    panel.Init(true);
    clock.Run();
    QFrame place;
    place.resize(400, 300);
    TF_Playlist* frame = AttachHourPlaylistView(place, playlist);
    // One step is 20 ms; the playlist ticks only when the clock says so, the panel at every step.
    auto tick = [&] {
        station.clock.Advance(20);
        if (clock.Tick())
            playlist.TimerTick();
        panel.Tick();
    };
    // Waits until the first song's element has left its block for the player and one block
    // remains, for at most 100 steps or 2 s; if that never happens, the size check may stop the
    // case.
    for (int i = 0; i < 100 && !(queue.OnAir && queue.OnAir->Elements.empty() && queue.Queue.size() == 1); ++i)
        tick();
    ASSERT_EQ(queue.Queue.size(), 1u);
    for (int i = 0; i < 50; ++i)  // one second of the first song
        tick();
    // Refreshes the view at the present position, as the clock's last tick may lie some steps
    // back.
    playlist.TimerTick();
    const TPlaylistView& view = frame->View();
    ASSERT_EQ(view.Rows.size(), 2u);
    // 6 s long, 1 s mix-out: about 5 s from its start, of which about a second has played.
    EXPECT_NEAR(view.Rows[0].StartOffset, 4.0, 0.4);
    // The closing row shows the end of the list: about 4 s until the second song starts plus its 4
    // s.
    EXPECT_NEAR(view.Rows[1].StartOffset, 8.0, 0.4);
    panel.Bye();
    player.CloseOutput();
}
