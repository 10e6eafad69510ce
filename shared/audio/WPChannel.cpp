#include "shared/audio/WPChannel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/audio/OutputDevice.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/audio/Bass_Library.h"
#include "shared/audio/WaveConverter.h"
#include "shared/audio/cbAudioBassReader.h"
#include "shared/audio/cbAudioFileReader.h"

namespace {

int nextChannelId = 1;

constexpr int64_t kUnitsPerSecond = 10000;

int64_t SecondsToUnitsRounded(double seconds)
{
    const int64_t units = static_cast<int64_t>(std::nearbyint(seconds * kUnitsPerSecond));
    return units < 0 ? 0 : units;
}

}  // namespace

int DrawChannelId()
{
    const int id = nextChannelId;
    // Wraps through the negative numbers; after -2 it goes on at 1.
    if (nextChannelId == INT_MAX)
        nextChannelId = INT_MIN;
    else if (nextChannelId == -2)
        nextChannelId = 1;
    else
        ++nextChannelId;
    return id;
}

void ReturnChannelId(int id)
{
    nextChannelId = id;
}

void AddClippedSamples(int16_t* sum, const int16_t* added, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        sum[i] = static_cast<int16_t>(std::clamp(int(sum[i]) + added[i], -32768, 32767));
}

TWPChannel::TWPChannel()
{
    element_.ChannelId = DrawChannelId();
    SetPieceBytes(100);
}

TWPChannel::~TWPChannel()
{
    Close();
}

void TWPChannel::SetPieceBytes(int bytes)
{
    if (bytes < 4)
        bytes = 4;
    bytes -= bytes % 4;  // whole stereo frames
    if (bytes != pieceBytes_)
        spareSamples_.clear();
    pieceBytes_ = bytes;
    // Without an output rate the pieces are cut from the file's own format.
    double bytesPerSecond = 44100 * 4.0;
    if (sampleRate_ > 0)
        bytesPerSecond = sampleRate_ * 4.0;
    else if (sourceRate_ > 0)
        bytesPerSecond = double(sourceRate_) * sourceChannels_ * sourceBits_ / 8;
    pieceTime_ = pieceBytes_ * 10000.0 / bytesPerSecond;
}

void TWPChannel::FreeReaders()
{
    bassReader_.reset();
    fileReader_.reset();
    converter_.reset();
    readBuffer_.clear();
    readBuffer_.shrink_to_fit();
    carry_.clear();
    endOfData_ = false;
    tailRamped_ = false;
}

void TWPChannel::Close()
{
    if (state_ == csStarted || state_ == csSounding)
        Stop(0);
    element_.Path.clear();
    pieces_.clear();
    readIndex_ = 0;
    FreeReaders();
    liner_.reset();
    linerTime_ = 0;
    state_ = csClosed;
}

void TWPChannel::Open(const std::string& path)
{
    if (!element_.Path.empty() && element_.Path.view() != path)
        Close();
    if (path.empty()) {
        element_.Path.clear();
        state_ = csClosed;
        FreeReaders();
        return;
    }
    if (element_.Path.view() == path && state_ != csClosed && !openFailed_)
        return;

    FreeReaders();
    pieces_.clear();
    readIndex_ = 0;
    openFailed_ = true;
    length_ = 0;
    element_.Path = path;
    const std::filesystem::path file = ResolveStoredPath(path);
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) {
        // The fast reader takes the extensions it knows; a file of its list that it cannot
        // open counts as failed, the other reader is not tried.
        try {
            if (IsBassExtension(path))
                bassReader_ = std::make_unique<TcbAudioBassReader>(file, prescan_);
            else
                fileReader_ = std::make_unique<TcbAudioFileReader>(file);
            const int64_t units = (bassReader_ ? bassReader_->Length() : fileReader_->Length()) / 1000;
            if (units > 0) {
                length_ = units;
                element_.Mix.Length = static_cast<float>(double(length_) / kUnitsPerSecond);
                openFailed_ = false;
            }
        } catch (const std::exception&) {
            // A reader that cannot be made leaves the file failed.
        }
    }
    state_ = csScheduled;
    if (openFailed_) {
        FreeReaders();
        return;
    }
    SetUpFormat();
    if (!openFailed_)
        SetAutoMixWindows();
}

