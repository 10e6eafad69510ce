#include "office/library/F_SmallPlayer.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>

#include "office/library/LibraryTestStation.h"
#include "office/shell/ZelmoraStart.h"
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
    LibraryTestStation station;
    int ownerIdles = 0;
};

TEST_F(SmallPlayerTest, PlaysReusesTheWindowAndClosesTenSecondsAfterAStop)
{
    PlaySmallPlayer(Element("A/ONE.WAV", "Первая"));
    TFSmallPlayer* window = SmallPlayer();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Playing);
    Run(500);
    EXPECT_EQ(window->LName->text().toStdString(), "Наименование: Первая");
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

}  // namespace
