/*
 * Drives the air: it keeps the player's channels in step with the block queue, decides whether a
 * channel may start, and records and announces what has started. Tick is the heartbeat: it
 * prepares channels, pumps the player, reads the position, looks after the relay and silent air,
 * and then refreshes the displays and remote values. The player answers through the callbacks set
 * in Init; a start moves queued blocks on air, takes the element out of the model and passes it on
 * to the report, the history and the outputs. The queue's Prepare flag is the link between the two
 * sides: whoever changes the wanted order sets it, and PrepareChannels clears it. Attach supplies
 * the playlist and the clock, Init must come before the first tick, and Bye undoes Init.
 */
#include "studio/onair/OnAirPanel.h"

#include <algorithm>
#include <cmath>

#include <QScopedValueRollback>

#include "platform/rtl/Clock.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/AirRelay.h"
#include "studio/onair/BlockFillUp.h"
#include "studio/onair/HourClock.h"
#include "studio/onair/HourPlaylist.h"
#include "studio/onair/HourViews.h"
#include "studio/onair/OnAirHost.h"
#include "studio/shell/StudioMonitor.h"

namespace {

// One hour: a stopped list starts again by itself after this time, see Tick.
constexpr uint64_t kStopHoldMs = 3600000;

// An element's caption on the strip and on air: "artist : title", or the one of them it has.
std::string SequenceCaption(const TMediaFileRec& element)
{
    const std::string artist = element.Artist.str();
    const std::string title = element.Title.str();
    if (artist.empty() || title.empty())
        return artist.empty() ? title : artist;
    return artist + " : " + title;
}

// Effects and the two other kinds named here do not replace LastFinishedItem when they stop.
bool IsReportedKind(uint16_t kind) { return kind != etEffect && kind != etSynhron && kind != etError; }

// The level in per cent that CanStartChannel gives a channel just before it starts. Kinds without
// a setting of their own play at 100.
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

// Rounds to whole milliseconds for the remote lines: 65.5 s becomes "65500".
std::string Ms(double seconds) { return std::to_string(std::llround(seconds * 1000.0)); }

// Separate bits of one 16-bit status word, so each state is switched without touching the others.
constexpr uint16_t kStatusPlaying = 4;
constexpr uint16_t kStatusMuted = 32;
constexpr uint16_t kStatusLooping = 64;
constexpr uint16_t kStatusAdvHold = 256;
constexpr uint16_t kStatusInfoHold = 512;
constexpr uint16_t kStatusPaused = 0x4000;
constexpr uint16_t kStatusStopped = 0x8000;
// Upper limit of entries in one played-list message; SendPlayedList stops there.
constexpr size_t kPlayedListMax = 65;

std::string Duration(double seconds) { return DurationToText(3, std::max(0.0, seconds)); }

}  // namespace

// Time elapsed, or time left to the mix point, split into whole seconds and a tenths digit. With
// length 65.5, mix-out 0.5 and position 10.25, 54.75 s are left: 547 tenths, so the text is that
// of 54 s plus ".7". The tiny addition keeps a value such as 54.7 from dropping to .6 through
// floating-point error, and a position past the mix point shows zero.
TAirTimeText AirTimeText(const TAirPosition& position, bool elapsed)
{
    if (position.State == 0)
        return {Duration(0), ".0"};
    const TMixParams& mix = position.Element.Mix;
    const double value = elapsed ? position.Position : double(mix.Length) - mix.MixOut - position.Position;
    const double tenths = std::floor(std::max(0.0, value) * 10.0 + 1e-6);
    return {Duration(std::floor(tenths / 10.0)), "." + std::to_string(int64_t(tenths) % 10)};
}

// Counts down to the end of the intro first, then to the start of the outro, and is empty after
// that. Seconds are rounded up, so an intro of 12 s at position 0.8 shows 12 and the count reaches
// zero only at the point itself.
std::string IntroOutroText(const TAirPosition& position)
{
    if (position.State == 0)
        return {};
    const TMixParams& mix = position.Element.Mix;
    if (mix.Intro > position.Position)
        return "Intro -" + Duration(std::ceil(mix.Intro - position.Position - 1e-6));
    if (mix.Outro > 0.01) {
        // Outro and mix-out are both measured back from the end of the file, so the larger one
        // comes first in time. With length 200, outro 20 and mix-out 5 the target is 180 s; at
        // position 150 the text shows 30 s.
        const double left = double(mix.Length) - std::max(mix.Outro, mix.MixOut) - position.Position;
        if (left > 0)
            return "Outro -" + Duration(std::ceil(left - 1e-6));
    }
    return {};
}

std::string OnAirCaption(const TAirPosition& position)
{
    if (position.State == 0)
        return {};
    // A filler or a jingle without an artist shows its title alone, without a dangling " : ".
    std::string doubled;
    // Qt captions can read a single "&" as a shortcut mark, so it is doubled: "Rock & Roll"
    // becomes "Rock && Roll".
    for (char c : SequenceCaption(position.Element)) {
        doubled += c;
        if (c == '&')
            doubled += '&';
    }
    return doubled;
}

