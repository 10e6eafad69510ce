#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/LadspaPlugin.h"

// The chain of DSP plug-ins every mixed block passes through before it is queued, in chain
// order. A plug-in that fails to load is reported and left out; the chain runs without it.
class TFilters {
public:
    TFilters();
    ~TFilters();
    TFilters(const TFilters&) = delete;
    TFilters& operator=(const TFilters&) = delete;

    // The plug-in file `name` of `folder`: its index in the chain, or -1 (LastError says why).
    int Load(const std::string& name, const std::string& folder);
    // A plug-in loaded and checked elsewhere (away from the thread that feeds the player) joins
    // the chain at its end, at the chain's rate: its index.
    int Add(const std::string& name, std::unique_ptr<LadspaPlugin> plugin);
    void Unload(int index);
    // LADSPA plug-ins have no settings window of their own: their declared defaults stay.
    void Configure(int index);
    // An index at or beyond the count means the last.
    void Move(int from, int to);
    // Interleaved 16-bit stereo at the chain's rate, changed in place; the bytes rounded
    // down to whole frames.
    int Process(uint8_t* buffer, int bytes);
    void SetSampleRate(int rate);
    int SampleRate() const { return sampleRate_; }

    int Count() const { return static_cast<int>(plugins_.size()); }
    // The file name in capitals, as the chain lists it.
    std::string Name(int index) const;
    // The plug-in's own name for itself; empty out of range.
    std::string Description(int index) const;
    const LadspaRefusal& LastError() const { return lastError_; }

private:
    struct Record {
        std::string Name;  // at most 192 characters
        bool Loaded = false;
        std::unique_ptr<LadspaPlugin> Plugin;
    };

    int sampleRate_ = 44100;
    std::vector<Record> plugins_;
    LadspaRefusal lastError_;
};
