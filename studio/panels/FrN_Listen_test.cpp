/*
 * Checks that pre-listen meter settings changed after the panel's Init are the ones that come back
 * from the station's ini once the panel has shut down.
 */
#include "studio/panels/FrN_Listen.h"

#include <gtest/gtest.h>

#include "shared/LedMetter.h"
#include "shared/ZMSetIni.h"
#include "studio/panels/PanelsTestStation.h"
#include "studio/shell/StudioSettings.h"

TEST(PreListenPanel, MeterSettingsChangedWhileRunningAreTheOnesSavedAtShutDown)
{
    PanelsTestStation station;
    StudioSettings.Indicators[2] = {};
    StudioSettings.Indicators[2].MaskShow = 10;
    StudioSettings.Indicators[2].LedMode = 1;
    TFrPListen panel;
    panel.Init();
    // The settings dialog changes the pre-listen meter; the main window hands it on.
    StudioSettings.Indicators[2].MaskShow = 6;
    StudioSettings.Indicators[2].LedMode = 2;
    panel.ApplyIndicators();
    EXPECT_EQ(panel.ImgLed->MaskShow(), 6);
    // Bye runs before the save: if it put the values from Init back, 10 and 1 would be stored
    // instead of 6 and 2.
    panel.Bye();
    SaveIndicators("LedS-", false);
    StudioSettings.Indicators[2] = {};
    OpenStationIni();
    LoadIndicators("LedS-");
    CloseStationIni();
    EXPECT_EQ(StudioSettings.Indicators[2].MaskShow, 6);
    EXPECT_EQ(StudioSettings.Indicators[2].LedMode, 2);
}
