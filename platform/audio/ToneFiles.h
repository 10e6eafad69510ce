#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Audio files of known content for tests, benchmarks and demo data.

struct ToneParams {
    int rate = 44100;
    int channels = 2;
    double seconds = 1.0;
    double frequency = 1000.0;   // Hz; 0 gives silence
    double amplitude = 0.5;      // peak, as a fraction of full scale
};

// The tone as interleaved 16-bit samples.
std::vector<int16_t> MakeTone(const ToneParams& tone);

// Writes interleaved 16-bit samples through libsndfile; the format follows the extension
// (.wav, .aif/.aiff, .au/.snd, .w64, .flac, .ogg as Vorbis). Empty on success, else why not.
std::string WriteSndfile(const std::filesystem::path& file, int rate, int channels,
                         const std::vector<int16_t>& samples);

// Writes samples through FFmpeg with the container the extension names and that container's
// usual audio encoder (.mp3 through libmp3lame, .mp2, .mp4/.m4a as AAC, .wma, .avi...).
// Empty on success, else why not (an encoder missing from this FFmpeg build included).
std::string WriteFfmpegFile(const std::filesystem::path& file, int rate, int channels,
                            const std::vector<int16_t>& samples);

// A tone file in the format of the extension: libsndfile where it writes that format, FFmpeg
// otherwise. Empty on success, else why not.
std::string WriteToneFile(const std::filesystem::path& file, const ToneParams& tone);

// A 16-bit stereo WAV file of `seconds` that is silent but for the listed whole seconds, at
// a constant level on the left. The silence is left unwritten, so hours of audio take a
// few kilobytes of disk. Empty on success, else why not.
std::string WriteSparseWav(const std::filesystem::path& file, int rate, int64_t seconds,
                           const std::vector<int64_t>& loudSeconds, int16_t level);
