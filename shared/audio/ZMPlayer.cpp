#include "shared/audio/ZMPlayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include <QTimer>

#include "platform/audio/LadspaPlugin.h"
#include "platform/rtl/Text.h"

namespace {

constexpr double kNeverScheduled = 16777215.0;
constexpr int64_t kUnitsPerSecond = 10000;

bool StartedOrSounding(const TWPChannel& channel)
{
    return channel.State() == csStarted || channel.State() == csSounding;
}

}  // namespace

TZMPlayer::TZMPlayer(bool ownTimer) : output_(std::make_unique<TWavePlayer>())
{
    output_->RefreshDevices();
    output_->OnBlockDone = [this](TWavePlayer&, const uint8_t* data, int id, int bytes) { BlockPlayed(data, id, bytes); };
    output_->OnError = [this](TWavePlayer&, int code) { OutputError(code); };
    SetPieceBytes(100);
    filters_->SetSampleRate(output_->Rate());
    if (ownTimer) {
        timer_ = std::make_unique<QTimer>();
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { TimerTick(); });
        timer_->start(timerInterval_);
    }
}

TZMPlayer::~TZMPlayer()
{
    timer_.reset();
    OnStopChannel = nullptr;
    OnCanCloseChannel = nullptr;
    OnMixChannel = nullptr;
    StopAllAndFlush();
    for (auto& channel : channels_)
        channel->Close();
    channels_.clear();
    retired_.clear();
    output_->Close();
}

void TZMPlayer::TimerTick()
{
    if (busy_)
        return;
    busy_ = true;
    // A failing tick must not stop the timer that keeps the air going, but it is counted and
    // logged: the first failure, and then each one whose reason differs from the last logged.
    std::string failure;
    try {
        Pump();
        if (OnIdle)
            OnIdle(*this);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown failure";
    }
    if (!failure.empty()) {
        ++pumpFailures_;
        if (failure != lastPumpFailure_) {
            qWarning("Player %d: the pump failed (%llu so far): %s", Index,
                     static_cast<unsigned long long>(pumpFailures_), failure.c_str());
            lastPumpFailure_ = failure;
        }
    }
    busy_ = false;
}

void TZMPlayer::SetTimerInterval(int ms)
{
    timerInterval_ = ms;
    if (timer_)
        timer_->setInterval(ms);
}

int TZMPlayer::DeviceCount() const
{
    return output_->DeviceCount();
}

std::string TZMPlayer::DeviceName(int index) const
{
    return output_->DeviceName(index);
}

void TZMPlayer::RefreshDevices()
{
    output_->RefreshDevices();
}

bool TZMPlayer::SelectDevice(std::string_view name)
{
    return output_->SelectByName(Trim(name));
}

void TZMPlayer::RecomputePieceTime()
{
    pieceTime_ = pieceBytes_ * 10000.0 / (output_->Rate() * 4.0);
}

void TZMPlayer::SetSampleRate(int rate)
{
    output_->SetRate(rate);
    RecomputePieceTime();
    if (filters_)
        filters_->SetSampleRate(rate);
}

void TZMPlayer::SetPieceBytes(int bytes)
{
    pieceBytes_ = std::max(4, bytes - bytes % 4);
    piece_.assign(static_cast<size_t>(pieceBytes_ / 2), 0);
    RecomputePieceTime();
    SetBlockBytes(blockBytes_);
}

void TZMPlayer::SetBlockBytes(int bytes)
{
    // Whole pieces: the mixing fills a block piece by piece, and a rest shorter than a piece
    // would stay silent in every block (a click every few milliseconds).
    bytes = std::max(1024, bytes);
    blockBytes_ = (bytes + pieceBytes_ - 1) / pieceBytes_ * pieceBytes_;
}

int TZMPlayer::OpenOutput()
{
    const int code = output_->Open();
    // Opened again after the device failed: what its queue held was never heard, so the
    // channels go on from their first piece not heard.
    if (code == 0 && !channels_.empty())
        resync_ = rsRebuild;
    return code;
}

void TZMPlayer::CloseOutput()
{
    if (output_->IsOpen())
        output_->Close();
}

void TZMPlayer::Pause()
{
    if (!output_->IsOpen())
        return;
    if (!output_->IsPaused())
        output_->Pause(SilentWhenPaused);
    paused_ = true;
    if (OnBufferDone)
        OnBufferDone(*this, nullptr, 0);
}

void TZMPlayer::Resume()
{
    if (!output_->IsOpen())
        return;
    if (output_->IsPaused())
        output_->Restart();
    paused_ = false;
    resync_ = rsRebuild;
}

void TZMPlayer::Stop()
{
    if (!output_->IsOpen())
        return;
    output_->Reset();
    resync_ = rsRebuild;
}

double TZMPlayer::LevelLeft() const
{
    if (paused_ && SilentWhenPaused)
        return -96;
    return output_->LevelLeft();
}

double TZMPlayer::LevelRight() const
{
    if (paused_ && SilentWhenPaused)
        return -96;
    return output_->LevelRight();
}

