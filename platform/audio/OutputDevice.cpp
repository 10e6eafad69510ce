#include "platform/audio/OutputDevice.h"

#include "platform/audio/ClockOutputDevice.h"
#include "platform/audio/PortAudioOutputDevice.h"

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
    if (name.size() > 4 && name.substr(0, 4) == "wav:")
        return std::make_unique<WavFileOutputDevice>(std::filesystem::path(name.substr(4)));
    for (auto& card : PortAudioCards(false))
        if (card.name == name)
            return std::make_unique<PortAudioOutputDevice>(card.name, card.index);
    return nullptr;
}

void MeasurePeaks(const PcmFormat& format, const uint8_t* data, uint32_t bytes, int16_t& left,
                  int16_t& right)
{
    int peak[2] = {0, 0};
    int channels = format.channels < 1 ? 1 : format.channels;
    if (format.bits == 16) {
        uint32_t samples = bytes / 2;
        for (uint32_t i = 0; i < samples; ++i) {
            int16_t s = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
            int v = s < 0 ? ~s : s;
            int side = (i % channels) == 0 ? 0 : 1;
            if (v > peak[side])
                peak[side] = v;
        }
    } else if (format.bits == 8) {
        for (uint32_t i = 0; i < bytes; ++i) {
            int b = data[i];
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
