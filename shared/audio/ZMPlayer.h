#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/audio/Filters.h"
#include "shared/audio/WPChannel.h"
#include "shared/audio/WavePlayer.h"
#include "shared/media/MediaFileRec.h"

class QTimer;
class TZMPlayer;

// What the player is doing, as its owners and the remote control read it.
enum TPlayState : int {
    psStopped = 0,  // no channel started or sounding
    psPlaying = 1,
    psPaused = 2,
};

// How much of the schedule the next pump must redo.
enum TResyncLevel : int {
    rsNone = 0,
    rsRebuild = 1,  // the queued audio is mixed anew (the schedule with it)
    rsCheck = 2,    // the schedule is checked; a start that cannot be kept asks for a rebuild
};

using TChannelList = std::vector<std::unique_ptr<TWPChannel>>;

// One of the four level groups (master, voice, effects, Synhron): it moves from its current
// level to the target in equal steps, one step per mixed output block.
struct TLevelGroup {
    int32_t Current = 100;  // percent
    uint16_t Target = 100;  // percent
    double Exact = 100;
    double Step = 0;        // per output block
};

// The mixing player: one output device, an ordered list of playback channels (list order is
// play order), the schedule that starts every waiting channel at the previous one's mix point,
// and the pump that mixes blocks of 16-bit stereo and keeps the device's queue filled. It has
// no thread: the owner's timer calls Pump. Times at this interface are seconds unless said;
// inside everything is 0.1 ms units.
class TZMPlayer {
public:
    using ElementEvent = std::function<void(TMediaFileRec& element)>;
    using ElementQuestion = std::function<bool(TMediaFileRec& element)>;
    using BufferDoneEvent = std::function<void(TZMPlayer& player, const uint8_t* data, int bytes)>;
    using PlayerEvent = std::function<void(TZMPlayer& player)>;
    using DeviceErrorEvent = std::function<void(TWavePlayer& output, int code)>;

    // With its own timer the player pumps itself (the office's shared player); the studio's
    // players are pumped by their owners' timers.
    explicit TZMPlayer(bool ownTimer = false);
    ~TZMPlayer();
    TZMPlayer(const TZMPlayer&) = delete;
    TZMPlayer& operator=(const TZMPlayer&) = delete;

    // Pump, then OnIdle; guarded against re-entry; a failure is counted and logged, and the
    // timer goes on (for a timer's tick).
    void TimerTick();
    uint64_t PumpFailures() const { return pumpFailures_; }
    void SetTimerInterval(int ms);

    // Output.
    int DeviceCount() const;
    std::string DeviceName(int index) const;
    void RefreshDevices();
    bool SelectDevice(std::string_view name);
    int SampleRate() const { return output_->Rate(); }
    void SetSampleRate(int rate);
    void SetBufferMs(int ms) { targetMs_ = ms; }
    int BufferMs() const { return targetMs_; }
    void SetPieceBytes(int bytes);
    int PieceBytes() const { return pieceBytes_; }
    // At least 1024 bytes, whole stereo frames.
    void SetBlockBytes(int bytes);
    int BlockBytes() const { return blockBytes_; }
    double PieceTime() const { return pieceTime_; }
    int OpenOutput();
    bool IsOutputOpen() const { return output_->IsOpen(); }
    void CloseOutput();
    void Pause();
    void Resume();
    void Stop();
    double LevelLeft() const;
    double LevelRight() const;
    TPlayState PlayState() const;
    TWavePlayer& Output() { return *output_; }

    // Channels.
    bool AddChannel(TMediaFileRec& item);
    bool AddAndPlay(TMediaFileRec& item);
    void RemoveChannel(int id);
    void StopChannel(int id);
    void StopAll();
    void StopAllAndFlush();
    void FadeOutChannel(int id, double seconds);
    void FadeOutAll();
    void MoveChannel(int id, int index);
    bool HasChannel(int id) const;
    void GetChannelState(int id, uint8_t& state, double& length, double& position) const;
    bool GetChannelItem(TMediaFileRec& item) const;
    bool UpdateChannelItem(TMediaFileRec& item);
    void ApplyChannelMix(TMediaFileRec& item);
    int PlayingChannelId() const;
    int ActiveCount(bool leaveOutScheduled) const;
    double ChannelLength(int id) const;
    double GetPosition(int id) const;
    void SeekSeconds(int id, double seconds);
    void SeekMs(int id, int64_t ms);
    double FirstLength() const;
    double FirstPosition() const;
    // The channel the listener hears (the last sounding one that is not a held overlay): its id,
    // position and length in seconds; all 0 when none sounds.
    void GetCurrentChannel(int& id, double& position, double& length) const;
    void SeekFirst(double seconds);
    void GetChannelLevels(int id, double& left, double& right) const;
    void SetChannelVolume(int id, int percent);
    void MuteChannel(int id, bool mute);
    void SetChannelGainDb(int id, float db);
    int64_t FileLengthUnits(const std::string& path);
    double FileDuration(const std::string& path);
    void AppendChannels(TChannelList& list);
    void TakeChannels(TChannelList& list);
    size_t ChannelCount() const { return channels_.size(); }
    // The channel at a list position (for the owner's views and for tests).
    const TWPChannel& ChannelAt(size_t index) const { return *channels_[index]; }