TPlayState TZMPlayer::PlayState() const
{
    if (paused_)
        return psPaused;
    for (const auto& channel : channels_)
        if (StartedOrSounding(*channel))
            return psPlaying;
    return psStopped;
}

TWPChannel* TZMPlayer::FindChannel(int id) const
{
    for (const auto& channel : channels_)
        if (channel->Id() == id)
            return channel.get();
    return nullptr;
}

int TZMPlayer::IndexOf(const TWPChannel* channel) const
{
    for (size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].get() == channel)
            return static_cast<int>(i);
    return -1;
}

void TZMPlayer::Retire(std::unique_ptr<TWPChannel> channel)
{
    retired_.push_back(std::move(channel));
}

void TZMPlayer::HookChannel(TWPChannel& channel)
{
    TWPChannel* self = &channel;
    channel.OnStart = [this, self](TMediaFileRec&) { ChannelStarted(*self); };
    // A channel whose file failed reports its start the same way; the handler tells them apart.
    channel.OnStartFailed = [this, self](TMediaFileRec&) { ChannelStarted(*self); };
    channel.OnStop = [this, self](TMediaFileRec&) { ChannelStopped(*self); };
    channel.OnMixPoint = [this, self](TMediaFileRec&) { ChannelMixed(*self); };
    channel.OnLengthFound = [this, self](TMediaFileRec& element, double seconds) {
        ChannelLengthFound(*self, element, seconds);
    };
    channel.OnCanAutoMix = [this](TMediaFileRec& element) { return !OnCanExecAutoMix || OnCanExecAutoMix(element); };
    channel.OnStartAutoMix = [this](TMediaFileRec& element) {
        if (OnStartAutoMix)
            OnStartAutoMix(element);
    };
    channel.OnAutoMixKick = [this](TMediaFileRec& element) {
        if (OnAutoMixKick)
            OnAutoMixKick(element);
        RequestCheck();
    };
    channel.OnGetLinerPath = [this](const std::string& name) { return OnGetLinerPath ? OnGetLinerPath(name) : name; };
}

void TZMPlayer::ChannelStarted(TWPChannel& channel)
{
    TMediaFileRec& element = const_cast<TMediaFileRec&>(channel.Item());
    if (Looping && channel.Id() == LoopId) {
        QueueLoopCopy(channel);
        return;
    }
    if (channel.OpenFailed() && OnErrorFile) {
        OnErrorFile(element);
        channel.Stop(0);
        RequestCheck();
        return;
    }
    if (channel.Held())
        return;
    if (OnStartChannel)
        OnStartChannel(element);
    if (element.Kind == etVoiceTrack && IndexOf(&channel) >= 0)
        SetGroupLevel(channel.Id(), 1, true, static_cast<int>(element.Mix.FadeIn * 1000),
                      100 - element.Mix.LinerMute);
}

void TZMPlayer::ChannelStopped(TWPChannel& channel)
{
    // Channels taken out of the list (removed, or parked by their owner) report to nobody.
    if (IndexOf(&channel) < 0)
        return;
    if (channel.Item().Path.empty())
        return;  // closed at its first stop report: the second one reaches nobody
    TMediaFileRec& element = const_cast<TMediaFileRec&>(channel.Item());
    const uint16_t kind = element.Kind;
    const int releaseMs = static_cast<int>(element.Mix.MixOut * 1000);
    if (OnStopChannel)
        OnStopChannel(element);
    if (!channel.Item().Path.empty() && (!OnCanCloseChannel || OnCanCloseChannel(element)))
        channel.Close();
    if (kind == etVoiceTrack)
        ReleaseGroup(1, releaseMs);
    else if (kind == etEffect)
        ReleaseGroup(2, releaseMs);
    else if (kind == etSynhron)
        ReleaseGroup(3, releaseMs);
}

void TZMPlayer::ChannelMixed(TWPChannel& channel)
{
    if (OnMixChannel)
        OnMixChannel(const_cast<TMediaFileRec&>(channel.Item()));
}

void TZMPlayer::ChannelLengthFound(TWPChannel& channel, TMediaFileRec& element, double seconds)
{
    // A file that ends earlier than its header said.
    if (seconds < element.Mix.Length) {
        element.Mix.Length = static_cast<float>(seconds);
        channel.SetLengthSeconds(seconds);
        RequestCheck();
    }
}

bool TZMPlayer::AddChannel(TMediaFileRec& item)
{
    if (item.Path.empty())
        return false;
    auto channel = std::make_unique<TWPChannel>();
    channel->SetSampleRate(output_->Rate());
    channel->SetPrescan(Prescan);
    channel->SetBufferAhead(targetMs_);
    channel->SetPieceBytes(pieceBytes_);
    channel->SetStartDelay(kNeverScheduled);
    channel->SetAutoMixLevel(AutoMixLevel);
    channel->SetAutoMixMargin(AutoMixMargin);
    HookChannel(*channel);
    channel->SetItem(item);
    item.ChannelId = channel->Id();
    const int id = channel->Id();
    if (id != MixedOutId)
        channel->SetGroupVolume(ComposeChannelVolume(*channel));
    channels_.push_back(std::move(channel));
    RequestResync(false);
    return id > 0;
}

