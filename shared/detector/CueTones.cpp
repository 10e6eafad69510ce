/*
 * Builds the samples of one cue by adding sine waves for each step and writing each value once per
 * channel. The script must have been loaded first, since that sets the command position of each
 * step; a step without one stays silent. Only the first sample with the given name is used.
 */
#include "shared/detector/CueTones.h"

#include <cmath>
#include <numbers>

std::vector<int16_t> MakeCueTones(const TDetectorDSF& script, const std::string& sample, int rate,
                                  int channels, double amplitude)
{
    std::vector<int16_t> out;
    for (const TDSFSamples& s : script.Samples()) {
        if (s.Name != sample)
            continue;
        // Whole frames only: at 8000 Hz, 50 ms is 400 frames.
        const int64_t toneFrames = int64_t(rate) * script.ToneLength() / 1000;
        const int64_t gapFrames = int64_t(rate) * script.GapLength() / 1000;
        for (const TDSFReference& reference : s.References) {
            std::vector<double> frequencies;
            if (reference.Position >= 0) {
                for (const TDSFRange& range : script.Commands()[size_t(reference.Position)].Ranges)
                    frequencies.push_back((double(range.Low) + range.High) / 2);
            }
            // Sharing the amplitude keeps the sum within it: 0.5 with two frequencies gives each
            // 8191.75.
            const double each = frequencies.empty() ? 0 : amplitude * 32767 / frequencies.size();
            for (int64_t f = 0; f < toneFrames + gapFrames; ++f) {
                double v = 0;
                if (f < toneFrames) {
                    for (double hz : frequencies)
                        v += each * std::sin(2 * std::numbers::pi * hz * double(f) / rate);
                }
                for (int c = 0; c < channels; ++c)
                    out.push_back(static_cast<int16_t>(std::lround(v)));
            }
        }
        break;
    }
    return out;
}
