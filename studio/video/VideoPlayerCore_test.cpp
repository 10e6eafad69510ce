/*
 * Checks the core, the placement rules and the follower without any window or decoder. FakeSurface
 * records what the core asks of it, and a test ends a connection by setting done and then calling
 * Tick, as the core learns of it only there. Time is just the number passed to Tick, so nothing
 * waits. In the fixture a is surface 0, which takes the first file, and b is surface 1.
 */
#include "studio/video/VideoPlayerCore.h"

#include <gtest/gtest.h>

#include "shared/media/MediaFileRec.h"

namespace {

// A surface whose connection ends when the test says so.
class FakeSurface : public TVideoSurface {
public:
    void Connect(const std::string& file) override
    {
        connects.push_back(file);
        // A new connection is pending again, so a test has to set done once for each Connect.
        done = false;
    }
    bool ConnectDone(std::string& out) override
    {
        out = error;
        return done;
    }
    void Clear() override
    {
        ++clears;
        playing = false;
        position = 0;
    }
    void Play() override { playing = true; }
    void Pause() override { playing = false; }
    void Stop() override { playing = false; }
    int64_t DurationMs() const override { return duration; }
    int64_t PositionMs() const override { return position; }
    void SetPositionMs(int64_t ms) override
    {
        position = ms;
        // Kept apart from position so that a test can tell no seek from a seek to the same place.
        seeks.push_back(ms);
    }
    void SetShown(bool value) override { shown = value; }
    void Raise() override {}

