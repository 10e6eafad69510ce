#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/IniFile.h"

// Where the settings live: the product ini "Zelmora.ini" in the program folder (stations
// and language) and the ini of the chosen station, opened as the shared StationIni.
struct TZMIni {
    // Full path of the current ini: the product ini until a station is selected.
    std::string IniFileName;
    // Open between OpenStationIni and CloseStationIni.
    std::unique_ptr<TIniFile> StationIni;
    bool Opened = false;
    // "Settings" once a station is selected.
    std::string SettingsSection;
    std::string StationName;
};

extern TZMIni ZMIni;
extern std::string ProductIniPath;

// The product ini in the program folder becomes the current ini; its drive table is loaded.
void InitProductIniPath();
// The station names of [RadioNames] of the product ini, in file order.
void ReadStationNames(std::unique_ptr<std::vector<std::string>>& names);
// Makes the station's ini current (named in [RadioNames]; without a value: name + ".ini").
void SelectStation(std::string_view stationName);
void OpenStationIni();
void CloseStationIni();
