/*
 * Holds what queue-backed output devices share, and turns a device name into a device. Write
 * passes a block through the check before it enters the queue; Poll collects the finished blocks,
 * each measured for its peaks on the way out. Peaks come from a fast loop for 16-bit stereo or a
 * general one, and both must give equal results. No state is kept here: queue and format come from
 * the caller.
 */
#include "platform/audio/OutputDevice.h"

#include "platform/audio/BlockQueue.h"
#include "platform/audio/ClockOutputDevice.h"
#include "platform/audio/PortAudioOutputDevice.h"

#include <algorithm>
#include <bit>
#include <cstring>

int CheckQueuedBlock(const BlockQueue& queue, const PcmFormat& format, int id, const uint8_t* data,
                     uint32_t bytes)
{
    // The test for emptiness is needed because 0 bytes would pass as whole frames. In 16-bit
    // stereo a frame has 4 bytes, so 4000 bytes pass and 4002 are refused. A BlockAlign of 0 would
    // divide by zero.
    bool usable = data && bytes > 0 && bytes % format.BlockAlign() == 0 && !queue.Contains(id);
    return usable ? kOutputOk : kOutputBadBlock;
}

std::vector<PlayedBlock> TakePlayedBlocks(BlockQueue& queue, const PcmFormat& format)
{
    std::vector<PlayedBlock> played;
    queue.TakePlayed([&](int id, const uint8_t* data, uint32_t bytes) {
        PlayedBlock block;
        block.id = id;
        block.bytes = bytes;
        // Measured inside the queue's callback, because the caller may free the block's memory
        // once Poll has returned.
        MeasurePeaks(format, data, bytes, block.peakLeft, block.peakRight);
        played.push_back(block);
    });
    return played;
}

std::vector<std::string> ListSoundCards(bool rescan)
{
    std::vector<std::string> names;
    for (auto& card : PortAudioCards(rescan))
        names.push_back(card.name);
    return names;
}

bool IsTestDeviceName(std::string_view name)
{
    return name == "null" || name == "memory" || (name.size() > 4 && name.substr(0, 4) == "wav:");
}

std::unique_ptr<OutputDevice> CreateOutputDevice(std::string_view name)
{
    if (name == "null")
        return std::make_unique<NullOutputDevice>();
    if (name == "memory")
        return std::make_unique<MemoryOutputDevice>();
    // A bare "wav:" names no file and goes on to the card list; IsTestDeviceName has to keep the
    // same condition.
    if (name.size() > 4 && name.substr(0, 4) == "wav:")
        return std::make_unique<WavFileOutputDevice>(std::filesystem::path(name.substr(4)));
    for (auto& card : PortAudioCards(false))
        if (card.name == name)
            return std::make_unique<PortAudioOutputDevice>(card.name, card.index);
    return nullptr;
}

namespace {

// The engine's own format, measured for every played block. Sixteen samples (eight frames) at
// a time go into lanes that the compiler keeps in one vector register: the even lanes hold
// the left side, the odd ones the right. s ^ (s >> 15) is the magnitude with a negative
// sample counted as its one's complement, as the general path counts it.
void MeasureStereo16(const uint8_t* data, uint32_t bytes, int16_t& peakLeft, int16_t& peakRight)
{
    constexpr size_t kLanes = 16;
    const size_t samples = bytes / 2;
    int16_t lanes[kLanes] = {};
    size_t i = 0;
    // kLanes is even, so i stays even and a lane's parity still names its side. With 4002 bytes
    // there are 2001 samples: 125 rounds take 2000, and the last one counts on the left.
    for (; i + kLanes <= samples; i += kLanes) {
        int16_t s[kLanes];
        std::memcpy(s, data + 2 * i, sizeof s);
        for (size_t j = 0; j < kLanes; ++j)
            lanes[j] = std::max(lanes[j], static_cast<int16_t>(s[j] ^ (s[j] >> 15)));
    }
    int left = 0;
    int right = 0;
    for (size_t j = 0; j < kLanes; j += 2) {
        left = std::max<int>(left, lanes[j]);
        right = std::max<int>(right, lanes[j + 1]);
    }
    // The frames left over; a half frame at the end counts on the left, as in the general path.
    for (; i < samples; ++i) {
        int16_t s;
        std::memcpy(&s, data + 2 * i, sizeof s);
        int& side = i % 2 == 0 ? left : right;
        side = std::max(side, s ^ (s >> 15));
    }
    peakLeft = static_cast<int16_t>(left);
    peakRight = static_cast<int16_t>(right);
}

}  // namespace

void MeasurePeaks(const PcmFormat& format, const uint8_t* data, uint32_t bytes, int16_t& left,
                  int16_t& right)
{
    // The fast loop copies samples in the machine's own byte order, so it needs a little-endian
    // one; the general loop builds them from single bytes.
    if (format.bits == 16 && format.channels == 2 && std::endian::native == std::endian::little) {
        MeasureStereo16(data, bytes, left, right);
        return;
    }
    MeasurePeaksBySample(format, data, bytes, left, right);
}

void MeasurePeaksBySample(const PcmFormat& format, const uint8_t* data, uint32_t bytes,
                          int16_t& left, int16_t& right)
{
    int peak[2] = {0, 0};
    int channels = format.channels < 1 ? 1 : format.channels;
    if (format.bits == 16) {
        uint32_t samples = bytes / 2;
        for (uint32_t i = 0; i < samples; ++i) {
            int16_t s = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
            int v = s < 0 ? ~s : s;
            // The first channel of a frame counts left and all others right, so with six channels
            // the right peak covers five.
            int side = (i % channels) == 0 ? 0 : 1;
            if (v > peak[side])
                peak[side] = v;
        }
    } else if (format.bits == 8) {
        for (uint32_t i = 0; i < bytes; ++i) {
            int b = data[i];
            // Both halves reach the same top: byte 0 gives 127, 127 and 128 give 0, and 255 gives
            // 127.
            int v = b >= 128 ? b - 128 : 127 - b;
            int side = (i % channels) == 0 ? 0 : 1;
            if (v > peak[side])
                peak[side] = v;
        }
    }
    if (channels == 1)
        peak[0] = peak[1] = peak[0] > peak[1] ? peak[0] : peak[1];
    left = static_cast<int16_t>(peak[0]);
    right = static_cast<int16_t>(peak[1]);
}