// The command hooks capture this panel, and the queue keeps a pointer to its Commands member, so
// the panel must stay at one address while the queue uses it.
TOnAirPanel::TOnAirPanel(TOnAirHost& host, TAirBlockQueue& queue, TZMPlayer& player)
    : Commands(host, queue, player), host_(host), queue_(queue), player_(player)
{
    Commands.ListRunning = [this] { return running_; };
    Commands.SetListRunning = [this](bool running) { SetAirPlayList(running); };
    Commands.Clock = [this] { return clock_; };
    Commands.Relay = [this] { return CurrentRelay(); };
    queue_.Commands = &Commands;
}

TOnAirPanel::~TOnAirPanel()
{
    // The pointer is cleared only if it is still this panel's, so commands installed by someone
    // else in the meantime are left alone.
    if (queue_.Commands == &Commands)
        queue_.Commands = nullptr;
}

// Either pointer may be null; the code that uses them tests for it.
void TOnAirPanel::Attach(THourPlaylist* playlist, THourClock* clock)
{
    playlist_ = playlist;
    clock_ = clock;
}

// Connects the player to this panel and sets the starting state. The callbacks are set before the
// list is started, so no start can slip past CanStartChannel.
void TOnAirPanel::Init(bool running)
{
    player_.OnCanStartChannel = [this](TMediaFileRec& e) { return CanStartChannel(e); };
    player_.OnStartChannel = [this](TMediaFileRec& e) { OnStartChannel(e); };
    player_.OnMixChannel = [this](TMediaFileRec& e) { OnMixChannel(e); };
    player_.OnStopChannel = [this](TMediaFileRec& e) { OnStopChannel(e); };
    player_.OnErrorFile = [this](TMediaFileRec& e) { OnErrorFile(e); };
    player_.OnAccurateFile = [](TMediaFileRec&) { return true; };
    // autoMix_ is 0 when switched off, 1 when ready, 2 once a mix has started on the playing
    // channel and 3 once it has been kicked. Zero is the one value that refuses the mix.
    player_.OnCanExecAutoMix = [this](TMediaFileRec&) { return autoMix_ != 0; };
    player_.OnStartAutoMix = [this](TMediaFileRec& e) {
        if (e.ChannelId == player_.PlayingChannelId())
            autoMix_ = 2;
    };
    player_.OnAutoMixKick = [this](TMediaFileRec& e) {
        if (e.ChannelId == player_.PlayingChannelId())
            autoMix_ = 3;
        player_.RequestResync(false);
    };
    const TOnAirSettings& settings = host_.Settings();
    autoMix_ = settings.DisableAutoMix || settings.HideAutoMix ? 0 : 1;
    // Later code expects a block on air, even an empty one, so one is made if the queue has none.
    if (!queue_.OnAir)
        queue_.OnAir = NewAirBlock(abSong, "", "");
    SetAirPlayList(running);
    Hands.Reset();
}

// The callbacks go first, so that stopping the player cannot call back into a panel that is
// closing. The on-air block and the history are dropped only after the sound has stopped.
void TOnAirPanel::Bye()
{
    player_.OnCanStartChannel = nullptr;
    player_.OnStartChannel = nullptr;
    player_.OnMixChannel = nullptr;
    player_.OnStopChannel = nullptr;
    player_.OnErrorFile = nullptr;
    player_.OnAccurateFile = nullptr;
    player_.OnCanExecAutoMix = nullptr;
    player_.OnStartAutoMix = nullptr;
    player_.OnAutoMixKick = nullptr;
    if (player_.IsOutputOpen())
        player_.StopAllAndFlush();
    queue_.OnAir.reset();
    queue_.History.clear();
}

// Starts or stops the list and tells the host. Each stop sets the restart deadline anew, one hour
// from now, so the remote value "ST" begins at 3600; a start sets it to 0.
void TOnAirPanel::SetAirPlayList(bool running)
{
    queue_.MarkViewChanged();
    running_ = running;
    stopDeadline_ = running ? 0 : CurrentClock().TickMs() + kStopHoldMs;
    host_.StoreRunning(running);
    host_.SetRemoteStatusBits(kStatusStopped, !running);
    // The value sent is remembered, so that Tick sends "ST" again only when the whole second
    // changes.
    remoteRestart_ = SecondsToRestart();
    host_.SetRemoteValue("ST", std::to_string(remoteRestart_));
}

int TOnAirPanel::SecondsToRestart() const
{
    if (running_)
        return 0;
    const uint64_t now = CurrentClock().TickMs();
    // Rounded up, so 1 ms left still counts as one second and 0 means the deadline has come. The
    // comparison in front also keeps the unsigned subtraction from wrapping round.
    return now >= stopDeadline_ ? 0 : int((stopDeadline_ - now + 999) / 1000);
}

// The loop is lifted before the fade, as an element set looping in OnStartChannel is meant to run
// until this call. With nothing playing, only the loop is cleared.
void TOnAirPanel::Next()
{
    player_.SetLoop(false);
    const int id = player_.PlayingChannelId();
    if (id > 0)
        player_.FadeOutChannel(id, std::max(AbortTime, 0));
}

// An underlay on air can be skipped whatever the locks say, so this test stands before them. After
// it LockPlayer blocks everything, and LockAdvPlayer blocks while an advertising block is on air.
bool TOnAirPanel::NextEnabled() const
{
    if (position_.State != 0 && position_.Element.Kind == etUnderlay)
        return true;
    const TOnAirSettings& settings = host_.Settings();
    if (settings.LockPlayer)
        return false;
    return !(settings.LockAdvPlayer && queue_.OnAir && queue_.OnAir->KindByte() == abAdvert);
}

