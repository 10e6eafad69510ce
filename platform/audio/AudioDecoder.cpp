/*
 * Keeps the position and length of an opened file in frames and leaves the decoding to ReadFrames
 * and SeekFrame of the derived class. Read and Seek hold every request within lengthFrames_, which
 * KeepWithinMpegFrames may only shorten.
 */
#include "platform/audio/AudioDecoder.h"

#include <algorithm>

#include "platform/audio/MpegFrames.h"

size_t AudioDecoder::Read(void* buffer, size_t bytes)
{
    size_t align = static_cast<size_t>(format_.BlockAlign());
    if (align == 0 || !buffer)
        return 0;
    int64_t left = lengthFrames_ - positionFrames_;
    if (left <= 0)
        return 0;
    size_t frames = std::min<size_t>(bytes / align, static_cast<size_t>(left));
    if (frames == 0)
        return 0;
    size_t got = ReadFrames(static_cast<int16_t*>(buffer), frames);
    // The position advances by what was really decoded, so a short read does not skip frames.
    positionFrames_ += static_cast<int64_t>(got);
    return got * align;
}

void AudioDecoder::Seek(int64_t position)
{
    int64_t frame = std::clamp<int64_t>(UnitsToFrames(position), 0, lengthFrames_);
    SeekFrame(frame);
    positionFrames_ = frame;
}

int64_t AudioDecoder::FramesToUnits(int64_t frames) const
{
    if (format_.rate <= 0)
        return 0;
    // Split to keep the product within 64 bits for any length.
    int64_t rate = format_.rate;
    // At 8000 frames a second, 12345 frames are one second plus 4345 frames: 10000000 + 5431250 =
    // 15431250 units.
    return frames / rate * kDecoderUnitsPerSecond + frames % rate * kDecoderUnitsPerSecond / rate;
}

int64_t AudioDecoder::UnitsToFrames(int64_t units) const
{
    if (units <= 0)
        return 0;
    int64_t rate = format_.rate;
    return units / kDecoderUnitsPerSecond * rate + units % kDecoderUnitsPerSecond * rate / kDecoderUnitsPerSecond;
}

void AudioDecoder::KeepWithinMpegFrames(const std::filesystem::path& file, bool gapless)
{
    const int64_t frames = CutMpegAudioFrames(file, gapless);
    if (frames >= 0 && frames < lengthFrames_) {
        lengthFrames_ = frames;
        cutShort_ = true;
    }
}