bool TZMPlayer::AddAndPlay(TMediaFileRec& item)
{
    if (!AddChannel(item))
        return false;
    TWPChannel* channel = channels_.back().get();
    channel->Start();
    if (channels_.size() > 1) {
        std::rotate(channels_.begin(), channels_.end() - 1, channels_.end());
    }
    resync_ = rsRebuild;
    return true;
}

void TZMPlayer::RemoveChannel(int id)
{
    for (size_t i = channels_.size(); i-- > 0;) {
        if (i >= channels_.size() || channels_[i]->Id() != id)
            continue;
        if (channels_[i]->State() == csSounding) {
            channels_[i]->Stop(0);
            resync_ = rsRebuild;
        } else if (channels_[i]->State() == csStarted) {
            // Already mixed into the queue but not heard yet: the queue is rebuilt without
            // it, or it would still go on air and break off when the old queue runs out.
            resync_ = rsRebuild;
        }
        if (i < channels_.size() && channels_[i]->Id() == id) {
            std::unique_ptr<TWPChannel> channel = std::move(channels_[i]);
            channels_.erase(channels_.begin() + static_cast<long>(i));
            Retire(std::move(channel));
        }
    }
}

void TZMPlayer::StopChannel(int id)
{
    TWPChannel* channel = FindChannel(id);
    if (!channel || channel->State() == csClosed)
        return;
    const bool onlyScheduled = channel->State() == csScheduled;
    if (channel->State() != csStopped)
        channel->Stop(0);
    if (!onlyScheduled)
        resync_ = rsRebuild;
}

void TZMPlayer::StopAll()
{
    for (size_t i = 0; i < channels_.size(); ++i)
        channels_[i]->Stop(0);
    resync_ = rsRebuild;
}

void TZMPlayer::StopAllAndFlush()
{
    for (size_t i = 0; i < channels_.size(); ++i) {
        if (StartedOrSounding(*channels_[i]))
            resync_ = rsRebuild;
        channels_[i]->Stop(0);
    }
    if (output_->IsOpen())
        output_->Reset();
}

void TZMPlayer::FadeOutChannel(int id, double seconds)
{
    TWPChannel* channel = FindChannel(id);
    if (!channel || !StartedOrSounding(*channel))
        return;
    TMediaFileRec item = channel->CopyItem();
    const double position = double(channel->GetDecodePosition()) / kUnitsPerSecond;
    item.Mix.MixOut = static_cast<float>(item.Mix.Length - (position + 0.01));
    item.Mix.FadeOut = static_cast<float>(std::max(seconds, 0.1));
    item.Mix.EndVolume = 0;
    item.Mix.NoAutoMix = true;
    channel->SetItem(item);
    resync_ = rsRebuild;
}

void TZMPlayer::FadeOutAll()
{
    for (size_t i = channels_.size(); i-- > 0;) {
        if (i >= channels_.size())
            continue;
        TWPChannel& channel = *channels_[i];
        if (channel.State() == csSounding && !(channel.Held() && channel.Item().Kind == etEffect))
            FadeOutChannel(channel.Id(), channel.Item().Mix.Abort);
    }
}

void TZMPlayer::MoveChannel(int id, int index)
{
    const int from = IndexOf(FindChannel(id));
    if (from < 0 || channels_.empty())
        return;
    index = std::clamp(index, 0, static_cast<int>(channels_.size()) - 1);
    std::unique_ptr<TWPChannel> channel = std::move(channels_[static_cast<size_t>(from)]);
    channels_.erase(channels_.begin() + from);
    channels_.insert(channels_.begin() + index, std::move(channel));
    RequestCheck();
}

bool TZMPlayer::HasChannel(int id) const
{
    return FindChannel(id) != nullptr;
}

void TZMPlayer::GetChannelState(int id, uint8_t& state, double& length, double& position) const
{
    state = 0;
    length = position = 0;
    if (const TWPChannel* channel = FindChannel(id)) {
        state = channel->State();
        length = double(channel->Length()) / kUnitsPerSecond;
        position = double(channel->GetDecodePosition()) / kUnitsPerSecond;
    }
}

bool TZMPlayer::GetChannelItem(TMediaFileRec& item) const
{
    if (const TWPChannel* channel = FindChannel(item.ChannelId)) {
        item = channel->Item();
        return true;
    }
    item = TMediaFileRec{};
    return false;
}

bool TZMPlayer::UpdateChannelItem(TMediaFileRec& item)
{
    TWPChannel* channel = FindChannel(item.ChannelId);
    if (!channel)
        return false;
    channel->SetItem(item);
    if (channel->State() == csSounding)
        resync_ = rsRebuild;
    return true;
}

