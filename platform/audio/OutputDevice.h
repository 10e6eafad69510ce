#pragma once

#include "platform/audio/PcmFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class BlockQueue;

// Result codes of the output devices (0 = success), numbered like the sound-card layer the
// system was written for, so that codes shown to staff keep their meaning.
enum OutputResult : int {
    kOutputOk = 0,
    kOutputFailed = 1,         // the back end refused for a reason of its own
    kOutputBadDevice = 2,      // no device of that name
    kOutputBusy = 4,           // the device is in use or already open
    kOutputNotOpen = 5,        // operation on a closed device
    kOutputNoMemory = 7,       // the queue of blocks is full
    kOutputBadFormat = 32,     // the device does not take the format
    kOutputBadBlock = 33,      // empty block, not whole frames, or an id already queued
};

// A block the device finished playing, with the peaks of its samples per side.
struct PlayedBlock {
    int id = 0;
    uint32_t bytes = 0;
    int16_t peakLeft = 0;
    int16_t peakRight = 0;
};

// One output device with a polled queue of blocks, shaped like the wave-out interface the
// engine was written for: no callbacks reach the caller, it polls for played blocks.
//
// Blocks are the caller's memory: the device reads a block when it plays it, so the memory
// must stay valid and unchanged (except through Rewrite) until the block is reported by Poll,
// or the device is reset or closed. Only one thread (the caller's) calls these methods.
class OutputDevice {
public:
    virtual ~OutputDevice() = default;

    const std::string& Name() const { return name_; }

    // 0 when the device would take the format (nothing is opened).
    virtual int QueryFormat(const PcmFormat& format) = 0;
    virtual int Open(const PcmFormat& format) = 0;
    // Drops every queued block and closes; harmless when closed.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual const PcmFormat& Format() const = 0;

    // Queues a block of whole frames under the caller's id (ids must differ among queued blocks).
    virtual int Write(int id, uint8_t* data, uint32_t bytes) = 0;
    // Blocks finished since the last poll, oldest first; after this the caller may free them.
    virtual std::vector<PlayedBlock> Poll() = 0;
    // The id of the block the device is reading now; 0 when it reads none.
    virtual int PlayingBlockId() = 0;
    // Copies new contents (the block's own size) into a queued block that has not started
    // playing. Refused (false) for the playing block, a played one or an unknown id, so a
    // rewrite can never change audio while it is being played.
    virtual bool Rewrite(int id, const uint8_t* data, uint32_t bytes) = 0;

    // Playback stops where it is and goes on from there at Restart.
    virtual void Pause() = 0;
    virtual void Restart() = 0;
    virtual bool IsPaused() const = 0;
    // Drops every queued block at once (none is reported); the position starts again at 0.
    virtual void Reset() = 0;

    // Frames of queued audio played since the device was opened or last reset.
    virtual uint64_t PositionFrames() = 0;
    // How many times the device wanted audio and found the queue empty (a gap on air).
    virtual uint64_t Underruns() const = 0;
    // The device stopped playing by itself (its sound server went away, the card was
    // unplugged): the code to report, else kOutputOk. Asked after each poll.
    virtual int Failure() { return kOutputOk; }

protected:
    explicit OutputDevice(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};

// Names of the sound cards that play 44.1 kHz stereo 16-bit, as PortAudio reports them
// (a name met under two host interfaces gets the interface's name in brackets). The test
// devices are not listed. rescan re-reads the system's list when no sound-card stream is open
// (at most every 2 s: it restarts PortAudio).
std::vector<std::string> ListSoundCards(bool rescan = false);

// "null", "memory" and "wav:<file>" name the devices that consume audio by the clock.
bool IsTestDeviceName(std::string_view name);

// The device of that name: a test device or a listed sound card; nullptr for an unknown name.
std::unique_ptr<OutputDevice> CreateOutputDevice(std::string_view name);

// The two halves every queue-backed device shares: Write's check of a block (kOutputOk or
// kOutputBadBlock) and Poll's report of the blocks the queue finished, with their peaks.
int CheckQueuedBlock(const BlockQueue& queue, const PcmFormat& format, int id, const uint8_t* data,
                     uint32_t bytes);
std::vector<PlayedBlock> TakePlayedBlocks(BlockQueue& queue, const PcmFormat& format);

// Peaks of a block as the level meters read them: per side the largest magnitude, a negative
// sample counted as its one's complement (so -32768 reads 32767); 8-bit samples by their
// distance from 128 (127 - b below it). With one channel both sides get the larger peak.
void MeasurePeaks(const PcmFormat& format, const uint8_t* data, uint32_t bytes, int16_t& left,
                  int16_t& right);
// The same measure sample by sample for any layout; MeasurePeaks takes a faster way for
// 16-bit stereo, the engine's own format.
void MeasurePeaksBySample(const PcmFormat& format, const uint8_t* data, uint32_t bytes,
                          int16_t& left, int16_t& right);
