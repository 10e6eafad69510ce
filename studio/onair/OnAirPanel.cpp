#include "studio/onair/OnAirPanel.h"

#include <algorithm>
#include <cmath>

#include "office/shell/ZMCommands.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/HourClock.h"
#include "studio/onair/HourPlaylist.h"
#include "studio/onair/OnAirHost.h"

namespace {

constexpr uint64_t kStopHoldMs = 3600000;

bool IsReportedKind(uint16_t kind) { return kind != etEffect && kind != etSynhron && kind != etError; }

int VolumeForKind(uint16_t kind, const TOnAirSettings& settings)
{
    switch (kind) {
    case etMusic: case etJingle: case etAddition: case etAddSong: case etHook: return settings.VolumeMusic;
    case etBeginBlock: case etFinishBlock: case etAdvRoll: case etFreeBlock: return settings.VolumeAdv;
    case etInfoRoll: return settings.VolumeMini;
    case etUnderlay: return settings.VolumePlayBack;
    case etVoiceTrack: case etEffect: case etSynhron: return settings.VolumeEffect;
    default: return 100;
    }
}

std::string Ms(double seconds) { return std::to_string(std::llround(seconds * 1000.0)); }

}  // namespace

TOnAirPanel::TOnAirPanel(TOnAirHost& host, TAirBlockQueue& queue, TZMPlayer& player)
    : host_(host), queue_(queue), player_(player)
{
}

void TOnAirPanel::Attach(THourPlaylist* playlist, THourClock* clock)
{
    playlist_ = playlist;
    clock_ = clock;
}

void TOnAirPanel::Init(bool running)
{
    player_.OnCanStartChannel = [this](TMediaFileRec& e) { return CanStartChannel(e); };
    player_.OnStartChannel = [this](TMediaFileRec& e) { OnStartChannel(e); };
    player_.OnMixChannel = [this](TMediaFileRec& e) { OnMixChannel(e); };
    player_.OnStopChannel = [this](TMediaFileRec& e) { OnStopChannel(e); };
    player_.OnErrorFile = [this](TMediaFileRec& e) { OnErrorFile(e); };
    player_.OnAccurateFile = [](TMediaFileRec&) { return true; };
    if (!queue_.OnAir)
        queue_.OnAir = NewAirBlock(abSong, "", "");
    SetAirPlayList(running);
}

void TOnAirPanel::Bye()
{
    player_.OnCanStartChannel = nullptr;
    player_.OnStartChannel = nullptr;
    player_.OnMixChannel = nullptr;
    player_.OnStopChannel = nullptr;
    player_.OnErrorFile = nullptr;
    player_.OnAccurateFile = nullptr;
    if (player_.IsOutputOpen())
        player_.StopAllAndFlush();
    queue_.OnAir.reset();
    queue_.History.clear();
}

void TOnAirPanel::SetAirPlayList(bool running)
{
    queue_.MarkViewChanged();
    running_ = running;
    stopDeadline_ = running ? 0 : CurrentClock().TickMs() + kStopHoldMs;
    host_.SetRemoteValue("ST", std::to_string(SecondsToRestart()));
}

int TOnAirPanel::SecondsToRestart() const
{
    if (running_)
        return 0;
    const uint64_t now = CurrentClock().TickMs();
    return now >= stopDeadline_ ? 0 : int((stopDeadline_ - now + 999) / 1000);
}

void TOnAirPanel::Next()
{
    const int id = player_.PlayingChannelId();
    if (id > 0)
        player_.FadeOutChannel(id, std::max(AbortTime, 0));
}

void TOnAirPanel::Tick()
{
    if (busy_)
        return;
    busy_ = true;
    if (!running_ && CurrentClock().TickMs() >= stopDeadline_) {
        SetAirPlayList(true);
        player_.RequestResync(false);
    }
    // Channels are brought in step before the pump as well, so that no start the pump reaches
    // is refused for want of a preparation.
    if (queue_.Prepare)
        PrepareChannels();
    if (player_.IsOutputOpen())
        player_.Pump();
    if (player_.PlayState() == psStopped && queue_.OnAir)
        queue_.OnAir->Kind = abSong;
    RemoteCurrentFile();
    if (queue_.Prepare)
        PrepareChannels();
    busy_ = false;
}

void TOnAirPanel::RemoteCurrentFile()
{
    const int id = player_.PlayingChannelId();
    if (id > 0) {
        remoteIdle_ = false;
        const double position = player_.GetPosition(id);
        const long seconds = long(std::floor(position));
        if (position < double(lastStarted_.Mix.Length) - lastStarted_.Mix.MixOut && seconds != remotePosition_) {
            remotePosition_ = seconds;
            host_.SetRemoteValue("FP", std::to_string(seconds));
        }
    } else if (!remoteIdle_) {
        remoteIdle_ = true;
        remotePosition_ = -1;
        host_.SetRemoteValue("FN", " ");
        host_.SetRemoteValue("FT", "0");
        host_.SetRemoteValue("FL", "0");
        host_.SetRemoteValue("FP", "0");
    }
}