void TZMPlayer::ApplyChannelMix(TMediaFileRec& item)
{
    TWPChannel* channel = FindChannel(item.ChannelId);
    if (!channel)
        return;
    const int64_t position = channel->GetDecodePosition();
    const bool playing = StartedOrSounding(*channel);
    channel->SetMix(item.Mix);
    if (position < channel->StartPos())
        channel->Seek(channel->StartPos());
    if (playing && (channel->EndPoint() < position || position < channel->StartPos() + channel->FadeIn()))
        resync_ = rsRebuild;
    else
        RequestCheck();
}

int TZMPlayer::PlayingChannelId() const
{
    for (size_t i = channels_.size(); i-- > 0;)
        if (channels_[i]->State() == csSounding && !channels_[i]->Held())
            return channels_[i]->Id();
    return 0;
}

int TZMPlayer::ActiveCount(bool leaveOutScheduled) const
{
    int count = 0;
    for (const auto& channel : channels_) {
        if (channel->Held())
            continue;
        if (channel->State() == csScheduled ? !leaveOutScheduled
                                            : StartedOrSounding(*channel) &&
                                                  channel->GetDecodePosition() < channel->EndPoint())
            ++count;
    }
    return count;
}

double TZMPlayer::ChannelLength(int id) const
{
    const TWPChannel* channel = FindChannel(id);
    return channel ? double(channel->Length()) / kUnitsPerSecond : 0;
}

double TZMPlayer::GetPosition(int id) const
{
    const TWPChannel* channel = FindChannel(id);
    return channel ? double(channel->GetDecodePosition()) / kUnitsPerSecond : 0;
}

void TZMPlayer::SeekSeconds(int id, double seconds)
{
    SeekMs(id, static_cast<int64_t>(seconds * 1000));
}

void TZMPlayer::SeekMs(int id, int64_t ms)
{
    TWPChannel* channel = FindChannel(id);
    if (!channel)
        return;
    const int64_t target = std::min(std::max(ms * 10, channel->StartPos()), channel->Length());
    if (target >= channel->Length()) {
        StopChannel(id);
        return;
    }
    const bool wasSounding = channel->State() == csSounding;
    channel->Seek(target);
    if (wasSounding)
        resync_ = rsRebuild;
}

double TZMPlayer::FirstLength() const
{
    return channels_.empty() ? 0 : double(channels_.front()->Length()) / kUnitsPerSecond;
}

double TZMPlayer::FirstPosition() const
{
    return channels_.empty() ? 0 : double(channels_.front()->GetDecodePosition()) / kUnitsPerSecond;
}

void TZMPlayer::GetCurrentChannel(int& id, double& position, double& length) const
{
    id = 0;
    position = 0;
    length = 0;
    for (const auto& channel : channels_) {
        if (channel->State() != csSounding || channel->Held())
            continue;
        id = channel->Id();
        position = double(channel->GetDecodePosition()) / kUnitsPerSecond;
        length = double(channel->Length()) / kUnitsPerSecond;
    }
}

void TZMPlayer::SeekFirst(double seconds)
{
    if (channels_.empty() || channels_.front()->State() == csClosed)
        return;
    TWPChannel& channel = *channels_.front();
    int64_t target = static_cast<int64_t>(std::nearbyint(seconds * kUnitsPerSecond));
    target = std::min(std::max(target, channel.StartPos()), channel.Length());
    if (channel.State() == csSounding)
        resync_ = rsRebuild;
    channel.Seek(target);
}

void TZMPlayer::GetChannelLevels(int id, double& left, double& right) const
{
    left = right = -90.3;
    if (const TWPChannel* channel = FindChannel(id)) {
        left = channel->PeakLeftDb();
        right = channel->PeakRightDb();
    }
}

void TZMPlayer::SetChannelVolume(int id, int percent)
{
    TWPChannel* channel = FindChannel(id);
    if (!channel)
        return;
    channel->SetMuteVolume(100);
    channel->SetOwnVolume(percent);
    if (channel->Held())
        channel->SetGroupVolume(100);
}

void TZMPlayer::MuteChannel(int id, bool mute)
{
    if (TWPChannel* channel = FindChannel(id)) {
        channel->SetMuteVolume(mute ? 0 : 100);
        resync_ = rsRebuild;
    }
}

void TZMPlayer::SetChannelGainDb(int id, float db)
{
    if (TWPChannel* channel = FindChannel(id)) {
        channel->SetGainDb(db);
        if (channel->State() != csStopped)
            resync_ = rsRebuild;
    }
}

int64_t TZMPlayer::FileLengthUnits(const std::string& path)
{
    if (path.empty())
        return 0;
    const int nextId = DrawChannelId();
    ReturnChannelId(nextId);
    int64_t length = 0;
    {
        TWPChannel probe;
        probe.SetSampleRate(0);
        probe.Open(path);
        length = probe.OpenFailed() ? 0 : probe.Length();
    }
    ReturnChannelId(nextId);
    return length;
}

double TZMPlayer::FileDuration(const std::string& path)
{
    return double(FileLengthUnits(path)) / kUnitsPerSecond;
}

void TZMPlayer::AppendChannels(TChannelList& list)
{
    for (auto& channel : list)
        channels_.push_back(std::move(channel));
    list.clear();
}

