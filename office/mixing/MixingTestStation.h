#pragma once

// Test helper of the mixing tests: the shell's test station with the station "Demo" chosen,
// its folders made and the paths of its tables built, so that settings go into its ini and
// tables into its database folder.

#include "office/mixing/DefaultMix.h"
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

// Stores the type's level defaults as a save that read them just now would, over what is
// stored; false when the table cannot be written.
inline bool StoreLevelDefaults(int type, const TLevelDefaults& levels, bool withMode = true)
{
    return WriteLevelDefaults(type, ReadLevelDefaults(type).value_or(TLevelDefaults{}), levels,
                              withMode, TRowWrite::Overwrite)
        .written;
}
