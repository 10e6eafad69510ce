/*
 * Turns pushed PCM bytes into another format step by step: Open sizes the input buffer, Convert
 * fills it, runs the resampler over what is held and hands the result to OnData, and Close runs
 * one last step that flushes the resampler. Bytes a step leaves unused stay at the front of the
 * buffer, and the next push is appended behind them. Formats are set before Open, and a push while
 * closed does nothing.
 */
#include "shared/audio/WaveConverter.h"

#include <algorithm>
#include <cstring>
#include <exception>

tWaveConverter::tWaveConverter()
{
    source_ = PcmFormat{44100, 2, 16};
    dest_ = PcmFormat{48000, 2, 16};
}

tWaveConverter::~tWaveConverter()
{
    Close();
}

// Sources below 11025 Hz are given their true format: the resampler converts any rate, so
// such files play at the right speed instead of being refused.
void tWaveConverter::SetSourceFormat(int rate, int channels, int bits)
{
    source_ = PcmFormat{rate, channels, bits};
}

void tWaveConverter::SetDestFormat(int rate, int channels, int bits)
{
    dest_ = PcmFormat{rate, channels, bits};
}

bool tWaveConverter::IsSourceFormat(int rate, int channels, int bits) const
{
    return rate >= 0 && source_ == PcmFormat{rate, channels, bits};
}

bool tWaveConverter::CanConvert() const
{
    return PcmConverter::CanConvert(source_, dest_);
}

bool tWaveConverter::Open()
{
    if (open_)
        return false;
    input_.clear();
    output_.clear();
    if (!converter_.Open(source_, dest_))
        return false;
    // Needs a source format the converter has accepted. 22050 Hz mono 16-bit gives 44100 bytes; a
    // larger requested size is kept, and a raised one stays raised for later opens.
    BufferSize = std::max(BufferSize, source_.BytesPerSecond());
    input_.assign(static_cast<size_t>(BufferSize), 0);
    output_.reserve(converter_.MaxOutputBytes(input_.size()));
    held_ = 0;
    ending_ = false;
    open_ = true;
    if (OnOpen)
        OnOpen(*this);
    return true;
}

std::string tWaveConverter::StepText(const char* prefix, int used) const
{
    return std::string(prefix) + std::to_string(held_) + "(" + std::to_string(input_.size()) + "), Dst " +
           std::to_string(used) + " (" + std::to_string(converter_.MaxOutputBytes(input_.size())) +
           "), Shift=" + std::to_string(held_);
}

void tWaveConverter::Convert(const uint8_t* data, int bytes)
{
    if (bytes < 0 || !data)
        bytes = 0;
    // A push larger than the free room takes several passes: with a 44100-byte buffer and steps
    // that use all their input, 100000 bytes go in as 44100, 44100 and 11800.
    while (open_) {
        int room = static_cast<int>(input_.size()) - held_;
        int take = std::min(room, bytes);
        if (take > 0) {
            std::memcpy(input_.data() + held_, data, static_cast<size_t>(take));
            held_ += take;
            data += take;
            bytes -= take;
        }
        if (ending_ || held_ >= threshold_) {
            std::string text = StepText("hdr1: ", 0);
            output_.clear();
            size_t used = 0;
            int result = 0;
            try {
                // If this call throws, used stays 0, so the input is kept for the next push unless
                // the buffer is full or the converter is closing.
                used = converter_.Convert(input_.data(), static_cast<size_t>(held_), output_);
                if (ending_)
                    converter_.Flush(output_);
            } catch (const std::exception& e) {
                if (OnError)
                    OnError(*this, e.what());
                result = 512;
            }
            if (result != 0 && OnError) {
                OnError(*this, "Error 512." + text);
                OnError(*this, StepText("hdr2: ", static_cast<int>(output_.size())));
            }
            if (!output_.empty() && OnData)
                OnData(*this, output_.data(), static_cast<int>(output_.size()));
            if (used == 0 && held_ == static_cast<int>(input_.size())) {
                // A full buffer that cannot be used at all is dropped, so the input never sticks.
                if (OnError)
                    OnError(*this, "Error 1024." + text);
                used = static_cast<size_t>(held_);
            }
            int rest = held_ - static_cast<int>(used);
            // Needs memmove, since the leftover may overlap its new place; with used at 0 it
            // already lies at the front.
            if (rest > 0 && used > 0)
                std::memmove(input_.data(), input_.data() + used, static_cast<size_t>(rest));
            held_ = rest;
            if (ending_) {
                held_ = 0;
                break;
            }
        }
        if (bytes <= 0)
            break;
    }
}

void tWaveConverter::Close()
{
    if (!open_)
        return;
    // Convert has to run while open_ is still true, as its loop does nothing otherwise; ending_
    // makes it flush and leave after one pass.
    ending_ = true;
    Convert(nullptr, 0);
    ending_ = false;
    open_ = false;
    converter_.Close();
    input_ = {};
    output_ = {};
    held_ = 0;
    if (OnClose)
        OnClose(*this);
}
