#pragma once

#include "platform/audio/OutputDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TWavePlayer;

// One usable output device: its number in the list and its name.
struct TWaveDevice {
    int id = 0;
    std::string name;
};

// Raised for every played block, oldest first: its data (valid during the call), id and bytes.
using TBlockDoneEvent = std::function<void(TWavePlayer& sender, const uint8_t* data, int id, int bytes)>;
// A block could not be queued: code is the device's answer (plus 0x10000000 for a failed write).
using TOutputErrorEvent = std::function<void(TWavePlayer& sender, int code)>;

// The output device of the mixing player: a list of usable devices, one of them opened in a
// PCM format, blocks written with running ids (1, 2, 3, ...) and polled back when played, the
// peak level of what was just played and an output gain. It never mixes and has no thread:
// the player's pump polls it.
//
// Devices are chosen by name: the sound cards of the list, or the test devices "null",
// "memory" and "wav:<file>", which play by the runtime clock (a name of a test device is
// added to the list when selected).
class TWavePlayer {
public:
    TWavePlayer();
    ~TWavePlayer();
    TWavePlayer(const TWavePlayer&) = delete;
    TWavePlayer& operator=(const TWavePlayer&) = delete;

    void RefreshDevices();
    int DeviceCount() const;
    std::string DeviceName(int index) const;          // empty out of range
    void SelectIndex(int index);                      // ignored when not below the count
    bool SelectByName(std::string_view name);
    int Selected() const { return selected_; }        // -1 when there is none

    int Rate() const { return rate_; }
    int Bits() const { return bits_; }
    int Channels() const { return channels_; }
    // The format of the next Open (44100, 16, 2 at creation).
    void SetFormat(int rate, int bits, int channels);
    void SetRate(int rate) { rate_ = rate; }

    // 0 on success, else the device's code. Throws ERangeError without a selected device.
    int Open();
    void Close();
    bool IsOpen() const { return open_; }
    void Pause(bool silent);
    void Restart();
    bool IsPaused() const { return paused_; }
    void Reset();
    void DropWritten();

    // Applies the gain to the data and queues it as the next block; true when queued.
    bool Write(std::vector<uint8_t> data);
    // Queues the data as the next block (no gain): 0 or the failing code (OnError raised).
    int WriteBlock(std::vector<uint8_t> data);
    // Reports the blocks played since the last poll through OnBlockDone and frees them.
    void Poll();

    int64_t QueuedBytes() const { return queuedBytes_; }
    int QueuedMs();
    int NextId() const { return nextId_; }
    int NextAfterLastPlayed() const;

    // Rebuilding queued audio: the written blocks not yet reported played (oldest first), the
    // one the device is playing now (0 when none), and rewriting a block that has not started
    // playing. RewriteBlock applies the gain to data in place and copies it into the block;
    // it is refused (false) for the playing block, a played or unknown one, or another size.
    std::vector<int> QueuedBlockIds() const;
    int PlayingBlockId();
    bool RewriteBlock(int id, uint8_t* data, int bytes);

    int16_t PeakLeft() const { return peakLeft_; }
    int16_t PeakRight() const { return peakRight_; }
    double LevelLeft() const;
    double LevelRight() const;

    double GainDb() const { return gainDb_; }
    void SetGainDb(double db);
    // Scales 16-bit or 8-bit samples by factor (0 = the current gain factor).
    void ApplyGain(uint8_t* data, int bytes, double factor = 0) const;

    // The device of the last Open (kept after Close, so tests can measure the memory device's
    // recording; a new Open makes a new device).
    OutputDevice* Device() const { return device_.get(); }

    TBlockDoneEvent OnBlockDone;
    TOutputErrorEvent OnError;

private:
    struct Block {
        int id = 0;
        std::vector<uint8_t> data;
    };

    std::vector<TWaveDevice> devices_;
    int selected_ = -1;
    int rate_ = 44100;
    int bits_ = 16;
    int channels_ = 2;
    bool open_ = false;
    bool paused_ = false;
    bool silentWhenPaused_ = false;
    int bytesPerSecond_ = 0;
    int64_t queuedBytes_ = 0;
    std::unique_ptr<OutputDevice> device_;
    std::vector<std::unique_ptr<Block>> written_;
    int16_t peakLeft_ = 0;
    int16_t peakRight_ = 0;
    double gainDb_ = 0;
    double gainFactor_ = 1.0;
    int nextId_ = 1;
    int lastPlayedId_ = 0;
};
