// The waveform and the automatic mix points of 20 three-minute MP3 files, against decoding the
// same files alone with the decoder the renderer's channels use: thread CPU time of both,
// interleaved over several runs (ratio counters, BenchRatio.h; goal: within 1.3 times).
//
// The files are those of BenchSongs (made once into the bench folder, ZM_BENCH_AUDIO); a smoke
// run (ZM_BENCH_SMOKE) works on three short ones once.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/testing/BenchRatio.h"
#include "shared/audio/BenchAudio.h"
#include "shared/audio/FAutoGlean.h"
#include "shared/audio/ZMRender.h"

namespace {

const int kRuns = bench_ratio::Smoke() ? 1 : 3;

// The waveform and mix points of every file: the seconds of audio, and how many got their
// points.
double RenderAll(const std::vector<std::string>& files, int& found)
{
    const TMixShape shape = ParseMixShape(DefaultMixShapeText);
    double seconds = 0;
    found = 0;
    // One renderer for the group, each file removed when its points are set, as a group of
    // files is analysed one after another.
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
    return seconds;
}

void BM_WaveformAndMixPointsOf20Files(benchmark::State& state)
{
    const std::vector<std::string>& files = BenchSongs(bench_ratio::Smoke());
    if (files.empty()) {
        state.SkipWithError("the bench files could not be made");
        return;
    }
    double seconds = 0;
    int found = 0;
    RunAgainstAnchor(
        state, 1.3, [&] { return bench_ratio::ThreadCpuSecondsOf([&] { seconds = RenderAll(files, found); }); },
        [&] { return bench_ratio::ThreadCpuSecondsOf([&] { DecodeBenchFiles(files); }); });
    if (found != static_cast<int>(files.size()))
        state.SkipWithError("mix points were not found in every file");
    state.counters["audio_s"] = seconds;
}

}  // namespace

BENCHMARK(BM_WaveformAndMixPointsOf20Files)->Unit(benchmark::kSecond)->Iterations(kRuns)->UseManualTime();