void TZMPlayer::TakeChannels(TChannelList& list)
{
    for (auto& channel : channels_)
        list.push_back(std::move(channel));
    channels_.clear();
}

// ---- The working cycle: pump, schedule, rebuild and block mixing ----

void TZMPlayer::RequestResync(bool force)
{
    if (force) {
        resync_ = rsRebuild;
        return;
    }
    size_t notSounding = 0;
    for (const auto& channel : channels_) {
        if (channel->State() != csSounding)
            ++notSounding;
        if (channel->State() == csStarted) {
            // A channel already mixed but not heard yet: the queued audio must be rebuilt,
            // unless it is the last one and nothing sounds.
            if (notSounding == channels_.size())
                RequestCheck();
            else
                resync_ = rsRebuild;
            return;
        }
    }
    RequestCheck();
}

void TZMPlayer::DropClosedChannels()
{
    retired_.clear();
    for (size_t i = channels_.size(); i-- > 0;) {
        if (channels_[i]->State() == csClosed) {
            std::unique_ptr<TWPChannel> channel = std::move(channels_[i]);
            channels_.erase(channels_.begin() + static_cast<long>(i));
        }
    }
}

void TZMPlayer::Pump()
{
    DropClosedChannels();
    if (!output_->IsOpen())
        return;
    output_->Poll();
    if (resync_ == rsCheck)
        resync_ = Reschedule() ? rsRebuild : rsNone;
    if (resync_ == rsRebuild) {
        RebuildQueue();
        resync_ = rsNone;
    }
    if (channels_.empty() && !KeepQueueFilled)
        return;
    while (output_->IsOpen() && output_->QueuedMs() < targetMs_) {
        if (!MixAndQueueBlock())
            break;
    }
}

bool TZMPlayer::MixAndQueueBlock()
{
    std::vector<uint8_t> block(static_cast<size_t>(blockBytes_), 0);
    const int id = output_->NextId();
    if (!MixBlock(block.data(), blockBytes_, id)) {
        RequestCheck();
        if (!KeepQueueFilled)
            return false;
    }
    output_->Write(std::move(block));
    return true;
}

bool TZMPlayer::MixBlock(uint8_t* destination, int bytes, int blockId)
{
    std::fill(destination, destination + bytes, uint8_t(0));
    RampGroups();
    bool asked = false;
    const double halfPiece = pieceTime_ / 2;
    for (int offset = 0; offset + pieceBytes_ <= bytes; offset += pieceBytes_) {
        auto* out = reinterpret_cast<int16_t*>(destination + offset);
        // The first piece of a slot goes straight into the block, silent there until then:
        // added to that silence it would give the same samples, after a copy and a sum.
        bool slotSilent = true;
        for (size_t i = 0; i < channels_.size(); ++i) {
            TWPChannel* channel = channels_[i].get();
            if (channel->State() == csScheduled) {
                // The delay is the audio still to pass the mixing head before this slot: it
                // is looked at before this slot's piece is counted, or every start would come
                // one piece early and lay the first piece over the previous item's last one.
                if (channel->StartDelay() < halfPiece)
                    TryStartChannel(i);
                else
                    channel->SetStartDelay(channel->StartDelay() - pieceTime_);
                if (i >= channels_.size() || channels_[i].get() != channel)
                    continue;
            }
            const TChannelState state = channel->State();
            if (state == csStarted || state == csSounding || state == csStopped) {
                asked = true;
                if (slotSilent)
                    slotSilent = channel->NextPiece(blockId, out) != pieceBytes_;
                else if (channel->NextPiece(blockId, piece_.data()) == pieceBytes_)
                    AddClippedSamples(out, piece_.data(), static_cast<size_t>(pieceBytes_ / 2));
            }
        }
    }
    if (filters_)
        filters_->Process(destination, bytes);
    return asked;
}

void TZMPlayer::TryStartChannel(size_t index)
{
    TWPChannel* channel = channels_[index].get();
    if (channel->State() != csScheduled)
        return;
    TMediaFileRec& element = const_cast<TMediaFileRec&>(channel->Item());
    if (OnCanStartChannel && !IsLoopCopy(*channel) && !OnCanStartChannel(element))
        return;
    if (channel->OpenFailed() && OnAccurateFile) {
        TMediaFileRec item = channel->CopyItem();
        if (OnAccurateFile(item))
            channel->SetItem(item);
        if (channel->OpenFailed()) {
            // The air goes on: the item becomes an error element. It starts as any failed
            // channel does and reports itself when its slot is heard, not now, while the
            // mixing head runs the queue's length ahead of the air. The schedule counted it
            // as failed already: it takes no time, and nothing else moves.
            item = channel->CopyItem();
            item.Mix = TMixParams{};
            if (item.Kind == etCommand)
                item.Mix.Length = 0.1f;
            else
                item.Kind = etError;
            channel->SetItem(item);
        } else {
            Reschedule();
        }
    }
    if (IndexOf(channel) < 0)
        return;
    const float start = channel->Item().Mix.Start;
    channel->Start();
    // The leading silence was trimmed: everything after it moves up.
    if (channel->Item().Mix.Start != start)
        RequestCheck();
}