void TWPChannel::SetAutoMixWindows()
{
    // The length is compared as a 32-bit value, as the stored lengths are.
    const int32_t length = static_cast<int32_t>(length_);
    int64_t head = 50000;
    int64_t tail = std::max<int64_t>(length_ - 150000, 50000);
    if (length >= 0 && length <= 20000) {
        head = 0;
        tail = length_;
    } else if (length > 20000 && length <= 50000) {
        head = 10000;
        tail = length_ - 10000;
    } else if (length > 70000 && length <= 100000) {
        head = 30000;
        tail = length_ - 40000;
    } else if (length > 100000 && length <= 150000) {
        head = 40000;
        tail = length_ - 50000;
    }
    autoMix_.HeadLimit = head;
    autoMix_.TailStart = tail;
    autoMix_.State = 0;
}

bool TWPChannel::AutoMixAllowed()
{
    return !OnCanAutoMix || OnCanAutoMix(element_);
}

int TWPChannel::PiecePeak(const int16_t* samples, int count)
{
    int peak = 0;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, samples[i] ^ (samples[i] >> 15));
    return peak;
}

void TWPChannel::TrimLeadingSilence()
{
    // About -30 dB of full scale: quieter pieces at the head are not heard as the start.
    constexpr int kLoudPeak = 1024;
    const int samplesPerPiece = pieceBytes_ / 2;
    if (!openFailed_ && autoMix_.State == 0 && !element_.Mix.NoAutoMix && AutoMixAllowed()) {
        while (GetDecodePosition() <= autoMix_.HeadLimit) {
            if (pieces_.empty())
                DecodeNextChunk();
            if (pieces_.empty())
                break;
            while (!pieces_.empty() && PiecePeak(pieces_.front().samples.get(), samplesPerPiece) < kLoudPeak)
                DropPieces(1);
            if (!pieces_.empty()) {
                readIndex_ = 0;
                element_.Mix.Start = static_cast<float>(double(pieces_.front().position) / kUnitsPerSecond);
                break;
            }
        }
    }
    autoMix_.HeadLimit = 0;
    autoMix_.State = 1;
}

void TWPChannel::AnalyzeTail(const Piece& piece)
{
    const int64_t p = piece.position;
    if (p < autoMix_.TailStart)
        return;
    if (p > EndPoint()) {
        autoMix_.MeanLevel = 0;
        autoMix_.State = 1;
        autoMix_.TailStart = length_;
        return;
    }
    if (autoMix_.State != 2) {
        autoMix_.State = 2;
        if (!AutoMixAllowed()) {
            autoMix_.TailStart = length_ + 1;
            autoMix_.State = 1;
            return;
        }
        autoMix_.PiecesPerSecond = std::max<int64_t>(2, std::llround(10000.0 / pieceTime_));
        autoMix_.LastLoud = p;
        autoMix_.MeanLevel = autoMixLevel_ + 1;
        if (OnStartAutoMix)
            OnStartAutoMix(element_);
        return;
    }
    const double d = LevelToDb(PiecePeak(piece.samples.get(), pieceBytes_ / 2), false);
    const double n = double(autoMix_.PiecesPerSecond);
    // Rises are taken at once, falls are smoothed over about a second.
    if (d > autoMix_.MeanLevel) {
        autoMix_.MeanLevel = d;
        if (d >= autoMixLevel_)
            autoMix_.LastLoud = p - autoMixMargin_;
    } else {
        autoMix_.MeanLevel = autoMix_.MeanLevel * (n - 1) / n + d / n;
    }
    if (autoMix_.MeanLevel > autoMixLevel_)
        return;
    const int64_t heard = GetDecodePosition();
    const int64_t cut = heard < autoMix_.LastLoud + autoMixMargin_ ? autoMix_.LastLoud : heard;
    SetEndDistance(length_ - cut);
    element_.Mix.MixOut = static_cast<float>(double(endDistance_) / kUnitsPerSecond);
    SetFadeOut(std::min(std::max<int64_t>(p - cut, 10000), endDistance_));
    element_.Mix.FadeOut = static_cast<float>(double(fadeOut_) / kUnitsPerSecond);
    int endVolume = 0;
    if (autoMixLevel_ < 0)
        endVolume = std::clamp(static_cast<int>((1 + 12 / autoMixLevel_) * 100), 0, 100);
    SetEndVolume(endVolume);
    element_.Mix.EndVolume = endVolume;
    if (OnAutoMixKick)
        OnAutoMixKick(element_);
    autoMix_.State = 1;
    autoMix_.TailStart = length_ + 1;
}

