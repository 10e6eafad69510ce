/*
 * Checks the three on-air views by opening them through their free functions and reading back grid
 * cells, drag state and colours. The windows, the theme, the pre-listen hook and the notice's area
 * are shared by the whole process, so the tests put back what they set before they end. A closed
 * window goes away through Qt's deferred deletion, so the tests flush those events before they
 * expect a null pointer. Time comes from a hand-driven clock where the five-minute period matters.
 */
#include "studio/onair/HourViews.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>

#include "platform/rtl/Clock.h"
#include "platform/ui/Grids.h"
#include "studio/onair/HourPlaylistView.h"


TEST(HourViews, PlayedFilesShowOneRowPerEntryAndOneEmptyRowForNone)
{
    // An empty history still gives two grid rows: the header at row 0 and one blank row at row 1.
    TAirBlockQueue queue;
    ShowPlayedFiles(queue);
    ASSERT_TRUE(PlayedFilesWindow());
    EXPECT_EQ(PlayedFilesWindow()->Grid->RowCount(), 2);
    EXPECT_EQ(PlayedFilesWindow()->Grid->Cells(1, 1), "");

    TMediaFileRec e;
    e.Artist = "Artist";
    e.Title = "Title";
    e.Mix.Length = 65.5f;
    e.Mix.MixOut = 0.5f;
    // The half in 46000.5 is noon, hence the start cell 12:00:00. The played length stops at the
    // mix point: 65.5 - 0.5 = 65 s, shown as 01:05.0.
    queue.AddToPlayedHistory(e, 46000.5);
    RefreshPlayedFiles(queue);
    TStringGrid& grid = *PlayedFilesWindow()->Grid;
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(0, 1), "12:00:00");
    EXPECT_EQ(grid.Cells(1, 1), "Artist");
    EXPECT_EQ(grid.Cells(2, 1), "Title");
    EXPECT_EQ(grid.Cells(3, 1), "01:05.0");
    PlayedFilesWindow()->close();
    // No event loop runs here, so the deferred delete posted by the close has to be delivered by
    // hand. Without it the window would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(PlayedFilesWindow(), nullptr);
}

TEST(HourViews, ABlocksContentIsNumberedAndMusicShowsItsIntro)
{
    std::vector<TMediaFileRec> elements(2);
    elements[0].Title = "Song";
    elements[0].Mix.Length = 200;
    elements[0].Mix.MixOut = 5;
    elements[0].Mix.Intro = 12;
    elements[1].Kind = etJingle;
    elements[1].Title = "Jingle";
    elements[1].Mix.Length = 8;
    elements[1].Mix.Intro = 3;
    // A null list opens no window at all, unlike an empty history, which opens one with a blank
    // row.
    ShowElementList(nullptr, "none");
    EXPECT_EQ(ElementListWindow(), nullptr);
    ShowElementList(&elements, "Содержание следующего музыкального часа");
    ASSERT_TRUE(ElementListWindow());
    TStringGrid& grid = *ElementListWindow()->Grid;
    EXPECT_EQ(ElementListWindow()->windowTitle(), QStringLiteral("Содержание следующего музыкального часа"));
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cells(0, 1), "1");
    EXPECT_EQ(grid.Cells(1, 1), "Song");
    // The playable length leaves out the tail after the mix point: 200 - 5 = 195 s, which is
    // 03:15.0.
    EXPECT_EQ(grid.Cells(3, 1), "03:15.0");
    EXPECT_EQ(grid.Cells(4, 1), "00:12");
    EXPECT_EQ(grid.Cells(0, 2), "2");
    // The jingle has an intro of 3 s, yet its cell stays empty, because only music rows show one.
    EXPECT_EQ(grid.Cells(4, 2), "");
    CloseElementList();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ElementListWindow(), nullptr);
}

TEST(HourViews, TheNoClockWarningShowsForFiveMinutesOrUntilClosed)
{
    ManualClock clock(46000.5);
    ScopedClock scope(clock);
    ArmNoHourWarning();
    CheckNoHourWarning();
    ASSERT_TRUE(NoHourWindow());
    clock.Advance(4 * 60 * 1000);
    CheckNoHourWarning();
    EXPECT_TRUE(NoHourWindow());
    // 240 s plus 61 s makes 301 s since arming, just over the 300 s period, so this check closes
    // the notice.
    clock.Advance(61 * 1000);
    CheckNoHourWarning();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(NoHourWindow(), nullptr);

    // The close button ends the period: the next checks of the hour show nothing.
    ArmNoHourWarning();
    CheckNoHourWarning();
    ASSERT_TRUE(NoHourWindow());
    clock.Advance(20);
    NoHourWindow()->CloseButton->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clock.Advance(20);
    CheckNoHourWarning();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(NoHourWindow(), nullptr);
}