bool TZMPlayer::Reschedule(bool rebuilding)
{
    // Q: the audio between the play position and the mixing head. Counted from the queued
    // bytes, not whole milliseconds, so that a start lands on its piece. While the queue is
    // rebuilt the head is at the rebuild position, behind the blocks left as they were.
    double queued = rebuildKept_;
    if (resync_ != rsRebuild && output_->IsOpen() && output_->Rate() > 0)
        queued = double(output_->QueuedBytes()) * 10000.0 / (output_->Rate() * 4.0);
    const double tolerance = std::trunc(pieceTime_ * 10);
    double acc = 0;
    // No floor until a failed item sets one: with a floor of 0 from the start no waiting
    // group could ever be moved later, and a long mix-in would overlap a whole item.
    double floor = -std::numeric_limits<double>::infinity();
    bool first = true;
    // A start that can no longer be kept asks for a rebuild, which schedules everything
    // again. In the rebuild itself no other follows: every later channel is then scheduled
    // from where that one really starts. Left with delays from before (from a length in the
    // header that turned out longer than the file) they would start seconds late.
    bool rebuild = false;
    for (size_t i = 0; i < channels_.size(); ++i) {
        TWPChannel& channel = *channels_[i];
        const TChannelState state = channel.State();
        if (state == csClosed || state == csStopped)
            continue;
        const double end = double(channel.EndPoint());
        const double position = double(channel.GetDecodePosition());
        // Its end point will have passed by the time the queued audio has played.
        if ((state == csStarted || state == csSounding) && !(end > position + queued))
            continue;
        if (channel.Held()) {
            channel.SetStartDelay(acc - double(channel.MixIn()) - queued);
            continue;
        }
        if (!first)
            acc -= double(channel.MixIn());
        first = false;
        if (state == csSounding && acc > tolerance) {
            if (!rebuilding)
                return true;
            // It sounds already: it goes on from now, not from its predecessor's end.
            rebuild = true;
            acc = 0;
        }
        if (state == csScheduled || state == csStarted) {
            acc = std::max(acc, floor);
            if (acc < -tolerance)
                ShiftSchedule(i, acc);
            channel.SetStartDelay(acc - queued);
            if (channel.StartDelay() < -4 * tolerance) {
                if (!rebuilding)
                    return true;
                rebuild = true;
                // A waiting one whose start lies behind the rebuild starts there.
                if (state == csScheduled)
                    acc = queued;
            }
        }
        acc += end - position;
        if (acc < 0) {
            acc = 0;
            first = true;
        }
        if (channel.OpenFailed())
            floor = acc;
    }
    return rebuild;
}

void TZMPlayer::ShiftSchedule(size_t index, double& acc)
{
    bool allScheduled = true;
    for (size_t i = 0; i < index; ++i)
        if (channels_[i]->State() != csScheduled)
            allScheduled = false;
    if (allScheduled)
        for (size_t i = 0; i < index; ++i)
            channels_[i]->SetStartDelay(channels_[i]->StartDelay() - acc);
    acc = 0;
}

void TZMPlayer::RebuildQueue()
{
    const std::vector<int> queued = output_->QueuedBlockIds();
    const double blockTime = blockBytes_ * 10000.0 / (output_->Rate() * 4.0);
    if (queued.empty()) {
        // Nothing queued (after a reset): there is no block to rewind to; a channel goes on
        // from the first piece it has not delivered (its oldest when it delivered them all).
        for (auto& channel : channels_)
            if (StartedOrSounding(*channel))
                channel->RewindToBlock(0);
        rebuildKept_ = 0;
        Reschedule(true);
        return;
    }
    // Asked now rather than taken from the last poll: a sound card plays on by itself, and
    // the block it reads and those before it can no longer change. When it reads none, the
    // first queued block may not have begun yet and is tried too.
    auto afterPlaying = [&]() -> size_t {
        if (const int playing = output_->PlayingBlockId()) {
            const auto it = std::find(queued.begin(), queued.end(), playing);
            if (it != queued.end())
                return static_cast<size_t>(it - queued.begin()) + 1;
        }
        return 0;
    };
    size_t from = afterPlaying();
    std::vector<std::pair<TWPChannel*, TWPChannel::DeliveryMark>> marks;
    marks.reserve(channels_.size());
    for (auto& channel : channels_)
        marks.emplace_back(channel.get(), channel->MarkDelivery());
    const size_t blockBytes = static_cast<size_t>(blockBytes_);
    for (;;) {
        // With no block left to rewrite the channels go on after the queued audio as they
        // are: rewound to a block that plays anyway, they would deliver it a second time.
        const bool rewriting = from < queued.size();
        if (rewriting)
            for (auto& channel : channels_)
                if (StartedOrSounding(*channel))
                    channel->RewindToBlock(queued[from]);
        rebuildKept_ = double(from) * blockTime;
        Reschedule(true);
        rebuildKept_ = 0;
        if (!rewriting || !output_->IsOpen())
            return;
        // All blocks are mixed first and then rewritten in one quick pass, so the card can
        // hardly move on between the rewrites.
        rebuilt_.resize((queued.size() - from) * blockBytes);
        for (size_t i = from; i < queued.size(); ++i)
            MixBlock(rebuilt_.data() + (i - from) * blockBytes, blockBytes_, queued[i]);
        size_t refused = queued.size();
        for (size_t i = from; i < queued.size() && refused == queued.size(); ++i)
            if (!output_->RewriteBlock(queued[i], rebuilt_.data() + (i - from) * blockBytes, blockBytes_))
                refused = i;
        if (refused == queued.size())
            return;
        // The device had begun that block: it plays as it was mixed before. The channels are
        // put back to what they had delivered then, and the rebuild goes on after it, so its
        // audio is heard neither twice nor left out. (Had blocks before it taken their new
        // audio, the card has played them by now: that one seam cannot be mended.)
        for (auto& [channel, mark] : marks)
            if (IndexOf(channel) >= 0)
                channel->RestoreDelivery(mark);
        from = std::max(refused + 1, afterPlaying());
    }
}

