#include "shared/audio/BenchAudio.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "shared/audio/cbAudioBassReader.h"

namespace {

constexpr int kRate = 44100;

int16_t Clip(double v) { return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)); }

}  // namespace

std::filesystem::path BenchAudioFolder(const std::string& sub)
{
    const char* folder = std::getenv("ZM_BENCH_AUDIO");
    const std::filesystem::path base = folder && *folder ? folder : "/tmp/zm-bench-audio";
    return sub.empty() ? base : base / sub;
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
    for (int64_t f = 0; f < frames; f += kRate) {
        const int64_t count = std::min<int64_t>(kRate, frames - f);
        for (int64_t i = 0; i < count; ++i) {
            double left = 0;
            double right = 0;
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
        while ((got = reader.Read(buffer.data(), static_cast<int>(buffer.size()))) > 0)
            seconds += double(got) / (kRate * 4);
    }
    return seconds;
}
