// The pump playing a one-hour sequence of crossfaded files to the null device on the manual
// clock, and decoding the same sequence alone. scripts/bench compares both with the ffmpeg
// program decoding the same files to a null output.
//
// The files (MP3, 44.1 kHz stereo, a few minutes each) are made once into the folder named by
// ZM_BENCH_AUDIO (default /tmp/zm-bench-audio); the sequence plays them in turn until an hour
// is filled. The folder also gets "sequence.txt", the sequence as one path a line.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/Clock.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/audio/BenchAudio.h"

namespace {

constexpr int kFiles = 4;
constexpr double kFileSeconds = 300;
constexpr double kSequenceSeconds = 3600;
constexpr double kCrossfade = 5;

// Music-like content: a few drifting partials and some noise, so the encoder and the decoder
// do real work.
bool MakeFile(const std::filesystem::path& file, int seed)
{
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> noise(-800, 800);
    const double base = 110.0 * (1 + seed);
    return MakeBenchMp3(file, kFileSeconds, [&](double t, double& left, double& right) {
        const double v = 6000 * std::sin(2 * M_PI * base * t) + 3000 * std::sin(2 * M_PI * base * 1.5 * t + std::sin(t)) +
                         2000 * std::sin(2 * M_PI * base * 2.01 * t);
        left = v + noise(random);
        right = v * 0.8 + noise(random);
    });
}

// The files of the sequence, made when missing.
const std::vector<std::string>& Sequence()
{
    static std::vector<std::string> sequence;
    if (!sequence.empty())
        return sequence;
    const std::filesystem::path folder = BenchAudioFolder();
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i) {
        const std::filesystem::path file = folder / ("bench_" + std::to_string(i) + ".mp3");
        if (!MakeFile(file, i))
            return sequence;
        files.push_back(file.string());
    }
    const double step = kFileSeconds - kCrossfade;
    for (double covered = 0; covered < kSequenceSeconds; covered += step)
        sequence.push_back(files[sequence.size() % files.size()]);
    std::ofstream list(folder / "sequence.txt");
    for (const std::string& path : sequence)
        list << path << '\n';
    return sequence;
}

// Plays the sequence through a device: "null", or a WAV file (as the peer renders it).
void PumpSequence(benchmark::State& state, const std::string& device)
{
    const std::vector<std::string>& sequence = Sequence();
    if (sequence.empty()) {
        state.SkipWithError("the bench files could not be made");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        ManualClock clock;
        ScopedClock scoped(clock);
        TZMPlayer player;
        if (!player.SelectDevice(device) || player.OpenOutput() != 0) {
            state.SkipWithError("the device did not open");
            return;
        }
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
        // The owner's timer, with the clock moved as far as the device may play between
        // two ticks.
        uint64_t ms = 0;
        while (player.ChannelCount() > 0 || player.Output().QueuedBytes() > 0) {
            clock.Advance(500);
            ms += 500;
            player.Pump();
        }
        seconds = double(ms) / 1000;
        player.CloseOutput();
        if (started != static_cast<int>(sequence.size()))
            state.SkipWithError("not every item started");
    }
    state.counters["audio_s"] = seconds;
    state.counters["x_realtime"] = benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PumpOneHourOfCrossfadedFilesToNull(benchmark::State& state)
{
    PumpSequence(state, "null");
}

void BM_PumpOneHourOfCrossfadedFilesToAWavFile(benchmark::State& state)
{
    const std::filesystem::path out = BenchAudioFolder() / "engine-render.wav";
    PumpSequence(state, "wav:" + out.string());
    std::filesystem::remove(out);
}

void BM_DecodeTheSameSequenceOnly(benchmark::State& state)
{
    const std::vector<std::string>& sequence = Sequence();
    if (sequence.empty()) {
        state.SkipWithError("the bench files could not be made");
        return;
    }
    double seconds = 0;
    for (auto _ : state)
        seconds = DecodeBenchFiles(sequence);
    state.counters["audio_s"] = seconds;
    state.counters["x_realtime"] = benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_PumpOneHourOfCrossfadedFilesToNull)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PumpOneHourOfCrossfadedFilesToAWavFile)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DecodeTheSameSequenceOnly)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