void TWPChannel::SetLiner(const std::string& name, double seconds)
{
    if (name.empty()) {
        liner_.reset();
        linerTime_ = 0;
        return;
    }
    if (!liner_) {
        liner_ = std::make_unique<TWPChannel>();
        liner_->SetSampleRate(sampleRate_);
        liner_->SetPrescan(prescan_);
        liner_->SetBufferAhead(readAheadMs_);
        liner_->SetPieceBytes(pieceBytes_);
    }
    const std::string path = OnGetLinerPath ? OnGetLinerPath(name) : name;
    linerTime_ = static_cast<int64_t>(seconds * kUnitsPerSecond);
    if (liner_->Path() == path && !liner_->OpenFailed())
        return;
    liner_->Open(path);
    if (liner_->OpenFailed())
        return;
    TMixParams mix;
    mix.Length = static_cast<float>(double(liner_->Length()) / kUnitsPerSecond);
    // It ends at 0 %: with the end volume at 100 % the fade-out below would be flat and
    // the liner would break off at full level.
    mix.StartVolume = 100;
    mix.EndVolume = 0;
    mix.NoAutoMix = true;
    // The liner fades out over its last half second, a short one over its last tenth.
    const float fade = mix.Length <= 1.0f ? 0.1f : 0.5f;
    mix.MixOut = fade;
    mix.FadeOut = fade;
    liner_->element_.Mix = mix;
    liner_->SetMix(liner_->element_.Mix);
}

void TWPChannel::SeekLiner(int64_t position)
{
    if (!liner_)
        return;
    liner_->Seek(std::clamp<int64_t>(position, 0, liner_->Length()));
}

const int16_t* TWPChannel::MixLiner(const Piece& piece, int blockId)
{
    if (!liner_ || liner_->OpenFailed() || liner_->Path().empty())
        return piece.samples.get();
    const int64_t r = piece.position - linerTime_;
    const int64_t linerLength = liner_->Length();
    const int64_t linerFade = liner_->FadeOut();
    if (r < 0) {
        if (liner_->State() == csSounding || liner_->State() == csStarted)
            liner_->Stop(blockId);
        else if (liner_->State() == csStopped)
            liner_->Seek(0);
        return piece.samples.get();
    }
    if (r >= linerLength) {
        if (liner_->State() == csSounding || liner_->State() == csStarted)
            liner_->Stop(blockId);
        return piece.samples.get();
    }
    liner_->Start();
    const int mute = element_.Mix.LinerMute;
    int duck = mute;
    if (r >= linerLength - linerFade)
        duck = linerFade == 0 ? 0 : static_cast<int>((1.0 - double(r - linerLength + linerFade) / double(linerFade)) * mute);
    const int level = std::clamp(100 - duck, 0, 100);
    const size_t count = static_cast<size_t>(pieceBytes_ / 2);
    linerMix_.resize(count);
    linerPiece_.resize(count);
    const int16_t* in = piece.samples.get();
    for (size_t i = 0; i < count; ++i)
        linerMix_[i] = level < 100 ? static_cast<int16_t>(in[i] * level / 100) : in[i];
    if (liner_->NextPiece(blockId, linerPiece_.data()) == pieceBytes_) {
        AddClippedSamples(linerMix_.data(), linerPiece_.data(), count);
    }
    return linerMix_.data();
}

