// Days of air across both programs in one process, as a studio runs for months: the office
// generates and accepts each day's music from the demo's day template before the day begins
// (the demo advertising placed once, for a month); the studio's on-air side (hour clock, hour
// playlist, on-air panel, advertising scheduler and fill-up, report writer) plays the days
// without a break on the manual clock into the silent device, the main tick every 20 ms. The
// heap is set up as the studio sets it up at its start. After each day the process's resident
// size, the heap in use, the heap's free part and the mappings outside the heap are read
// (counters, and a line on the standard error): the free part must stay flat (a heap that
// fragments grows it day after day), and the resident size grow no more than the tables the
// studio reads (the play list and the history gain a day each day).
//
// A week of air in the full run (ZM_BENCH_FULL: eight days, so that seven follow the first),
// three days in a run without it; the smoke run plays two hours. A day plays in about a
// minute.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "office/dayedit/Fr_PlistAccept.h"
#include "office/rotation/DemoRules.h"
#include "office/rotation/PlayLister.h"
#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StoredPath.h"
#include "platform/testing/BenchMemory.h"
#include "platform/testing/BenchRatio.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GuardedApplication.h"
#include "shared/ZMSetIni.h"
#include "shared/ZMTDate.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/DataBase.h"
#include "shared/station/DemoAdvertising.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "studio/onair/AirRelay.h"
#include "studio/onair/StudioOnAir.h"
#include "studio/shell/StudioHeap.h"
#include "studio/shell/StudioPanels.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioRemote.h"
#include "studio/shell/StudioReport.h"
#include "studio/shell/StudioSettings.h"

namespace {

const double kFirstDay = EncodeDate(2026, 12, 14);  // a Monday
// The stages of air after each of which the memory is read: days, or hours in the smoke run.
const int kAirStages = bench_ratio::SmokeOr(2, bench_ratio::Full() ? 8 : 3);
const double kStageDays = bench_ratio::SmokeOr(1.0 / 24, 1.0);
const std::string kStageName = bench_ratio::SmokeOr<std::string>("hour ", "day ");

// The relay of a station that broadcasts itself: the air stays local.
class OwnAirRelay : public TAirRelay {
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
    std::string RelayCommand(TAirRelayCommand, int) override { return {}; }
};

// The station in a temporary folder, both programs' settings pointing into it; the studio's
// globals are let go of when it goes.
class SoakStation {
public:
    SoakStation() : clock_(kFirstDay - 1.0 / 24), clockScope_(clock_), dialogScope_(dialogs_)
    {
        setenv("ZM_HOME", folder_.path().c_str(), 1);
        setenv("ZM_IPC_DIR", (folder_.path() / "ipc").c_str(), 1);
        for (const char* name :
             {"MUSIC", "JINGLES", "PLAYBACK", "VOICE", "ADV", "BEATS", "ADVEMPTY"})
            std::filesystem::create_directories(drive() / name);
        for (const char* name : {"bases", "report"})
            std::filesystem::create_directories(folder_.path() / name);
        SetDriveTable({{'D', drive()}});
        ClearStoredPathCache();
        SetTableFolders(
            {(folder_.path() / "bases").string(), (folder_.path() / "report").string()});
        // Every table of the catalogue, without its seed rows: the demo fills an empty station.
        for (int table = 0; table < kTableCount; ++table) {
            if (table == kReportTable)
                continue;
            OfficeSettings.TablePaths[size_t(table)] = GetTablePath(table);
            CreateTable(GetTablePath(table), table);
            TQuery query;
            query.SQL.Add("DELETE FROM \"" + GetTablePath(table) + "\"");
            query.ExecSQL();
        }
        OfficeSettings.Bases = (folder_.path() / "bases").string();
        OfficeSettings.Report = (folder_.path() / "report").string();
    }
    ~SoakStation()
    {
        if (onAir_)
            panels_.Each(&TStudioPanel::Bye, TStudioPanelId::Aphir, TStudioPanelId::Playlist,
                         TStudioPanelId::Broad);
        onAir_.reset();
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
        unsetenv("ZM_IPC_DIR");
        unsetenv("ZM_HOME");
    }

    // The office's part once: the demo's rules and songs (its own tones), and its advertising
    // for a month.
    std::string PrepareStation()
    {
        std::string error = MakeDemoRules(folder_.path() / "bases", drive() / "MUSIC");
        if (error.empty())
            error = MakeDemoAdvertising({drive() / "ADV", drive() / "BEATS", drive() / "ADVEMPTY"},
                                        kFirstDay);
        return error;
    }

