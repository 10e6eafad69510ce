#pragma once

// What the signal detector hands from one stage to the next: the analysed block of the relay
// input, the channel views it is cut into, and the kinds of cue a sample stands for.

#include <vector>

// One spectral peak: frequency in Hz and level in per cent of the block's spectrum.
struct TABPFPeak {
    float Frequency = 0;
    float Level = 0;
};

// One analysed block: the sum of the peak levels (per cent) and at most 12 peaks, strongest
// first. A block below the analyser's gate carries no peaks and a total of 0.
struct TABPFValues {
    float Total = 0;
    std::vector<TABPFPeak> Peaks;
};

// The mono views of the stereo relay input, each analysed on its own.
enum TChannelView : int {
    cvMid = 0,    // (L + R) / 2
    cvSide = 1,   // (L - R) / 2
    cvLeft = 2,   // L
    cvRight = 3,  // R
};
constexpr int kChannelViewCount = 4;

// What a detector sample marks (column FType of the sample tables, and the detector's active
// type): the start of a local block, its end, or the clock reduction that ends the hour.
enum TSampleType : int {
    stNone = -1,
    stBlockStart = 0,
    stBlockEnd = 1,
    stReduction = 2,
};
