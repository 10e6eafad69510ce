#pragma once

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/PcmFormat.h"
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// A reader failed; code is the failing result code.
class EAudioReadError : public Exception {
public:
    EAudioReadError(const std::string& message, int code) : Exception(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// Codes of the reader (the stream codes the engine has always reported).
constexpr int kReadEndOfStream = 0x00040003;
constexpr int kReadInvalidBufferSize = 0x08000001;
constexpr int kReadNoStream = static_cast<int>(0x80040403);

// Returns for 0; any other code raises EAudioReadError with the code's text.
void CheckStreamResult(int code);
// The text CheckStreamResult gives for a code.
std::string StreamResultText(int code);

// Reads any playable file (every file the fast reader does not take) as PCM at the file's own
// rate and channels (16-bit). Times are 100 ns units. A file that cannot be opened leaves the
// reader with length 0 (the channel treats the file as failed); failures while reading or
// seeking raise EAudioReadError.
class TcbAudioFileReader {
public:
    explicit TcbAudioFileReader(const std::filesystem::path& path);
    ~TcbAudioFileReader();
    TcbAudioFileReader(const TcbAudioFileReader&) = delete;
    TcbAudioFileReader& operator=(const TcbAudioFileReader&) = delete;

    const PcmFormat& Format() const { return format_; }
    int64_t Length() const { return duration_; }
    int64_t Position() const { return position_; }
    // The length was cut at opening to the data of a file that stops early (AudioDecoder).
    bool CutShort() const { return decoder_ && decoder_->CutShort(); }
    const std::filesystem::path& Path() const { return path_; }
    // Why the file could not be opened (empty when it was).
    const std::string& Error() const { return error_; }

    // Fills up to bytes of the buffer; the bytes read, 0 at the end of the stream.
    int Read(void* buffer, int bytes);
    // Moves to the position (100 ns units), kept within 0..length.
    void Seek(int64_t position);

private:
    std::unique_ptr<AudioDecoder> decoder_;
    PcmFormat format_;
    std::filesystem::path path_;
    int64_t duration_ = 0;
    int64_t position_ = 0;
    std::string error_;
};
