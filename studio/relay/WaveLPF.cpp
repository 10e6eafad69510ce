/*
 * Cuts 16-bit stereo audio into overlapping blocks and reports the spectral peaks of each one.
 * AddSamples mixes every frame down to one value by the current view and feeds the analyser; a
 * full block goes through AnalyseBlock to OnBlock, and its tail is fed back as the start of the
 * next. SetOverlap works out the tail from the rate and the block size, and their setters do not,
 * so call it after changing either.
 */
#include "studio/relay/WaveLPF.h"

#include <algorithm>
#include <cmath>
#include <cstring>

tWaveLPF::tWaveLPF()
{
    analyser_.SetSize(1024);
    analyser_.SetSampleRate(48000);
    SetThreshold(-32);
    SetOverlap(1);
    values_.Peaks.reserve(TZM_LPF3::kMaxPeaks);
}

void tWaveLPF::SetSampleRate(int rate)
{
    if (rate == 0 || rate == rate_)
        return;
    analyser_.SetSampleRate(rate);
    rate_ = rate;
    msPerSample_ = 1000.0 / rate;
}

void tWaveLPF::SetBlockSize(int n)
{
    analyser_.SetSize(n);
    // A size the analyser did not take leaves n_ alone, so the test for a full block still matches
    // what it can hold.
    if (analyser_.Size() != n)
        return;
    n_ = n;
}

void tWaveLPF::SetView(int view)
{
    view_ = view >= cvSide && view <= cvRight ? view : cvMid;
}

void tWaveLPF::SetThreshold(double dB)
{
    // Decibels below 16-bit full scale become a sample value: -32 gives 823.
    threshold_ = static_cast<int>(std::trunc(std::pow(10.0, dB / 20) * 32768));
}

void tWaveLPF::SetOverlap(int overlap)
{
    overlap_ = overlap;
    // With 1024 samples at 48000, overlap 1 gives a hop of 960 and a tail of 64; overlap 4 gives
    // 240 and 784.
    const int hop = ((5 - overlap) * rate_ * 5) / (1024000 / n_);
    // An overlap outside 1..4 could ask for a hop longer than the block or none at all; the
    // tail then stays within the block, so that every block still takes new input.
    retainedTarget_ = std::clamp(n_ - hop, 0, n_ - 1);
    if (retainedTarget_ != retainedCount_)
        Resize(retainedTarget_);
}

void tWaveLPF::Resize(int target)
{
    std::vector<double> resized(static_cast<size_t>(target), 0.0);
    const int keep = std::min(target, retainedCount_);
    // The newest samples are kept, at the end of the new tail (zeros before them).
    std::copy(retained_.end() - keep, retained_.end(), resized.end() - keep);
    retained_ = std::move(resized);
    retainedCount_ = target;
    // This drops a partly filled block; the new one starts with the resized tail.
    analyser_.Clear();
    for (double value : retained_)
        analyser_.AddSample(static_cast<float>(value));
}

void tWaveLPF::AddSamples(const uint8_t* buffer, int bytes)
{
    if (!Enabled || !buffer || bytes < 4)
        return;
    // Two 16-bit channels make four bytes a frame; bytes of an incomplete last frame are ignored.
    const int frames = bytes / 4;
    for (int f = 0; f < frames; ++f) {
        int16_t lr[2];
        std::memcpy(lr, buffer + 4 * f, sizeof lr);
        const double left = lr[0], right = lr[1];
        double value = 0;
        switch (view_) {
            case cvMid:
                value = (left + right) / 2;
                break;
            case cvSide:
                value = (left - right) / 2;
                break;
            case cvLeft:
                value = left;
                break;
            default:
                value = right;
                break;
        }
        analyser_.AddSample(static_cast<float>(value));
        // Fed-back tail samples are not counted, so overlapping blocks do not report the same time
        // twice.
        elapsed_ += msPerSample_;
        if (analyser_.Held() == n_) {
            // The tail is copied out first because AnalyseBlock clears the analyser.
            for (int i = 0; i < retainedCount_; ++i)
                retained_[static_cast<size_t>(i)] = analyser_.Sample(n_ - retainedCount_ + i);
            AnalyseBlock();
            for (double kept : retained_)
                analyser_.AddSample(static_cast<float>(kept));
        }
    }
}

void tWaveLPF::AnalyseBlock()
{
    float peak = 0;
    for (int i = 0; i < n_; ++i) {
        const float v = analyser_.Sample(i);
        // -1 - v maps -32768 to 32767, so both signs share one range.
        peak = std::max(peak, v >= 0 ? v : -1 - v);
    }
    values_.Peaks.clear();
    values_.Total = 0;
    // A quieter block skips the transform but still reaches OnBlock, with no peaks and a total of
    // 0.
    if (peak >= static_cast<float>(threshold_)) {
        analyser_.Compute();
        for (int i = 0; i < analyser_.PeakCount(); ++i) {
            if (analyser_.PeakLevel(i) > 0) {
                values_.Peaks.push_back({analyser_.PeakFrequency(i), analyser_.PeakLevel(i)});
                values_.Total += analyser_.PeakLevel(i);
            }
        }
    }
    analyser_.Clear();
    if (OnBlock)
        OnBlock(*this, values_, elapsed_);
    elapsed_ = 0;
}