void TWPChannel::SetUpFormat()
{
    const PcmFormat format = bassReader_ ? bassReader_->Format() : fileReader_->Format();
    sourceRate_ = format.rate;
    sourceChannels_ = format.channels;
    sourceBits_ = format.bits;
    decodePosition_ = 0;
    if (sampleRate_ > 0) {
        pieceTime_ = pieceBytes_ * 10000.0 / (sampleRate_ * 4.0);
        const PcmFormat output{sampleRate_, 2, 16};
        if (!(format == output)) {
            converter_ = std::make_unique<tWaveConverter>();
            converter_->SetSourceFormat(format.rate, format.channels, format.bits);
            converter_->SetDestFormat(output.rate, output.channels, output.bits);
            converter_->OnData = [this](tWaveConverter&, const uint8_t* data, int bytes) {
                converted_.insert(converted_.end(), data, data + bytes);
            };
            // Audio that cannot be brought to the output format is not played as it is (it
            // would sound at the wrong speed or as noise): the file counts as failed.
            if (!converter_->Open()) {
                openFailed_ = true;
                length_ = 0;
                FreeReaders();
                return;
            }
        }
    } else {
        // Length probes: the file's own format, nothing converted.
        pieceTime_ = pieceBytes_ * 10000.0 / (double(format.rate) * format.channels * format.bits / 8);
    }
    readBuffer_.assign(static_cast<size_t>(format.BytesPerSecond()), 0);
}

void TWPChannel::SetItem(const TMediaFileRec& item)
{
    const int id = element_.ChannelId;
    // Open compares the new path with the one open now.
    const FixedString<255> openPath = element_.Path;
    element_ = item;
    element_.ChannelId = id;
    element_.Path = openPath;
    Open(item.Path.str());
    element_.Mix.Length = static_cast<float>(double(length_) / kUnitsPerSecond);
    if (element_.Kind != etMusic && element_.Kind != etJingle)
        element_.Mix.NoAutoMix = true;
    SetMix(element_.Mix);
}

void TWPChannel::SetMix(TMixParams& mix)
{
    if (mix.FadeOut > mix.MixOut)
        mix.FadeOut = mix.MixOut;
    if (&mix != &element_.Mix)
        element_.Mix = mix;
    SetStart(SecondsToUnitsRounded(mix.Start));
    SetFadeIn(SecondsToUnitsRounded(mix.FadeIn));
    SetMixIn(SecondsToUnitsRounded(mix.MixIn));
    SetEndDistance(SecondsToUnitsRounded(mix.MixOut));
    SetFadeOut(SecondsToUnitsRounded(mix.FadeOut));
    SetStartVolume(mix.StartVolume);
    SetEndVolume(mix.EndVolume);
    SetGainDb(mix.Amplification);
    SetLiner(mix.Liner.str(), mix.LinerTime);
}

void TWPChannel::SetStart(int64_t start)
{
    start_ = start < 0 ? 0 : start;
    if (state_ == csScheduled && GetDecodePosition() < start_)
        Seek(start_);
}

void TWPChannel::RecomputeVolume()
{
    const int64_t product = int64_t(muteVolume_) * ownVolume_ * groupVolume_;
    effectiveVolume_ = static_cast<uint16_t>(std::nearbyint(product / 10000.0));
}

void TWPChannel::SetMuteVolume(int percent)
{
    muteVolume_ = static_cast<uint16_t>(percent);
    RecomputeVolume();
}

void TWPChannel::SetOwnVolume(int percent)
{
    ownVolume_ = static_cast<uint16_t>(percent);
    RecomputeVolume();
}

void TWPChannel::SetGroupVolume(int percent)
{
    groupVolume_ = static_cast<uint16_t>(percent);
    RecomputeVolume();
}

void TWPChannel::SetGainDb(double db)
{
    db = std::clamp(db, -96.0, 36.0);
    gainFactor_ = std::pow(10.0, db / 20.0);
}

void TWPChannel::SetLengthSeconds(double seconds)
{
    length_ = static_cast<int64_t>(seconds * kUnitsPerSecond);
}

int64_t TWPChannel::ReaderPosition() const
{
    if (bassReader_)
        return bassReader_->Position() / 1000;
    if (fileReader_)
        return fileReader_->Position() / 1000;
    return 0;
}

int64_t TWPChannel::GetDecodePosition() const
{
    if (!pieces_.empty())
        return pieces_.front().position;
    return ReaderPosition();
}

int64_t TWPChannel::EndPoint() const
{
    if (openFailed_)
        return 0;
    const int64_t end = length_ - endDistance_;
    return end < 0 ? 0 : end;
}

