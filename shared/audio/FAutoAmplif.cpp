/*
 * Renders a whole file with a renderer of its own, takes the peak or the loudest RMS from the
 * rendered blocks and turns it into a gain. Analyse runs the whole course: add the file, step
 * until no range is pending, compute, remove the file. Computing has to come before the removal,
 * because the measurements read the renderer's data through id_. The free functions need only
 * render data or numbers, so they work without the class.
 */
#include "shared/audio/FAutoAmplif.h"

#include <algorithm>
#include <cmath>

#include "shared/Engine.h"
#include "shared/audio/ZMRender.h"

TAutoAmplif::TAutoAmplif(int sampleRate) : renderer_(std::make_unique<TZMRender>(false)), sampleRate_(sampleRate)
{
    renderer_->Prescan = true;
    renderer_->SampleRate = sampleRate;
}

TAutoAmplif::~TAutoAmplif()
{
    renderer_->RemoveAll();
}

bool TAutoAmplif::Analyse(const std::string& path)
{
    // Cleared before anything can fail, so a file that does not open leaves no result from the one
    // before.
    Amplification = 0;
    id_ = 0;
    Length = 0;
    if (!renderer_)
        return false;
    renderer_->RemoveAll();
    id_ = renderer_->AddFile(path);
    if (id_ < 1)
        return false;
    Length = renderer_->GetLength(id_);
    renderer_->SetFileOnSecond(id_, [this](int, uint16_t second) { RenderedSecond(second); });
    // The last second is the length cut to a whole number: a file of 12.4 s renders seconds 0 to
    // 12.
    renderer_->RenderRange(id_, 0, static_cast<int>(std::trunc(Length)));
    while (renderer_->RangesPending(id_)) {
        renderer_->Step();
        IdleStep();
    }
    Compute();
    renderer_->RemoveAll();
    return true;
}

void TAutoAmplif::RenderedSecond(unsigned second)
{
    // The length is a divisor, so nothing is reported while it is 0. Second 30 of 120 s reports
    // 25.
    if (OnProgress && Length > 0)
        OnProgress(std::round(second * 100 / Length));
}

int RenderedPeakAmplitude(const TRenderData& data)
{
    int peak = 0;
    for (const auto& second : data.Seconds) {
        for (const TRenderBlock& block : second->Blocks) {
            // Subtracting 1 turns -32768 into 32767, which keeps both signs in one range.
            const int lo = block.Min < 0 ? -block.Min - 1 : block.Min;
            const int hi = block.Max < 0 ? -block.Max - 1 : block.Max;
            peak = std::max({peak, lo, hi});
        }
        // No sample can exceed this, so the remaining seconds need no look.
        if (peak >= 32767)
            break;
    }
    return peak;
}

// Adds up the blocks' squares and takes a root whenever a window is full. 1000 ms at 44100 make
// 44100000 / 25000 = 1764 blocks. Windows follow each other without overlap and run on across the
// seconds.
int RenderedRmsAmplitude(const TRenderData& data, int rmsBlockMs, int sampleRate, int blockBytes)
{
    // 25 frames to a 100-byte block; a last window shorter than the others is not measured.
    const int64_t window =
        std::max<int64_t>(1, static_cast<int64_t>(double(rmsBlockMs) * sampleRate / 25000.0));
    double largest = 0;
    double sum = 0;
    int64_t count = 0;
    for (const auto& second : data.Seconds) {
        for (const TRenderBlock& block : second->Blocks) {
            sum += double(block.SumSquares);
            if (++count == window) {
                // Divided by the byte count of the blocks, twice the number of samples: the
                // stored levels of existing stations were measured so.
                largest = std::max(largest, std::sqrt(sum / (double(count) * blockBytes)));
                count = 0;
                sum = 0;
            }
        }
    }
    return static_cast<int>(std::lround(largest));
}

float AmplificationToTarget(float targetDb, int amplitude)
{
    // Adding 1 keeps a silent file, amplitude 0, away from the logarithm of 0.
    return static_cast<float>(targetDb - LevelToDb(amplitude + 1, false));
}

int TAutoAmplif::PeakAmplitude() const
{
    const TRenderData* data = renderer_->GetRenderData(id_);
    return data ? RenderedPeakAmplitude(*data) : 0;
}

int TAutoAmplif::RmsAmplitude() const
{
    const TRenderData* data = renderer_->GetRenderData(id_);
    return data ? RenderedRmsAmplitude(*data, RmsBlock, sampleRate_, renderer_->BlockSize) : 0;
}

void TAutoAmplif::Compute()
{
    const int amplitude = RmsMode ? RmsAmplitude() : PeakAmplitude();
    Amplification = AmplificationToTarget(TargetLevel, amplitude);
}
