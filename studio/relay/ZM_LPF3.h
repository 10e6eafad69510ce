#pragma once

// The spectral peak analyser: collects a block of N samples, takes its magnitude spectrum,
// expresses every bin as a percentage of the whole spectrum and picks at most 12 peaks of at
// least 3 %, strongest first, until their total passes 80 %. Each peak takes in its two
// neighbouring bins, with a level-weighted frequency; a bin taken in cannot become a peak.
//
// Bin i (i >= 1) is labelled i*w - w/5 Hz with w = rate / N (a fifth of a bin below its
// nominal frequency); bin 0 is labelled 1 Hz. At 48000 Hz and N 1024: bin 1 is 37.5 Hz.
// Computing overwrites the block with magnitudes; callers copy what they keep first.

#include "studio/relay/FFTBase.h"

#include <array>
#include <cstdint>
#include <vector>

class TZM_LPF3 {
public:
    static constexpr int kMaxPeaks = 12;

    TZM_LPF3();

    // Only 128, 256, ... 8192 are taken; the block is emptied.
    void SetSize(int n);
    void SetSampleRate(int rate);
    int Size() const { return n_; }
    int SampleRate() const { return rate_; }

    void AddSample(float value);
    float Sample(int i) const;
    int Held() const { return held_; }
    void Clear() { held_ = 0; }

    void Compute();
    int PeakCount() const { return peakCount_; }
    float PeakFrequency(int i) const;
    float PeakLevel(int i) const;
    // The label of bin i (tests and displays).
    float BinFrequency(int i) const;

private:
    struct Bin {
        uint16_t Index = 0;
        float Level = 0;
        float Frequency = 0;
    };

    void LabelBins();
    void Merge(Bin& centre, Bin& neighbour, Bin& peak);

    int n_ = 1024;
    int rate_ = 48000;
    int peakCount_ = 0;
    int stages_ = 10;
    int held_ = 0;
    std::vector<TComplex> samples_;
    std::vector<Bin> bins_;
    std::vector<Bin*> ranking_;
    std::array<Bin, kMaxPeaks> peaks_{};
    TFFTBase transform_;
};
