#pragma once

// A station in a temporary folder that both programs' code works on in one process, as the
// tests and benchmarks across the programs need it: the drive D: of the station's folders, the
// tables of the catalogue without their seed rows (the demo fills an empty station), both
// programs' settings pointing into it, the manual clock and the dialog service. The studio's
// on-air side is started as its main window wires it and played by its ticks on that clock.
// Whatever of the studio's globals it set is let go of when it goes.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/StoredPath.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/ZMSetIni.h"
#include "shared/ZMTDate.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "studio/onair/AirRelay.h"
#include "studio/onair/StudioOnAir.h"
#include "studio/shell/StudioPanels.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioRemote.h"
#include "studio/shell/StudioReport.h"
#include "studio/shell/StudioSettings.h"

// The relay of a station that broadcasts itself, which the studio hands its relay commands
// to: it keeps the air local and writes down when each command came.
class LocalAirRelay : public TAirRelay {
public:
    uint8_t BlockState() const override { return bsLocalPlaying; }
    void SetBlockState(uint8_t) override {}
    bool RelayMuted() const override { return true; }
    void MuteRelay() override {}
    void RestoreRelay() override {}
    void UnmuteRelay() override {}
    bool RelayForced() const override { return false; }
    bool OwnBroadcast() const override { return true; }
    bool RelayAllowsAutoStart() override { return true; }
    void RelayCommand(TAirRelayCommand command, int source, TRelayCommandDone done) override
    {
        Commands.push_back({command, source, CurrentClock().NowDateTime()});
        done({});
    }
    struct Given {
        TAirRelayCommand Command;
        int Source;
        double When;
    };
    std::vector<Given> Commands;
};

class TwoProgramStation {
public:
    // The clock starts at `start` (a day and time).
    explicit TwoProgramStation(double start)
        : clock_(start), clockScope_(clock_), dialogScope_(dialogs_)
    {
        setenv("ZM_HOME", folder_.path().c_str(), 1);
        setenv("ZM_IPC_DIR", (folder_.path() / "ipc").c_str(), 1);
        // The user's data folder, where the studio's end keeps report rows, is the station's.
        setenv("XDG_DATA_HOME", (folder_.path() / "user").c_str(), 1);
        for (const char* name :
             {"MUSIC", "JINGLES", "PLAYBACK", "VOICE", "ADV", "BEATS", "ADVEMPTY"})
            std::filesystem::create_directories(Drive() / name);
        for (const char* name : {"bases", "report"})
            std::filesystem::create_directories(folder_.path() / name);
        SetDriveTable({{'D', Drive()}});
        ClearStoredPathCache();
        SetTableFolders(
            {(folder_.path() / "bases").string(), (folder_.path() / "report").string()});
        for (int table = 0; table < kTableCount; ++table) {
            if (table == kReportTable)
                continue;
            OfficeSettings.TablePaths[size_t(table)] = GetTablePath(table);
            if (!CreateTable(GetTablePath(table), table))
                created_ = false;
            TQuery query;
            query.SQL.Add("DELETE FROM \"" + GetTablePath(table) + "\"");
            query.ExecSQL();
        }
        OfficeSettings.Bases = (folder_.path() / "bases").string();
        OfficeSettings.Report = (folder_.path() / "report").string();
    }
    ~TwoProgramStation()
    {
        StopStudio();
        FreeReportWriter();
        Remote.reset();
        FreeStudioPlayers();
        StudioSettings = TStudioSettings{};
        CloseStationIni();
        ZMIni.IniFileName.clear();
        OfficeSettings = TOfficeSettings{};
        SetTableFolders({});
        SetDriveTable({});
        ClearStoredPathCache();
        unsetenv("XDG_DATA_HOME");
        unsetenv("ZM_IPC_DIR");
        unsetenv("ZM_HOME");
    }
    TwoProgramStation(const TwoProgramStation&) = delete;
    TwoProgramStation& operator=(const TwoProgramStation&) = delete;

