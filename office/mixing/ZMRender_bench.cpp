// The waveform and the automatic mix points of 20 three-minute MP3 files, against decoding the
// same files alone with the decoder the renderer's channels use. scripts/bench prints the ratio.
//
// The files (44.1 kHz stereo, music-like partials with noise and a fade at each end) are made
// once into "mixing" below the folder named by ZM_BENCH_AUDIO (default /tmp/zm-bench-audio).

#include <benchmark/benchmark.h>

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "office/mixing/FAutoGlean.h"
#include "office/mixing/ZMRender.h"
#include "shared/audio/cbAudioBassReader.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFiles = 20;
constexpr double kFileSeconds = 180;

std::filesystem::path BenchFolder()
{
    const char* folder = std::getenv("ZM_BENCH_AUDIO");
    const std::filesystem::path base = folder && *folder ? folder : "/tmp/zm-bench-audio";
    return base / "mixing";
}

bool MakeFile(const std::filesystem::path& file, int seed)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    const std::filesystem::path part = file.string() + ".part";
    SNDFILE* sf = sf_open(part.c_str(), SFM_WRITE, &info);
    if (!sf)
        return false;
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> noise(-500, 500);
    const double base = 90.0 + 17.0 * seed;
    std::vector<int16_t> buffer(static_cast<size_t>(kRate) * 2);
    const int64_t frames = static_cast<int64_t>(kFileSeconds * kRate);
    for (int64_t f = 0; f < frames; f += kRate) {
        for (int i = 0; i < kRate; ++i) {
            const double t = double(f + i) / kRate;
            // Half a second of silence, a two-second rise, and a six-second fall at the end.
            const double envelope = std::clamp(std::min((t - 0.5) / 2.0, (kFileSeconds - t) / 6.0), 0.0, 1.0);
            const double v = envelope * (7000 * std::sin(2 * M_PI * base * t) + 3000 * std::sin(2 * M_PI * base * 1.5 * t) +
                                         (noise(random)));
            buffer[size_t(i) * 2] = static_cast<int16_t>(v);
            buffer[size_t(i) * 2 + 1] = static_cast<int16_t>(v * 0.9);
        }
        sf_writef_short(sf, buffer.data(), kRate);
    }
    if (sf_close(sf) != 0)
        return false;
    std::filesystem::rename(part, file);
    return true;
}

const std::vector<std::string>& Files()
{
    static std::vector<std::string> files;
    if (!files.empty())
        return files;
    const std::filesystem::path folder = BenchFolder();
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kFiles; ++i) {
        const std::filesystem::path file = folder / ("song_" + std::to_string(i) + ".mp3");
        if (!std::filesystem::exists(file) && !MakeFile(file, i)) {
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
    std::vector<uint8_t> buffer(static_cast<size_t>(kRate) * 4);
    double seconds = 0;
    for (auto _ : state) {
        seconds = 0;
        for (const std::string& path : files) {
            TcbAudioBassReader reader(path, false);
            int got = 0;
            while ((got = reader.Read(buffer.data(), static_cast<int>(buffer.size()))) > 0)
                seconds += double(got) / (kRate * 4);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.counters["audio_s"] = seconds;
}

}  // namespace

BENCHMARK(BM_DecodeTheSameFilesOnly)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WaveformAndMixPointsOf20Files)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
