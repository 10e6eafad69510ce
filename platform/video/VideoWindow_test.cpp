/*
 * Drives a real window with a generated clip of 20 pictures, 100 ms apart, and a clock that the
 * tests step by hand. Positions follow that clock and are compared at once, while pictures come
 * from the decoding thread in real time and have to be awaited. ServeUntil does the waiting and
 * runs the event loop, without which neither the wake-ups nor the present timer would reach the
 * window.
 */
#include "platform/video/VideoWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/audio/ToneFiles.h"
#include "platform/rtl/Clock.h"
#include "platform/testing/TempFolder.h"
#include "platform/video/VideoTestFiles.h"

namespace {

// Serves the interface thread's events until the condition holds (the pictures come from the
// decoding thread); false after half a minute, which only a decoder that hangs reaches.
template <class Condition>
bool ServeUntil(Condition done)
{
    // Measures real time, not the stepped clock, which would stand still during the wait.
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class VideoWindowTest : public ::testing::Test {
protected:
    VideoWindowTest()
    {
        EXPECT_EQ(WriteTestVideo(Video()), "");
        window.resize(441, 248);
    }
    std::filesystem::path Video() const { return folder.file("colours.avi"); }
    TempFolder folder;
    ManualClock clock;
    ScopedClock useClock{clock};
    // Declared last and so destroyed first: its decoding thread is joined before the clock and the
    // folder go.
    TVideoWindow window;
};

TEST_F(VideoWindowTest, ShowsThePictureOfThePositionSet)
{
    ASSERT_TRUE(window.RenderFile(Video()));
    EXPECT_TRUE(window.Rendered());
    EXPECT_NEAR(window.DurationMs(), 2000, 30);
    EXPECT_EQ(window.PositionMs(), 0);
    EXPECT_TRUE(ShowsTestPicture(window.Picture(), 0));

    window.SetPositionMs(1250);
    EXPECT_EQ(window.PositionMs(), 1250);
    // Picture 12 is on show from 1200 to 1300 ms, so a seek to 1250 lands on it.
    ASSERT_TRUE(ServeUntil([&] { return window.PictureTimeMs() == 1200; }));
    // What is painted on the panel, not only what was decoded.
    EXPECT_TRUE(ShowsTestPicture(window.grab().toImage(), 12));

    window.SetPositionMs(-100);
    EXPECT_EQ(window.PositionMs(), 0);
    window.SetPositionMs(99999);
    EXPECT_EQ(window.PositionMs(), window.DurationMs());
}

TEST_F(VideoWindowTest, RunsOnItsOwnClockWhilePlaying)
{
    ASSERT_TRUE(window.RenderFile(Video()));
    window.SetPositionMs(300);
    window.Play();
    clock.Advance(500);
    EXPECT_EQ(window.PositionMs(), 800);
    // 300 + 500 = 800. Several pictures fall due at once; the window skips to the latest that is
    // decoded, which may take more than one round.
    ASSERT_TRUE(ServeUntil([&] { return window.PictureTimeMs() == 800; }));
    EXPECT_TRUE(ShowsTestPicture(window.Picture(), 8));

    window.Stop();
    clock.Advance(500);
    EXPECT_EQ(window.PositionMs(), 800);
    window.Play();
    clock.Advance(5000);   // past the end: the last picture stays
    EXPECT_EQ(window.PositionMs(), window.DurationMs());
    ASSERT_TRUE(ServeUntil([&] { return window.PictureTimeMs() == 1900; }));
}

TEST_F(VideoWindowTest, AFileWithoutPicturesIsRefusedAndClearsThePanel)
{
    ASSERT_EQ(WriteToneFile(folder.file("tone.wav"), ToneParams{}), "");
    ASSERT_TRUE(window.RenderFile(Video()));
    // The first file meets a window still showing the clip, so the refusal must also take that
    // picture away.
    for (const auto& file : {folder.file("tone.wav"), folder.write("garbage.avi", std::string(3000, 'x')),
                             folder.file("missing.mpg")}) {
        EXPECT_FALSE(window.RenderFile(file)) << file;
        EXPECT_FALSE(window.Rendered());
        EXPECT_TRUE(window.Picture().isNull());
        // With no file open both calls return early, and the position stays at 0.
        window.SetPositionMs(500);
        window.Play();
        EXPECT_EQ(window.PositionMs(), 0);
        window.Stop();
    }
}

TEST_F(VideoWindowTest, DestroyedWhilePlayingOrSeekingItJoinsItsThread)
{
    for (int round = 0; round < 20; ++round) {
        auto other = std::make_unique<TVideoWindow>();
        ASSERT_TRUE(other->RenderFile(Video()));
        other->Play();
        // The targets run from 0 to 1900 ms across the rounds; odd rounds also serve events, so
        // windows go with different work pending.
        other->SetPositionMs(100 * round);
        if (round % 2)
            QCoreApplication::processEvents();
        clock.Advance(40);
        other.reset();
    }
    // Wake-ups still queued for the windows that went are dropped.
    QCoreApplication::processEvents();
}

}  // namespace
