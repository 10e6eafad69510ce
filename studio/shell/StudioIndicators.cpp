/*
 * Copies the mask and LED mode between a level meter and its entry in the studio's settings, one
 * function for each direction; the enum value is the index.
 */
#include "studio/shell/StudioIndicators.h"

#include "shared/LedMetter.h"
#include "studio/shell/StudioSettings.h"

void ApplyIndicator(TLedMetter& meter, TIndicatorMeter which)
{
    const TIndicatorSetting& setting = StudioSettings.Indicators[which];
    meter.SetMaskShow(setting.MaskShow);
    meter.SetLedMode(setting.LedMode);
}

void KeepIndicator(const TLedMetter& meter, TIndicatorMeter which)
{
    TIndicatorSetting& setting = StudioSettings.Indicators[which];
    setting.MaskShow = meter.MaskShow();
    setting.LedMode = meter.GetLedMode();
}
