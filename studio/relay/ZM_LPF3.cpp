/*
 * Turns a block of samples into a short list of spectral peaks. AddSample fills the block, Compute
 * transforms it in place, scales the bins to percentages and walks the strong ones from the top,
 * and Merge folds neighbours into each peak. A full block must be added before Compute, which
 * transforms all N slots whatever the held count; Clear comes before the next block, as neither
 * Compute nor a full block resets that count. Peaks stay readable until the next Compute.
 */
#include "studio/relay/ZM_LPF3.h"

#include <algorithm>
#include <bit>

namespace {

constexpr float kPeakFloor = 3.0f;   // per cent: weaker bins are never peaks
constexpr float kPeakTotal = 80.0f;  // per cent: enough of the spectrum is described

}  // namespace

TZM_LPF3::TZM_LPF3()
{
    SetSize(1024);
    SetSampleRate(48000);
}

void TZM_LPF3::SetSize(int n)
{
    // A refused size changes nothing, so samples already held stay. The lower limit also keeps
    // negative values from the unsigned cast.
    if (n < 128 || n > 8192 || !std::has_single_bit(static_cast<unsigned>(n)))
        return;
    n_ = n;
    // The base-2 logarithm of the size: 1024 gives 10.
    stages_ = std::countr_zero(static_cast<unsigned>(n));
    samples_.assign(static_cast<size_t>(n), TComplex{});
    bins_.assign(static_cast<size_t>(n / 2), Bin{});
    ranking_.reserve(static_cast<size_t>(n / 2));
    LabelBins();
    held_ = 0;
}

void TZM_LPF3::SetSampleRate(int rate)
{
    rate_ = rate;
    LabelBins();
}

void TZM_LPF3::LabelBins()
{
    const double w = double(rate_) / n_;
    for (size_t i = 0; i < bins_.size(); ++i) {
        bins_[i].Index = static_cast<uint16_t>(i);
        bins_[i].Level = 0;
        // For bin 21 at 48000 Hz and 1024 samples, 984.375 - 9.375 = 975 Hz.
        bins_[i].Frequency = i == 0 ? 1.0f : float(double(i) * w - w / 5);
    }
}

void TZM_LPF3::AddSample(float value)
{
    // Once the block is full, further samples are dropped and the first N stay.
    if (held_ < n_)
        samples_[static_cast<size_t>(held_++)] = TComplex(value, 0);
}

float TZM_LPF3::Sample(int i) const
{
    return i >= 0 && i < held_ ? samples_[static_cast<size_t>(i)].real() : 0.0f;
}

float TZM_LPF3::BinFrequency(int i) const
{
    return i >= 0 && i < static_cast<int>(bins_.size()) ? bins_[static_cast<size_t>(i)].Frequency
                                                        : 0.0f;
}

// The levels must not both be zero, or the division fails. A centre of 40 at 975 Hz and a
// neighbour of 10 at 1021.875 Hz give 50 at 984.375 Hz. Zeroing the neighbour makes the walk pass
// over it.
void TZM_LPF3::Merge(Bin& centre, Bin& neighbour, Bin& peak)
{
    const float sum = centre.Level + neighbour.Level;
    peak.Frequency =
        centre.Frequency * centre.Level / sum + neighbour.Frequency * neighbour.Level / sum;
    peak.Level += neighbour.Level;
    centre.Level = sum;
    neighbour.Level = 0;
}

void TZM_LPF3::Compute()
{
    transform_.Transform(samples_.data(), n_, fwHamming, false, stages_);
    double sum = 0;
    for (size_t i = 0; i < bins_.size(); ++i) {
        bins_[i].Level = samples_[i].real();
        sum += bins_[i].Level;
    }
    // Below a sum of 1 the bins stay unscaled: this avoids dividing by zero, and no bin can then
    // reach 3.
    const float scale = sum >= 1 ? float(100.0 / sum) : 1.0f;
    for (Bin& bin : bins_)
        bin.Level *= scale;

    // Only bins of at least 3 % can be walked (the walk ends at the first weaker one), and
    // there are at most 33 of them: ranking just those gives the same walk as ranking all.
    ranking_.clear();
    // Pointers rather than copies, so the walk sees the levels that Merge has zeroed.
    for (Bin& bin : bins_) {
        if (bin.Level >= kPeakFloor)
            ranking_.push_back(&bin);
    }
    std::sort(ranking_.begin(), ranking_.end(),
              [](const Bin* a, const Bin* b) { return a->Level > b->Level; });

    peakCount_ = 0;
    float total = 0;
    const size_t last = bins_.size() - 1;
    for (Bin* centre : ranking_) {
        // Already taken in by a stronger peak.
        if (centre->Level == 0)
            continue;
        Bin peak = *centre;
        if (centre->Index > 0)
            Merge(*centre, bins_[centre->Index - 1u], peak);
        if (centre->Index < last)
            Merge(*centre, bins_[centre->Index + 1u], peak);
        peaks_[static_cast<size_t>(peakCount_++)] = peak;
        total += peak.Level;
        // Tested after the peak is stored, so the one that crosses 80 is kept: 50 and then 35 stop
        // at 85.
        if (peakCount_ == kMaxPeaks || total > kPeakTotal)
            break;
    }
}

// Bounded by the current count, since slots beyond it can still hold peaks of an earlier block.
float TZM_LPF3::PeakFrequency(int i) const
{
    return i >= 0 && i < peakCount_ ? peaks_[static_cast<size_t>(i)].Frequency : 0.0f;
}

float TZM_LPF3::PeakLevel(int i) const
{
    return i >= 0 && i < peakCount_ ? peaks_[static_cast<size_t>(i)].Level : 0.0f;
}
