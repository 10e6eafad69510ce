/*
 * Drives the sound-card window by calling its functions directly, without a running event loop.
 * Two tests ask for a device that will not open, let CheckSoundCards build the window and read
 * what it names; the first goes on to choose "memory" and follows it into the settings, the
 * station file and the closing of the window. The third ticks a window of its own.
 */
#include "studio/shell/F_CheckCard.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "platform/rtl/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioSettings.h"
#include "studio/shell/StudioTestStation.h"

namespace {

class CheckCardTest : public ::testing::Test {
protected:
    // The members below are built first, so the station is in place before the players are
    // created.
    CheckCardTest() { CreateStudioPlayers(); }
    ~CheckCardTest() override
    {
        CloseCheckCardWindow();
        // close() only schedules the deletion, so it is forced here, while the players still exist
        // and before the next test looks for a window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeStudioPlayers();
    }
    StudioTestStation station{"Air_Device=gone card\nUse_Listen=0\n"};
    ScriptedDialogService dialogs;
    ScopedDialogService useDialogs{dialogs};
};

TEST_F(CheckCardTest, AMissingOnAirCardIsNamedAndAnotherOneChosenOpensIt)
{
    OpenOutputDevices();
    ASSERT_FALSE(SoundCardsOk());
    CheckSoundCards();
    TF_CheckCard* window = CheckCardWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->MissingCard, 0);
    EXPECT_EQ(window->LabCardError->text(), "эфирная звуковая карта");
    EXPECT_EQ(window->ECard->text(), "gone card");
    // The stand-in devices are not listed among the system's cards: the card plugged back
    // in shows up in the list as the next refresh would show it.
    if (window->CBCard->findText("memory") < 0)
        window->CBCard->addItem("memory");
    const int memory = window->CBCard->findText("memory");

    window->CBCard->setCurrentIndex(memory);
    EXPECT_TRUE(window->SBSet->isEnabled());
    // Does nothing on a disabled button, hence the check before it. The slot runs inside this
    // call, so the results can be read right after it.
    window->SBSet->click();
    EXPECT_EQ(StudioSettings.Air_Device, "memory");
    EXPECT_TRUE(SoundCardsOk());
    EXPECT_EQ(TIniFile(station.stationIni()).ReadString("Settings", "Air_Device", ""), "memory");

    // The next tick finds the card open and closes the window.
    CheckSoundCards();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CheckCardWindow(), nullptr);
}

TEST_F(CheckCardTest, AMissingListenCardIsNamedWhenTheOnAirOneWorks)
{
    // Replaces the fixture's "gone card": with the on-air device closed, the listen card would not
    // be looked at.
    StudioSettings.Air_Device = "memory";
    StudioSettings.Use_Listen = true;
    StudioSettings.Listen_Device = "gone listen";
    OpenOutputDevices();
    ASSERT_FALSE(SoundCardsOk());
    CheckSoundCards();
    TF_CheckCard* window = CheckCardWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->MissingCard, 1);
    EXPECT_EQ(window->LabCardError->text(), "звуковая карта прослушки");
    EXPECT_EQ(window->ECard->text(), "gone listen");
}

TEST_F(CheckCardTest, TheBackgroundPulsesBetweenItsGreys)
{
    TF_CheckCard window;
    std::vector<int> greys;
    // Of the 70 ticks, 58 climb from 20 to 252 and 12 fall back to 204, so the lowest value seen
    // is the first one, 24.
    for (int i = 0; i < 70; ++i) {
        window.Tick();
        greys.push_back(window.Grey);
    }
    EXPECT_EQ(*std::max_element(greys.begin(), greys.end()), 252);
    EXPECT_EQ(*std::min_element(greys.begin(), greys.end()), 24);
    EXPECT_LT(greys.back(), 252);
}

}  // namespace
