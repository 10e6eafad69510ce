/*
 * Wraps a libswresample context that turns interleaved PCM of one format into another. Open sets
 * up the context, Convert takes the input piece by piece and appends to the caller's vector, and
 * Flush fetches the tail the resampler still holds when the input ends. The context pointer
 * doubles as the open state: without it the converting methods do nothing, and the stored formats
 * are used only while it is set.
 */
#include "platform/audio/PcmConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

AVSampleFormat SampleFormat(int bits)
{
    switch (bits) {
    case 8: return AV_SAMPLE_FMT_U8;
    case 16: return AV_SAMPLE_FMT_S16;
    case 32: return AV_SAMPLE_FMT_S32;
    default: return AV_SAMPLE_FMT_NONE;
    }
}

bool Usable(const PcmFormat& f, bool output)
{
    bool bits = output ? (f.bits == 8 || f.bits == 16) : SampleFormat(f.bits) != AV_SAMPLE_FMT_NONE;
    return bits && f.rate > 0 && f.rate <= 768000 && f.channels >= 1 && f.channels <= 8;
}

}  // namespace

PcmConverter::~PcmConverter()
{
    Close();
}

bool PcmConverter::CanConvert(const PcmFormat& from, const PcmFormat& to)
{
    return Usable(from, false) && Usable(to, true);
}

bool PcmConverter::Open(const PcmFormat& from, const PcmFormat& to, std::string* error)
{
    Close();
    // Closing on failure frees a half-built context, so IsOpen is true only after a complete Open.
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        Close();
        return false;
    };
    if (!CanConvert(from, to))
        return fail("the formats cannot be converted");
    AVChannelLayout inLayout{}, outLayout{};
    av_channel_layout_default(&inLayout, from.channels);
    av_channel_layout_default(&outLayout, to.channels);
    int err = swr_alloc_set_opts2(&context_, &outLayout, SampleFormat(to.bits), to.rate, &inLayout,
                                  SampleFormat(from.bits), from.rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (err >= 0 && from.channels == 1 && to.channels == 2) {
        // Mono goes to both sides at full level, as playout systems play it: the library's
        // standard matrix spreads it 3 dB down, so a mono file would sound quieter than the
        // same material in stereo.
        const double bothSides[2] = {1.0, 1.0};
        // The matrix must be set before swr_init, which would otherwise build the standard one.
        err = swr_set_matrix(context_, bothSides, 1);
    }
    if (err < 0 || swr_init(context_) < 0)
        return fail("the converter could not be set up");
    from_ = from;
    to_ = to;
    return true;
}

void PcmConverter::Close()
{
    swr_free(&context_);
}

size_t PcmConverter::MaxOutputBytes(size_t inputBytes) const
{
    if (!context_)
        return 0;
    // The bound counts samples the library already holds as well as the new input.
    int frames = swr_get_out_samples(context_, static_cast<int>(inputBytes / from_.BlockAlign()));
    return frames > 0 ? static_cast<size_t>(frames) * to_.BlockAlign() : 0;
}

size_t PcmConverter::Convert(const uint8_t* data, size_t bytes, std::vector<uint8_t>& out)
{
    if (!context_)
        return 0;
    // A trailing part frame is cut off: 1001 bytes of 16-bit mono make 500 frames, and 1000 is
    // returned as used.
    int inFrames = static_cast<int>(bytes / from_.BlockAlign());
    if (inFrames == 0)
        return 0;
    int maxOut = swr_get_out_samples(context_, inFrames);
    if (maxOut <= 0)
        return static_cast<size_t>(inFrames) * from_.BlockAlign();
    size_t base = out.size();
    out.resize(base + static_cast<size_t>(maxOut) * to_.BlockAlign());
    // Taken only after the resize, which may move the buffer; what the caller had below base stays
    // untouched.
    uint8_t* outPtr = out.data() + base;
    int got = swr_convert(context_, &outPtr, maxOut, &data, inFrames);
    // Cuts the vector back from the upper bound to what really came; on an error it returns to its
    // old size.
    out.resize(base + static_cast<size_t>(got > 0 ? got : 0) * to_.BlockAlign());
    return got < 0 ? 0 : static_cast<size_t>(inFrames) * from_.BlockAlign();
}

void PcmConverter::Flush(std::vector<uint8_t>& out)
{
    if (!context_)
        return;
    while (true) {
        int maxOut = swr_get_out_samples(context_, 0);
        if (maxOut <= 0)
            return;
        size_t base = out.size();
        out.resize(base + static_cast<size_t>(maxOut) * to_.BlockAlign());
        uint8_t* outPtr = out.data() + base;
        // Null input with a count of 0 tells the library that the input has ended, so it hands out
        // the samples it held back.
        int got = swr_convert(context_, &outPtr, maxOut, nullptr, 0);
        out.resize(base + static_cast<size_t>(got > 0 ? got : 0) * to_.BlockAlign());
        if (got <= 0)
            return;
    }
}
