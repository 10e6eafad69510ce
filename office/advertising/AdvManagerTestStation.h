#pragma once

// Test helper of the advertising manager's windows: the advertising test station with the
// station's ini in its folder and the manager's advertising folder set; a manager that a test
// opened is closed before the station goes.

#include "office/advertising/AdvMain.h"
#include "office/advertising/AdvTestStation.h"
#include "office/shell/OfficeSettings.h"
#include "shared/ZMSetIni.h"

class AdvManagerTestStation : public AdvTestStation {
public:
    AdvManagerTestStation()
    {
        ZMIni.IniFileName = (home.path() / "station.ini").string();
        OfficeSettings.Advertisting = AdvFolder();
    }
    ~AdvManagerTestStation()
    {
        CloseAdvManager();
        ZMIni.IniFileName.clear();
    }
};
