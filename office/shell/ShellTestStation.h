#pragma once

// Test helper of the office shell's tests: a program folder in a temporary folder (ZM_HOME),
// with a language file for the test program, a product ini and station inis, the manual clock
// and scripted dialogs. Everything global the shell keeps is reset when it goes.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "office/shell/FPresent.h"
#include "office/shell/OfficeCommandLine.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/Selradio.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/ProgramKind.h"
#include "shared/ZMLanguage.h"
#include "shared/ZMSetIni.h"

class ShellTestStation {
public:
    ShellTestStation() : kind_(TProgramKind::Office), clock_(45000.5), clockScope_(clock_), dialogScope_(dialogs)
    {
        setenv("ZM_HOME", home.path().c_str(), 1);
        setenv("ZM_REGISTRY_DIR", registry.path().c_str(), 1);
        // The user's data folder, where the drive "C:" of default folders lies.
        setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
        Reset();
        home.write(ProgramName() + ".Russian.lng",
                   "[Constants]\nLanguage=Русский\nVersion=134\n"
                   "Dialog.BaseDntEx=Таблица %s не найдена. Создать её?\n"
                   "Dialog.ConfirmCreateFolder=%s: папка %s не существует. Создать её?\n");
    }
    ~ShellTestStation()
    {
        Reset();
        unsetenv("ZM_HOME");
        unsetenv("ZM_REGISTRY_DIR");
        unsetenv("XDG_DATA_HOME");
    }
    ShellTestStation(const ShellTestStation&) = delete;
    ShellTestStation& operator=(const ShellTestStation&) = delete;

    std::filesystem::path Path(const std::string& name) const { return home.path() / name; }

    void WriteProductIni(const std::string& radioNames)
    {
        home.write("Zelmora.ini", "[RadioNames]\n" + radioNames + "[Language]\nLanguage=Russian.lng\n");
    }

    // A station ini whose folders are all inside the program folder; `create` makes them.
    void WriteStationIni(const std::string& file, bool create, const std::string& extra = "")
    {
        std::string text = "[Settings]\n";
        for (const char* key : {"Bases", "Music", "Jingles", "Advertisting", "Effect", "Samples", "Beats", "Liner",
                                "Blocks", "PlayBack", "AdvEmpty", "Report", "TextMsg", "VoiceTracks", "Shape"}) {
            const std::filesystem::path folder = home.path() / (std::string("st_") + file + "_" + key);
            if (create)
                std::filesystem::create_directories(folder);
            text += std::string(key) + "=" + folder.string() + "\n";
        }
        home.write(file, text + extra);
    }

    void MakeLanguage()
    {
        Lang = std::make_unique<TLanguage>(ProgramName() + ".");
        Lang->Init(ProductIniPath, "Language", "Russian.lng");
    }

    TempFolder home;
    TempFolder registry;
    ScriptedDialogService dialogs;
    ManualClock& clock() { return clock_; }

private:
    static void Reset()
    {
        Lang.reset();
        CloseStationIni();
        ZMIni = TZMIni{};
        ProductIniPath.clear();
        InitProductIniPath();
        StationList.clear();
        SeveralStations = false;
        CommandLineSwitches = {};
        OfficeSettings = TOfficeSettings{};
        SetVersionInfo({1, 0, 0, 0});
    }

    ScopedProgramKind kind_;
    ManualClock clock_;
    ScopedClock clockScope_;
    ScopedDialogService dialogScope_;
};
