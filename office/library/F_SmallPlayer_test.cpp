#include "office/library/F_SmallPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include "office/library/LibraryTestStation.h"
#include "office/shell/ZelmoraStart.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/video/VideoTestFiles.h"
#include "platform/video/VideoWindow.h"
#include "shared/audio/ZMPlayer.h"

namespace {

class SmallPlayerTest : public ::testing::Test {
protected:
    SmallPlayerTest()
    {
        TZMPlayer& player = CreateSharedPlayer();
        player.SelectDevice("memory");
        player.OpenOutput();
        player.OnIdle = [this](TZMPlayer&) { ++ownerIdles; };
    }
    ~SmallPlayerTest() override
    {
        CloseSmallPlayer();
        FreeSharedPlayer();
    }
    TMediaFileRec Element(const std::string& relative, const std::string& title)
    {
        TMediaFileRec element;
        element.Path = station.Tone(relative, 2).string();
        element.Title = title;
        element.Artist = "Кино";
        element.Mix.StartVolume = 100;
        element.Mix.EndVolume = 100;
        return element;
    }
    void Run(int ms)
    {
        for (int t = 0; t < ms; t += 10) {
            station.clock().Advance(10);
            SharedPlayer()->TimerTick();
        }
    }
    // Serves the interface thread until the video panel shows the picture of that time (the
    // pictures come from the panel's decoding thread); half a minute at most, which only a
    // decoder that hangs takes.
    static bool ShowsPictureOf(TVideoWindow& view, int64_t ms)
    {
        QElapsedTimer waited;
        waited.start();
        while (view.PictureTimeMs() != ms / 100 * 100) {
            if (waited.elapsed() > 30000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return ShowsTestPicture(view.Picture(), static_cast<int>(ms / 100));
    }
    void Mouse(QWidget* widget, QEvent::Type type, int x)
    {
        QMouseEvent event(type, QPointF(x, 5), widget->mapToGlobal(QPointF(x, 5)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }
    LibraryTestStation station;
    int ownerIdles = 0;
};

TEST_F(SmallPlayerTest, PlaysReusesTheWindowAndClosesTenSecondsAfterAStop)
{
    const TMediaFileRec first = Element("var/demo/Blocks/АНОНС2.WAV", "Первая");
    PlaySmallPlayer(first);
    TFSmallPlayer* window = SmallPlayer();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Playing);
    Run(500);
    EXPECT_EQ(window->LName->text().toStdString(), "Наименование: Первая");
    // The path as it is on disk, letter case and all.
    EXPECT_EQ(window->LPath->text().toStdString(), "Путь: " + first.Path.str());
    EXPECT_NE(window->LabOst->text().toStdString(), "00:00.0 / 00:00.0");
    EXPECT_EQ(ownerIdles, 0);  // the window has the player's idle event

    PlaySmallPlayer(Element("A/TWO.WAV", "Вторая"));
    EXPECT_EQ(SmallPlayer(), window);
    EXPECT_EQ(window->Element.Title.str(), "Вторая");
    EXPECT_TRUE(window->Element.Mix.NoAutoMix);

    window->SBPlayStopClick();  // stop: the countdown starts
    EXPECT_FALSE(window->Playing);
    station.clock().Advance(9900);
    CheckSmallPlayerTimeout();
    EXPECT_NE(SmallPlayer(), nullptr);
    window->SBPlayStopClick();  // playing again cancels it
    station.clock().Advance(200);
    CheckSmallPlayerTimeout();
    EXPECT_NE(SmallPlayer(), nullptr);

    // The end of the element stops the pre-listening too.
    Run(2500);
    EXPECT_FALSE(window->Playing);
    station.clock().Advance(10000);
    CheckSmallPlayerTimeout();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SmallPlayer(), nullptr);
    SharedPlayer()->TimerTick();
    EXPECT_GT(ownerIdles, 0);  // given back
}

TEST_F(SmallPlayerTest, AFileThatCannotBeOpenedLeavesTheWindowStopped)
{
    TMediaFileRec missing;
    missing.Path = (station.music / "NONE.WAV").string();
    PlaySmallPlayer(missing);
    ASSERT_NE(SmallPlayer(), nullptr);
    EXPECT_FALSE(SmallPlayer()->Playing);
    station.clock().Advance(10000);
    CheckSmallPlayerTimeout();
    EXPECT_EQ(SmallPlayer(), nullptr);
}

TEST_F(SmallPlayerTest, AVideoFileShowsItsPicturesInStepWithTheSound)
{
    const auto clip = station.music / "CLIPS" / "Clip.avi";
    std::filesystem::create_directories(clip.parent_path());
    ASSERT_EQ(WriteTestVideo(clip), "");
    TMediaFileRec video = Element("A/ONE.WAV", "Клип");
    video.Path = clip.string();
    PlaySmallPlayer(video);
    TFSmallPlayer* window = SmallPlayer();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Playing);   // the sound of the video plays through the office player
    EXPECT_TRUE(window->VideoActive);
    EXPECT_TRUE(window->PanVideo->isVisible());
    EXPECT_EQ(window->height(), window->PanParms->sizeHint().height() + 248);
    EXPECT_TRUE(window->Element.Mix.NoAutoMix);
    EXPECT_TRUE(window->VW->Playing());

    // The start asked for one resync; the picture was within 25 ms of the sound, so it was left.
    EXPECT_FALSE(window->VideoResyncPending);
    Run(400);
    EXPECT_GT(SharedPlayer()->LevelLeft(), -60.0);
    const auto audioMs = [] { return static_cast<int64_t>(SharedPlayer()->FirstPosition() * 1000); };
    EXPECT_LE(std::abs(audioMs() - window->VW->PositionMs()), 50);
    // Further off at a resync, it is moved to the sound less 20 ms; between resyncs it is not.
    window->VW->SetPositionMs(1200);
    window->VideoResyncPending = true;
    Run(10);
    EXPECT_FALSE(window->VideoResyncPending);
    EXPECT_EQ(window->VW->PositionMs(), audioMs() - 20);
    window->VW->SetPositionMs(1200);
    Run(10);
    EXPECT_EQ(window->VW->PositionMs(), 1210);

    // A seek on the bar moves the picture with the sound.
    const int width = window->PlayImg->width();
    Mouse(window->PlayImg, QEvent::MouseButtonPress, (width - 3) * 3 / 4);
    Mouse(window->PlayImg, QEvent::MouseButtonRelease, (width - 3) * 3 / 4);
    EXPECT_TRUE(window->VideoResyncPending);
    const auto seekMs = static_cast<int64_t>(window->DragPosition * 1000);
    EXPECT_NEAR(seekMs, 1500, 20);
    EXPECT_EQ(window->VW->PositionMs(), seekMs);
    Run(10);
    EXPECT_FALSE(window->VideoResyncPending);
    EXPECT_EQ(window->VW->PositionMs(), seekMs + 10);
    EXPECT_LE(std::abs(audioMs() - window->VW->PositionMs()), 25);
    EXPECT_TRUE(ShowsPictureOf(*window->VW, window->VW->PositionMs()));

    // Restarting with R brings the picture back to the start with the sound.
    QKeyEvent restart(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &restart);
    Run(10);
    EXPECT_LT(audioMs(), 500);
    EXPECT_LE(std::abs(audioMs() - window->VW->PositionMs()), 25);

    // The stop stops the pictures too.
    window->SBPlayStopClick();
    const int64_t stoppedAt = window->VW->PositionMs();
    station.clock().Advance(300);
    EXPECT_EQ(window->VW->PositionMs(), stoppedAt);

    // An audio file in the same window: no panel.
    PlaySmallPlayer(Element("A/TWO.WAV", "Песня"));
    EXPECT_FALSE(window->VideoActive);
    EXPECT_FALSE(window->PanVideo->isVisible());
    EXPECT_EQ(window->height(), window->PanParms->sizeHint().height());
    EXPECT_FALSE(window->VW->Rendered());
}

TEST_F(SmallPlayerTest, AVideoFileWithoutPicturesGetsNoPanel)
{
    TMediaFileRec sound = Element("A/ONE.WAV", "Только звук");
    const auto file = station.music / "SOUND.MP4";
    ASSERT_EQ(WriteFfmpegFile(file, 44100, 2, MakeTone(ToneParams{})), "");
    sound.Path = file.string();
    PlaySmallPlayer(sound);
    ASSERT_NE(SmallPlayer(), nullptr);
    EXPECT_TRUE(SmallPlayer()->Playing);
    EXPECT_FALSE(SmallPlayer()->VideoActive);
    EXPECT_FALSE(SmallPlayer()->PanVideo->isVisible());
}

}  // namespace
