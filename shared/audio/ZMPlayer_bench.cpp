// The pump playing an hour of 20 crossfaded MP3 files to the null device on the manual clock,
// against the ffmpeg program decoding the same files to a null output on one thread: the
// engine's thread CPU time over ffmpeg's process CPU time, interleaved over several runs
// (ratio counters, BenchRatio.h). The engine's decoders alone are compared the same way; the
// pump rendering to a WAV file is the run scripts/bench compares with Liquidsoap.
//
// The files are those of BenchSongs (made once into the bench folder, ZM_BENCH_AUDIO); the
// folder also gets "sequence.txt", the sequence as one path a line. Without the ffmpeg program
// the comparisons say so and time the engine alone. A smoke run (ZM_BENCH_SMOKE) plays three
// short files once.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/Clock.h"
#include "platform/testing/BenchRatio.h"
#include "shared/audio/BenchAudio.h"
#include "shared/audio/ZMPlayer.h"

namespace {

constexpr double kCrossfade = 5;

const int kRuns = bench_ratio::Smoke() ? 1 : 3;

// The files of the sequence, made when missing, and written to "sequence.txt".
const std::vector<std::string>& Sequence()
{
    const std::vector<std::string>& files = BenchSongs(bench_ratio::Smoke());
    static bool listed = false;
    if (!files.empty() && !listed) {
        std::ofstream list(BenchAudioFolder() / "sequence.txt");
        for (const std::string& path : files)
            list << path << '\n';
        listed = true;
    }
    return files;
}

// Plays the sequence through a device ("null", or a WAV file as the peer renders it): the
// seconds of air played, or a negative number when the device did not open or an item did
// not start.
double PumpSequence(const std::vector<std::string>& sequence, const std::string& device)
{
    ManualClock clock;
    ScopedClock scoped(clock);
    TZMPlayer player;
    if (!player.SelectDevice(device) || player.OpenOutput() != 0)
        return -1;
    int started = 0;
    player.OnStartChannel = [&](TMediaFileRec&) { ++started; };
    for (const std::string& path : sequence) {
        TMediaFileRec item;
        item.Path = path;
        item.Mix.FadeIn = 2;
        item.Mix.StartVolume = 0;
        item.Mix.MixOut = static_cast<float>(kCrossfade);
        item.Mix.FadeOut = static_cast<float>(kCrossfade);
        item.Mix.EndVolume = 0;
        item.Mix.Amplification = -1;
        player.AddChannel(item);
    }
    // The owner's timer, with the clock moved as far as the device may play between two ticks.
    uint64_t ms = 0;
    while (player.ChannelCount() > 0 || player.Output().QueuedBytes() > 0) {
        clock.Advance(500);
        ms += 500;
        player.Pump();
    }
    player.CloseOutput();
    return started == static_cast<int>(sequence.size()) ? double(ms) / 1000 : -1;
}

// Ours against the ffmpeg program's decoding of the sequence, or ours alone without it.
template <class Ours>
void AgainstFfmpeg(benchmark::State& state, double goal, Ours ours)
{
    const std::vector<std::string>& sequence = Sequence();
    if (sequence.empty()) {
        state.SkipWithError("the bench files could not be made");
        return;
    }
    double played = 0;
    bool failed = false;
    auto timedOurs = [&] {
        double seconds = 0;
        const double cpu = bench_ratio::ThreadCpuSecondsOf([&] { seconds = ours(sequence); });
        played = seconds;
        failed = failed || seconds < 0;
        return cpu;
    };
    if (FfmpegDecodeCpuSeconds({sequence.front()}) < 0) {
        std::puts("ffmpeg is not installed here: the engine is timed alone, without its ratio");
        for (auto _ : state)
            state.SetIterationTime(timedOurs());
    } else {
        RunAgainstAnchor(state, goal, timedOurs, [&] { return FfmpegDecodeCpuSeconds(sequence); });
    }
    if (failed)
        state.SkipWithError("the engine did not play every item");
    state.counters["audio_s"] = played;
}

void BM_PumpOneHourOfCrossfadedFilesToNull(benchmark::State& state)
{
    AgainstFfmpeg(state, 0.95, [](const std::vector<std::string>& sequence) { return PumpSequence(sequence, "null"); });
}

void BM_DecodeTheSameSequenceOnly(benchmark::State& state)
{
    AgainstFfmpeg(state, 0, [](const std::vector<std::string>& sequence) { return DecodeBenchFiles(sequence); });
}

void BM_PumpOneHourOfCrossfadedFilesToAWavFile(benchmark::State& state)
{
    const std::vector<std::string>& sequence = Sequence();
    if (sequence.empty()) {
        state.SkipWithError("the bench files could not be made");
        return;
    }
    const std::filesystem::path out = BenchAudioFolder() / "engine-render.wav";
    double played = 0;
    for (auto _ : state) {
        played = PumpSequence(sequence, "wav:" + out.string());
        if (played < 0)
            state.SkipWithError("the engine did not play every item");
    }
    std::filesystem::remove(out);
    state.counters["audio_s"] = played;
}

}  // namespace

BENCHMARK(BM_PumpOneHourOfCrossfadedFilesToNull)->Unit(benchmark::kSecond)->Iterations(kRuns)->UseManualTime();
BENCHMARK(BM_DecodeTheSameSequenceOnly)->Unit(benchmark::kSecond)->Iterations(kRuns)->UseManualTime();
BENCHMARK(BM_PumpOneHourOfCrossfadedFilesToAWavFile)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