TEST(HourViews, PlayedSongsDragIntoThePlaylistAndOtherKindsStayPut)
{
    TAirBlockQueue queue;
    TMediaFileRec spot;
    spot.Kind = etAdvRoll;
    spot.Title = "Spot";
    TMediaFileRec song;
    song.Kind = etJingle;
    song.Title = "Jingle";
    song.Artist = "Station";
    song.ChannelId = 7;
    queue.AddToPlayedHistory(spot, 46000.5);
    queue.AddToPlayedHistory(song, 46000.5);  // newest first: row 1
    std::vector<std::string> listened;
    PlayedFilesPreListen = [&](const TMediaFileRec& e) { listened.push_back(e.Title.str()); };
    ShowPlayedFiles(queue);
    TF_RunShow& window = *PlayedFilesWindow();

    // Row 2 is the older entry, the advertising spot. Its kind is not playable, so neither the
    // left nor the right button may have an effect.
    window.GridMouseDown(2, Qt::LeftButton);
    EXPECT_EQ(StudioDragSource, dsNone);
    EXPECT_EQ(PlayedFilesDragBlock(), nullptr);
    window.GridMouseDown(2, Qt::RightButton);
    EXPECT_TRUE(listened.empty());

    window.GridMouseDown(1, Qt::LeftButton);
    EXPECT_EQ(StudioDragSource, dsAdvertising);
    TAirBlockPtr block = PlayedFilesDragBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->KindByte(), abJingle);
    EXPECT_EQ(block->Name, "Jingle");
    EXPECT_EQ(block->SecondName, "Station");
    ASSERT_EQ(block->Elements.size(), 1u);
    // The history entry was on channel 7, but the block gets a copy without a channel, so that the
    // replay is not taken for the channel of the first airing.
    EXPECT_EQ(block->Elements[0].ChannelId, 0);
    EXPECT_EQ(PlayedFilesDragBlock(), nullptr);  // one drag, one block
    window.GridMouseDown(1, Qt::RightButton);
    EXPECT_EQ(listened, std::vector<std::string>{"Jingle"});

    // The drag source and the hook are global, and the hook holds a reference to the local list,
    // so both are reset before the test returns.
    StudioDragSource = dsNone;
    PlayedFilesPreListen = nullptr;
    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(HourViews, ElementsTakeTheColoursOfTheirKinds)
{
    std::array<uint32_t, 28> theme{};
    // Each theme entry holds its index plus one, so an expected colour names its slot: 15 for
    // music is theme[14].
    for (size_t i = 0; i < theme.size(); ++i)
        theme[i] = uint32_t(i + 1);
    SetHourViewsTheme(&theme);
    struct Case {
        uint16_t kind;
        TColor list;
        TColor kindColor;
    };
    for (const Case& c : std::vector<Case>{{etMusic, 15, 15},
                                           {etJingle, 16, 16},
                                           {etVoiceTrack, 21, 21},
                                           {etInfoRoll, 18, 18},
                                           {etEffect, 20, 20},
                                           {etUnderlay, 19, 19},
                                           {etAdvRoll, 22, 22},
                                           {etHook, 27, 27},
                                           {etBeginBlock, 11, 11},
                                           {etAddition, 25, 25},
                                           {etCommand, clWhite, 1}})
    {
        // Commands are the case where the two functions part: white in the list, but the first
        // theme colour as the kind colour.
        EXPECT_EQ(ElementListColor(c.kind), c.list) << c.kind;
        EXPECT_EQ(ElementKindColor(c.kind), c.kindColor) << c.kind;
    }
    SetHourViewsTheme(nullptr);
}

// The notice is part of the main window: it stays in its middle while the hour goes on, lies
// under any dialog opened over the window, and its close button closes it.
TEST(HourViews, TheNoClockNoticeStaysInTheMiddleOfTheMainWindowUntilClosed)
{
    ManualClock clock(46000.5);
    ScopedClock scope(clock);
    QWidget main;
    main.setGeometry(100, 100, 1000, 700);
    SetNoHourArea(&main);
    ArmNoHourWarning();
    CheckNoHourWarning();
    ASSERT_TRUE(NoHourWindow());
    TF_NoHour& notice = *NoHourWindow();
    EXPECT_FALSE(notice.isWindow());
    EXPECT_EQ(notice.parentWidget(), &main);
    // One pixel of difference is allowed, since centring on whole pixels may round either way.
    EXPECT_LE((notice.geometry().center() - main.rect().center()).manhattanLength(), 1);
    const QPoint first = notice.pos();
    for (int i = 0; i < 3; ++i) {
        // Three steps of 5 s stay well inside the five minutes, so the same notice object must
        // survive each check without moving.
        clock.Advance(5000);
        CheckNoHourWarning();
        QCoreApplication::processEvents();
        EXPECT_EQ(NoHourWindow(), &notice);
        EXPECT_EQ(notice.pos(), first);
    }
    notice.CloseButton->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(NoHourWindow(), nullptr);
    // The main window is a local of this test, so the notice's area must be cleared before it is
    // destroyed.
    SetNoHourArea(nullptr);
}
