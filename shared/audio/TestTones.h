#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Audio files made by the tests themselves, of known length and content.
// The sample of a frame and channel: a function of the frame index.
using ToneFunction = std::function<int16_t(int64_t frame, int channel)>;

enum class ToneFileKind { Wav, Flac, Ogg, Mp3 };

// Writes `seconds` of audio through libsndfile; false when it could not be written.
bool WriteToneFile(const std::filesystem::path& file, double seconds, int rate, int channels,
                   const ToneFunction& tone, ToneFileKind kind = ToneFileKind::Wav);

// Constant level on the left side only (right silent), or on the right side only: the
// recording then shows each file's envelope sample by sample.
ToneFunction LeftLevel(int16_t level);
ToneFunction RightLevel(int16_t level);
// A sine of the frequency on both sides.
ToneFunction Sine(double hz, int rate, int16_t amplitude);
// Left = frame / 100, right = frame % 100: every frame tells where in the file it came from.
ToneFunction FrameCode();

// Reads a 16-bit stereo WAV file's samples (interleaved); empty when unreadable.
std::vector<int16_t> ReadWavSamples(const std::filesystem::path& file, int* rate = nullptr);
