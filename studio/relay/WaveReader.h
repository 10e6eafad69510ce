#pragma once

// Reads a reference recording (RIFF PCM, 8 or 16 bits, mono or stereo, any rate) and hands
// it out converted to the target format (48000 Hz 16-bit stereo unless set otherwise), piece
// by piece, without its quiet lead-in: delivery starts at the first frame louder than 2048 on
// either side. KeepSeconds reads only the last so many seconds of the data. The reader lives
// for one ReadFile; a result other than 0 is also told, with its message, to OnError.

#include "shared/audio/WaveConverter.h"

#include <cstdint>
#include <functional>
#include <string>

class TWaveReader;

enum TWaveReadResult : int {
    wrOk = 0,
    wrNoFile = 1,
    wrCannotOpen = 2,
    wrBadHeader = 3,
    wrBadFormat = 4,
    wrTooShort = 5,
    wrNoConverter = 6,
    wrShortRead = 7,
};

class TWaveReader {
public:
    // The "fmt " chunk's first 16 bytes.
    struct FileFormat {
        uint16_t Tag = 0;
        uint16_t Channels = 0;
        uint32_t Rate = 0;
        uint32_t BytesPerSecond = 0;
        uint16_t BlockAlign = 0;
        uint16_t Bits = 0;
    };

    void SetFormat(int rate, int channels, int bits);
    int ReadFile(const std::string& fileName);

    const FileFormat& Format() const { return format_; }
    bool Mono() const { return mono_; }
    uint32_t Delivered() const { return delivered_; }

    double KeepSeconds = 0;
    std::function<void(TWaveReader& sender, const uint8_t* buffer, int bytes)> OnData;
    std::function<void(TWaveReader& sender, const std::string& message)> OnError;

private:
    int Read(const std::string& fileName, std::string& message);
    void Deliver(const uint8_t* data, int bytes);

    FileFormat format_;
    PcmFormat target_{48000, 2, 16};
    bool skipQuiet_ = false;
    uint32_t delivered_ = 0;
    bool mono_ = false;
};
