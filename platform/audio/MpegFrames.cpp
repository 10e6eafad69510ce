#include "platform/audio/MpegFrames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One frame header, read from its four bytes.
struct FrameHeader {
    int bytes = 0;    // the whole frame, header included
    int samples = 0;  // PCM frames it decodes to
    bool mpeg1 = false;
    bool mono = false;
};

bool ReadHeader(const uint8_t* h, FrameHeader& out)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return false;
    const int version = (h[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layer = (h[1] >> 1) & 3;    // 1: III, 2: II, 3: I
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;  // reserved values; a free-format stream cannot be walked
    static constexpr int kBitrates[2][3][15] = {
        // MPEG 1: layer I, II, III
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        // MPEG 2 and 2.5: layer I, II, III
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static constexpr int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int layerIndex = 3 - layer;  // 0: I, 1: II, 2: III
    const int bitrate = kBitrates[mpeg1 ? 0 : 1][layerIndex][bitrateIndex] * 1000;
    const int padding = (h[2] >> 1) & 1;
    if (layerIndex == 0) {
        out.samples = 384;
        out.bytes = (12 * bitrate / rate + padding) * 4;
    } else if (layerIndex == 1 || mpeg1) {
        out.samples = 1152;
        out.bytes = 144 * bitrate / rate + padding;
    } else {
        out.samples = 576;
        out.bytes = 72 * bitrate / rate + padding;
    }
    out.mpeg1 = mpeg1;
    out.mono = (h[3] >> 6) == 3;
    return out.bytes > 4;
}

uint32_t BigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Whether the first frame is an Xing or Info header, the bytes of the stream it gives (0: not
// given) and the encoder's start delay of the LAME tag behind it (0: none).
struct InfoHeader {
    bool present = false;
    uint64_t streamBytes = 0;
    int delay = 0;
};

InfoHeader ReadInfoHeader(const std::vector<uint8_t>& frame, const FrameHeader& header)
{
    InfoHeader info;
    const size_t at = 4 + (header.mpeg1 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17));
    if (frame.size() < at + 8 ||
        (std::memcmp(&frame[at], "Xing", 4) != 0 && std::memcmp(&frame[at], "Info", 4) != 0))
        return info;
    info.present = true;
    const uint32_t flags = BigEndian(&frame[at + 4]);
    size_t field = at + 8;
    if (flags & 1)
        field += 4;  // frame count
    if (flags & 2) {
        if (frame.size() >= field + 4)
            info.streamBytes = BigEndian(&frame[field]);
        field += 4;
    }
    if (flags & 4)
        field += 100;  // seek table
    if (flags & 8)
        field += 4;  // quality
    // The LAME tag: 9 bytes of encoder name, at 21 the start delay (12 bits) and the padding.
    if (frame.size() >= field + 24)
        info.delay = (frame[field + 21] << 4) | (frame[field + 22] >> 4);
    return info;
}

}  // namespace

int64_t CutMpegAudioFrames(const std::filesystem::path& file, bool gapless)
{
    std::error_code failed;
    const uint64_t fileBytes = std::filesystem::file_size(file, failed);
    std::ifstream in(file, std::ios::binary);
    if (failed || !in)
        return -1;
    // An ID3v2 tag in front of the frames.
    uint64_t start = 0;
    std::array<uint8_t, 10> tag{};
    if (!in.read(reinterpret_cast<char*>(tag.data()), tag.size()))
        return -1;
    if (std::memcmp(tag.data(), "ID3", 3) == 0) {
        start = 10 + (uint64_t(tag[6] & 0x7F) << 21 | uint64_t(tag[7] & 0x7F) << 14 |
                      uint64_t(tag[8] & 0x7F) << 7 | uint64_t(tag[9] & 0x7F));
        if (tag[5] & 0x10)
            start += 10;  // footer
    }
    FrameHeader first;
    std::vector<uint8_t> frame(4);
    in.seekg(std::streamoff(start));
    if (!in.read(reinterpret_cast<char*>(frame.data()), 4) || !ReadHeader(frame.data(), first))
        return -1;
    frame.resize(size_t(first.bytes));
    in.read(reinterpret_cast<char*>(frame.data()) + 4, first.bytes - 4);
    frame.resize(4 + size_t(in.gcount()));
    const InfoHeader info = ReadInfoHeader(frame, first);
    // Without an Xing or Info header the decoders take the length from the file's size, which
    // is right for a cut file too; with one that gives the stream's bytes, a file that holds
    // them all is whole.
    if (!info.present || (info.streamBytes > 0 && fileBytes >= start + info.streamBytes))
        return -1;

    // Walk the frames: each whole frame decodes to its samples; the walk ends at the frame the
    // cut broke off, at the end of the data or at whatever is not a frame (a tag at the end).
    int64_t samples = 0;
    uint64_t at = start + uint64_t(first.bytes);  // the Info frame holds no audio
    std::vector<uint8_t> buffer(1 << 16);
    uint64_t bufferStart = 0;
    size_t bufferSize = 0;
    for (;;) {
        if (at < bufferStart || at + 4 > bufferStart + bufferSize) {
            in.clear();
            in.seekg(std::streamoff(at));
            in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(buffer.size()));
            bufferStart = at;
            bufferSize = size_t(in.gcount());
            if (bufferSize < 4)
                break;
        }
        FrameHeader header;
        if (!ReadHeader(&buffer[size_t(at - bufferStart)], header) ||
            at + uint64_t(header.bytes) > fileBytes)
            break;
        samples += header.samples;
        at += uint64_t(header.bytes);
    }
    // A gapless decoder leaves out the encoder's delay and its own (529 samples, as every
    // layer III decoder has).
    constexpr int kDecoderDelay = 529;
    if (gapless && info.delay > 0)
        samples -= info.delay + kDecoderDelay;
    return std::max<int64_t>(samples, 0);
}