bool TOnAirPanel::SeekAllowed() const
{
    return position_.State != 0 && NextEnabled() && !host_.Settings().LockPosition;
}

void TOnAirPanel::SeekTo(double seconds)
{
    if (!SeekAllowed())
        return;
    const TMixParams& mix = position_.Element.Mix;
    // The upper bound is never let below the start, because std::clamp requires ordered bounds.
    // With start 2, length 200 and mix-out 5, a seek to 300 lands on 195.
    const double last = std::max(double(mix.Start), double(mix.Length) - mix.MixOut);
    player_.SeekSeconds(position_.Element.ChannelId, std::clamp(seconds, double(mix.Start), last));
}

// Puts a command block into the queue in place of the real block and answers true. It answers
// false if the setting for this kind is off, there is no clock or the hour is a relay hour;
// PutHandBlock then releases the held block itself.
bool TOnAirPanel::PutBlockPlaceholder(bool info)
{
    const TOnAirSettings& settings = host_.Settings();
    if (!(info ? settings.InfoPositionOnly : settings.AdvPositionOnly) || !clock_ ||
        clock_->Current.ClockType == htRelay)
        return false;
    const std::string text = info ? host_.Text("Block", "TypeInfo", "Минилист")
                                  : host_.Text("Block", "TypeAdv", "Рекламный блок");
    TAirBlockPtr block = NewAirBlock(abCommand, text, "");
    TMediaFileRec element;
    element.Kind = etCommand;
    // The path carries the kind of block the command stands for: "1" for info, "0" for
    // advertising.
    element.Path = info ? "1" : "0";
    element.Title = text;
    element.Artist = text;
    element.Category = text;
    queue_.AddElementToBlock(*block, element);
    queue_.InsertAirBlock(std::move(block), -1);
    return true;
}

// A delay of 0 means a due block waits for the presenter without limit, so there is no automatic
// release to switch.
bool TOnAirPanel::HandAutoEnabled(bool info) const
{
    const TOnAirSettings& settings = host_.Settings();
    return (info ? settings.DelayHoldInfo : settings.DelayHoldAdv) != 0;
}

void TOnAirPanel::ToggleHandAuto(bool info)
{
    const TOnAirSettings& settings = host_.Settings();
    const THandIndex index = info ? hbInfo : hbAdvert;
    Hands.ToggleAuto(index, info ? settings.DelayHoldInfo : settings.DelayHoldAdv);
    // The bit is taken from the state after the toggle, so the remote side sees what Hands really
    // holds.
    host_.SetRemoteStatusBits(info ? kStatusInfoHold : kStatusAdvHold, Hands[index].State != hsOff);
}

void TOnAirPanel::PutHandBlock(bool info)
{
    if (!PutBlockPlaceholder(info))
        Hands.Release(info ? hbInfo : hbAdvert);
}

// AbortTime, the fade value used by Next, is kept between 0 and 10 by both buttons and by
// AbortFromElement.
void TOnAirPanel::AbortUp() { AbortTime = std::min(AbortTime + 1, 10); }
void TOnAirPanel::AbortDown() { AbortTime = std::max(AbortTime - 1, 0); }

void TOnAirPanel::AbortFromElement()
{
    if (position_.State != 0)
        AbortTime = std::clamp(int(position_.Element.Mix.Abort), 0, 10);
}

// Switches between no mute, mute until the next element and full mute. A repeated or unknown mode
// changes nothing, so no command is sent twice. muteMode_ is updated last, because the branches
// compare the new mode with the old one.
void TOnAirPanel::SetMute(int mode)
{
    if (mode == muteMode_ || mode < mmNone || mode > mmMuted)
        return;
    const TOnAirSettings& settings = host_.Settings();
    // Tenths of a second to milliseconds: a MuteSpeed of 5 is a 500 ms ramp. The depth turns into
    // a level the same way round: MuteOn 80 leaves 20 per cent.
    const int ramp = settings.MuteSpeed * 100;
    const int muted = 100 - settings.MuteOn;
    if (mode == 0) {
        player_.SetGroupLevel(0, 0, true, ramp, 100);
        host_.SendMicrophone(3);
    } else {
        // The microphone modules hear of the mute only on entering it from normal air, not on a
        // change between the two mute modes.
        if (muteMode_ == mmNone)
            host_.SendMicrophone(2);
        // From full mute to mute-one the level is already down: it is set at once.
        player_.SetGroupLevel(0, 0, true, mode == mmUntilNext && muteMode_ == mmMuted ? 0 : ramp,
                              muted);
    }
    muteMode_ = mode;
    host_.SetRemoteStatusBits(kStatusMuted, mode != mmNone);
}

// Pause and Play each pair the player call with the same status bit, so both must go through the
// panel for the remote state to stay right.
void TOnAirPanel::Pause()
{
    player_.Pause();
    host_.SetRemoteStatusBits(kStatusPaused, true);
}

void TOnAirPanel::Play()
{
    player_.Resume();
    host_.SetRemoteStatusBits(kStatusPaused, false);
}

