#pragma once

// The office program's working settings, one record for the whole run. Here only its data
// folders and the table paths built from them; loading, storing and the settings window
// join this unit with the settings themselves.

#include <array>
#include <string>

#include "office/shell/DataBase.h"

struct TOfficeSettings {
    // Data folders, stored paths without a trailing backslash.
    std::string Bases;        // database folder
    std::string EditDays;     // editing days (day files); may be empty
    std::string Music;
    std::string Jingles;
    std::string Advertisting; // advertising spots
    std::string Effect;       // DJ effects
    std::string Samples;      // relay detector samples
    std::string Beats;        // start and end stings
    std::string Liner;
    std::string Blocks;       // information rolls and programmes
    std::string PlayBack;     // beds
    std::string AdvEmpty;     // fillers and empty-block fillers
    std::string Report;       // air report tables
    std::string TextMsg;      // presenter texts
    std::string VoiceTracks;
    std::string Shape;        // report templates

    // The full path of every catalogue table, filled by BuildTablePaths (the monthly report
    // table, number 27, has no single path and stays empty).
    std::array<std::string, kTableCount> TablePaths;
};

extern TOfficeSettings OfficeSettings;
