#pragma once

// The channel block analyser: turns 16-bit stereo PCM at the detector's rate into a stream of
// analysed blocks of one mono view. Blocks of N samples overlap: after each block its last R
// samples start the next one, so a new block follows every H = N - R input samples, where
// H = ((5 - overlap) * rate * 5) div (1024000 div N): at 48000 Hz and N 1024, overlap 1..4
// gives a block every 20, 15, 10 and 5 ms. A block whose loudest sample stays below the gate
// (-32 dBFS) is reported with no peaks and no spectrum is computed. Every block, gated or
// not, is handed out with the milliseconds of input added since the previous one.

#include "shared/detector/DetectorTypes.h"
#include "studio/relay/ZM_LPF3.h"

#include <cstdint>
#include <functional>
#include <vector>

class tWaveLPF;

using TWaveLPFBlockEvent =
    std::function<void(tWaveLPF& sender, const TABPFValues& values, double elapsedMs)>;

class tWaveLPF {
public:
    tWaveLPF();

    void SetSampleRate(int rate);
    // Sizes the analyser refuses (not a power of two in 128..8192) are ignored. The caller
    // sets the overlap afterwards.
    void SetBlockSize(int n);
    void SetView(int view);
    void SetOverlap(int overlap);
    void SetThreshold(double dB);

    void AddSamples(const uint8_t* buffer, int bytes);

    int View() const { return view_; }
    int BlockSize() const { return n_; }
    int Retained() const { return retainedCount_; }
    int Threshold() const { return threshold_; }
    double Elapsed() const { return elapsed_; }
    const TZM_LPF3& Analyser() const { return analyser_; }

    bool Enabled = false;
    TWaveLPFBlockEvent OnBlock;

private:
    void Resize(int target);
    void Feed(float value);
    void AnalyseBlock();

    TZM_LPF3 analyser_;
    std::vector<double> retained_;
    int retainedCount_ = 0;
    int retainedTarget_ = 0;
    int overlap_ = 1;
    int n_ = 1024;
    int rate_ = 48000;
    int view_ = cvMid;
    double elapsed_ = 0;
    double msPerSample_ = 1000.0 / 48000;
    int threshold_ = 823;
    TABPFValues values_;
};