    std::vector<std::string> connects;
    std::vector<int64_t> seeks;
    bool done = false;
    std::string error;
    bool playing = false;
    // Starts as true so that the hiding done by the core's constructor can be seen.
    bool shown = true;
    int clears = 0;
    // Must be above 0, since Tick ignores the end mark while the duration is unknown.
    int64_t duration = 10000;
    int64_t position = 0;
};

class VideoPlayerCoreTest : public ::testing::Test {
protected:
    FakeSurface a, b;
    // Declared after the surfaces because its constructor already calls them.
    TVideoPlayerCore core{{&a, &b}};
};

TEST_F(VideoPlayerCoreTest, FirstFileIsPreparedOnSurfaceZeroAndPlaysAfterTheSwap)
{
    EXPECT_FALSE(a.shown);
    EXPECT_FALSE(b.shown);
    // The start of -3 s is raised to 0 and the end of 8 s becomes 8000 ms.
    EXPECT_EQ(core.PrepareFile("/v/one.avi", -3, 8), 0);
    ASSERT_EQ(a.connects, std::vector<std::string>{"/v/one.avi"});
    EXPECT_EQ(core.Slot(0).StartMS, 0);
    EXPECT_EQ(core.Slot(0).EndMS, 8000);
    a.done = true;
    core.Tick(0);
    EXPECT_TRUE(core.Slot(0).Ready);
    EXPECT_FALSE(a.playing);

    core.PlayNext();
    EXPECT_EQ(core.Current(), 0);
    EXPECT_TRUE(core.Started());
    EXPECT_TRUE(a.playing);
    EXPECT_TRUE(a.shown);
    EXPECT_FALSE(b.shown);
    EXPECT_EQ(core.FileName(), "/v/one.avi");
}

TEST_F(VideoPlayerCoreTest, PreparingTheSameFileAgainOnlyMovesTheStandbySurface)
{
    core.PrepareFile("/v/one.avi", 1, 8);
    a.done = true;
    core.Tick(0);
    core.PrepareFile("/v/one.avi", 2.5, 8);
    EXPECT_EQ(a.connects.size(), 1u);
    EXPECT_EQ(a.position, 2500);
}

TEST_F(VideoPlayerCoreTest, ASecondFileWhileTheFirstConnectsWaitsAndIsConnectedRightAfter)
{
    EXPECT_EQ(core.PrepareFile("/v/one.avi", 0, 8), 0);
    EXPECT_EQ(core.PrepareFile("/v/two.avi", 4, 9), -1);
    EXPECT_EQ(core.Slot(0).FileName, "/v/two.avi");
    a.done = true;
    // This one tick drops the finished connection to the first file and starts the second, which
    // resets done, so the slot is not Ready yet.
    core.Tick(0);
    ASSERT_EQ(a.connects, (std::vector<std::string>{"/v/one.avi", "/v/two.avi"}));
    EXPECT_FALSE(core.Slot(0).Ready);
    // The start moved while connecting is where the surface starts.
    core.Prep_SetPositionMS(5000);
    a.done = true;
    core.Tick(10);
    EXPECT_TRUE(core.Slot(0).Ready);
    EXPECT_EQ(a.position, 5000);
}

TEST_F(VideoPlayerCoreTest, ASurfaceAtItsEndStopsAndClearsItself)
{
    core.PrepareFile("/v/one.avi", 0, 3);
    a.done = true;
    core.Tick(0);
    core.PlayNext();
    // The end mark is 3000 ms: 2990 is still before it, while 3000 itself already counts as the
    // end.
    a.position = 2990;
    core.Tick(10);
    EXPECT_EQ(core.Slot(0).FileName, "/v/one.avi");
    a.position = 3000;
    core.Tick(20);
    EXPECT_EQ(core.Slot(0).FileName, "");
    EXPECT_FALSE(a.playing);
}

TEST_F(VideoPlayerCoreTest, AFileWithoutPictureIsNeverReadyAndPlaysNothing)
{
    core.PrepareFile("/v/broken.avi", 0, 3);
    a.error = "no picture";
    a.done = true;
    core.Tick(0);
    EXPECT_FALSE(core.Slot(0).Ready);
    // The swap still takes place, but nothing plays and the duration reads 0 although the fake
    // would report 10000.
    core.PlayNext();
    EXPECT_FALSE(a.playing);
    EXPECT_EQ(core.DurationMS(), 0);
}

TEST_F(VideoPlayerCoreTest, TheFirstEchoPositionsThePictureLaterOnesOnlyUpdate)
{
    core.PrepareFile("/v/one.avi", 0, 0);
    a.done = true;
    core.Tick(0);
    core.PlayNext();
    core.SetPosition_EchoMS(1000);
    EXPECT_EQ(a.position, 1150);  // echo + 100, sought 50 ahead
    // Seeked is set by now, so the echo is stored as 4100 and the picture stays where it is.
    core.SetPosition_EchoMS(4000);
    EXPECT_EQ(a.position, 1150);
    EXPECT_EQ(core.Slot(0).EchoPosMS, 4100);
    // Within 50 ms no seek is made.
    a.seeks.clear();
    // The picture stands at 1150, only 30 ms away from the position asked for.
    core.SetPositionMS(1180);
    EXPECT_TRUE(a.seeks.empty());
}

TEST_F(VideoPlayerCoreTest, TheSwapClearsThePreviousSurface)
{
    core.PrepareFile("/v/one.avi", 0, 0);
    a.done = true;
    core.Tick(0);
    core.PlayNext();
    // Surface 0 is playing now, so this file goes to b.
    core.PrepareFile("/v/two.avi", 0, 0);
    b.done = true;
    core.Tick(10);
    core.PlayNext();
    EXPECT_EQ(core.Current(), 1);
    EXPECT_TRUE(b.playing);
    EXPECT_FALSE(a.playing);
    EXPECT_FALSE(a.shown);
    EXPECT_EQ(core.Slot(0).FileName, "");
}

TEST_F(VideoPlayerCoreTest, PreviewCopiesFollowTheRate)
{
    std::vector<int> copies;
    core.CopyPreview = [&](int surface) { copies.push_back(surface); };
    core.PrepareFile("/v/one.avi", 0, 0);
    a.done = true;
    core.Tick(0);
    core.PlayNext();
    // 500 is cut to 70, and 1000 / 70 gives 14; 0 is raised to 1, which gives 1000.
    core.SetPreviewFPS(500);
    EXPECT_EQ(core.PreviewIntervalMs(), 14);
    core.SetPreviewFPS(0);
    EXPECT_EQ(core.PreviewIntervalMs(), 1000);
    core.SetPreviewFPS(25);
    // At 25 pictures a second the interval is 40 ms, so the copies fall at 0, 40 and 80. The tick
    // before the swap copied nothing, as surface 1, then current, had no file.
    for (uint64_t now = 0; now <= 100; now += 10)
        core.Tick(now);
    EXPECT_EQ(copies, (std::vector<int>{0, 0, 0}));
}

TEST(VideoPlacementTest, ModesMonitorsAndPreviewArea)
{
    EXPECT_EQ(EffectiveVideoMode(0, 1), 2);
    EXPECT_EQ(EffectiveVideoMode(0, 2), 0);
    EXPECT_EQ(EffectiveVideoMode(1, 1), 1);
    EXPECT_EQ(ClampVideoMonitor(-1, 2), 0);
    EXPECT_EQ(ClampVideoMonitor(5, 2), 1);
    EXPECT_EQ(ClampVideoMonitor(1, 1), 0);
    const QRect monitor(1366, 0, 1920, 1080);
    EXPECT_EQ(VideoWindowPlace(0, monitor, QRect(5, 5, 10, 10)), monitor);
    // The rectangle is relative to the monitor, so its left edge is 1366 + 10.
    EXPECT_EQ(VideoWindowPlace(1, monitor, QRect(10, 20, 400, 320)), QRect(1376, 20, 400, 320));
    // A ratio of 0 is out of range and 0.5625 is used: 400 * 0.5625 = 225.
    EXPECT_EQ(VideoPreviewArea(QSize(500, 1000), 30, 0), QSize(400, 225));
    EXPECT_EQ(VideoPreviewArea(QSize(500, 1000), 30, 0.75), QSize(400, 300));
    // Too little height: the height is the limit and the width follows the shape.
    EXPECT_EQ(VideoPreviewArea(QSize(500, 162), 30, 0.5625), QSize(199, 112));
}

TEST(VideoFollowerTest, FollowsVideoChannelsAndGoesBlackWithout)
{
    FakeSurface a, b;
    TVideoPlayerCore core({&a, &b});
    TVideoFollower follower(core);
    TMediaFileRec song;
    song.Path = "/m/song.mp3";
    song.ChannelId = 3;
    follower.Follow(&song, 1);
    EXPECT_TRUE(a.connects.empty());

    TMediaFileRec clip;
    // The capital letters check that the extension is recognised whatever its case.
    clip.Path = "/v/clip.AVI";
    clip.ChannelId = 4;
    clip.Mix.Length = 20;
    follower.Follow(&clip, 0.5);
    ASSERT_EQ(a.connects, std::vector<std::string>{"/v/clip.AVI"});
    EXPECT_EQ(core.Current(), 0);
    a.done = true;
    core.Tick(0);
    // The connection ended while playing: the picture goes to the sound's position.
    EXPECT_TRUE(a.playing);
    // The echo of 500 ms is stored as 600 while connecting, and Tick seeks straight to it without
    // the further 50 that SetPositionMS adds.
    EXPECT_EQ(a.position, 600);

    // A song counts as no video, so the empty surface 1 is swapped in and the clip's surface is
    // cleared.
    follower.Follow(&song, 2);
    EXPECT_EQ(core.Current(), 1);
    EXPECT_FALSE(a.playing);
    EXPECT_EQ(core.FileName(), "");
}

}  // namespace
