// The pump playing an hour of 20 crossfaded MP3 files to the null device on the manual clock,
// against the ffmpeg program decoding the same files to a null output on one thread: the
// engine's thread CPU time over ffmpeg's process CPU time, interleaved over several runs
// (ratio counters, BenchRatio.h). The engine's decoders alone are compared the same way; the
// pump rendering to a WAV file is the run scripts/bench compares with Liquidsoap. Taking a
// file of 2 GB for air (a second of audio, then nothing) is timed against taking the same
// second without the nothing behind it.
//
// The files are those of BenchSongs (made once into the bench folder, ZM_BENCH_AUDIO); the
// folder also gets "sequence.txt", the sequence as one path a line. Without the ffmpeg program
// the comparisons say so and time the engine alone. A smoke run (ZM_BENCH_SMOKE) plays three
// short files once.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

// What the window's thread does when a file is taken for air (the studio's tick that takes an
// emergency file does the same): its length is measured, it becomes a channel, and the first
// pump reads ahead into it. On the memory device and the manual clock, so that only this work
// is timed. A file of 2 GB must cost the tick no more than its second of audio would: the
// decoders never read it whole. Our side is the 2 GB file (sparse: no disk spent), the anchor
// the same MP3 without the zeros behind it; "tick_max_ms" is the longest of our takes, which
// the studio's tick must keep under "tick_goal_ms".
void BM_TakeAFileOf2GBForAir(benchmark::State& state)
{
    bench_ratio::TemporaryFolder folder("zm-bench-take-");
    const std::filesystem::path plain = folder.path() / "second.mp3";
    const std::filesystem::path huge = folder.path() / "second-and-2gb.mp3";
    const BenchSample tone = [](double t, double& left, double& right) {
        left = right = 8000 * std::sin(2 * M_PI * 440 * t);
    };
    if (!MakeBenchMp3(plain, 1.0, tone)) {
        state.SkipWithError("the bench file could not be made");
        return;
    }
    std::filesystem::copy_file(plain, huge);
    std::filesystem::resize_file(huge, uintmax_t(2) << 30);
    ManualClock clock;
    ScopedClock scoped(clock);
    TZMPlayer player;
    if (!player.SelectDevice("memory") || player.OpenOutput() != 0) {
        state.SkipWithError("the memory device did not open");
        return;
    }
    bool failed = false;
    // One take, timed; its channel is dropped untimed after it, so that every take starts
    // from an empty player.
    auto timedTake = [&](const std::filesystem::path& file) {
        const auto start = std::chrono::steady_clock::now();
        TMediaFileRec item;
        item.Path = file.string();
        item.Mix.Length = float(player.FileDuration(file.string()));
        failed = failed || !player.AddChannel(item);
        player.Pump();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        player.StopAllAndFlush();
        player.Pump();
        return seconds;
    };
    double longest = 0;
    RunAgainstAnchor(
        state, 0,
        [&] {
            const double seconds = timedTake(huge);
            longest = std::max(longest, seconds);
            return seconds;
        },
        [&] { return timedTake(plain); });
    player.CloseOutput();
    if (failed)
        state.SkipWithError("a file was not taken for air");
    state.counters["tick_max_ms"] = longest * 1000;
    state.counters["tick_goal_ms"] = 100;
}

}  // namespace

BENCHMARK(BM_PumpOneHourOfCrossfadedFilesToNull)->Unit(benchmark::kSecond)->Iterations(kRuns)->UseManualTime();
BENCHMARK(BM_DecodeTheSameSequenceOnly)->Unit(benchmark::kSecond)->Iterations(kRuns)->UseManualTime();
BENCHMARK(BM_PumpOneHourOfCrossfadedFilesToAWavFile)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TakeAFileOf2GBForAir)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_ratio::SmokeOr(2, 40))
    ->UseManualTime();
