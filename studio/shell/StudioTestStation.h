#pragma once

// A station in a temporary folder for the studio's tests: the product ini, the station ini
// and the data folders, the settings loaded, the current clock at a fixed moment; and what the
// work monitor was told.

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/testing/TempFolder.h"
#include "shared/ZMSetIni.h"
#include "shared/ZMTDate.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioSettings.h"

class StudioTestStation {
public:
    explicit StudioTestStation(const std::string& settings = "")
        : clock_(EncodeDate(2025, 12, 14) + EncodeTime(10, 0, 0, 0)), scope_(clock_)
    {
        // The registry stand-in and the user's data folder (where the report writer keeps rows
        // at the end) live in the test's folder, never in the user's own.
        setenv("ZM_REGISTRY_DIR", folder_.file("registry").c_str(), 1);
        setenv("XDG_DATA_HOME", folder_.file("user").c_str(), 1);
        for (const char* folder : {"Bases", "Report", "Plugins"})
            std::filesystem::create_directories(folder_.file(folder));
        ProductIniPath = folder_.file("Zelmora.ini").string();
        ZMIni.IniFileName = folder_.write("Demo.ini",
            "[Settings]\nBases=" + folder_.file("Bases").string() + "\nReport=" + folder_.file("Report").string() +
            "\nPlugins=" + folder_.file("Plugins").string() + "\n" + settings).string();
        CloseStationIni();
        LoadStudioSettings();
        NowParts.LastSecond = 99;
        UpdateNow();
    }
    ~StudioTestStation()
    {
        unsetenv("ZM_REGISTRY_DIR");
        unsetenv("XDG_DATA_HOME");
        CloseStationIni();
        StudioSettings = TStudioSettings{};
    }

    const TempFolder& folder() const { return folder_; }
    ManualClock& clock() { return clock_; }
    std::string stationIni() const { return ZMIni.IniFileName; }

private:
    TempFolder folder_;
    ManualClock clock_;
    ScopedClock scope_;
};

// A folder as the studio program starts on it: ZM_HOME with the program's registry and message
// folders inside it, the product ini naming the station "Demo", the station ini with the
// memory device and the settings given, and the Russian language file; what the program
// loaded of them is forgotten when the object goes.
class StudioProgramHome {
public:
    StudioProgramHome(const TempFolder& folder, const std::string& productExtra,
                      const std::string& settings)
    {
        const std::string root = folder.path().string();
        setenv("ZM_HOME", root.c_str(), 1);
        // The registry stand-in and the user's data folder live in the test's folder, never in
        // the user's own.
        setenv("ZM_REGISTRY_DIR", folder.file("registry").c_str(), 1);
        setenv("XDG_DATA_HOME", folder.file("user").c_str(), 1);
        setenv("ZM_IPC_DIR", folder.file("ipc").c_str(), 1);
        folder.write("Zelmora.ini", "[RadioNames]\nDemo=Demo.ini\n" + productExtra);
        folder.write("Demo.ini", "[Settings]\nAir_Device=memory\nUse_Listen=0\nPlugins=" + root +
                                     "\n" + settings);
        folder.write(
            ProgramName() + ".Russian.lng",
            "[Constants]\nLanguage=Русский\nVersion=134\n[ZMStudio_Main]\nDialog.Exit=Выйти?\n");
    }
    ~StudioProgramHome()
    {
        unsetenv("ZM_HOME");
        unsetenv("ZM_REGISTRY_DIR");
        unsetenv("XDG_DATA_HOME");
        unsetenv("ZM_IPC_DIR");
        CloseStationIni();
        ZMIni = TZMIni{};
        StudioSettings = TStudioSettings{};
    }
    StudioProgramHome(const StudioProgramHome&) = delete;
    StudioProgramHome& operator=(const StudioProgramHome&) = delete;
};

// A file's name as long as the staff give one to an announcement: 119 characters of Cyrillic
// with its ".wav", 215 bytes.
inline const std::string LongFileName =
    "Срочное оповещение ГО и ЧС: перекрыто движение по Московскому проспекту из-за аварии на "
    "теплотрассе у моста, объезд.wav";

// Whether a system message of the work monitor holds the text.
inline bool MonitorSaid(const std::string& text)
{
    return std::any_of(
        StudioMonitor.SystemMessages.begin(), StudioMonitor.SystemMessages.end(),
        [&text](const TMonitorEntry& entry) { return entry.Text.find(text) != std::string::npos; });
}

// How many system messages of the work monitor tell of the step ("Страница песен: ...").
inline size_t MonitorEntriesOf(const std::string& step)
{
    return size_t(std::count_if(
        StudioMonitor.SystemMessages.begin(), StudioMonitor.SystemMessages.end(),
        [&step](const TMonitorEntry& entry) { return entry.Text.rfind(step + ":", 0) == 0; }));
}
