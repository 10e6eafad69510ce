/*
 * Drives the video page through its window and both of its ticks. One test opens, re-places and
 * closes the window by changing the global settings and calling Init again. The other plays a
 * generated clip and reads the picture back from the preview label. The ticks are called by hand,
 * the page's first and then the window's.
 */
#include "studio/video/F_Video.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "platform/rtl/Clock.h"
#include "platform/testing/TempFolder.h"
#include "platform/video/VideoTestFiles.h"
#include "platform/video/VideoWindow.h"
#include "shared/media/MediaFileRec.h"
#include "studio/shell/StudioSettings.h"

namespace {

class VideoPageTest : public ::testing::Test {
protected:
    VideoPageTest()
    {
        // The settings are global, so the destructor puts them back; otherwise these values would
        // reach later tests in the same process.
        saved = StudioSettings;
        StudioSettings.EnableVideo = true;
        StudioSettings.VideoMode = 0;
        StudioSettings.VideoMonitor = 5;
        page.resize(300, 400);
    }
    ~VideoPageTest() override { StudioSettings = saved; }
    TStudioSettings saved;
    TempFolder folder;
    ManualClock clock;
    // Declared before the page, so the page is built after the clock is in place and destroyed
    // before it is taken away.
    ScopedClock useClock{clock};
    TF_Video page;
};

TEST_F(VideoPageTest, TheSettingOpensAndClosesTheWindowOnTheLastMonitor)
{
    page.Init();
    ASSERT_NE(page.Player(), nullptr);
    // One monitor here: full screen becomes a window with a title bar on that monitor.
    EXPECT_EQ(page.Player()->Mode(), 2);
    EXPECT_EQ(page.Player()->Monitor(), 0);
    EXPECT_FALSE(page.Player()->windowFlags() & Qt::FramelessWindowHint);

    StudioSettings.VideoMode = 1;
    StudioSettings.VideoW_X = 30;
    StudioSettings.VideoW_Y = 40;
    StudioSettings.VideoW_W = 320;
    StudioSettings.VideoW_H = 180;
    page.Init();
    EXPECT_EQ(page.Player()->Mode(), 1);
    EXPECT_TRUE(page.Player()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(page.Player()->GetVideoRect(), QRect(30, 40, 320, 180));

    StudioSettings.EnableVideo = false;
    page.Init();
    EXPECT_EQ(page.Player(), nullptr);
}

TEST_F(VideoPageTest, TheVideoOnAirIsShownAndCopiedIntoThePreview)
{
    const std::filesystem::path file = folder.file("clip.avi");
    ASSERT_EQ(WriteTestVideo(file), "");
    TMediaFileRec onAir;
    onAir.Path = file.string();
    onAir.ChannelId = 7;
    onAir.Mix.Length = 2;
    bool playing = true;
    // The lambda holds playing and onAir by reference, so changing them later changes what the
    // next tick is told.
    page.OnAirPosition = [&](TMediaFileRec& element, double& position) {
        element = onAir;
        position = 0;
        return playing;
    };
    page.Init();
    ASSERT_NE(page.Player(), nullptr);
    page.Tick();
    page.Player()->TimerTick();
    TVideoPlayerCore& core = page.Player()->Core();
    EXPECT_EQ(core.Current(), 0);
    EXPECT_TRUE(core.Slot(0).Ready);
    EXPECT_TRUE(page.Player()->Surface(0).Playing());
    ASSERT_FALSE(page.ImgPreview->pixmap().isNull());
    // The picture on show when the copy was made: the first one, or the one of the sound's
    // position once the decoding thread has caught up.
    const QImage preview = page.ImgPreview->pixmap().toImage();
    EXPECT_TRUE(ShowsTestPicture(preview, 0) || ShowsTestPicture(preview, 1));

    // Nothing on air: the window goes black.
    playing = false;
    // The swap brings in the standby surface, which has no file, and clears surface 0, so both
    // checks below hold.
    page.Tick();
    EXPECT_EQ(core.FileName(), "");
    EXPECT_FALSE(page.Player()->Surface(0).Rendered());
}

}  // namespace
