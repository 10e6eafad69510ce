#pragma once

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/PcmFormat.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// Reads a file of the fast decoder's list (see IsBassExtension) as 16-bit PCM at the file's
// rate and channels. Times are 100 ns units. A file it cannot open leaves it without a stream
// and with length 0 (the channel treats the file as failed; no other reader is tried).
//
// libsndfile decodes the list's WAV, AIFF, Ogg and MPEG audio; MP4 and AVI, which the
// original's decoder took through the system's codecs and libsndfile does not know, are
// decoded by FFmpeg inside this reader. A file libsndfile recognises as its own but cannot
// read is not handed on: it fails.
class TcbAudioBassReader {
public:
    // prescan asked for exact length and seeking at the cost of a scan; both decoders used
    // here give them anyway, so it changes nothing.
    TcbAudioBassReader(const std::filesystem::path& path, bool prescan);
    ~TcbAudioBassReader();
    TcbAudioBassReader(const TcbAudioBassReader&) = delete;
    TcbAudioBassReader& operator=(const TcbAudioBassReader&) = delete;

    bool HasStream() const { return decoder_ != nullptr; }
    const PcmFormat& Format() const { return format_; }
    int64_t Length() const { return length_; }
    int64_t Position() const { return position_; }
    // The length was cut at opening to the data of a file that stops early (AudioDecoder).
    bool CutShort() const { return decoder_ && decoder_->CutShort(); }
    // Why the file has no stream (empty when it has one).
    const std::string& Error() const { return error_; }

    // Fills up to bytes of the buffer (zeroed first); the bytes read, 0 at the end.
    int Read(void* buffer, int bytes);
    // Moves to the position (100 ns units).
    void Seek(int64_t position);

private:
    std::unique_ptr<AudioDecoder> decoder_;
    PcmFormat format_;
    int64_t length_ = 0;
    int64_t position_ = 0;
    std::string error_;
};
