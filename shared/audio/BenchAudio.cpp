/*
 * Makes the MP3 files for the audio benchmarks and measures their decoding in two ways: with the
 * player's reader inside this process, and with ffmpeg as a child process whose CPU time the
 * system reports. The songs are computed from formulas and a seed per song, so making them needs
 * no source material. Files already in the bench folder are used as they are, so a change to the
 * synthesis shows only once they are deleted.
 */
#include "shared/audio/BenchAudio.h"

#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "shared/audio/cbAudioBassReader.h"

namespace {

constexpr int kRate = 44100;

// Clamped before the cast, because converting a double outside the range of int16_t is undefined.
int16_t Clip(double v) { return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)); }

}  // namespace

std::filesystem::path BenchAudioFolder(const std::string& sub)
{
    const char* folder = std::getenv("ZM_BENCH_AUDIO");
    // A variable that is set but empty counts as not set.
    const std::filesystem::path base = folder && *folder ? folder : "/tmp/zm-bench-audio";
    return sub.empty() ? base : base / sub;
}

double BenchSongSeconds(bool smoke)
{
    return smoke ? 12 : 180;
}

const std::vector<std::string>& BenchSongs(bool smoke)
{
    static std::vector<std::string> files;
    if (!files.empty())
        return files;
    const int count = smoke ? 3 : 20;
    const double length = BenchSongSeconds(smoke);
    const std::filesystem::path folder = BenchAudioFolder(smoke ? "smoke" : "mixing");
    for (int i = 0; i < count; ++i) {
        std::mt19937 random(static_cast<unsigned>(i));
        std::uniform_int_distribution<int> noise(-500, 500);
        // The songs lie 17 Hz apart: song 0 is built on 90 Hz, song 19 on 413 Hz.
        const double base = 90.0 + 17.0 * i;
        const std::filesystem::path file = folder / ("song_" + std::to_string(i) + ".mp3");
        const bool made = MakeBenchMp3(file, length, [&](double t, double& left, double& right) {
            // The lower of the two ramps wins. At 1.5 s the rise gives (1.5 - 0.5) / 2 = 0.5, and
            // 3 s before the end the fall gives 3 / 6 = 0.5; the clamp makes the first half second
            // silent.
            const double envelope = std::clamp(std::min((t - 0.5) / 2.0, (length - t) / 6.0), 0.0, 1.0);
            // The parts add up to 7000 + 3000 + 500 = 10500 at most, well inside 16 bits.
            left = envelope * (7000 * std::sin(2 * M_PI * base * t) + 3000 * std::sin(2 * M_PI * base * 1.5 * t) +
                               noise(random));
            right = left * 0.9;
        });
        if (!made) {
            // One failure empties the whole list, so the caller never gets a shorter set, and the
            // next call tries again.
            files.clear();
            return files;
        }
        files.push_back(file.string());
    }
    return files;
}

bool MakeBenchMp3(const std::filesystem::path& file, double seconds, const BenchSample& sample)
{
    if (std::filesystem::exists(file))
        return true;
    std::filesystem::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    const std::filesystem::path part = file.string() + ".part";
    SNDFILE* sf = sf_open(part.c_str(), SFM_WRITE, &info);
    if (!sf)
        return false;
    std::vector<int16_t> buffer(static_cast<size_t>(kRate) * 2);
    const int64_t frames = static_cast<int64_t>(seconds * kRate);
    // Written a second at a time with a shorter last block: 2.5 s are 110250 frames, in blocks of
    // 44100, 44100 and 22050.
    for (int64_t f = 0; f < frames; f += kRate) {
        const int64_t count = std::min<int64_t>(kRate, frames - f);
        for (int64_t i = 0; i < count; ++i) {
            double left = 0;
            double right = 0;
            // The time is taken from the frame number instead of being added up, so no rounding
            // error builds up over the song.
            sample(double(f + i) / kRate, left, right);
            buffer[size_t(i) * 2] = Clip(left);
            buffer[size_t(i) * 2 + 1] = Clip(right);
        }
        sf_writef_short(sf, buffer.data(), count);
    }
    if (sf_close(sf) != 0)
        return false;
    std::filesystem::rename(part, file);
    return true;
}

double DecodeBenchFiles(const std::vector<std::string>& files)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(kRate) * 4);
    double seconds = 0;
    for (const std::string& path : files) {
        TcbAudioBassReader reader(path, false);
        int got = 0;
        // Seconds are worked out from bytes at 4 bytes a frame, two 16-bit channels at 44.1 kHz,
        // the rate and channels the songs are made with.
        while ((got = reader.Read(buffer.data(), static_cast<int>(buffer.size()))) > 0)
            seconds += double(got) / (kRate * 4);
    }
    return seconds;
}

double FfmpegDecodeCpuSeconds(const std::vector<std::string>& files)
{
    // The stream does not create the folder; making the songs does, so that has to come first.
    const std::filesystem::path list = BenchAudioFolder() / "ffmpeg-concat.txt";
    {
        std::ofstream out(list);
        for (const std::string& file : files) {
            // The concat list quotes a name in single quotes; a quote inside is written '\''.
            std::string quoted;
            for (const char c : file)
                quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            out << "file '" << quoted << "'\n";
        }
        if (!out)
            return -1;
    }
    const std::string listPath = list.string();
    // One thread keeps the figure comparable with a single reader, and -safe 0 lets the list name
    // absolute paths.
    const char* arguments[] = {"ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-f", "concat", "-safe", "0",
                               "-i", listPath.c_str(), "-f", "null", "-", nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "ffmpeg", nullptr, nullptr, const_cast<char* const*>(arguments), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    // wait4 reports the use of this one child, where getrusage would add up all children waited
    // for. A program that could not be started may also show up here, as a non-zero exit status.
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