size_t TWPChannel::ReadSource(uint8_t* buffer, size_t bytes)
{
    if (bassReader_)
        return static_cast<size_t>(std::max(0, bassReader_->Read(buffer, static_cast<int>(bytes))));
    return static_cast<size_t>(std::max(0, fileReader_->Read(buffer, static_cast<int>(bytes))));
}

void TWPChannel::SeekReader(int64_t position)
{
    endOfData_ = false;
    tailRamped_ = false;
    try {
        if (bassReader_)
            bassReader_->Seek(position * 1000);
        else if (fileReader_)
            fileReader_->Seek(position * 1000);
    } catch (const std::exception&) {
        endOfData_ = true;  // nothing more can be read from a file that cannot seek
    }
    // Audio held from before the seek belongs to the old place.
    carry_.clear();
    if (converter_) {
        converter_->Close();
        converted_.clear();
        converter_->Open();
    }
}

void TWPChannel::Seek(int64_t position)
{
    state_ = csScheduled;
    if (openFailed_)
        return;
    SeekLiner(position - linerTime_);
    if (!pieces_.empty() && pieces_.front().position <= position && position <= pieces_.back().position) {
        size_t index = 0;
        while (pieces_[index].position < position)
            ++index;
        // Pieces before the target will not be heard: dropping them keeps the reported
        // position (and the schedule counted from it) at the target.
        DropPieces(index);
        readIndex_ = 0;
        for (Piece& piece : pieces_)
            piece.blockId = 0;
        return;
    }
    pieces_.clear();
    readIndex_ = 0;
    SeekReader(position);
}

void TWPChannel::Start()
{
    if (state_ != csScheduled)
        return;
    startBlockId_ = 0;
    stopBlockId_ = 0;
    TrimLeadingSilence();
    state_ = csStarted;
}

void TWPChannel::Stop(int blockId)
{
    if (state_ != csScheduled && state_ != csStarted && state_ != csSounding)
        return;
    state_ = csStopped;
    if (!mixReached_) {
        mixReached_ = true;
        if (OnMixPoint)
            OnMixPoint(element_);
    }
    stopBlockId_ = blockId;
    startReported_ = false;
    peakLeft_ = peakRight_ = 0;
    if (liner_)
        liner_->Stop(blockId);
    if (OnStop)
        OnStop(element_);
}

void TWPChannel::DecodeNextChunk()
{
    if (openFailed_ || readBuffer_.empty() || endOfData_)
        return;
    decodePosition_ = ReaderPosition();
    if (decodePosition_ > AudibleEnd())
        return;
    size_t got = 0;
    try {
        got = ReadSource(readBuffer_.data(), readBuffer_.size());
    } catch (const std::exception&) {
        // A file damaged part-way ends there: raised to the pump, the same failure would
        // come back at every tick and the air would stop.
        got = 0;
    }
    if (got == 0) {
        // Told once: reading on at the end would only repeat it for every piece asked for.
        endOfData_ = true;
        // The end of the data: what the converter and the cutter still hold goes out.
        if (converter_) {
            // Closing hands out what the resampler still holds; reopened for a later seek.
            converter_->Close();
            if (!tailRamped_)
                RampEarlyEnd(converted_.data(), converted_.size());
            StorePieces(converted_.data(), converted_.size(), true);
            converted_.clear();
            converter_->Open();
        } else {
            if (!tailRamped_)
                RampEarlyEnd(nullptr, 0);
            StorePieces(nullptr, 0, true);
        }
        if (OnLengthFound)
            OnLengthFound(element_, double(decodePosition_) / kUnitsPerSecond);
        return;
    }
    // The decoders deliver less than asked only at the real end of the data: the end of a
    // file that stops early is ramped with this chunk, while none of its audio has been
    // handed to the mixer yet. (The read that finds nothing more comes next, as for every
    // file.)
    const bool last = got < readBuffer_.size();
    if (converter_) {
        converter_->Convert(readBuffer_.data(), static_cast<int>(got));
        if (last) {
            // What the resampler still holds is the very end: it goes out with the ramp.
            converter_->Close();
            converter_->Open();
            RampEarlyEnd(converted_.data(), converted_.size());
        }
        StorePieces(converted_.data(), converted_.size(), false);
        converted_.clear();
    } else {
        if (last)
            RampEarlyEnd(readBuffer_.data(), got);
        StorePieces(readBuffer_.data(), got, false);
    }
}