    // Level groups, overlays and the loop of the current item.
    bool PlayOverlay(TMediaFileRec& item, ElementEvent mixHandler);
    void StopEffect(int id);
    void StopSynhron(int id);
    void SetGroupLevel(int id, int group, bool resync, int rampMs, int level);
    bool GetLevelGroup(int index, TLevelGroup& group) const;
    void SetLoop(bool on);
    void ApplyChannelVolume(int id);
    double LinerLength(int id) const;

    // The DSP plug-in chain every mixed block passes through.
    int LoadPlugin(const std::string& name, const std::string& folder);
    // A plug-in already loaded and checked joins the chain: its index, -1 without a chain.
    int AddPlugin(const std::string& name, std::unique_ptr<LadspaPlugin> plugin);
    void UnloadPlugin(int index);
    void ConfigurePlugin(int index);
    void MovePlugin(int from, int to);
    // Shut-down only: no mixing may follow.
    void FreePlugins();
    const TFilters* Plugins() const { return filters_.get(); }

    void RequestResync(bool force);
    void Pump();
    TResyncLevel ResyncLevel() const { return resync_; }

    int Index = 0;
    bool Prescan = false;
    // The office's variant of the player: it mixes and writes a block on every pump step
    // while the queue is below the target, silence included, so its output always holds the
    // target queue.
    bool KeepQueueFilled = false;
    bool SilentWhenPaused = false;
    // Threshold and margin of the auto-mix by level, copied into each new channel.
    double AutoMixLevel = -24.0;
    int64_t AutoMixMargin = 5000;
    bool Looping = false;
    int LoopId = 0;
    // The channel the level groups leave alone (the one that reached its mix point on air).
    int MixedOutId = 0;

    BufferDoneEvent OnBufferDone;
    ElementQuestion OnCanExecAutoMix;
    ElementQuestion OnCanStartChannel;
    ElementQuestion OnCanCloseChannel;
    ElementQuestion OnAccurateFile;
    ElementEvent OnStopChannel;
    ElementEvent OnStartChannel;
    ElementEvent OnMixChannel;
    ElementEvent OnStartAutoMix;
    ElementEvent OnAutoMixKick;
    ElementEvent OnErrorFile;
    std::function<std::string(const std::string& name)> OnGetLinerPath;
    PlayerEvent OnIdle;
    DeviceErrorEvent OnDeviceError;

private:
    TWPChannel* FindChannel(int id) const;
    int IndexOf(const TWPChannel* channel) const;
    void HookChannel(TWPChannel& channel);
    void ChannelStarted(TWPChannel& channel);
    void ChannelStopped(TWPChannel& channel);
    void ChannelMixed(TWPChannel& channel);
    void ChannelLengthFound(TWPChannel& channel, TMediaFileRec& element, double seconds);
    void RecomputePieceTime();
    double GroupStep(int group, int ms);
    void ReleaseGroup(int group, int ms);
    void RampGroups();
    int ComposeChannelVolume(const TWPChannel& channel) const;
    void ApplyAllVolumes();
    void QueueLoopCopy(TWPChannel& source);
    void RemoveLoopCopies();
    bool IsLoopCopy(const TWPChannel& channel) const;
    void Retire(std::unique_ptr<TWPChannel> channel);
    // Asks for a schedule check without cancelling a rebuild already asked for.
    void RequestCheck()
    {
        if (resync_ != rsRebuild)
            resync_ = rsCheck;
    }

    // The working cycle.
    // True when a start can no longer be kept without rebuilding the queue. Outside a
    // rebuild it stops there (the rebuild schedules every channel again); in one it goes on.
    bool Reschedule(bool rebuilding = false);
    void ShiftSchedule(size_t index, double& acc);
    void RebuildQueue();
    bool MixAndQueueBlock();
    bool MixBlock(uint8_t* destination, int bytes, int blockId);
    void TryStartChannel(size_t index);
    void DropClosedChannels();
    void BlockPlayed(const uint8_t* data, int id, int bytes);
    void OutputError(int code);

    std::unique_ptr<QTimer> timer_;
    int timerInterval_ = 10;
    std::unique_ptr<TWavePlayer> output_;
    std::unique_ptr<TFilters> filters_ = std::make_unique<TFilters>();
    int targetMs_ = 3000;
    int pieceBytes_ = 100;
    int blockBytes_ = 4000;
    TResyncLevel resync_ = rsNone;
    bool paused_ = false;
    TChannelList channels_;
    // Channels taken out of the list while one of their own calls may still be running;
    // freed at the next pump.
    TChannelList retired_;
    double pieceTime_ = 0;
    bool busy_ = false;
    uint64_t pumpFailures_ = 0;
    std::string lastPumpFailure_;
    double rebuildKept_ = 0;  // units of audio before the rebuild position, while rebuilding
    std::vector<int16_t> piece_;
    std::vector<uint8_t> rebuilt_;
    TLevelGroup groups_[4];
    std::vector<int> loopCopies_;  // ids of every loop copy made while looping  // the blocks a rebuild mixes anew, before they are rewritten
};