    // The office's part for a day: generated from the template and accepted.
    bool PrepareDay(double day)
    {
        if (!MakeDayPlayList(kDemoDayTemplate, false, false, day, nullptr))
            return false;
        TAcceptOptions accept;
        accept.Date = day;
        accept.NewDay = true;
        return AcceptWorkingDay(accept).Result == TAcceptResult::Accepted;
    }

    // The studio as the main window wires it, its on-air player on the silent device at its own
    // rate.
    bool StartStudio()
    {
        StudioSettings = TStudioSettings{};
        ZMIni.IniFileName = (folder_.path() / "Demo.ini").string();
        CloseStationIni();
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
        if (!player.SelectDevice("null") || player.OpenOutput() != 0)
            return false;
        Remote = std::make_unique<TRemote>(nullptr);
        CreateReportWriter();
        clock_.SetNow(kFirstDay);
        NowParts.LastSecond = 99;
        UpdateNow();
        onAir_ = std::make_unique<TStudioOnAir>(panels_, nullptr, nullptr, nullptr);
        onAir_->CheckSpecialModes = nullptr;
        onAir_->Relay = [this]() -> TAirRelay* { return &relay_; };
        panels_.Call(&TStudioPanel::Init, TStudioPanelId::Aphir);
        panels_.Each(&TStudioPanel::Init, TStudioPanelId::Broad, TStudioPanelId::Playlist);
        panels_.Each(&TStudioPanel::Run, TStudioPanelId::Broad, TStudioPanelId::Playlist,
                     TStudioPanelId::Aphir);
        return true;
    }

    // The main tick and the on-air panel's timer, 20 ms at a time, until the moment: report
    // rows are written every second, and the remote-control lines go out (to no server).
    void AirUntil(double until)
    {
        int ticks = 0;
        while (CurrentClock().NowDateTime() < until) {
            clock_.Advance(20);
            UpdateNow();
            if (panels_.Get(TStudioPanelId::Broad)->Tick())
                panels_.Get(TStudioPanelId::Playlist)->Tick();
            onAir_->AphirTick();
            Remote->Tick();
            if (++ticks % 50 == 0)
                FlushReports(true);
        }
        FlushReports(false);
    }

private:
    std::filesystem::path drive() const { return folder_.path() / "d"; }

    TempFolder folder_;
    ManualClock clock_;
    ScopedClock clockScope_;
    ScriptedDialogService dialogs_;
    ScopedDialogService dialogScope_;
    TStudioPanels panels_;
    std::unique_ptr<TStudioOnAir> onAir_;
    OwnAirRelay relay_;
};

// Goal: the heap's free part stays flat, and the resident size after the first day
// ("growth_MB_per_day") grows only with the tables.
void BM_DaysOfAirResidentSize(benchmark::State& state)
{
    PrepareHeapForLongAir();
    // The programs' own application, for the windows the on-air side makes without showing.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "zm_day_of_air_bench";
    char* argv[] = {name, nullptr};
    TGuardedApplication app(argc, argv);
    std::vector<bench_memory::Memory> stages;
    for (auto _ : state) {
        SoakStation station;
        if (const std::string error = station.PrepareStation(); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Each day is generated and accepted before it goes on air: the first before the
        // studio starts, the others at the end of the day before.
        double prepared = -1;
        auto prepare = [&](double day) {
            if (day <= prepared)
                return true;
            prepared = day;
            return station.PrepareDay(day);
        };
        if (!prepare(kFirstDay) || !station.StartStudio()) {
            state.SkipWithError("the first day could not be made or the studio could not start");
            return;
        }
        for (int stage = 1; stage <= kAirStages; ++stage) {
            const double end = kFirstDay + stage * kStageDays;
            station.AirUntil(end - 1.0 / 24);
            if (!prepare(std::floor(end))) {
                state.SkipWithError("a day could not be made");
                return;
            }
            station.AirUntil(end);
            stages.push_back(bench_memory::MemoryNow());
            bench_memory::PrintStage(kStageName + std::to_string(stage), stages.back());
        }
    }
    bench_memory::CountDays(state, stages);
}

}  // namespace

BENCHMARK(BM_DaysOfAirResidentSize)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
