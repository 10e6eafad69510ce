#include "platform/audio/ClockOutputDevice.h"

#include "platform/rtl/Clock.h"

#include <algorithm>
#include <cstring>

ClockOutputDevice::ClockOutputDevice(std::string name) : OutputDevice(std::move(name)) {}

ClockOutputDevice::~ClockOutputDevice() = default;

int ClockOutputDevice::QueryFormat(const PcmFormat& format)
{
    bool usable = format.rate > 0 && format.rate <= 768000 && format.channels >= 1 &&
                  format.channels <= 8 && (format.bits == 8 || format.bits == 16);
    return usable ? kOutputOk : kOutputBadFormat;
}

int ClockOutputDevice::Open(const PcmFormat& format)
{
    if (open_)
        return kOutputBusy;
    if (int code = QueryFormat(format))
        return code;
    if (!Begin(format))
        return kOutputFailed;
    format_ = format;
    open_ = true;
    paused_ = false;
    played_ = false;
    lastTick_ = CurrentClock().TickMs();
    activeMs_ = 0;
    accountedBytes_ = 0;
    positionBytes_ = 0;
    underruns_ = 0;
    gapBytes_ = 0;
    queue_.Clear();
    return kOutputOk;
}

void ClockOutputDevice::Close()
{
    if (!open_)
        return;
    queue_.Clear();
    open_ = false;
    End();
}

int ClockOutputDevice::Write(int id, uint8_t* data, uint32_t bytes)
{
    if (!open_)
        return kOutputNotOpen;
    if (int code = CheckQueuedBlock(queue_, format_, id, data, bytes))
        return code;
    // An empty queue is brought up to now first, so the block starts now: the time the device
    // stood idle before it is not played out of it at the next poll.
    if (queue_.IsEmpty())
        CatchUp();
    return queue_.Write(id, data, bytes) ? kOutputOk : kOutputNoMemory;
}

void ClockOutputDevice::CatchUp()
{
    uint64_t now = CurrentClock().TickMs();
    uint64_t elapsed = now > lastTick_ ? now - lastTick_ : 0;
    lastTick_ = now;
    if (!open_ || paused_)
        return;
    activeMs_ += elapsed;
    // Whole frames of the unpaused time since opening, so no rounding drift builds up.
    uint64_t align = static_cast<uint64_t>(format_.BlockAlign());
    uint64_t due = activeMs_ * static_cast<uint64_t>(format_.rate) / 1000 * align;
    if (due <= accountedBytes_)
        return;
    uint64_t budget = due - accountedBytes_;
    accountedBytes_ = due;
    while (budget > 0) {
        uint32_t ask = static_cast<uint32_t>(std::min<uint64_t>(budget, 1u << 30));
        uint32_t got = queue_.PlayInto(ask, [this](const uint8_t* data, uint32_t n) {
            Consume(data, n);
        });
        if (got > 0) {
            played_ = true;
            gapBytes_ = 0;
        }
        positionBytes_ += got;
        budget -= got;
        if (got < ask)
            break;
    }
    if (budget > 0 && played_) {
        // The queue ran dry while audio was on: the listener hears silence for that time.
        if (gapBytes_ == 0)
            ++underruns_;
        uint64_t cap = 60 * static_cast<uint64_t>(format_.BytesPerSecond());
        uint64_t silence = gapBytes_ < cap ? std::min(budget, cap - gapBytes_) : 0;
        gapBytes_ += budget;
        scratch_.assign(65536, format_.bits == 8 ? 128 : 0);
        while (silence > 0) {
            uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(silence, scratch_.size()));
            Consume(scratch_.data(), n);
            silence -= n;
        }
    }
}

std::vector<PlayedBlock> ClockOutputDevice::Poll()
{
    if (!open_)
        return {};
    CatchUp();
    return TakePlayedBlocks(queue_, format_);
}

// Both play on up to the clock first, as a sound card plays on by itself while the caller
// works between its polls: a caller that takes long meets the device further on.
int ClockOutputDevice::PlayingBlockId()
{
    if (!open_)
        return 0;
    CatchUp();
    return queue_.PlayingId();
}

bool ClockOutputDevice::Rewrite(int id, const uint8_t* data, uint32_t bytes)
{
    if (!open_)
        return false;
    CatchUp();
    return queue_.Rewrite(id, data, bytes);
}

void ClockOutputDevice::Pause()
{
    if (!open_ || paused_)
        return;
    CatchUp();
    paused_ = true;
}

void ClockOutputDevice::Restart()
{
    if (!open_ || !paused_)
        return;
    lastTick_ = CurrentClock().TickMs();
    paused_ = false;
}

void ClockOutputDevice::Reset()
{
    if (!open_)
        return;
    CatchUp();
    queue_.Clear();
    positionBytes_ = 0;
    // A deliberate stop: the silence until the next block is not a gap.
    played_ = false;
}

uint64_t ClockOutputDevice::PositionFrames()
{
    return open_ ? positionBytes_ / static_cast<uint64_t>(format_.BlockAlign()) : 0;
}

bool MemoryOutputDevice::Begin(const PcmFormat&)
{
    played_.clear();
    return true;
}

void MemoryOutputDevice::Consume(const uint8_t* data, uint32_t bytes)
{
    played_.insert(played_.end(), data, data + bytes);
}

std::vector<int16_t> MemoryOutputDevice::PlayedSamples() const
{
    std::vector<int16_t> samples(played_.size() / 2);
    if (!samples.empty())  // memcpy must not see the null pointers of empty vectors
        std::memcpy(samples.data(), played_.data(), samples.size() * 2);
    return samples;
}

WavFileOutputDevice::WavFileOutputDevice(std::filesystem::path file)
    : ClockOutputDevice("wav:" + file.string()), file_(std::move(file))
{
}

bool WavFileOutputDevice::Begin(const PcmFormat& format)
{
    stream_ = std::fopen(file_.c_str(), "wb");
    if (!stream_)
        return false;
    format_ = format;
    dataBytes_ = 0;
    WriteHeader();
    return true;
}

void WavFileOutputDevice::Consume(const uint8_t* data, uint32_t bytes)
{
    if (!stream_)
        return;
    std::fwrite(data, 1, bytes, stream_);
    dataBytes_ += bytes;
    dirty_ = true;
}

uint64_t WavFileOutputDevice::PositionFrames()
{
    const uint64_t frames = ClockOutputDevice::PositionFrames();
    if (dirty_ && stream_)
        WriteHeader();
    return frames;
}

void WavFileOutputDevice::End()
{
    if (!stream_)
        return;
    WriteHeader();
    std::fclose(stream_);
    stream_ = nullptr;
}

namespace {

void Put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

}  // namespace

void WavFileOutputDevice::WriteHeader()
{
    // A RIFF file holds at most 4 GB; beyond that the sizes stay at their largest value.
    uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(dataBytes_, 0xFFFFFFFFull - 36));
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    Put32(h + 4, 36 + data);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, static_cast<uint32_t>(format_.channels));
    Put32(h + 24, static_cast<uint32_t>(format_.rate));
    Put32(h + 28, static_cast<uint32_t>(format_.BytesPerSecond()));
    Put16(h + 32, static_cast<uint32_t>(format_.BlockAlign()));
    Put16(h + 34, static_cast<uint32_t>(format_.bits));
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data);
    long end = std::ftell(stream_);
    std::fseek(stream_, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, stream_);
    if (end > 0)
        std::fseek(stream_, end, SEEK_SET);
    std::fflush(stream_);
    dirty_ = false;
}