void TOnAirPanel::ToggleLoop()
{
    player_.SetLoop(!player_.Looping);
    player_.RequestResync(false);
    // Read back after the switch, so the bit shows the new loop state.
    host_.SetRemoteStatusBits(kStatusLooping, player_.Looping);
}

bool TOnAirPanel::Looping() const { return player_.Looping; }

void TOnAirPanel::ToggleAutoMix()
{
    // A mix that is under way (2 or 3) counts as on, so one press switches it off from any of
    // these states.
    autoMix_ = autoMix_ == 0 ? 1 : 0;
    host_.StoreAutoMix(autoMix_ != 0);
}

std::string TOnAirPanel::FinishCaption() const
{
    static const char* const keys[] = {"Song", "Item", "Block"};
    // The mode is held to the three keys, and the key itself serves as the text if the language
    // file has none.
    const char* key = keys[std::clamp(FinishMode, 0, 2)];
    return host_.Text("PanFinish", key, key);
}

// Gives a reference to the stored text, which changes when the next song, item or block ends.
const std::string& TOnAirPanel::FinishText() const
{
    return FinishMode == 0 ? LastFinishedSong : FinishMode == 1 ? LastFinishedItem : LastFinishedBlock;
}

// Rebuilds the position from nothing on each call, so a stopped player or a missing channel leaves
// State 0 and no old times behind. State 1 is playing, 2 is paused.
void TOnAirPanel::UpdatePosition()
{
    position_ = TAirPosition{};
    const TPlayState state = player_.PlayState();
    const int id = player_.PlayingChannelId();
    if (state == psStopped || id <= 0)
        return;
    // GetChannelItem receives only the element, so the channel number has to be in it before the
    // call.
    position_.Element.ChannelId = id;
    if (!player_.GetChannelItem(position_.Element))
        return;
    position_.State = state == psPaused ? 2 : 1;
    position_.Position = player_.GetPosition(id);
    position_.LinerLength = player_.LinerLength(id);
}

// One step of the air. The order matters: channels are prepared before the pump, and the position
// is read after it, so the displays show what the pump has just started. A call that arrives while
// a tick is running returns at once.
void TOnAirPanel::Tick()
{
    if (busy_)
        return;
    // A failure inside the tick (the window's part included) must not leave the panel
    // thinking a tick still runs: the next one would never come.
    const QScopedValueRollback<bool> running(busy_, true);
    // The one-hour stop has run out, so the list goes back to running without the presenter.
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
    UpdatePosition();
    CheckIdleRelay();
    CheckDryAir();
    // In silence the block on air counts as a song block, so the lock on advertising in
    // NextEnabled no longer holds.
    if (player_.PlayState() == psStopped && queue_.OnAir)
        queue_.OnAir->Kind = abSong;
    if (const int left = SecondsToRestart(); left != remoteRestart_) {
        remoteRestart_ = left;
        host_.SetRemoteValue("ST", std::to_string(left));
    }
    Display("Aphir.Led_Fin", TAphirDisplay::Finish);
    RemoteCurrentFile();
    Display("Aphir.Led_View", TAphirDisplay::Led);
    Display("Aphir.AutoMix", TAphirDisplay::AutoMix);
    Display("Aphir.View_CurrFile", TAphirDisplay::CurrFile);
    Display("Aphir.View_AddButtons", TAphirDisplay::AddButtons);
    Display("Aphir.View_Button_Status", TAphirDisplay::ButtonStatus);
    MonitorControlPoint("Aphir.Prepare");
    // Callbacks run by the pump may have changed the model and set the flag again; it is served
    // now instead of on the next tick.
    if (queue_.Prepare)
        PrepareChannels();
}

namespace {

// Lays elements end to end on a strip of the given width. Both edges are rounded from the running
// total of seconds, not from each length, so rounding errors do not add up: at 2 pixels a second,
// three pieces of 1.3 s end at pixels 3, 5 and 8.
class TSequenceBuilder {
public:
    explicit TSequenceBuilder(int width) : width_(width), pixelsPerSecond_(width / kSequenceSeconds) {}

    bool Full() const { return width_ <= 0 || XAt(seconds_) >= width_; }

    // `from` is where in the file the segment's air begins; `seconds` how long it lasts.
    void Add(const TMediaFileRec& element, double from, double seconds)
    {
        if (Full() || seconds <= 0)
            return;
        const int left = XAt(seconds_);
        const int right = std::min(XAt(seconds_ + seconds), width_);
        const double start = seconds_;
        // The time moves on even for a piece too short to fill a pixel, so the following pieces
        // keep their true place.
        seconds_ += seconds;
        if (right <= left)
            return;
        TSequenceSegment segment;
        segment.Left = left;
        segment.Width = right - left;
        segment.Color = ElementKindColor(element.Kind);
        // Two neighbours of one colour would run together, so the later one asks for a dividing
        // line.
        segment.Separator = !segments_.empty() && segments_.back().Color == segment.Color;
        if (segment.Width > 10)
            segment.Caption = SequenceCaption(element);
        // The liner's time counts from the start of the file, so it is drawn only if it falls
        // within the part shown. With the air at 10 s and the liner at 14 s, the mark stands 4 s
        // into the segment; a liner already passed has none.
        if (!element.Mix.Liner.empty() && element.Mix.LinerTime >= from && element.Mix.LinerTime < from + seconds) {
            const int x = XAt(start + element.Mix.LinerTime - from);
            if (x < right)
                segment.LinerX = x;
        }
        segments_.push_back(std::move(segment));
    }

