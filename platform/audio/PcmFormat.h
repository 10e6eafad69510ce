#pragma once

// Interleaved integer PCM: the one shape of audio the devices, decoders and converter pass.
struct PcmFormat {
    int rate = 44100;    // frames per second
    int channels = 2;
    int bits = 16;       // 8 (unsigned) or 16 (signed); 32 (signed) only as converter input

    int BlockAlign() const { return channels * bits / 8; }
    int BytesPerSecond() const { return rate * BlockAlign(); }
    bool operator==(const PcmFormat&) const = default;
};
