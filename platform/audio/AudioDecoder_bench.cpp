/*
 * Measures how fast whole files are decoded through either back end, and how fast PCM is converted
 * from 48000 to 44100. Decode opens a one-minute tone anew in each pass and reads it to the end.
 * The tone files are shared by the benchmarks and removed when the process ends.
 */
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/PcmConverter.h"
#include "platform/audio/ToneFiles.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <vector>

namespace {

// The files made for this run, removed when it ends.
struct MadeFiles {
    std::vector<std::filesystem::path> files;
    ~MadeFiles()
    {
        // With an error code, a file that cannot be removed does not throw out of the destructor.
        std::error_code ec;
        for (auto& f : files)
            std::filesystem::remove(f, ec);
    }
} made;

// One minute of a tone in the format of the extension, made once per process.
std::filesystem::path MinuteFile(const char* extension)
{
    auto file = std::filesystem::temp_directory_path() /
                ("zm-bench-minute-" + std::to_string(getpid()) + extension);
    // The process number in the name keeps parallel runs apart; benchmarks of the same extension
    // reuse one file.
    if (!std::filesystem::exists(file)) {
        made.files.push_back(file);
        ToneParams params;
        params.seconds = 60;
        WriteToneFile(file, params);
    }
    return file;
}

void Decode(benchmark::State& state, const char* extension, DecoderOpening (*open)(const std::filesystem::path&))
{
    auto file = MinuteFile(extension);
    // One second of 16-bit stereo at 44100: 44100 * 4 bytes, hence the 4 bytes a frame below.
    std::vector<uint8_t> buffer(176400);
    int64_t frames = 0;
    for (auto _ : state) {
        DecoderOpening opening = open(file);
        if (!opening.decoder) {
            state.SkipWithError(opening.error.c_str());
            return;
        }
        while (size_t got = opening.decoder->Read(buffer.data(), buffer.size()))
            frames += static_cast<int64_t>(got / 4);
    }
    // Items are seconds of audio: the rate shows how many times faster than real time.
    state.SetItemsProcessed(frames / 44100);
}

void Convert48To441(benchmark::State& state)
{
    ToneParams params;
    params.rate = 48000;
    params.seconds = 10;
    std::vector<int16_t> tone = MakeTone(params);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        PcmConverter c;
        // A new converter each time, so opening and flushing are timed too.
        c.Open({48000, 2, 16}, {44100, 2, 16});
        out.clear();
        c.Convert(reinterpret_cast<const uint8_t*>(tone.data()), tone.size() * 2, out);
        c.Flush(out);
    }
    // Each pass converts 10 seconds of audio.
    state.SetItemsProcessed(state.iterations() * 10);
}

}  // namespace

BENCHMARK_CAPTURE(Decode, Mp3Sndfile, ".mp3", &OpenSndfileDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Mp3Ffmpeg, ".mp3", &OpenFfmpegDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, OggSndfile, ".ogg", &OpenSndfileDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, OggFfmpeg, ".ogg", &OpenFfmpegDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, FlacFfmpeg, ".flac", &OpenFfmpegDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, WavSndfile, ".wav", &OpenSndfileDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(Convert48To441)->Unit(benchmark::kMillisecond);