    // Moves the segments out, so the builder is used up afterwards.
    std::vector<TSequenceSegment> Take() { return std::move(segments_); }

private:
    int XAt(double seconds) const { return int(std::lround(seconds * pixelsPerSecond_)); }

    int width_;
    double pixelsPerSecond_;
    double seconds_ = 0;
    std::vector<TSequenceSegment> segments_;
};

}  // namespace

std::vector<TSequenceSegment> SequenceTimeline(const TAirPosition& onAir, const TAirBlockQueue& queue, int width)
{
    TSequenceBuilder strip(width);
    // The element on air runs to its mix point, where the next one begins.
    if (onAir.State != 0) {
        const TMixParams& mix = onAir.Element.Mix;
        strip.Add(onAir.Element, onAir.Position, double(mix.Length) - mix.MixOut - onAir.Position);
    }
    auto addElements = [&strip](const std::vector<TMediaFileRec>& elements) {
        for (const TMediaFileRec& element : elements)
            strip.Add(element, double(element.Mix.Start) + element.Mix.MixIn, GetPlayLength(element));
    };
    // These are the elements still to come: WorkWithRunnedFile removes the started one from the
    // block, so it is not drawn twice.
    if (queue.OnAir)
        addElements(queue.OnAir->Elements);
    for (const TAirBlockPtr& block : queue.Queue)
        addElements(block->Elements);
    addElements(queue.NextHour);
    return strip.Take();
}

// The control point is noted first, so the monitor knows the part being drawn if the callback
// hangs. Without a window only the note is made.
void TOnAirPanel::Display(const char* controlPoint, TAphirDisplay part)
{
    MonitorControlPoint(controlPoint);
    if (OnDisplay)
        OnDisplay(part);
}

