// The waveform and the automatic mix points of 20 three-minute MP3 files, against decoding the
// same files alone with the decoder the renderer's channels use. scripts/bench prints the ratio.
//
// The files (44.1 kHz stereo, music-like partials with noise and a fade at each end) are made
// once into "mixing" below the folder named by ZM_BENCH_AUDIO (default /tmp/zm-bench-audio).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "shared/audio/BenchAudio.h"
#include "shared/audio/FAutoGlean.h"
#include "shared/audio/ZMRender.h"

namespace {

constexpr int kFiles = 20;
constexpr double kFileSeconds = 180;

bool MakeFile(const std::filesystem::path& file, int seed)
{
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> noise(-500, 500);
    const double base = 90.0 + 17.0 * seed;
    return MakeBenchMp3(file, kFileSeconds, [&](double t, double& left, double& right) {
        // Half a second of silence, a two-second rise, and a six-second fall at the end.
        const double envelope = std::clamp(std::min((t - 0.5) / 2.0, (kFileSeconds - t) / 6.0), 0.0, 1.0);
        left = envelope * (7000 * std::sin(2 * M_PI * base * t) + 3000 * std::sin(2 * M_PI * base * 1.5 * t) +
                           noise(random));
        right = left * 0.9;
    });
}

const std::vector<std::string>& Files()
{
    static std::vector<std::string> files;
    if (!files.empty())
        return files;
    const std::filesystem::path folder = BenchAudioFolder("mixing");
    for (int i = 0; i < kFiles; ++i) {
        const std::filesystem::path file = folder / ("song_" + std::to_string(i) + ".mp3");
        if (!MakeFile(file, i)) {
            files.clear();
            return files;
        }
        files.push_back(file.string());
    }
    return files;
}

void BM_WaveformAndMixPointsOf20Files(benchmark::State& state)
{
    const std::vector<std::string>& files = Files();
    if (files.empty()) {
        state.SkipWithError("the bench files could not be made");
        return;
    }
    const TMixShape shape = ParseMixShape(DefaultMixShapeText);
    double seconds = 0;
    int found = 0;
    for (auto _ : state) {
        seconds = 0;
        found = 0;
        // One renderer for the group, each file removed when its points are set, as a group
        // of files is analysed one after another.
        TZMRender render(false);
        for (const std::string& path : files) {
            TMediaFileRec item;
            item.Path = path;
            item.ChannelId = render.AddFile(path);
            seconds += render.GetLength(item.ChannelId);
            render.RenderRange(item.ChannelId, 0, 65535);
            while (render.RangesPending(item.ChannelId))
                render.Step();
            RunAutoGlean(render, item, shape);
            found += item.Mix.NoAutoMix ? 1 : 0;
            render.RemoveFile(item.ChannelId);
        }
    }
    if (found != kFiles)
        state.SkipWithError("mix points were not found in every file");
    state.counters["audio_s"] = seconds;
}

void BM_DecodeTheSameFilesOnly(benchmark::State& state)
{
    const std::vector<std::string>& files = Files();
    if (files.empty()) {
        state.SkipWithError("the bench files could not be made");
        return;
    }
    double seconds = 0;
    for (auto _ : state)
        seconds = DecodeBenchFiles(files);
    state.counters["audio_s"] = seconds;
}

}  // namespace

BENCHMARK(BM_DecodeTheSameFilesOnly)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WaveformAndMixPointsOf20Files)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
