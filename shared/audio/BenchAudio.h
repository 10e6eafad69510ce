#pragma once

// Audio files for the benchmarks: made once into a folder kept between runs (encoding an
// hour of MP3 takes longer than the runs themselves), and the cost of decoding them alone,
// the measure each audio benchmark is compared with.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// ZM_BENCH_AUDIO, else /tmp/zm-bench-audio; `sub` names a folder inside it.
std::filesystem::path BenchAudioFolder(const std::string& sub = {});

// One stereo sample at `t` seconds, each side in 16-bit units.
using BenchSample = std::function<void(double t, double& left, double& right)>;

// Writes a 44.1 kHz stereo MP3 of `seconds` from `sample` unless the file is there already;
// written beside it first and renamed, so a run cut off leaves no half file. False when the
// encoder refuses.
bool MakeBenchMp3(const std::filesystem::path& file, double seconds, const BenchSample& sample);

// The songs of the audio benchmarks, made when missing: 20 three-minute MP3 files (an hour of
// air) in "mixing" of the bench folder, music-like partials with noise, half a second of
// silence, a two-second rise and a six-second fall. For a smoke run three twelve-second files
// in "smoke" instead. Empty when the encoder refused.
const std::vector<std::string>& BenchSongs(bool smoke);
double BenchSongSeconds(bool smoke);

// Decodes every file as the player's reader does; the seconds of audio decoded.
double DecodeBenchFiles(const std::vector<std::string>& files);

// The ffmpeg program decoding the files in turn to a null output on one thread: the CPU
// seconds the process spent (user and system), or a negative number when the program is not
// installed or fails.
double FfmpegDecodeCpuSeconds(const std::vector<std::string>& files);