void TZMPlayer::BlockPlayed(const uint8_t* data, int id, int bytes)
{
    const int nextId = id == INT_MAX ? 1 : id + 1;
    for (size_t i = 0; i < channels_.size(); ++i) {
        TWPChannel* channel = channels_[i].get();
        channel->BlockPlayed(id);
        if (i >= channels_.size() || channels_[i].get() != channel)
            continue;
        // Only what is heard reaches its mix point: a channel mixed ahead but not yet heard
        // (a failed file at position 0 is at its end point at once) waits for its first block.
        if (channel->State() != csSounding)
            continue;
        const int64_t position = channel->GetDecodePosition();
        const int64_t end = channel->EndPoint();
        if (position < end) {
            channel->SetMixReached(false);
        } else if (!channel->MixReached()) {
            channel->SetMixReached(true);
            // The level groups and the overlays' callers may have taken the event over.
            if (channel->OnMixPoint)
                channel->OnMixPoint(const_cast<TMediaFileRec&>(channel->Item()));
        }
        if (i >= channels_.size() || channels_[i].get() != channel)
            continue;
        if (position >= end + channel->FadeOut() && !channel->OpenFailed() && channel->State() == csSounding)
            channel->Stop(nextId);
    }
    if (OnBufferDone)
        OnBufferDone(*this, data, bytes);
}

void TZMPlayer::OutputError(int code)
{
    output_->Close();
    if (OnDeviceError)
        OnDeviceError(*output_, code);
}

// ---- Level groups, overlays and the loop ----

double TZMPlayer::GroupStep(int group, int ms)
{
    TLevelGroup& g = groups_[group];
    const double blocks = double(output_->Rate()) / (double(blockBytes_) * 250.0) * ms;
    if (g.Current != g.Target && blocks >= 1)
        return (double(g.Target) - g.Current) / blocks;
    g.Current = g.Target;
    g.Exact = g.Target;
    return 0;
}

void TZMPlayer::SetGroupLevel(int id, int group, bool resync, int rampMs, int level)
{
    if (group < 0 || group > 3)
        return;
    if (group != 0 && id != 0) {
        for (auto& channel : channels_) {
            TWPChannel* self = channel.get();
            if (group == 1) {
                if (self->Id() == id)
                    self->OnMixPoint = [this](TMediaFileRec& element) {
                        ReleaseGroup(1, static_cast<int>(element.Mix.FadeOut * 1000));
                    };
                else if (self->Item().Kind == etVoiceTrack)
                    self->OnMixPoint = nullptr;
            } else if (self->Held()) {
                if (self->Id() == id)
                    self->OnMixPoint = [this, group](TMediaFileRec& element) {
                        ReleaseGroup(group, static_cast<int>(element.Mix.FadeOut * 1000));
                    };
                else
                    self->OnMixPoint = nullptr;
            }
        }
        rampMs = std::max(rampMs, 100);
    }
    groups_[group].Target = static_cast<uint16_t>(std::clamp(level, 0, 65535));
    groups_[group].Step = GroupStep(group, rampMs);
    ApplyAllVolumes();
    if (resync)
        resync_ = rsRebuild;
}

void TZMPlayer::ReleaseGroup(int group, int ms)
{
    groups_[group].Target = 100;
    groups_[group].Step = GroupStep(group, ms);
    resync_ = rsRebuild;
    ApplyAllVolumes();
}

bool TZMPlayer::GetLevelGroup(int index, TLevelGroup& group) const
{
    if (index < 0 || index > 3)
        return false;
    group = groups_[index];
    return true;
}

