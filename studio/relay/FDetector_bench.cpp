// The detector's work on an hour of 44.1 kHz stereo relay input, as the relay tick feeds it
// (20 ms a tick), with a script sample listening on every channel view and the strongest
// overlap: the share of one core it takes beside the air (goal: at most 2 %).

#include "studio/relay/FDetector.h"

#include "platform/testing/BenchRatio.h"
#include "shared/media/BenchFolder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kPieceSeconds = 10;  // generated once, fed again and again
// An hour of input; the smoke run feeds the piece once.
const int kInputSeconds = bench_ratio::SmokeOr(kPieceSeconds, 3600);

std::vector<int16_t> MusicLike()
{
    std::mt19937 random(9);
    std::uniform_real_distribution<double> note(100, 5000), white(-1, 1);
    std::vector<int16_t> out(size_t(kPieceSeconds) * kRate * 2);
    double f1 = 440, f2 = 660;
    for (size_t f = 0; f < out.size() / 2; ++f) {
        if (f % (kRate / 4) == 0) {
            f1 = note(random);
            f2 = note(random);
        }
        const double t = double(f) / kRate;
        const double m = 0.3 * std::sin(2 * std::numbers::pi * f1 * t) +
                         0.2 * std::sin(2 * std::numbers::pi * f2 * t) + 0.05 * white(random);
        out[2 * f] = static_cast<int16_t>(32767 * m);
        out[2 * f + 1] = static_cast<int16_t>(32767 * m * 0.8);
    }
    return out;
}

void BM_DetectorHourOfInput(benchmark::State& state)
{
    BenchFolder folder;
    const std::string script = folder.file("CUE.DSF").string();
    std::ofstream(script) << "[METHODS]\nMETHOD=A\nMETHOD=D\nMETHOD=L\nMETHOD=R\n"
                             "[COMMANDS]\nA=1450-1550,2450-2550\nB=1950-2050\n"
                             "[SAMPLES]\nSTART=A,B,A\n";
    TDetector detector;
    detector.Samples().OnLoadShape = [&](TSamples& set) {
        for (int view = 0; view < kChannelViewCount; ++view) {
            TSampleDef definition;
            definition.Name = "Cue";
            definition.Path = script;
            definition.View = static_cast<uint8_t>(view);
            set.Add(definition);
        }
    };
    detector.SetBlockSize(1024);
    detector.SetOverlap(static_cast<int>(state.range(0)));
    detector.Samples().SetAdvAllowed(false);
    for (int i = 0; i < kChannelViewCount; ++i)
        detector.ProcessTick();

    const std::vector<int16_t> piece = MusicLike();
    const size_t tick = kRate / 50 * 2;
    double seconds = 0;
    for (auto _ : state) {
        const double start = bench_ratio::ThreadCpuSeconds();
        for (int round = 0; round < kInputSeconds / kPieceSeconds; ++round) {
            for (size_t at = 0; at < piece.size(); at += tick) {
                detector.AddInput(kRate, 2, static_cast<int>(tick * 2),
                                  reinterpret_cast<const uint8_t*>(piece.data() + at), 16);
                detector.ProcessTick();
            }
        }
        seconds = bench_ratio::ThreadCpuSeconds() - start;
        state.SetIterationTime(seconds);
    }
    state.counters["share_of_core"] = seconds / kInputSeconds;
    state.counters["goal"] = 0.02;
}
BENCHMARK(BM_DetectorHourOfInput)
    ->ArgsProduct({bench_ratio::Sizes({1, 2, 4}, 4)})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