void TWPChannel::RampEarlyEnd(uint8_t* data, size_t bytes)
{
    // Only the player's 16-bit stereo output is ramped (length probes keep the file's own
    // format), and only a file whose audio stops while it should still be heard: a file
    // that runs to its length ends as it was made. A file whose length was cut to its data
    // at opening seems to run to its length, but it breaks off where the copy did; under a
    // crossfade that end is heard at full level.
    const int64_t end = ReaderPosition();
    const bool cutShort =
        bassReader_ ? bassReader_->CutShort() : fileReader_ && fileReader_->CutShort();
    if (sampleRate_ <= 0 || (!cutShort && end + static_cast<int64_t>(pieceTime_) >= AudibleEnd()))
        return;
    // The last 10 ms fall linearly to silence: long enough that no step is heard as a click,
    // short enough to keep nearly all that the damaged file still holds. What the cutter
    // holds from the chunk before comes first in time and is ramped with it.
    const size_t rampFrames = static_cast<size_t>(sampleRate_) / 100;
    auto* samples = reinterpret_cast<int16_t*>(data);
    auto* held = reinterpret_cast<int16_t*>(carry_.data());
    const size_t dataFrames = bytes / 4;
    const size_t heldFrames = carry_.size() / 4;
    const size_t frames = std::min(rampFrames, dataFrames + heldFrames);
    tailRamped_ = true;
    for (size_t k = 0; k < frames; ++k) {
        // k frames before the end: the last frame is k = 0 and falls to nothing.
        const double factor = double(k) / double(rampFrames);
        int16_t* frame = k < dataFrames ? samples + (dataFrames - 1 - k) * 2 : held + (heldFrames - 1 - (k - dataFrames)) * 2;
        frame[0] = static_cast<int16_t>(std::lround(frame[0] * factor));
        frame[1] = static_cast<int16_t>(std::lround(frame[1] * factor));
    }
}

std::unique_ptr<int16_t[]> TWPChannel::TakeSampleBuffer()
{
    if (!spareSamples_.empty()) {
        std::unique_ptr<int16_t[]> buffer = std::move(spareSamples_.back());
        spareSamples_.pop_back();
        return buffer;
    }
    return std::make_unique<int16_t[]>(static_cast<size_t>(pieceBytes_ / 2));
}

void TWPChannel::StorePieces(const uint8_t* data, size_t bytes, bool lastData)
{
    const size_t pieceBytes = static_cast<size_t>(pieceBytes_);
    const double bytesToUnits = pieceTime_ / pieceBytes_;
    // Converted output does not come in whole pieces: the part piece left over is held for
    // the next chunk instead of being padded with silence (a gap on air at every chunk).
    const double firstPosition = double(decodePosition_) - double(carry_.size()) * bytesToUnits;
    size_t k = 0;
    auto addPiece = [&](const uint8_t* a, size_t aBytes, const uint8_t* b, size_t bBytes) {
        Piece piece;
        piece.position = static_cast<int64_t>(firstPosition + k * pieceTime_);
        piece.samples = TakeSampleBuffer();
        auto* out = reinterpret_cast<uint8_t*>(piece.samples.get());
        if (aBytes)
            std::memcpy(out, a, aBytes);
        if (bBytes)
            std::memcpy(out + aBytes, b, bBytes);
        if (aBytes + bBytes < pieceBytes)
            std::memset(out + aBytes + bBytes, 0, pieceBytes - aBytes - bBytes);
        pieces_.push_back(std::move(piece));
        if (!element_.Mix.NoAutoMix)
            AnalyzeTail(pieces_.back());
        ++k;
    };
    size_t used = 0;
    if (!carry_.empty()) {
        const size_t need = std::min(pieceBytes - carry_.size(), bytes);
        if (carry_.size() + need == pieceBytes || lastData) {
            addPiece(carry_.data(), carry_.size(), data, need);
            carry_.clear();
            used = need;
        } else {
            carry_.insert(carry_.end(), data, data + need);
            return;
        }
    }
    while (bytes - used >= pieceBytes) {
        addPiece(data + used, pieceBytes, nullptr, 0);
        used += pieceBytes;
    }
    if (used < bytes) {
        if (lastData)
            addPiece(data + used, bytes - used, nullptr, 0);
        else
            carry_.assign(data + used, data + bytes);
    }
}

