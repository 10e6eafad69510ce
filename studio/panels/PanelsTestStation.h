#pragma once

// Test helper of the presenter panels: a studio station in a temporary folder with its media
// folders and element tables, tone files, and the studio's two players on memory devices,
// pumped on the manual clock.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/ClockOutputDevice.h"
#include "platform/audio/ToneFiles.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/StationTestRows.h"
#include "shared/station/TablePaths.h"
#include "studio/shell/StudioPlayers.h"
#include "studio/shell/StudioTestStation.h"

class PanelsTestStation {
public:
    explicit PanelsTestStation(const std::string& settings = "") : station(settings)
    {
        StudioSettings.Effect = Folder("Effect");
        StudioSettings.Jingles = Folder("Jingles");
        StudioSettings.PlayBack = Folder("PlayBack");
        StudioSettings.Music = Folder("Music");
        StudioSettings.VoiceTracks = Folder("Voice");
        SetTableFolders({StudioSettings.Bases, StudioSettings.Report});
        for (int table : {kDJEffectTable, kEffectsTable, kJinglesTable, kUnderlaysTable,
                          kBaseSongTable, kUseStyleTable})
            CreateTable(GetTablePath(table), table);
        for (auto& player : StudioPlayers) {
            player = std::make_unique<TZMPlayer>();
            EXPECT_TRUE(player->SelectDevice("memory"));
            EXPECT_EQ(player->OpenOutput(), 0);
        }
        StudioPlayers[ListenPlayer]->Index = ListenPlayer;
    }
    ~PanelsTestStation()
    {
        for (auto& player : StudioPlayers)
            player.reset();
        SetTableFolders({});
    }

    // A tone file in a media folder ("Effect", "Jingles", ...); its stored path under it.
    std::string Tone(const std::string& folder, const std::string& name, double seconds,
                     double amplitude = 0.5, double frequency = 440)
    {
        const std::filesystem::path file = station.folder().file(folder) / name;
        std::filesystem::create_directories(file.parent_path());
        ToneParams tone;
        tone.seconds = seconds;
        tone.amplitude = amplitude;
        tone.frequency = frequency;
        EXPECT_EQ(WriteToneFile(file, tone), "");
        return "\\" + name;
    }
    std::string Folder(const std::string& name) const
    {
        return station.folder().file(name).string();
    }

    // Runs both players on the manual clock in 10 ms steps.
    void Run(double seconds)
    {
        for (int i = 0; i < int(seconds * 100); ++i) {
            station.clock().Advance(10);
            for (auto& player : StudioPlayers)
                player->Pump();
        }
    }
    static std::vector<int16_t> Recording(int player)
    {
        auto* memory =
            dynamic_cast<MemoryOutputDevice*>(StudioPlayers[size_t(player)]->Output().Device());
        return memory ? memory->PlayedSamples() : std::vector<int16_t>{};
    }
    // The largest sample of the left channel between two moments of the recording.
    static int Peak(const std::vector<int16_t>& samples, double from, double to, int rate = 44100)
    {
        int peak = 0;
        for (size_t frame = size_t(from * rate);
             frame < size_t(to * rate) && frame * 2 < samples.size(); ++frame)
            peak = std::max(peak, std::abs(int(samples[frame * 2])));
        return peak;
    }

    StudioTestStation station;
};
