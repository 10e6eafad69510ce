#pragma once

#include "platform/audio/PcmFormat.h"

#include <cstdint>
#include <string>
#include <vector>

struct SwrContext;

// Converts interleaved PCM between rates, channel counts and sample sizes (libswresample).
// Channels are taken in the usual WAVE order (mono, stereo, 3.0, quad, 5.0, 5.1, ...) and mixed
// down or up by the library's standard matrix, except mono to stereo: mono reaches both sides
// at its own level.
class PcmConverter {
public:
    PcmConverter() = default;
    ~PcmConverter();
    PcmConverter(const PcmConverter&) = delete;
    PcmConverter& operator=(const PcmConverter&) = delete;

    // Whether a conversion between the two formats exists: positive rates up to 768 kHz,
    // 1 to 8 channels, 8/16/32 bits in, 8/16 bits out.
    static bool CanConvert(const PcmFormat& from, const PcmFormat& to);

    // false (with the reason in error) when the formats cannot be converted.
    bool Open(const PcmFormat& from, const PcmFormat& to, std::string* error = nullptr);
    void Close();
    bool IsOpen() const { return context_ != nullptr; }

    // Converts the whole frames of the input (a trailing part frame is ignored: the caller keeps
    // it) and appends what the library hands out to out. Returns the input bytes used.
    size_t Convert(const uint8_t* data, size_t bytes, std::vector<uint8_t>& out);
    // Appends what the library still holds (the resampler's delay) to out.
    void Flush(std::vector<uint8_t>& out);
    // Output bytes a conversion of that many input bytes can produce at most.
    size_t MaxOutputBytes(size_t inputBytes) const;

private:
    SwrContext* context_ = nullptr;
    PcmFormat from_;
    PcmFormat to_;
};
