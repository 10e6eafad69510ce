/*
 * Turns a function of frame and channel into an audio file through libsndfile, and reads such a
 * file back as interleaved 16-bit samples. The tone makers return closures that hold no running
 * state, so a sample depends only on its frame index and channel, not on how the writing is split
 * into blocks.
 */
#include "shared/audio/TestTones.h"

#include <sndfile.h>

#include <cmath>

bool WriteToneFile(const std::filesystem::path& file, double seconds, int rate, int channels,
                   const ToneFunction& tone, ToneFileKind kind)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    // WAV and FLAC keep the 16-bit samples exactly; Vorbis and MP3 are lossy, so exact values
    // cannot be expected back.
    switch (kind) {
    case ToneFileKind::Wav: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
    case ToneFileKind::Flac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
    case ToneFileKind::Ogg: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    case ToneFileKind::Mp3: info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; break;
    }
    SNDFILE* sf = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!sf)
        return false;
    // Rounded to whole frames: 0.0125 s at 44100 Hz is 551.25, so 551 frames.
    const int64_t frames = static_cast<int64_t>(std::llround(seconds * rate));
    std::vector<int16_t> buffer;
    buffer.reserve(static_cast<size_t>(4096 * channels));
    bool ok = true;
    for (int64_t f = 0; f < frames && ok;) {
        buffer.clear();
        const int64_t n = std::min<int64_t>(4096, frames - f);
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer.push_back(tone(f + i, c));
        // Counted in frames, not samples; a short write ends the loop.
        ok = sf_writef_short(sf, buffer.data(), n) == n;
        f += n;
    }
    // Closing comes first in the condition, so the handle is released even after a failed write.
    return sf_close(sf) == 0 && ok;
}

ToneFunction LeftLevel(int16_t level)
{
    return [level](int64_t, int channel) { return channel == 0 ? level : int16_t(0); };
}

ToneFunction RightLevel(int16_t level)
{
    return [level](int64_t, int channel) { return channel == 1 ? level : int16_t(0); };
}

ToneFunction Sine(double hz, int rate, int16_t amplitude)
{
    return [=](int64_t frame, int) {
        return static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * M_PI * hz * double(frame) / rate)));
    };
}

ToneFunction FrameCode()
{
    // Frame 12345 gives 123 and 45; the left value fits 16 bits up to frame 3276799.
    return [](int64_t frame, int channel) { return static_cast<int16_t>(channel == 0 ? frame / 100 : frame % 100); };
}

std::vector<int16_t> ReadWavSamples(const std::filesystem::path& file, int* rate)
{
    SF_INFO info{};
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
    if (!sf)
        return {};
    std::vector<int16_t> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_short(sf, samples.data(), info.frames);
    sf_close(sf);
    // Left untouched when the file could not be opened.
    if (rate)
        *rate = info.samplerate;
    return samples;
}