void TOnAirPanel::RejectErrorElements()
{
    // Elements the loader refused to open (a path outside the media folders) never reach
    // the player: each is reported as a file that is not there, and the air goes on.
    auto strip = [this](TAirBlock& block) {
        for (size_t i = 0; i < block.Elements.size();) {
            if (block.Elements[i].Kind == etError && block.Elements[i].ChannelId == 0) {
                TMediaFileRec element = block.Elements[i];
                block.Elements.erase(block.Elements.begin() + std::ptrdiff_t(i));
                RepAndNoError(element);
            } else {
                ++i;
            }
        }
    };
    if (queue_.OnAir)
        strip(*queue_.OnAir);
    for (size_t i = 0; i < queue_.Queue.size() && i < 4;) {
        strip(*queue_.Queue[i]);
        if (queue_.Queue[i]->Elements.empty() && queue_.Queue[i]->KindByte() != abAdvert &&
            queue_.Queue[i]->KindByte() != abInfo)
            queue_.Queue.erase(queue_.Queue.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

void TOnAirPanel::PrepareChannels()
{
    queue_.Prepare = false;
    RejectErrorElements();

    // The wanted list: two elements ahead, up to four while the block on air holds short ones.
    std::vector<TMediaFileRec*> wanted;
    size_t n = 2;
    if (queue_.OnAir)
        for (TMediaFileRec& element : queue_.OnAir->Elements) {
            if (wanted.size() >= n)
                break;
            if (element.Mix.Length < 10 && n < 4)
                ++n;
            wanted.push_back(&element);
        }
    for (TAirBlockPtr& block : queue_.Queue)
        for (TMediaFileRec& element : block->Elements)
            if (wanted.size() < n)
                wanted.push_back(&element);

    // Channels up to the last one heard are done.
    int last = -1;
    for (size_t i = 0; i < player_.ChannelCount(); ++i)
        if (player_.ChannelAt(i).State() == csSounding)
            last = int(i);
    for (int i = 0; i <= last; ++i) {
        const int id = player_.ChannelAt(size_t(i)).Id();
        wanted.erase(std::remove_if(wanted.begin(), wanted.end(),
                                    [id](const TMediaFileRec* e) { return e->ChannelId == id; }),
                     wanted.end());
    }

    bool resync = false;
    size_t position = size_t(last + 1);
    size_t next = 0;
    for (; position < player_.ChannelCount() && next < wanted.size(); ++position, ++next) {
        TMediaFileRec& element = *wanted[next];
        const TWPChannel& channel = player_.ChannelAt(position);
        if (channel.Id() == element.ChannelId)
            continue;
        if (channel.State() == csStarted)
            resync = true;
        if (element.ChannelId <= 0 || !player_.HasChannel(element.ChannelId))
            player_.AddChannel(element);
        player_.MoveChannel(element.ChannelId, int(position));
    }
    // Channels beyond the matched ones play nothing the model wants.
    while (player_.ChannelCount() > position) {
        const TWPChannel& channel = player_.ChannelAt(player_.ChannelCount() - 1);
        const int id = channel.Id();
        if (channel.State() == csStarted || channel.State() == csSounding)
            resync = true;
        int block = 0;
        int index = 0;
        if (queue_.FindByChannel(id, block, index)) {
            TAirBlock& owner = block < 0 ? *queue_.OnAir : *queue_.Queue[size_t(block)];
            owner.Elements[size_t(index)].ChannelId = 0;
        }
        player_.RemoveChannel(id);
    }
    for (; next < wanted.size(); ++next)
        if (wanted[next]->ChannelId <= 0 || !player_.HasChannel(wanted[next]->ChannelId))
            player_.AddChannel(*wanted[next]);
    player_.RequestResync(resync);
}

bool TOnAirPanel::CanStartChannel(TMediaFileRec& element)
{
    int block = 0;
    int index = 0;
    const bool inModel = queue_.FindByChannel(element.ChannelId, block, index);
    bool answer = true;
    if (inModel && block >= 0) {
        if (!running_ || queue_.Prepare)
            answer = false;
        else if (playlist_)
            answer = playlist_->CheckNotAutoRunNextClock(&element);
    }
    if (answer)
        player_.SetChannelVolume(element.ChannelId, VolumeForKind(element.Kind, host_.Settings()));
    return answer;
}

void TOnAirPanel::OnStartChannel(TMediaFileRec& element)
{
    WorkWithRunnedFile(element);
    queue_.MarkViewChanged();
}

void TOnAirPanel::WorkWithRunnedFile(TMediaFileRec& element)
{
    int block = 0;
    int index = 0;
    if (queue_.FindByChannel(element.ChannelId, block, index)) {
        if (block >= 0)
            CombineList(std::min(block, int(queue_.Queue.size()) - 1));
        if (queue_.FindByChannel(element.ChannelId, block, index) && block < 0)
            queue_.OnAir->Elements.erase(queue_.OnAir->Elements.begin() + index);
        lastStartedId_ = element.ChannelId;
    }
    RepAndNoError(element);
}

void TOnAirPanel::SendBlockInfo(int index)
{
    const TAirBlock* block = index < 0 ? queue_.OnAir.get() : queue_.Queue[size_t(index)].get();
    if (block)
        host_.OutputBlockInfo(block->KindByte(), BlockLength(block),
                              block->SecondName.str() + "\r" + block->Name.str());
}

void TOnAirPanel::CombineList(int count)
{
    std::vector<TMediaFileRec> merged;
    if (queue_.OnAir)
        merged = std::move(queue_.OnAir->Elements);
    queue_.OnAir.reset();
    for (int i = 0; i < count && !queue_.Queue.empty(); ++i) {
        SendBlockInfo(0);
        for (TMediaFileRec& element : queue_.Queue.front()->Elements)
            merged.push_back(element);
        queue_.Queue.pop_front();
    }
    if (queue_.Queue.empty()) {
        queue_.OnAir = NewAirBlock(abSong, "", "");
    } else {
        queue_.OnAir = std::move(queue_.Queue.front());
        queue_.Queue.pop_front();
    }
    for (TMediaFileRec& element : queue_.OnAir->Elements)
        merged.push_back(element);
    queue_.OnAir->Elements = std::move(merged);
    SendBlockInfo(-1);
    queue_.OnAirChanged = true;
}

void TOnAirPanel::ExecuteCommandElement(const TMediaFileRec& element)
{
    const uint8_t command = FindCommand(element.Path.view());
    switch (command) {
    case 0: if (clock_) clock_->Current.ClockType = 0; break;
    case 1: if (clock_) clock_->Current.ClockType = 1; break;
    case 2: if (running_) SetAirPlayList(false); break;
    case 3: if (!running_) SetAirPlayList(true); break;
    case 4: if (clock_) clock_->SetReductionByCmd(); break;
    default: break;  // relay commands belong to the relay frame
    }
    player_.RequestResync(true);
    host_.ShowAirMessage("-> " + element.Title.str());
}

void TOnAirPanel::RepAndNoError(TMediaFileRec& element)
{
    const double now = CurrentClock().NowDateTime();
    if (element.Kind == etCommand) {
        ExecuteCommandElement(element);
        host_.ReportPlayedElement(element);
        element.ChannelId = -2;
        queue_.HistoryChanged = true;
        return;
    }
    if (element.Kind == etError) {
        const std::string path = element.Path.str();
        host_.ShowAirMessage(host_.Text("Aphir", "DNTExists", "Файл не найден") + " " + path);
        element.Title = "don't exists: " + path;
        host_.ReportEvent(255, element);
        return;
    }
    const int blockKind = queue_.OnAir ? queue_.OnAir->KindByte() : 0;
    host_.OutputNowPlaying(blockKind, element.Kind,
                           Trim(element.Artist.view()) + "\r" + Trim(element.Title.view()),
                           PlayLength(element, true));
    host_.ReportPlayedElement(element);
    host_.ShowAirMessage(host_.Text("Aphir", "RunFile", "Эфир:") + " " + element.Path.str());
    queue_.AddToPlayedHistory(element, now);
    lastStarted_ = element;
    host_.SetRemoteValue("FN", element.Title.str() + "\t" + element.Artist.str());
    host_.SetRemoteValue("FT", std::to_string(element.Kind));
    host_.SetRemoteValue("FL", Ms(element.Mix.Length) + "\t" + Ms(element.Mix.Start) + "\t" + Ms(element.Mix.MixOut));
    host_.SetRemoteValue("FP", std::to_string(std::llround(element.Mix.Start)));
}

void TOnAirPanel::OnMixChannel(TMediaFileRec& element)
{
    mixChannelId_ = element.ChannelId;
    const TAirBlock* onAir = queue_.OnAir.get();
    if (!onAir || (onAir->Elements.empty() && element.ChannelId == lastStartedId_)) {
        if (onAir) {
            LastFinishedBlock = onAir->Name.str();
            queue_.OnAir->Name.clear();
        }
        if (playlist_ && player_.ActiveCount(false) == 0)
            playlist_->PlayListIsFree();
    }
}

void TOnAirPanel::OnStopChannel(TMediaFileRec& element)
{
    const std::string text = element.Artist.str() + " - " + element.Title.str();
    if (element.Kind == etMusic)
        LastFinishedSong = text;
    if (IsReportedKind(element.Kind))
        LastFinishedItem = text;
    if (mixChannelId_ == element.ChannelId)
        mixChannelId_ = 0;
}

void TOnAirPanel::OnErrorFile(TMediaFileRec& element)
{
    if (element.Kind != etCommand)
        element.Kind = etError;
    OnStartChannel(element);
}