    // Whether every table of the catalogue was made.
    bool TablesCreated() const { return created_; }
    const std::filesystem::path& Folder() const { return folder_.path(); }
    // The folder the station's drive D: stands for.
    std::filesystem::path Drive() const { return folder_.path() / "d"; }

    // The studio as the main window wires it from `start` on: the on-air player on the silent
    // device (at `rate`, or the player's own rate for 0) and the relay given, which must
    // outlive the station. False when the device does not open.
    bool StartStudio(TAirRelay& relay, double start, int rate = 0)
    {
        StudioSettings = TStudioSettings{};
        ZMIni.IniFileName = (folder_.path() / "Demo.ini").string();
        CloseStationIni();
        // The demo keeps its report tables where its rules put the folders.
        StudioSettings.Bases = GetTableFolders().bases;
        StudioSettings.Report = GetTableFolders().report;
        OfficeSettings.Report = GetTableFolders().report;
        StudioSettings.Music = "D:\\MUSIC\\";
        StudioSettings.Jingles = "D:\\JINGLES\\";
        StudioSettings.PlayBack = "D:\\PLAYBACK\\";
        StudioSettings.VoiceTracks = "D:\\VOICE\\";
        StudioSettings.Advertisting = "D:\\ADV\\";
        StudioSettings.Beats = "D:\\BEATS\\";
        StudioSettings.AdvEmpty = "D:\\ADVEMPTY\\";
        StudioPlayers[AirPlayer] = std::make_unique<TZMPlayer>(false);
        TZMPlayer& player = *StudioPlayers[AirPlayer];
        if (rate > 0)
            player.SetSampleRate(rate);
        if (!player.SelectDevice("null") || player.OpenOutput() != 0)
            return false;
        Remote = std::make_unique<TRemote>(nullptr);
        CreateReportWriter();
        clock_.SetNow(start);
        NowParts.LastSecond = 99;
        UpdateNow();
        onAir_ = std::make_unique<TStudioOnAir>(panels_, nullptr, nullptr, nullptr);
        onAir_->CheckSpecialModes = nullptr;
        onAir_->Relay = [&relay]() -> TAirRelay* { return &relay; };
        panels_.Call(&TStudioPanel::Init, TStudioPanelId::Aphir);
        panels_.Each(&TStudioPanel::Init, TStudioPanelId::Broad, TStudioPanelId::Playlist);
        panels_.Each(&TStudioPanel::Run, TStudioPanelId::Broad, TStudioPanelId::Playlist,
                     TStudioPanelId::Aphir);
        return true;
    }

    // The studio's on-air side goes as the main window's shut-down takes it down: the on-air
    // panel lets go of the player first, the hour playlist writes its hour back.
    void StopStudio()
    {
        if (onAir_)
            panels_.Each(&TStudioPanel::Bye, TStudioPanelId::Aphir, TStudioPanelId::Playlist,
                         TStudioPanelId::Broad);
        onAir_.reset();
    }

    // The main tick and the on-air panel's timer, 20 ms at a time, until the moment: report
    // rows are written every second as the main tick writes them; with `remoteLines` the
    // remote-control lines go out too (to no server), as the main tick sends them.
    void AirUntil(double until, bool remoteLines = false)
    {
        int ticks = 0;
        while (CurrentClock().NowDateTime() < until) {
            clock_.Advance(20);
            UpdateNow();
            if (panels_.Get(TStudioPanelId::Broad)->Tick())
                panels_.Get(TStudioPanelId::Playlist)->Tick();
            onAir_->AphirTick();
            if (remoteLines)
                Remote->Tick();
            if (++ticks % 50 == 0)
                FlushReports(true);
        }
        FlushReports(false);
    }

private:
    TempFolder folder_;
    ManualClock clock_;
    ScopedClock clockScope_;
    ScriptedDialogService dialogs_;
    ScopedDialogService dialogScope_;
    TStudioPanels panels_;
    std::unique_ptr<TStudioOnAir> onAir_;
    bool created_ = true;
};
