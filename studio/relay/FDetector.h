#pragma once

// The studio's signal detector. Audio blocks of the active relay source are queued as they
// arrive (AddInput) and worked off in the relay tick (ProcessTick): converted to 48000 Hz
// 16-bit stereo, optionally recorded, cut into the four channel views, analysed block by
// block and handed to the samples of the current set that listen to each view. A sample that
// completes is reported through OnRecognize with its type, index, delay and name.
//
// The detector also holds the relay's switching state (mode, override, block state, relay
// mute), which the relay frame and the on-air side read and set; see TRelayMode and friends.
// User-interface thread only.

#include "shared/audio/WaveConverter.h"
#include "shared/detector/DetectorTypes.h"
#include "studio/onair/AirRelay.h"
#include "studio/relay/FSample.h"
#include "studio/relay/WaveLPF.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum TRelayMode : uint8_t {
    rmIdle = 0,
    rmWaitBlockStart = 1,
    rmInBlock = 2,
    rmWaitReduction = 3,
    rmEmulation = 4,
};
enum TRelayOverride : uint8_t { roAutomatic = 0, roLocalBroadcast = 1, roRelay = 2 };

// Codes that stand in for a recognised sample (a recognised sample passes its index).
enum TTriggerCode : int {
    tcManualStart = 1025,
    tcByTime = 1026,
    tcHeadStationCommand = 1027,
    tcEmergencyFile = 1028,
};

// StartRecording's answers.
enum TRecordStart : int {
    rsStarted = 0,
    rsAlreadyRecording = 1,
    rsNoFolder = 2,
    rsFolderMissing = 3,
    rsCannotDelete = 4,
    rsCannotCreate = 5,
};

class TDetector {
public:
    static constexpr int kWorkingRate = 48000;
    static constexpr size_t kMaxQueued = 1024;

    TDetector();
    ~TDetector();
    TDetector(const TDetector&) = delete;
    TDetector& operator=(const TDetector&) = delete;

    // Signal side.
    void AddInput(int rate, int channels, int length, const uint8_t* data, int bits);
    void ClearInput() { input_.clear(); }
    size_t Queued() const { return input_.size(); }
    void ProcessTick();
    void SetOverlap(int overlap);
    void SetBlockSize(int length);
    int Overlap() const { return overlap_; }
    int BlockSize() const { return blockSize_; }
    TSamples& Samples() { return samples_; }
    const tWaveLPF& View(int i) const { return views_[static_cast<size_t>(i)]; }

    int StartRecording(const std::string& folder);
    // The file's name when its header was written, else empty.
    std::string StopRecording();
    bool Recording() const { return recording_ != nullptr; }
    const std::string& RecordingName() const { return recordingName_; }

    // Switching state.
    uint8_t Mode() const { return mode_; }
    uint8_t Override() const { return override_; }
    uint8_t Mute() const { return mute_; }
    uint8_t BlockState = bsRelayOnAir;
    bool BreakAdvBlock = false;
    int TriggerCode() const { return trigger_; }

    void SetMode(int mode);
    void SetOverride(int value);
    void SetMute(int value);
    void MuteRelay() { SetMute(1); }
    void RestoreRelay();
    void FireTrigger(int code);

    // (type, code, delay ms, name)
    std::function<void(int, int, int64_t, const std::string&)> OnRecognize;
    std::function<void(TDetector&)> OnMuteChanged;
    std::function<void(TDetector&)> OnStatusChanged;
    std::function<void(TDetector&, const std::string&)> OnCommand;
    // (channel view, values) of every block a script sample examined.
    std::function<void(int, const TABPFValues&)> OnFilterValues;

private:
    struct InputBlock {
        int Rate = 0;
        int Channels = 0;
        int Bits = 0;
        std::vector<uint8_t> Data;
    };
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    void EnableViews();
    void ProcessInput();
    void OnConverted(const uint8_t* data, int length);
    void OnViewBlock(tWaveLPF& view, const TABPFValues& values, double elapsedMs);
    bool WriteWaveHeader();

    uint8_t mode_ = rmIdle;
    uint8_t override_ = roAutomatic;
    uint8_t mute_ = 0;
    bool muteSet_ = false;
    std::unique_ptr<std::FILE, FileCloser> recording_;
    uint32_t recorded_ = 0;
    int blockSize_ = 1024;
    std::string recordingName_;
    std::array<tWaveLPF, kChannelViewCount> views_;
    tWaveConverter converter_;
    TSamples samples_;
    int overlap_ = 1;
    std::deque<InputBlock> input_;
    int trigger_ = 0;
};

// The built-in text of a trigger code, empty for other codes.
std::string TriggerText(int code);