void TOnAirPanel::RemoteCurrentFile()
{
    const int id = player_.PlayingChannelId();
    host_.SetRemoteStatusBits(kStatusPlaying, id > 0);
    if (id > 0) {
        remoteIdle_ = false;
        const double position = player_.GetPosition(id);
        const long seconds = long(std::floor(position));
        // "FP" is sent when the whole second changes, not on each tick, and stops at the mix
        // point.
        if (position < double(lastStarted_.Mix.Length) - lastStarted_.Mix.MixOut && seconds != remotePosition_) {
            remotePosition_ = seconds;
            host_.SetRemoteValue("FP", std::to_string(seconds));
        }
    } else if (!remoteIdle_) {
        // The blank values go out once when the air falls silent. The position is set to -1, which
        // no real second equals, so the next element's first second is sent.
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
            // Only elements without a channel are taken; those the player holds are reported
            // through its own error callback.
            if (block.Elements[i].Kind == etError && block.Elements[i].ChannelId == 0) {
                // Copied before the erase, since RepAndNoError needs the element and writes to its
                // title.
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
        // A block emptied here is dropped, except advertising and info blocks, which stay even
        // without elements. After an erase the index stands still, as the next block has moved
        // into its place.
        if (queue_.Queue[i]->Elements.empty() && queue_.Queue[i]->KindByte() != abAdvert &&
            queue_.Queue[i]->KindByte() != abInfo)
            queue_.Queue.erase(queue_.Queue.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

// Makes the player's channel list match the next elements of the model. It builds the wanted list,
// skips channels up to the last one sounding, replaces what differs in place, removes the surplus
// and adds what is still lacking.
void TOnAirPanel::PrepareChannels()
{
    // Cleared before the work, so a request made during it is not lost.
    queue_.Prepare = false;
    RejectErrorElements();

    // The wanted list: two elements ahead, up to four while the block on air holds short ones.
    std::vector<TMediaFileRec*> wanted;
    size_t n = 2;
    if (queue_.OnAir)
        for (TMediaFileRec& element : queue_.OnAir->Elements) {
            if (wanted.size() >= n)
                break;
            // Each element under 10 s asks for one more, up to four. With 5, 5, 5 and 200 s the
            // limit goes from 2 to 3 to 4, and all four are prepared.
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
        // An element whose channel is already behind or sounding must not be prepared a second
        // time.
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
        // A channel that had already started is pushed from its place, so the player is asked for
        // the stronger resync at the end.
        if (channel.State() == csStarted)
            resync = true;
        if (element.ChannelId <= 0 || !player_.HasChannel(element.ChannelId))
            player_.AddChannel(element);
        // The move uses the element's channel number, so it relies on AddChannel having written it
        // for a new element.
        player_.MoveChannel(element.ChannelId, int(position));
    }
    // Channels beyond the matched ones play nothing the model wants.
    while (player_.ChannelCount() > position) {
        // Surplus channels are taken from the end, which leaves the positions already matched
        // untouched.
        const TWPChannel& channel = player_.ChannelAt(player_.ChannelCount() - 1);
        const int id = channel.Id();
        if (channel.State() == csStarted || channel.State() == csSounding)
            resync = true;
        int block = 0;
        int index = 0;
        if (queue_.FindByChannel(id, block, index)) {
            TAirBlock& owner = block < 0 ? *queue_.OnAir : *queue_.Queue[size_t(block)];
            // The element stays in the model but loses its channel number, so a later pass gives
            // it a new channel when it is wanted again.
            owner.Elements[size_t(index)].ChannelId = 0;
        }
        player_.RemoveChannel(id);
    }
    for (; next < wanted.size(); ++next)
        if (wanted[next]->ChannelId <= 0 || !player_.HasChannel(wanted[next]->ChannelId))
            player_.AddChannel(*wanted[next]);
    player_.RequestResync(resync);
}

// The player's question before each start. Elements of the block on air pass straight through;
// those of queued blocks must get past the running state, the relay and the playlist. A refusal
// only holds the channel back.
bool TOnAirPanel::CanStartChannel(TMediaFileRec& element)
{
    int block = 0;
    int index = 0;
    const bool inModel = queue_.FindByChannel(element.ChannelId, block, index);
    bool answer = true;
    if (inModel && block >= 0) {
        TAirRelay* relay = CurrentRelay();
        // With Prepare set, the channels may not follow the model yet, so a start now could play
        // the wrong element.
        if (!running_ || queue_.Prepare) {
            answer = false;
        } else if (relay && !relay->RelayAllowsAutoStart()) {
            answer = RelayHoldsStart(*relay);
        } else {
            if (playlist_)
                answer = playlist_->CheckNotAutoRunNextClock(&element);
            // A requested local block is the first queued one: what lies beyond it waits, and
            // a first block left empty gives way to it.
            if (relay && relay->BlockState() == bsBlockRequested && block > 0) {
                answer = false;
                if (!queue_.Queue.empty() && queue_.Queue.front()->Elements.empty()) {
                    queue_.DeleteQueuedBlock(0);
                    relay->SetBlockState(bsLocalPlaying);
                }
            }
        }
        // A block still holding its fill-up data is filled now, as it is about to be heard;
        // its elements changed, so the channels are lined up again before it starts.
        if (answer && block < int(queue_.Queue.size()) &&
            TryCreateAddes(*queue_.Queue[size_t(block)])) {
            answer = false;
            queue_.Prepare = true;
            queue_.MarkViewChanged();
            player_.RequestResync(false);
        }
    }
    if (answer)
        player_.SetChannelVolume(element.ChannelId, VolumeForKind(element.Kind, host_.Settings()));
    return answer;
}

// True means the block was filled and its elements may have changed, so both callers set Prepare.
// False means there is no filler or the block has no fill-up data.
bool TOnAirPanel::TryCreateAddes(TAirBlock& block)
{
    if (!Fill || !block.AddAdv)
        return false;
    // Sound already queued in the output delays what follows, so the filler is told how much there
    // is; a closed output counts as none.
    const int32_t leadMs = player_.IsOutputOpen() ? player_.Output().QueuedMs() : 0;
    Fill->FillBlockWithAdditions(block, true, leadMs, true);
    return true;
}

bool TOnAirPanel::RelayHoldsStart(TAirRelay& relay)
{
    // The detector changes relay state as it answers, so it is asked only once no channel is
    // active. If the start is refused while the relay is on air but muted, the relay is opened
    // again, or the air would be silent.
    const bool answer = player_.ActiveCount(true) == 0 && StartStopDetector();
    if (!answer && relay.BlockState() == bsRelayOnAir && relay.RelayMuted())
        relay.UnmuteRelay();
    return answer;
}

// Decides whether local content may start, and moves the relay along with the answer. A requested
// block mutes the relay and may start; local playing that is no longer allowed hands the air back
// to the relay. Without a relay the answer is yes.
bool TOnAirPanel::StartStopDetector()
{
    TAirRelay* relay = CurrentRelay();
    if (!relay)
        return true;
    bool answer = relay->RelayAllowsAutoStart();
    if (relay->BlockState() == bsBlockRequested) {
        relay->MuteRelay();
        answer = true;
    } else if (relay->BlockState() == bsLocalPlaying && !answer) {
        relay->RestoreRelay();
        // The insert is over: the detector listens with the clock's samples again.
        if (queue_.OnAir)
            queue_.OnAir->Shape.clear();
        queue_.OnAirChanged = true;
    }
    return answer;
}

// Cuts music and additions from the block on air, effects and underlays too with `all`, and
// everything with `breakAdvBlock`. The answer is true if nothing is left to wait for: the block is
// empty, and the sound is either silent or being faded out.
bool TOnAirPanel::FinishBlock(bool all, bool breakAdvBlock)
{
    auto cut = [&](int kind) {
        if (breakAdvBlock)
            return true;
        if (kind == etMusic || kind == etAddition || kind == etAddSong)
            return true;
        return all && (kind == etEffect || kind == etUnderlay);
    };
    bool empty = true;
    if (queue_.OnAir) {
        std::erase_if(queue_.OnAir->Elements, [&](const TMediaFileRec& e) { return cut(e.Kind); });
        empty = queue_.OnAir->Elements.empty();
    }
    queue_.MarkViewChanged();
    queue_.OnAirChanged = true;
    // Channels prepared for the cut elements are still in the player, and the next preparation
    // removes them.
    queue_.Prepare = true;
    const int playing = PlayingKind();
    if (playing < 0)
        return empty;
    if (breakAdvBlock || playing == etMusic || playing == etAddition || playing == etAddSong) {
        player_.FadeOutAll();
        return empty;
    }
    // Something that may not be cut, such as a jingle, is still sounding, so the caller has to
    // wait for it.
    return false;
}

int TOnAirPanel::PlayingKind() const
{
    // Taken from the last started element; -1 means silence, which differs from each valid kind.
    return player_.PlayingChannelId() > 0 ? int(lastStarted_.Kind) : -1;
}

// Looks after the relay while no channel is active. A forced relay that is on air but muted is
// restored. After local content the relay may get the air back; if the local state remains, the
// relay is kept muted.
void TOnAirPanel::CheckIdleRelay()
{
    TAirRelay* relay = CurrentRelay();
    if (!relay || player_.ActiveCount(false) != 0)
        return;
    if (relay->RelayForced()) {
        if (relay->BlockState() == bsRelayOnAir && relay->RelayMuted())
            relay->RestoreRelay();
        return;
    }
    if (relay->BlockState() != bsLocalPlaying)
        return;
    if (!relay->RelayAllowsAutoStart())
        RelayHoldsStart(*relay);
    // Asked again, because RelayHoldsStart may just have given the air back to the relay, and
    // muting it then would silence it.
    if (relay->BlockState() == bsLocalPlaying)
        relay->MuteRelay();
}

void TOnAirPanel::CheckDryAir()
{
    // A list the presenter stopped or paused is silent by his hand, and says so on its buttons.
    if (!playlist_ || !running_ || player_.PlayState() == psPaused ||
        player_.ActiveCount(false) != 0)
        return;
    const TAirRelay* relay = CurrentRelay();
    // The argument tells the playlist that the relay is filling the air, so a free list does not
    // mean silence.
    playlist_->PlayListIsFree(relay &&
                              (relay->BlockState() == bsRelayOnAir || relay->RelayForced()));
}

// Runs for each element the player starts, and through OnErrorFile for those it could not open, so
// both move the queue forward in the same way.
void TOnAirPanel::OnStartChannel(TMediaFileRec& element)
{
    // Local content is on air: the relay is faded out for it.
    if (TAirRelay* relay = CurrentRelay()) {
        relay->SetBlockState(bsLocalPlaying);
        relay->MuteRelay();
    }
    // An emergency announcement titled with "-", "_" or "~" as its second character loops
    // until Next.
    if (element.Kind == etEmergency && element.Title.view().size() > 1) {
        const char mark = element.Title.view()[1];
        if (mark == '-' || mark == '_' || mark == '~')
            player_.SetLoop(true);
    }
    // A new element begins with auto-mix ready again, whatever stage the last one reached;
    // switched off stays off.
    if (autoMix_ != 0)
        autoMix_ = 1;
    WorkWithRunnedFile(element);
    // The mute until the next element ends here. Effects do not count as the next element, so the
    // mute lasts through them.
    if (muteMode_ == mmUntilNext && element.Kind != etEffect)
        SetMute(mmNone);
    queue_.MarkViewChanged();
}

void TOnAirPanel::SendPlayedList()
{
    std::vector<TOutputPlayedEntry> entries;
    for (const TPlayedEntry& played : queue_.History) {
        if (entries.size() >= kPlayedListMax)
            break;
        TOutputPlayedEntry entry;
        entry.Start = played.Start;
        entry.ElementKind = uint8_t(played.Element.Kind);
        // The history keeps lengths as fractions of a day: 0.002 becomes 172.8 s. A negative
        // length is sent as 0.
        entry.Seconds = std::max(0.0, played.PlayedLength * 86400.0);
        entry.Artist = played.Element.Artist.str();
        entry.Title = played.Element.Title.str();
        entries.push_back(std::move(entry));
    }
    if (!entries.empty())
        host_.OutputPlayedList(entries);
}

// Brings the model in line with a start. If the element sits in a queued block, that block is
// brought on air first; then the element is taken out, so the block on air lists only what is
// still to come.
void TOnAirPanel::WorkWithRunnedFile(TMediaFileRec& element)
{
    int block = 0;
    int index = 0;
    if (queue_.FindByChannel(element.ChannelId, block, index)) {
        if (block >= 0)
            CombineList(std::min(block, int(queue_.Queue.size()) - 1));
        // Combining has moved the elements, so the old indexes no longer hold and the channel is
        // looked up again.
        if (queue_.FindByChannel(element.ChannelId, block, index) && block < 0)
            queue_.OnAir->Elements.erase(queue_.OnAir->Elements.begin() + index);
        // OnMixChannel compares with this number to tell whether the block's last element has
        // reached its mix point.
        lastStartedId_ = element.ChannelId;
    }
    RepAndNoError(element);
}

// A negative index means the block on air, otherwise a queued block that must exist. The DRCP
// record gets the position shifted by one: 0 on air, 1 the first in the queue.
void TOnAirPanel::SendBlockInfo(int index)
{
    const TAirBlock* block = index < 0 ? queue_.OnAir.get() : queue_.Queue[size_t(index)].get();
    if (block && block->SendDrcp)
        host_.OutputDrcp(BlockDrcpRecord(*block, queue_, size_t(index + 1)));
    if (block)
        host_.OutputBlockInfo(block->KindByte(), BlockLength(block),
                              block->SecondName.str() + "\r" + block->Name.str());
}

// Moves `count` queued blocks and the one after them on air as a single block, in playing order.
// With A left on air, B, C and D queued and a count of 2, D's block goes on air holding A, B, C,
// D. An empty queue gives a new song block, so there is a block on air afterwards.
void TOnAirPanel::CombineList(int count)
{
    std::vector<TMediaFileRec> merged;
    if (queue_.OnAir)
        merged = std::move(queue_.OnAir->Elements);
    queue_.OnAir.reset();
    for (int i = 0; i < count && !queue_.Queue.empty(); ++i) {
        // Sent before the block is popped, since it reads the front of the queue.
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
    // The player's channels follow the songs a "song from the list" pulled forward.
    if (Commands.ExecuteSongFromList())
        player_.RequestResync(false);
    SendBlockInfo(-1);
    queue_.OnAirChanged = true;
    if (TryCreateAddes(*queue_.OnAir)) {
        queue_.Prepare = true;
        queue_.MarkViewChanged();
    }
}

// Handles a started element in one of three ways. Commands are executed, missing files are
// announced and reported, and the rest goes to the outputs, the report, the history and the remote
// lines. Only the last way updates lastStarted_.
void TOnAirPanel::RepAndNoError(TMediaFileRec& element)
{
    const double now = CurrentClock().NowDateTime();
    if (element.Kind == etCommand) {
        Commands.ExecuteCommandElement(element);
        // Not a positive number, so PrepareChannels will not take it for a live channel.
        element.ChannelId = -2;
        queue_.HistoryChanged = true;
        return;
    }
    if (element.Kind == etError) {
        const std::string path = element.Path.str();
        host_.ShowAirMessage(host_.Text("Aphir", "DNTExists", "Файл не найден") + " " + path);
        element.Title = "don't exists: " + path;
        // A list that turns over its missing files would fill the report with them.
        if (ErrorReportDue(path, now))
            host_.ReportEvent(255, element);
        return;
    }
    const int blockKind = queue_.OnAir ? queue_.OnAir->KindByte() : 0;
    host_.OutputNowPlaying(blockKind, element.Kind,
                           Trim(element.Artist.view()) + "\r" + Trim(element.Title.view()),
                           PlayLength(element, true));
    host_.ReportPlayedElement(element);
    // The file as the user knows it on disk, not the upper-cased path the player was handed.
    host_.ShowAirMessage(host_.Text("Aphir", "RunFile", "Эфир:") + " " +
                         ResolveStoredPath(element.Path.view()).string());
    // Entered before SendPlayedList is called below, so the list sent out already contains this
    // element.
    queue_.AddToPlayedHistory(element, now);
    if (OnElementStarted)
        OnElementStarted(element);
    if (playlist_)
        playlist_->ElementStarted(element);
    SendPlayedList();
    // A copy, because PlayingKind and RemoteCurrentFile need the element after it has left the
    // model.
    lastStarted_ = element;
    host_.SetRemoteValue("FN", element.Title.str() + "\t" + element.Artist.str());
    host_.SetRemoteValue("FT", std::to_string(element.Kind));
    // Length, start and mix-out in milliseconds, parted by tabs: 200 s, 0 and 5 s give 200000, 0
    // and 5000.
    host_.SetRemoteValue("FL", Ms(element.Mix.Length) + "\t" + Ms(element.Mix.Start) + "\t" + Ms(element.Mix.MixOut));
    host_.SetRemoteValue("FP", std::to_string(std::llround(element.Mix.Start)));
}

// True at most once an hour for each path. A repeat does not replace the stored time, so a file
// reported at 10:00 is passed over at 10:59 and due again at 11:01, however often it failed in
// between. Old entries are dropped on each call, which keeps the map small.
bool TOnAirPanel::ErrorReportDue(const std::string& path, double now)
{
    const double hourAgo = now - 1.0 / 24;
    std::erase_if(errorsReported_,
                  [hourAgo](const auto& reported) { return reported.second <= hourAgo; });
    return errorsReported_.emplace(path, now).second;
}

void TOnAirPanel::OnMixChannel(TMediaFileRec& element)
{
    mixChannelId_ = element.ChannelId;
    const TAirBlock* onAir = queue_.OnAir.get();
    // The block is over when its last started element reaches the mix point and none is left in
    // it. An element from elsewhere, such as an older channel, does not end it.
    if (!onAir || (onAir->Elements.empty() && element.ChannelId == lastStartedId_)) {
        if (onAir) {
            LastFinishedBlock = onAir->Name.str();
            // Cleared once it has been kept as the finished block's name.
            queue_.OnAir->Name.clear();
        }
        // Called for what it does to the relay, not for its answer: this is where the relay can
        // come back after an insert. CheckDryAir then tells the playlist if nothing is left.
        StartStopDetector();
        CheckDryAir();
    }
}

// Keeps the "last finished" texts. A song sets both the song and the item text; a jingle sets only
// the item, so the last song stays readable.
void TOnAirPanel::OnStopChannel(TMediaFileRec& element)
{
    if (autoMix_ != 0)
        autoMix_ = 1;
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
    // A command keeps its kind, so RepAndNoError executes it and does not report it as a missing
    // file.
    if (element.Kind != etCommand)
        element.Kind = etError;
    OnStartChannel(element);
}
