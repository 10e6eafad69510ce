#pragma once

#include "platform/audio/BlockQueue.h"
#include "platform/audio/OutputDevice.h"

#include <atomic>

struct PaStreamCallbackTimeInfo;

// A sound card through PortAudio (ALSA, JACK, PipeWire, PulseAudio). PortAudio's callback
// thread plays the queued blocks straight from the caller's memory; it never blocks, never
// allocates and takes no lock: what is not ready it plays as silence and counts.
class PortAudioOutputDevice : public OutputDevice {
public:
    PortAudioOutputDevice(std::string name, int deviceIndex);
    ~PortAudioOutputDevice() override;

    int QueryFormat(const PcmFormat& format) override;
    int Open(const PcmFormat& format) override;
    void Close() override;
    bool IsOpen() const override { return stream_ != nullptr; }
    const PcmFormat& Format() const override { return format_; }

    int Write(int id, uint8_t* data, uint32_t bytes) override;
    std::vector<PlayedBlock> Poll() override;
    int PlayingBlockId() override;
    bool Rewrite(int id, const uint8_t* data, uint32_t bytes) override;

    void Pause() override;
    void Restart() override;
    bool IsPaused() const override { return paused_; }
    void Reset() override;

    uint64_t PositionFrames() override;
    uint64_t Underruns() const override;
    int Failure() override;

private:
    static int Callback(const void* input, void* output, unsigned long frames,
                        const PaStreamCallbackTimeInfo* timeInfo, unsigned long flags, void* self);

    int deviceIndex_;
    void* stream_ = nullptr;
    PcmFormat format_;
    bool paused_ = false;
    // Set while paused: the stream keeps running and the callback plays silence without
    // taking from the queue.
    std::atomic<bool> held_{false};
    BlockQueue queue_;
    std::atomic<uint64_t> playedBytes_{0};
    std::atomic<uint64_t> dry_{0};
    bool flowing_ = false;   // callback thread only: the last callback played audio
    // The callback's heartbeat, and when the caller last saw it move (steady clock, ms).
    std::atomic<uint64_t> callbacks_{0};
    uint64_t seenCallbacks_ = 0;
    uint64_t seenAtMs_ = 0;
};

// One buffer of the card's callback: filled from the queue, or with silence while the device
// is held (paused) or where the queue runs dry. Returns the bytes taken from the queue.
uint32_t FillCardBuffer(BlockQueue& queue, bool held, uint8_t* dest, uint32_t bytes, uint8_t silence);

// PortAudio started once for the process (and its device list read again on request).
bool EnsurePortAudio(bool rescan);
// A stream was left open because its host went away: PortAudio is not restarted again.
void PortAudioLost();

struct PortAudioCard {
    std::string name;
    int index;
};
// The sound cards that play 44.1 kHz stereo 16-bit, read when PortAudio last started; none
// (and PortAudio never started) while the sound cards are hidden.
std::vector<PortAudioCard> PortAudioCards(bool rescan);
// The environment variable ZM_SOUND_CARDS=none hides every sound card: unit tests set it, so
// they run the same way on a machine with a card as on one without.
bool SoundCardsHidden();
