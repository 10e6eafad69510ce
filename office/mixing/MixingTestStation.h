#pragma once

// Test helper of the mixing tests: the shell's test station with the station "Demo" chosen,
// its folders made and the paths of its tables built, so that settings go into its ini and
// tables into its database folder.

#include "office/shell/OfficeSettings.h"
#include "office/shell/OfficeTypes.h"
#include "office/shell/Selradio.h"
#include "office/shell/ShellTestStation.h"

class MixingTestStation : public ShellTestStation {
public:
    MixingTestStation()
    {
        WriteProductIni("Demo=Demo.ini\n");
        LoadStationList();
        SelectStation("Demo");
        WriteStationIni("Demo.ini", true);
        LoadSettings();
        BuildTablePaths();
    }
};
