/*
 * Plays PCM blocks through one chosen output device and keeps account of them until they are
 * heard. Open makes the device from the selected list entry; Write scales the samples by the gain
 * and hands them on under a running id. An accepted block stays in written_ until Poll finds its
 * id among those the device reports as played, then lowers the queued bytes, updates the peaks and
 * raises OnBlockDone. The owner must keep calling Poll; Close and Reset drop the queue without
 * that event.
 */
#include "shared/audio/WavePlayer.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The casts keep bytes from 0x80 up, as in UTF-8 names, from being cut as negative where char is
// signed. " memory " gives b = 1 and e = 7; a name of blanks gives an empty string.
std::string TrimName(std::string_view name)
{
    size_t b = 0, e = name.size();
    while (b < e && static_cast<unsigned char>(name[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(name[e - 1]) <= ' ')
        --e;
    return std::string(name.substr(b, e - b));
}

}  // namespace

TWavePlayer::TWavePlayer()
{
    // The list is read as PortAudio gives it; RefreshDevices trims the names.
    int id = 0;
    for (auto& name : ListSoundCards())
        devices_.push_back({id++, name});
    selected_ = devices_.empty() ? -1 : 0;
}

TWavePlayer::~TWavePlayer()
{
    Close();
}

void TWavePlayer::RefreshDevices()
{
    // Test devices chosen by name stay in the list: they are not sound cards to re-read.
    std::vector<TWaveDevice> testDevices;
    for (auto& d : devices_)
        if (IsTestDeviceName(d.name))
            testDevices.push_back(d);
    devices_.clear();
    int id = 0;
    for (auto& name : ListSoundCards(!open_))
        devices_.push_back({id++, TrimName(name)});
    for (auto& d : testDevices)
        devices_.push_back({id++, d.name});
    if (selected_ >= static_cast<int>(devices_.size()))
        selected_ = devices_.empty() ? -1 : 0;
    if (selected_ < 0 && !devices_.empty())
        selected_ = 0;
}

int TWavePlayer::DeviceCount() const
{
    return static_cast<int>(devices_.size());
}

std::string TWavePlayer::DeviceName(int index) const
{
    if (index < 0 || index >= DeviceCount())
        return {};
    return devices_[static_cast<size_t>(index)].name;
}

void TWavePlayer::SelectIndex(int index)
{
    if (index < DeviceCount())
        selected_ = index;
}

// Searches the list first, so a test device chosen twice is added once. A name that is neither
// listed nor a test device leaves the selection as it was.
bool TWavePlayer::SelectByName(std::string_view name)
{
    std::string wanted = TrimName(name);
    for (int i = 0; i < DeviceCount(); ++i)
        if (devices_[static_cast<size_t>(i)].name == wanted) {
            selected_ = i;
            return true;
        }
    if (!IsTestDeviceName(wanted))
        return false;
    devices_.push_back({DeviceCount(), wanted});
    selected_ = DeviceCount() - 1;
    return true;
}

void TWavePlayer::SetFormat(int rate, int bits, int channels)
{
    rate_ = rate;
    bits_ = bits;
    channels_ = channels;
}

int TWavePlayer::Open()
{
    if (selected_ < 0 || selected_ >= DeviceCount())
        throw ERangeError("No output device is selected");
    if (open_)
        Close();
    // Made anew at every opening: a re-read sound-card list may have renumbered the cards.
    device_ = CreateOutputDevice(devices_[static_cast<size_t>(selected_)].name);
    if (!device_)
        return kOutputBadDevice;
    PcmFormat format{rate_, channels_, bits_};
    if (int code = device_->QueryFormat(format))
        return code;
    if (int code = device_->Open(format))
        return code;
    bytesPerSecond_ = format.BytesPerSecond();
    open_ = true;
    paused_ = false;
    return 0;
}

void TWavePlayer::Close()
{
    // DropWritten asks the device itself whether it is open, not this flag, so the device's queue
    // is still reset before the device is closed.
    open_ = false;
    DropWritten();
    if (device_)
        device_->Close();
}

void TWavePlayer::Pause(bool silent)
{
    if (!open_)
        return;
    paused_ = true;
    device_->Pause();
    silentWhenPaused_ = silent;
    if (silent)
        peakLeft_ = peakRight_ = 0;
}

void TWavePlayer::Restart()
{
    if (!open_ || !paused_)
        return;
    paused_ = false;
    device_->Restart();
}

void TWavePlayer::Reset()
{
    if (!open_)
        return;
    DropWritten();
}

// nextId_ runs on, so a block written afterwards does not start again at the ids of the dropped
// ones.
void TWavePlayer::DropWritten()
{
    if (device_ && device_->IsOpen())
        device_->Reset();
    written_.clear();
    peakLeft_ = peakRight_ = 0;
    queuedBytes_ = 0;
    lastPlayedId_ = 0;
}

bool TWavePlayer::Write(std::vector<uint8_t> data)
{
    ApplyGain(data.data(), static_cast<int>(data.size()));
    int bytes = static_cast<int>(data.size());
    if (WriteBlock(std::move(data)) != 0)
        return false;
    queuedBytes_ += bytes;
    return true;
}

int TWavePlayer::WriteBlock(std::vector<uint8_t> data)
{
    auto block = std::make_unique<Block>();
    block->id = nextId_;
    block->data = std::move(data);
    // 0 is skipped because PlayingBlockId returns it for no block. The id is used up even when the
    // write fails below, so the ids of queued blocks can have gaps.
    nextId_ = nextId_ == std::numeric_limits<int>::max() || nextId_ == -1 ? 1 : nextId_ + 1;
    // "Preparing" the block: the device must be there to take it.
    if (!device_ || !open_) {
        int code = kOutputNotOpen;
        if (OnError)
            OnError(*this, code);
        return code;
    }
    int code = device_->Write(block->id, block->data.data(), static_cast<uint32_t>(block->data.size()));
    if (code != 0) {
        if (OnError)
            OnError(*this, code + 0x10000000);
        return code;
    }
    // Kept only once the device took it: a refused block would never be reported as played and
    // would stay in the list.
    written_.push_back(std::move(block));
    return 0;
}

void TWavePlayer::Poll()
{
    if (!open_ || !device_)
        return;
    std::vector<PlayedBlock> played = device_->Poll();
    bool first = true;
    for (const PlayedBlock& p : played) {
        // The device reports in write order, so the played block is the oldest written one.
        auto it = std::find_if(written_.begin(), written_.end(),
                               [&](const std::unique_ptr<Block>& b) { return b->id == p.id; });
        if (it == written_.end())
            continue;
        // Taken out of the list before the handler runs: OnBlockDone may reset or close the
        // player, which clears written_, and the data pointer must hold until the handler returns.
        std::unique_ptr<Block> block = std::move(*it);
        written_.erase(it);
        queuedBytes_ -= static_cast<int64_t>(block->data.size());
        if (queuedBytes_ < 0)
            queuedBytes_ = 0;
        lastPlayedId_ = block->id;
        // The first played block replaces the peaks of an earlier poll and the later ones can only
        // raise them. A poll without played blocks leaves them as they were.
        if (first) {
            peakLeft_ = p.peakLeft;
            peakRight_ = p.peakRight;
            first = false;
        } else {
            peakLeft_ = std::max(peakLeft_, p.peakLeft);
            peakRight_ = std::max(peakRight_, p.peakRight);
        }
        if (OnBlockDone) {
            try {
                OnBlockDone(*this, block->data.data(), block->id, static_cast<int>(block->data.size()));
            } catch (...) {
                // A failing handler must not stop the accounting of the blocks after it.
            }
        }
    }
    // A device that stopped by itself (its sound server went away) is reported like a write
    // it refused: the owner closes it and may open it again.
    if (open_ && device_)
        if (const int code = device_->Failure())
            if (OnError)
                OnError(*this, code);
}

int TWavePlayer::QueuedMs()
{
    if (bytesPerSecond_ <= 0) {
        queuedBytes_ = 0;
        return 0;
    }
    int64_t ms = queuedBytes_ * 1000 / bytesPerSecond_;
    if (ms < std::numeric_limits<int>::min() || ms > std::numeric_limits<int>::max()) {
        queuedBytes_ = 0;
        return 0;
    }
    return static_cast<int>(ms);
}

int TWavePlayer::NextAfterLastPlayed() const
{
    return lastPlayedId_ == -1 ? 1 : lastPlayedId_ + 1;
}

std::vector<int> TWavePlayer::QueuedBlockIds() const
{
    std::vector<int> ids;
    ids.reserve(written_.size());
    for (auto& b : written_)
        ids.push_back(b->id);
    return ids;
}

int TWavePlayer::PlayingBlockId()
{
    return open_ && device_ ? device_->PlayingBlockId() : 0;
}

bool TWavePlayer::RewriteBlock(int id, uint8_t* data, int bytes)
{
    if (!open_ || !device_ || !data || bytes <= 0)
        return false;
    // The caller's buffer is scaled even when the device then refuses the block, so another try
    // needs fresh samples or the gain counts twice.
    ApplyGain(data, bytes);
    return device_->Rewrite(id, data, static_cast<uint32_t>(bytes));
}

double TWavePlayer::LevelLeft() const
{
    // The logarithm of 0 would be minus infinity, so silence reads as -96. A 16-bit peak of 16384,
    // half of full scale, gives about -6 dB.
    if (peakLeft_ == 0 || (paused_ && silentWhenPaused_))
        return -96;
    return 20 * std::log10(peakLeft_ * (bits_ == 8 ? 1.0 / 128 : 1.0 / 32768));
}

double TWavePlayer::LevelRight() const
{
    if (peakRight_ == 0 || (paused_ && silentWhenPaused_))
        return -96;
    return 20 * std::log10(peakRight_ * (bits_ == 8 ? 1.0 / 128 : 1.0 / 32768));
}

void TWavePlayer::SetGainDb(double db)
{
    db = std::clamp(db, -24.0, 20.0);
    double factor = std::pow(10.0, db / 20);
    // Queued samples already carry the old gain, so only the quotient is applied to them: going
    // from 20 dB to 6 dB it is 1.9953 / 10 = 0.19953.
    double ratio = gainFactor_ == 0 ? factor : factor / gainFactor_;
    if (written_.size() > 1 && open_ && device_) {
        // Queued blocks are rescaled through the device, which leaves the playing one alone;
        // so the change is heard within about one block without touching audio being played.
        std::vector<uint8_t> scaled;
        for (auto& b : written_) {
            // Scaled in a copy, so that a block the device refuses to rewrite keeps the samples it
            // was queued with.
            scaled = b->data;
            ApplyGain(scaled.data(), static_cast<int>(scaled.size()), ratio);
            device_->Rewrite(b->id, scaled.data(), static_cast<uint32_t>(scaled.size()));
        }
    }
    gainFactor_ = factor;
    gainDb_ = db;
}

void TWavePlayer::ApplyGain(uint8_t* data, int bytes, double factor) const
{
    // 0 is free to mean the current gain because SetGainDb cannot store it: its lowest value, -24
    // dB, is a factor of about 0.063.
    if (factor == 0)
        factor = gainFactor_;
    if (factor == 1.0 || !data || bytes <= 0)
        return;
    if (bits_ == 16) {
        int samples = bytes / 2;
        for (int i = 0; i < samples; ++i) {
            // Low byte first; the cast brings the sign back: 0x78, 0xEC is 0xEC78, or -5000. At
            // factor 10 that is -50000, held at -32768 instead of wrapping round to a positive
            // sample.
            auto s = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
            double v = std::trunc(factor * s);
            int out = static_cast<int>(std::clamp(v, -32768.0, 32767.0));
            data[2 * i] = static_cast<uint8_t>(out & 0xFF);
            data[2 * i + 1] = static_cast<uint8_t>((out >> 8) & 0xFF);
        }
    } else if (bits_ == 8) {
        for (int i = 0; i < bytes; ++i) {
            // 8-bit samples are unsigned with silence at 128, so the gain works on the distance
            // from it. At 6 dB a 50 is -78 * 1.9953, cut to -155, held at -128 and stored as 0.
            double v = std::trunc(factor * (data[i] - 128));
            int out = static_cast<int>(std::max(v, -128.0));
            data[i] = out >= 128 ? 255 : static_cast<uint8_t>(out + 128);
        }
    }
}