void TZMPlayer::RampGroups()
{
    bool changed = false;
    for (TLevelGroup& g : groups_) {
        double x = g.Exact + g.Step;
        if (g.Step > 0) {
            if (g.Target > 100)
                g.Target = 100;
            if (!(x < g.Target)) {
                x = g.Target;
                g.Step = 0;
            }
        } else if (g.Target >= x) {
            x = g.Target;
            g.Step = 0;
        }
        g.Exact = x;
        const int32_t current = static_cast<int32_t>(std::lround(x));
        if (current != g.Current) {
            g.Current = current;
            changed = true;
        }
    }
    if (changed)
        ApplyAllVolumes();
}

int TZMPlayer::ComposeChannelVolume(const TWPChannel& channel) const
{
    const double g0 = groups_[0].Current / 100.0;
    const double g1 = groups_[1].Current / 100.0;
    const double g2 = groups_[2].Current / 100.0;
    const double g3 = groups_[3].Current / 100.0;
    const uint16_t kind = channel.Item().Kind;
    double f = g0;
    if (!channel.Held()) {
        f *= g3 * g2;
        if (kind != etVoiceTrack)
            f *= g1;
    } else if (kind != etEffect) {
        f *= g2;
        if (kind != etSynhron)
            f *= g3;
    }
    return static_cast<int>(std::lround(f * 100));
}

void TZMPlayer::ApplyAllVolumes()
{
    for (auto& channel : channels_)
        if (channel->Id() != MixedOutId)
            channel->SetGroupVolume(ComposeChannelVolume(*channel));
}

void TZMPlayer::ApplyChannelVolume(int id)
{
    if (TWPChannel* channel = FindChannel(id); channel && id != MixedOutId)
        channel->SetGroupVolume(ComposeChannelVolume(*channel));
}

double TZMPlayer::LinerLength(int id) const
{
    const TWPChannel* channel = FindChannel(id);
    return channel && channel->Liner() ? double(channel->Liner()->Length()) / kUnitsPerSecond : 0;
}

bool TZMPlayer::PlayOverlay(TMediaFileRec& item, ElementEvent mixHandler)
{
    AddChannel(item);
    const int id = item.ChannelId;
    TWPChannel* channel = FindChannel(id);
    if (id > 0 && channel && !channel->OpenFailed()) {
        channel->SetHeld(true);
        MoveChannel(id, 0);
        channel->SetStartDelay(0);
        channel->Start();
        const int group = item.Kind == etSynhron ? 3 : 2;
        SetGroupLevel(id, group, true, static_cast<int>(item.Mix.FadeIn * 1000), 100 - item.Mix.LinerMute);
        channel->OnMixPoint = std::move(mixHandler);
    }
    return id > 0;
}

void TZMPlayer::StopEffect(int id)
{
    if (HasChannel(id))
        StopChannel(id);
    SetGroupLevel(id, 2, true, 0, 100);
}

void TZMPlayer::StopSynhron(int id)
{
    if (HasChannel(id))
        StopChannel(id);
    SetGroupLevel(id, 3, true, 0, 100);
}

bool TZMPlayer::IsLoopCopy(const TWPChannel& channel) const
{
    return std::find(loopCopies_.begin(), loopCopies_.end(), channel.Id()) != loopCopies_.end();
}

void TZMPlayer::QueueLoopCopy(TWPChannel& source)
{
    TMediaFileRec item = source.CopyItem();
    if (!AddChannel(item))
        return;
    loopCopies_.push_back(item.ChannelId);
    MoveChannel(item.ChannelId, IndexOf(&source) + 1);
    LoopId = item.ChannelId;
    RequestCheck();
}

void TZMPlayer::RemoveLoopCopies()
{
    for (size_t i = channels_.size(); i-- > 0;)
        if (i < channels_.size() && channels_[i]->Id() == LoopId)
            RemoveChannel(LoopId);
    RequestCheck();
}

void TZMPlayer::SetLoop(bool on)
{
    if (on == Looping)
        return;
    if (on) {
        TWPChannel* source = nullptr;
        for (auto& channel : channels_)
            if (channel->State() == csSounding && !channel->Held())
                source = channel.get();
        if (!source) {
            resync_ = rsNone;
            return;
        }
        QueueLoopCopy(*source);
        Looping = true;
    } else {
        RemoveLoopCopies();
        LoopId = 0;
        Looping = false;
        loopCopies_.clear();
    }
    if (Reschedule())
        resync_ = rsRebuild;
}

// ---- DSP plug-ins ----

int TZMPlayer::LoadPlugin(const std::string& name, const std::string& folder)
{
    return filters_ ? filters_->Load(name, folder) : -1;
}

int TZMPlayer::AddPlugin(const std::string& name, std::unique_ptr<LadspaPlugin> plugin)
{
    return filters_ ? filters_->Add(name, std::move(plugin)) : -1;
}

void TZMPlayer::UnloadPlugin(int index)
{
    if (filters_)
        filters_->Unload(index);
}

void TZMPlayer::ConfigurePlugin(int index)
{
    if (filters_)
        filters_->Configure(index);
}

void TZMPlayer::MovePlugin(int from, int to)
{
    if (filters_)
        filters_->Move(from, to);
}

void TZMPlayer::FreePlugins()
{
    filters_.reset();
}
