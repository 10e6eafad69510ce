#pragma once

// A reference recording as a detector sample: its last ten seconds decoded to 48000 Hz
// 16-bit stereo and kept in memory. It loads and shows its load state like a script, but
// nothing compares it with the relay input yet: Match answers false for every block.

#include "shared/detector/DetectorTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class TDetectorWave {
public:
    // The reader's result (TWaveReadResult); the sample set never asks for reference spectra.
    int Load(const std::string& fileName, bool analyse);
    void Enable(bool flag) { enabled_ = flag && loaded_; }
    bool Match(const TABPFValues& values);

    bool Enabled() const { return enabled_; }
    bool Loaded() const { return loaded_; }
    bool Mono() const { return mono_; }
    const std::string& FileName() const { return fileName_; }
    size_t DecodedBytes() const;

private:
    std::string fileName_;
    std::vector<std::vector<uint8_t>> pieces_;
    bool enabled_ = false;
    bool loaded_ = false;
    bool mono_ = false;
};