int TWPChannel::EnvelopeLevel(int64_t p) const
{
    const int64_t end = EndPoint();
    if (p < start_ || p > end + fadeOut_)
        return 0;
    if (p < start_ + fadeIn_)
        return static_cast<int>(startVolume_ + (100 - int64_t(startVolume_)) * (p - start_) / fadeIn_);
    if (p > end) {
        if (fadeOut_ == 0)
            return endVolume_;
        return static_cast<int>(100 - (100 - int64_t(endVolume_)) * (p - end) / fadeOut_);
    }
    return 100;
}

void TWPChannel::Deliver(Piece& piece, const int16_t* in, int16_t* destination)
{
    const int count = pieceBytes_ / 2;
    const int64_t level = std::clamp<int64_t>(int64_t(EnvelopeLevel(piece.position)) * effectiveVolume_ / 100, 0, 65535);
    const double factor = level * gainFactor_ / 100.0;
    if (factor == 0.0) {
        std::memset(destination, 0, static_cast<size_t>(pieceBytes_));
        piece.peakLeft = piece.peakRight = 0;
        return;
    }
    if (factor == 1.0) {
        std::memcpy(destination, in, static_cast<size_t>(pieceBytes_));
    } else {
        // Adding and taking away 1.5 × 2^52 rounds to the nearest integer, halves to even,
        // as the default rounding mode does, without a library call per sample.
        constexpr double kRound = 6755399441055744.0;
        for (int i = 0; i < count; ++i) {
            const double value = (factor * in[i] + kRound) - kRound;
            destination[i] = static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
        }
    }
    // The engine's stereo pieces are measured as the output measures a played block.
    MeasurePeaks(PcmFormat{}, reinterpret_cast<const uint8_t*>(destination), static_cast<uint32_t>(pieceBytes_),
                 piece.peakLeft, piece.peakRight);
}

int TWPChannel::NextPiece(int blockId, int16_t* destination)
{
    if (state_ == csStopped) {
        if (stopBlockId_ == 0)
            stopBlockId_ = blockId;
        return 0;
    }
    if (readIndex_ >= pieces_.size())
        DecodeNextChunk();
    if ((state_ == csStarted || state_ == csSounding) && startBlockId_ == 0)
        startBlockId_ = blockId;
    if (readIndex_ >= pieces_.size())
        return 0;
    if (destination) {
        Piece& piece = pieces_[readIndex_];
        piece.blockId = blockId;
        if (OnPiece)
            OnPiece(element_, double(piece.position) / kUnitsPerSecond);
        Deliver(piece, MixLiner(piece, blockId), destination);
        ++readIndex_;
    }
    return pieceBytes_;
}

void TWPChannel::DropPieces(size_t count)
{
    for (size_t i = 0; i < count && !pieces_.empty(); ++i) {
        spareSamples_.push_back(std::move(pieces_.front().samples));
        pieces_.pop_front();
    }
}

