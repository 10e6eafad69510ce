#include "studio/onair/HourViews.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>

#include "platform/rtl/Clock.h"
#include "platform/ui/Grids.h"


TEST(HourViews, PlayedFilesShowOneRowPerEntryAndOneEmptyRowForNone)
{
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
    queue.AddToPlayedHistory(e, 46000.5);
    RefreshPlayedFiles(queue);
    TStringGrid& grid = *PlayedFilesWindow()->Grid;
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(0, 1), "12:00:00");
    EXPECT_EQ(grid.Cells(1, 1), "Artist");
    EXPECT_EQ(grid.Cells(2, 1), "Title");
    EXPECT_EQ(grid.Cells(3, 1), "01:05.0");
    PlayedFilesWindow()->close();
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
    ShowElementList(nullptr, "none");
    EXPECT_EQ(ElementListWindow(), nullptr);
    ShowElementList(&elements, "Содержание следующего музыкального часа");
    ASSERT_TRUE(ElementListWindow());
    TStringGrid& grid = *ElementListWindow()->Grid;
    EXPECT_EQ(ElementListWindow()->windowTitle(), QStringLiteral("Содержание следующего музыкального часа"));
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cells(0, 1), "1");
    EXPECT_EQ(grid.Cells(1, 1), "Song");
    EXPECT_EQ(grid.Cells(3, 1), "03:15.0");
    EXPECT_EQ(grid.Cells(4, 1), "00:12");
    EXPECT_EQ(grid.Cells(0, 2), "2");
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
