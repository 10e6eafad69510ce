/*
 * Drives the wait window through its free functions and reads its edits and buttons directly. The
 * tests share one window pointer, one suspended flag and the global settings, so the fixture puts
 * them back after each test.
 */
#include "office/shell/FWaitDevice.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "office/shell/OfficeSettings.h"

namespace {

struct WaitDeviceTest : testing::Test {
    ~WaitDeviceTest() override
    {
        // Code 0 closes the window whether or not it is suspended, so a test may stop at any
        // point.
        WaitOutputDevice(0);
        ResumeWaitDevice();
        OfficeSettings = TOfficeSettings{};
    }
};

} // namespace

TEST_F(WaitDeviceTest, CodesShowTheirTexts)
{
    OfficeSettings.Device = "Card X";
    EXPECT_EQ(WaitOutputDevice(1), WaitChoiceNone);
    TF_WaitDevice* window = WaitDeviceWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->EStatus->text().toStdString(), "В настройках указано устройство, которого сейчас нет");
    EXPECT_EQ(window->EDevice->text().toStdString(), "Card X");
    EXPECT_TRUE(window->BtnParms->isEnabled());

    WaitOutputDevice(2);
    EXPECT_EQ(WaitDeviceWindow(), window) << "one window";
    EXPECT_EQ(window->EStatus->text().toStdString(), "В системе нет устройств воспроизведения. Подключите");
    EXPECT_FALSE(window->BtnParms->isEnabled());
}

TEST_F(WaitDeviceTest, AMissingNamedDeviceShowsAnEmptyStatus)
{
    // The window is new here, so no earlier code has left a status text in it.
    WaitOutputDevice(DeviceNotFound);
    ASSERT_NE(WaitDeviceWindow(), nullptr);
    EXPECT_EQ(WaitDeviceWindow()->EStatus->text().toStdString(), "");
    EXPECT_EQ(WaitDeviceWindow()->EDevice->text().toStdString(), "Любое устройство");
}

TEST_F(WaitDeviceTest, ChoicesAreReturnedAndAnOpenOutputClosesTheWindow)
{
    WaitOutputDevice(1);
    WaitDeviceWindow()->BtnParms->click();
    EXPECT_EQ(WaitOutputDevice(1), WaitChoiceSettings);
    WaitDeviceWindow()->SBCancel->click();
    EXPECT_EQ(WaitOutputDevice(1), WaitChoiceQuit);
    EXPECT_EQ(WaitOutputDevice(0), WaitChoiceNone);
    // Null at once, without running the event loop: the pointer is cleared before the window
    // closes.
    EXPECT_EQ(WaitDeviceWindow(), nullptr);
}

TEST_F(WaitDeviceTest, ASuspendedWindowStaysClosed)
{
    WaitOutputDevice(1);
    SuspendWaitDevice();
    EXPECT_EQ(WaitOutputDevice(1), WaitChoiceNone);
    EXPECT_EQ(WaitDeviceWindow(), nullptr);
    ResumeWaitDevice();
    WaitOutputDevice(1);
    EXPECT_NE(WaitDeviceWindow(), nullptr);
}