void TWPChannel::BlockPlayed(int blockId)
{
    if (liner_ && (liner_->State() == csStarted || liner_->State() == csSounding))
        liner_->BlockPlayed(blockId);
    if (blockId == startBlockId_ && state_ == csStarted) {
        state_ = csSounding;
        if (!startReported_) {
            startReported_ = true;
            const ElementEvent& event = openFailed_ ? OnStartFailed : OnStart;
            if (event)
                event(element_);
        }
    }
    if (state_ == csStopped && pieces_.empty())
        return;
    if (stopBlockId_ != 0 && blockId == stopBlockId_) {
        Stop(blockId);
        stopBlockId_ = 0;
        if (OnStop)
            OnStop(element_);
        return;
    }
    if (pieces_.empty())
        return;
    // The newest piece stamped with the id. Only delivered pieces (before the read index)
    // carry stamps, in delivery order, so the run of this block is found from the front,
    // where the oldest blocks are, instead of walking back through seconds of read-ahead.
    const size_t delivered = std::min(readIndex_, pieces_.size());
    size_t found = pieces_.size();
    for (size_t i = 0; i < delivered; ++i) {
        if (pieces_[i].blockId == blockId)
            found = i;
        else if (found != pieces_.size())
            break;
    }
    if (found == pieces_.size())
        return;  // this block holds nothing of the channel
    peakLeft_ = peakRight_ = 0;
    const int64_t foundPosition = pieces_[found].position;
    readIndex_ = readIndex_ > found + 1 ? readIndex_ - (found + 1) : 0;
    for (size_t i = 0; i <= found; ++i) {
        peakLeft_ = std::max(peakLeft_, pieces_[i].peakLeft);
        peakRight_ = std::max(peakRight_, pieces_[i].peakRight);
    }
    DropPieces(found + 1);
    if (!pieces_.empty() && foundPosition <= AudibleEnd())
        return;
    if (state_ == csSounding) {
        Stop(blockId);
        if (OnStop)
            OnStop(element_);
    }
}

void TWPChannel::RewindToBlock(int blockId)
{
    if (liner_ && (liner_->State() == csStarted || liner_->State() == csSounding))
        liner_->RewindToBlock(blockId);
    size_t index = 0;
    while (index < pieces_.size() && pieces_[index].blockId != blockId)
        ++index;
    if (index == pieces_.size() && blockId != 0 && state_ == csSounding) {
        // It gave nothing to that block (its audio ended before it): what it delivered lies
        // in the blocks that stay and is heard from there. Delivered again from its oldest
        // piece, its end would be heard twice.
        return;
    }
    readIndex_ = index < pieces_.size() ? index : 0;
    // What follows goes out again and is stamped anew when it is delivered: only delivered
    // pieces carry a block id.
    for (size_t i = readIndex_; i < pieces_.size(); ++i)
        pieces_[i].blockId = 0;
    if (index < pieces_.size())
        return;
    if (state_ == csStarted) {
        state_ = csScheduled;
        startDelay_ = readAheadMs_ * 10.0;
        startBlockId_ = 0;
    }
}

TWPChannel::DeliveryMark TWPChannel::MarkDelivery() const
{
    DeliveryMark mark;
    mark.state = state_;
    mark.readIndex = readIndex_;
    mark.startBlockId = startBlockId_;
    mark.stopBlockId = stopBlockId_;
    mark.startDelay = startDelay_;
    mark.stamps.reserve(std::min(readIndex_, pieces_.size()));
    // Only delivered pieces carry stamps.
    for (size_t i = 0; i < readIndex_ && i < pieces_.size(); ++i)
        mark.stamps.push_back(pieces_[i].blockId);
    return mark;
}

void TWPChannel::RestoreDelivery(const DeliveryMark& mark)
{
    // A channel closed, or stopped meanwhile (its file failed when it came due: its events
    // have gone out), stays as it is.
    if (state_ == csClosed || mark.state == csClosed || (state_ == csStopped && mark.state != csStopped))
        return;
    state_ = mark.state;
    readIndex_ = std::min(mark.readIndex, pieces_.size());
    startBlockId_ = mark.startBlockId;
    stopBlockId_ = mark.stopBlockId;
    startDelay_ = mark.startDelay;
    // Pieces decoded since the mark are new at the end and were not delivered before it.
    for (size_t i = 0; i < pieces_.size(); ++i)
        pieces_[i].blockId = i < mark.stamps.size() ? mark.stamps[i] : 0;
}

bool TWPChannel::DecodeChunkOnly()
{
    DropPieces(pieces_.size());
    readIndex_ = 0;
    DecodeNextChunk();
    return !pieces_.empty();
}

void TWPChannel::ReadAhead()
{
    DropPieces(pieces_.size());
    readIndex_ = 0;
    DecodeNextChunk();
}

void TWPChannel::ClearBuffers()
{
    DropPieces(pieces_.size());
    readIndex_ = 0;
    peakLeft_ = peakRight_ = 0;
}

double TWPChannel::PeakLeftDb() const
{
    return LevelToDb(peakLeft_, false);
}

double TWPChannel::PeakRightDb() const
{
    return LevelToDb(peakRight_, false);
}
