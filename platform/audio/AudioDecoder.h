#pragma once

#include "platform/audio/PcmFormat.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

// Times of the decoders are 100 ns units (10 000 000 a second).
constexpr int64_t kDecoderUnitsPerSecond = 10000000;

// A decoder failed while reading or seeking an opened file (not at opening: that is told by
// DecoderOpening). code is the back end's error number.
class DecodeError : public std::runtime_error {
public:
    DecodeError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// One opened audio file, decoded to interleaved 16-bit PCM at the file's own rate and
// channel count. Reads are clamped to the file: nothing is delivered past its length, and a
// read at the end delivers 0 bytes. Positions are in 100 ns units.
class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;

    const PcmFormat& Format() const { return format_; }
    int64_t LengthFrames() const { return lengthFrames_; }
    int64_t PositionFrames() const { return positionFrames_; }
    int64_t Length() const { return FramesToUnits(lengthFrames_); }
    int64_t Position() const { return FramesToUnits(positionFrames_); }
    // The file's data stops before the length its header gives, and the length was cut to
    // the data at opening: its end breaks off wherever the copy did, not where it was made to.
    bool CutShort() const { return cutShort_; }

    // Up to bytes (rounded down to whole frames) of PCM; 0 at the end. Throws DecodeError.
    size_t Read(void* buffer, size_t bytes);
    // Moves to the frame at that time (truncated), kept within 0..Length. Throws DecodeError.
    void Seek(int64_t position);

    int64_t FramesToUnits(int64_t frames) const;
    int64_t UnitsToFrames(int64_t units) const;

protected:
    // Decodes up to frames frames at the position; fewer only at the real end of the data.
    virtual size_t ReadFrames(int16_t* dest, size_t frames) = 0;
    virtual void SeekFrame(int64_t frame) = 0;
    // An MPEG audio file cut short ends where its frames end, not where its header says;
    // `gapless` for a decoder that leaves out the delays the LAME tag names.
    void KeepWithinMpegFrames(const std::filesystem::path& file, bool gapless);

    PcmFormat format_;
    int64_t lengthFrames_ = 0;
    int64_t positionFrames_ = 0;

private:
    bool cutShort_ = false;
};

// Tells "this is not a file I decode" (another decoder may try) from "this is my kind of
// file but it cannot be played" (missing, unreadable, damaged).
enum class DecoderOpenResult { Opened, NotMine, Broken };

struct DecoderOpening {
    DecoderOpenResult result = DecoderOpenResult::Broken;
    std::string error;                       // why it was not opened
    std::unique_ptr<AudioDecoder> decoder;   // set when opened
};

// libsndfile: WAV, AIFF, FLAC, Ogg Vorbis/Opus, MPEG audio and the other formats it knows.
DecoderOpening OpenSndfileDecoder(const std::filesystem::path& file);
// FFmpeg: any file with an audio stream FFmpeg can decode (the stream FFmpeg finds best).
DecoderOpening OpenFfmpegDecoder(const std::filesystem::path& file);

// FFmpeg's text for one of its error numbers; empty when it has none.
std::string FfmpegErrorText(int code);
