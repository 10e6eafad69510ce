#pragma once

#include "platform/audio/BlockQueue.h"
#include "platform/audio/OutputDevice.h"

#include <cstdio>
#include <filesystem>
#include <vector>

// A device that plays by the runtime clock instead of a sound card: on every poll it consumes
// as many bytes as the clock time since the previous poll allows (pauses excluded), so a
// test with the manual clock plays an hour in seconds, and a program on the system clock
// keeps real time. When the queue runs dry after audio has been played, the missing time is
// counted as an underrun and, for the recording devices, kept as silence: a gap on air
// stays a gap in the recording (up to its first minute: a player left idle without a reset
// must not fill the memory). Time before the first block after opening or a reset is
// not recorded (nothing was on air).
class ClockOutputDevice : public OutputDevice {
public:
    ~ClockOutputDevice() override;

    int QueryFormat(const PcmFormat& format) override;
    int Open(const PcmFormat& format) override;
    void Close() override;
    bool IsOpen() const override { return open_; }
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
    uint64_t Underruns() const override { return underruns_; }

protected:
    explicit ClockOutputDevice(std::string name);
    // What the device does with played bytes (silence included).
    virtual bool Begin(const PcmFormat& format) = 0;
    virtual void Consume(const uint8_t* data, uint32_t bytes) = 0;
    virtual void End() = 0;

private:
    void CatchUp();

    BlockQueue queue_;
    PcmFormat format_;
    bool open_ = false;
    bool paused_ = false;
    bool played_ = false;           // a block has played since opening or the last reset
    uint64_t lastTick_ = 0;         // clock tick of the last catch-up
    uint64_t activeMs_ = 0;         // unpaused clock time since opening
    uint64_t accountedBytes_ = 0;   // bytes of that time already consumed or lost
    uint64_t positionBytes_ = 0;
    uint64_t underruns_ = 0;
    uint64_t gapBytes_ = 0;         // length of the gap going on now
    std::vector<uint8_t> scratch_;
};

// Plays into nothing.
class NullOutputDevice : public ClockOutputDevice {
public:
    NullOutputDevice() : ClockOutputDevice("null") {}

protected:
    bool Begin(const PcmFormat&) override { return true; }
    void Consume(const uint8_t*, uint32_t) override {}
    void End() override {}
};

// Keeps everything it played (gaps as silence) for tests to measure. The recording stays
// after Close and begins anew at the next Open.
class MemoryOutputDevice : public ClockOutputDevice {
public:
    MemoryOutputDevice() : ClockOutputDevice("memory") {}

    const std::vector<uint8_t>& Played() const { return played_; }
    // The recording as 16-bit samples (for 16-bit formats).
    std::vector<int16_t> PlayedSamples() const;

protected:
    bool Begin(const PcmFormat&) override;
    void Consume(const uint8_t* data, uint32_t bytes) override;
    void End() override {}

private:
    std::vector<uint8_t> played_;
};

// Writes what it plays (gaps as silence) into a RIFF WAVE file, created at Open. The header
// is brought up to date at Close and when the position is asked for (a reader of the file
// while it grows knows from the position how far it is whole), not at every poll: rewriting
// and flushing it 176,000 times an hour made a render cost twice its decoding.
class WavFileOutputDevice : public ClockOutputDevice {
public:
    explicit WavFileOutputDevice(std::filesystem::path file);

    const std::filesystem::path& File() const { return file_; }
    uint64_t PositionFrames() override;

protected:
    bool Begin(const PcmFormat& format) override;
    void Consume(const uint8_t* data, uint32_t bytes) override;
    void End() override;

private:
    void WriteHeader();

    std::filesystem::path file_;
    std::FILE* stream_ = nullptr;
    PcmFormat format_;
    uint64_t dataBytes_ = 0;
    bool dirty_ = false;
};
