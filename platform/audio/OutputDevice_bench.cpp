// Peak measuring of played blocks: every block a device reports goes through it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/audio/OutputDevice.h"

namespace {

void MeasurePeaksOfBlocks(benchmark::State& state, PcmFormat format)
{
    // One second of audio in 4000-byte blocks, as the engine writes them.
    std::vector<uint8_t> data(static_cast<size_t>(format.BytesPerSecond()));
    uint32_t seed = 12345;
    for (auto& b : data) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    int16_t left = 0;
    int16_t right = 0;
    for (auto _ : state) {
        for (size_t offset = 0; offset + 4000 <= data.size(); offset += 4000) {
            MeasurePeaks(format, data.data() + offset, 4000, left, right);
            benchmark::DoNotOptimize(left);
            benchmark::DoNotOptimize(right);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

}  // namespace

BENCHMARK_CAPTURE(MeasurePeaksOfBlocks, Stereo16, PcmFormat{44100, 2, 16});
BENCHMARK_CAPTURE(MeasurePeaksOfBlocks, Mono16, PcmFormat{44100, 1, 16});
BENCHMARK_CAPTURE(MeasurePeaksOfBlocks, Stereo8, PcmFormat{44100, 2, 8});
