#include "studio/relay/RelayControl.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/media/MediaFileRec.h"
#include "shared/station/ReportCodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Rate in 4 bytes, channels and bits in one byte each, then two levels of 8 bytes: 4 + 1 + 1 + 8 +
// 8 = 22. ReceiveAudioData reads at these fixed offsets, so both must change together.
constexpr size_t kAudioHeader = 22;
constexpr double kLevelFloor = -91;
// Lines older than this are dropped when filter values arrive, not when a line is added.
constexpr uint64_t kTraceKeptMs = 3000;
constexpr size_t kTraceLength = 128;
// A flood of bad input must not let the trace grow without bound between two pruning points.
constexpr size_t kTraceMaxLines = 4096;
constexpr size_t kTitleLength = 128;
constexpr size_t kPendingNameLength = 64;

// Texts of a signal by the mode it arrives in: block start, block end, reduction.
struct SignalTexts {
    int code;
    // A null text makes SignalText use the name that came with the signal.
    const char* start;
    const char* end;
    const char* reduction;
};
// A code that is not listed here is likewise reported under the name passed with it.
constexpr SignalTexts kSignalTexts[] = {
    {tcManualStart, "RunHands", "FinishHands", "RunClockHands"},
    {tcByTime, "BreakByTimedOut", "BreakByTimedOut", "RunClockByTime"},
    {tcHeadStationCommand, "RunByCommand", nullptr, "RunClockByCommand"},
    {tcEmergencyFile, "RunEmergency", nullptr, nullptr},
};

}  // namespace

TRelayControl::TRelayControl(TRelayHost host, const TStudioSettings& settings)
    : host_(std::move(host)), settings_(settings), detector_(std::make_unique<TDetector>())
{
    // These watches are replaced in PrepareSource. They exist from the start because StopSource
    // and the silence commands use the pointer without testing it.
    for (int i = 0; i < kRelaySourceCount; ++i)
        sources_[static_cast<size_t>(i)].Silence = std::make_unique<TSilence>(i);
    TDetector& d = *detector_;
    // The callbacks below capture this, so the object must not move or go away while its detector
    // can still call them.
    d.OnStatusChanged = [this](TDetector&) { Detector_ChangeStatus(); };
    d.OnMuteChanged = [this](TDetector&) { Detector_ChangeMute(); };
    d.OnRecognize = [this](int type, int code, int64_t delay, const std::string& name) {
        Detector_Recognize(type, code, delay, name);
    };
    d.OnFilterValues = [this](int view, const TABPFValues& values) {
        Receive_LPF_Values(view, values);
    };
    d.OnCommand = [this](TDetector&, const std::string& text) { Receive_Command(text); };
    d.Samples().OnQueueState = [this](int sample, int step, double remaining, int kind) {
        ChangeHipStatus(sample, step, remaining, kind);
    };
    UpdateDetectorVars();
    d.BreakAdvBlock = settings_.BreakAdvBlock;
}

TRelayControl::~TRelayControl() = default;

// ---- host helpers ----

void TRelayControl::TDelivery::Settle()
{
    if (--Waiting == 0 && Done)
        std::exchange(Done, {})(Sent > 0 && Reached == 0 ? NotReached : std::string());
}

// The returned function holds the shared pointer, so an answer that comes after RelayCommand has
// returned still finds its delivery.
TRelayHost::ModulesAnswered TRelayControl::Counted(const std::shared_ptr<TDelivery>& delivery)
{
    ++delivery->Sent;
    ++delivery->Waiting;
    return [delivery](int answered) {
        // Several modules answering one message still count as one: an answer of 3 adds 1.
        delivery->Reached += answered > 0 ? 1 : 0;
        delivery->Settle();
    };
}

void TRelayControl::Send(int source, int command, int value)
{
    // Only messages to the command's own source are counted. Changing the active source also sends
    // to the former one, and a missing answer from there must not spoil the result.
    const bool counted = delivery_ && source == delivery_->Source;
    TRelayHost::ModulesAnswered answered = counted ? Counted(delivery_) : nullptr;
    // Without a host function a counted message is answered with 0 at once; otherwise the count
    // would stay open and the command would never report back.
    if (host_.SendToSource)
        host_.SendToSource(source, command, value, std::move(answered));
    else if (answered)
        answered(0);
}

void TRelayControl::Report(int code, const std::string& text)
{
    if (host_.ReportText)
        host_.ReportText(code, text);
}

void TRelayControl::Event(const std::string& text)
{
    lastEvent_ = text;
    if (host_.NewEvent)
        host_.NewEvent(text);
}

void TRelayControl::Remote(const std::string& key, const std::string& value)
{
    if (host_.SetRemoteValue)
        host_.SetRemoteValue(key, value);
}

void TRelayControl::StatusBits(uint16_t bits, bool on)
{
    if (host_.SetStatusBits)
        host_.SetStatusBits(bits, on);
}

std::string TRelayControl::Msg(const std::string& name, TFormatArgs args)
{
    return host_.Msg ? host_.Msg(name, args) : std::string();
}

bool TRelayControl::RelayHour() const
{
    return host_.RelayHour && host_.RelayHour();
}

// The range check for source numbers: a number outside the array gives null, and callers that pass
// an unchecked number rely on testing for it.
TSourceSrc* TRelayControl::SourceAt(int n)
{
    return n >= 0 && n < kRelaySourceCount ? &sources_[static_cast<size_t>(n)] : nullptr;
}

TRelayModuleEntry* TRelayControl::Module(int source, const std::string& className)
{
    TSourceSrc* src = SourceAt(source);
    if (!src)
        return nullptr;
    for (TRelayModuleEntry& entry : src->Modules) {
        if (entry.ClassName == className)
            return &entry;
    }
    return nullptr;
}

// ---- start, stop, tick ----

void TRelayControl::UpdateDetectorVars()
{
    detector_->SetBlockSize(settings_.BigBlock ? 2048 : 1024);
    // A setting outside 1 to 4 goes to the nearer end, so 0 gives 1 and 7 gives 4.
    detector_->SetOverlap(std::clamp(settings_.LevelRecognize, 1, 4));
}

void TRelayControl::Run()
{
    StatusBits(sbRelayEnabled, settings_.Use_Retrans);
    if (!settings_.Use_Retrans)
        return;
    levelLeft_ = levelRight_ = kLevelFloor;
    for (int i = 0; i < kRelaySourceCount; ++i)
        PrepareSource(i);
    // RunSource counts LastData back from tick_, so the tick has to be fresh before the first
    // source is run.
    tick_ = CurrentClock().TickMs();
    const int first = std::clamp(settings_.DefaultSource, 0, kRelaySourceCount - 1);
    // Both are set before StopAnotherSource, because StopSource spares only the source that
    // active_ names.
    active_ = lineHead_ = first;
    RunSource(first);
    StopAnotherSource();
}

void TRelayControl::Stop()
{
    for (int i = 0; i < kRelaySourceCount; ++i) {
        if (host_.UnregisterSource)
            host_.UnregisterSource(i);
    }
}

void TRelayControl::Tick()
{
    // A host callback that leads back into Tick finds busy_ set and returns, so the steps below
    // never nest.
    if (!settings_.Use_Retrans || busy_)
        return;
    busy_ = true;
    // Clears the flag on every way out of the function, an exception included; a flag left set
    // would stop all later ticks.
    struct Done {
        bool& busy;
        ~Done() { busy = false; }
    } done{busy_};
    tick_ = CurrentClock().TickMs();
    if (host_.HourStart && host_.HourStart() != hourSeen_) {
        hourSeen_ = host_.HourStart();
        RunNew_Hour();
        detector_->Samples().LoadShape("");
    }
    Tick_With_ListRecognize();
    Check_Enable_AdvInfo_Sample();
    Tick_Check_LastData();
    Sender_Title();
    SetCurrentShape();
    detector_->ProcessTick();
    if (detector_->BreakAdvBlock != settings_.BreakAdvBlock)
        detector_->BreakAdvBlock = settings_.BreakAdvBlock;
    if (SourceAt(active_))
        Decrease_Level();
    // Past this time the two block modes give way to waiting for the reduction signal. The test of
    // the mode leaves idle and emulation alone and keeps the change from being repeated on later
    // ticks.
    if (host_.HourEndLessMeetWait && host_.HourEndLessMeetWait() < Now() &&
        (detector_->Mode() == rmWaitBlockStart || detector_->Mode() == rmInBlock))
        detector_->SetMode(rmWaitReduction);
    if (faderRunning_)
        MakeFader();
}

void TRelayControl::SetCurrentShape()
{
    if (!host_.TakeShapeCheck)
        return;
    // No value means there is nothing to check now; a shape that is already loaded is not loaded
    // again.
    const std::optional<std::string> wanted = host_.TakeShapeCheck();
    if (wanted && *wanted != detector_->Samples().ShapeName())
        detector_->Samples().LoadShape(*wanted);
}

// ---- sources ----

void TRelayControl::PrepareSource(int n)
{
    TSourceSrc* src = SourceAt(n);
    if (!src)
        return;
    // Comes before the test of Use_Retrans, so that preparing a source with the relay switched off
    // still takes away its former registration.
    if (host_.UnregisterSource)
        host_.UnregisterSource(n);
    if (!settings_.Use_Retrans)
        return;
    src->Settings = settings_.Sources[static_cast<size_t>(n)];
    src->Modules.clear();
    const std::vector<std::string> classes = host_.ModuleClasses
                                                 ? host_.ModuleClasses(src->Settings.SrcMode)
                                                 : std::vector<std::string>{};
    // Each module begins as not running, so CheckTheGroup gives -1 for the source until StartApp
    // has cleared that mark for all of them.
    for (const std::string& name : classes)
        src->Modules.push_back({msNotRunning, CharLeft(name, 32)});
    src->Silence = std::make_unique<TSilence>(n);
    // A new watch has no handler, so OnEvent must be set again each time the watch is replaced.
    src->Silence->OnEvent = [this](TSilence& watch, int mode) { OnSilence(watch, mode); };
    if (host_.RegisterSource)
        host_.RegisterSource(n, src->Settings.PID, classes);
}

// Starts a source or repeats the order to a running one; only the report and the event depend on
// Running. The source is heard only if it is the active one and the detector is not muted, so
// callers that put it on air set active_ first.
void TRelayControl::RunSource(int n)
{
    TSourceSrc* src = SourceAt(n);
    if (!src)
        return;
    Send(n, rcRun, 3);
    if (detector_->Mute() != 0 || n != active_) {
        Send(n, rcSoundOff, 0);
    } else {
        // A volume of 0 leads SetTheFadeIn to switch the sound on at once instead of ramping,
        // unless a volume effect is active.
        volume_ = 0;
        SetTheFadeIn(100, 1.0);
    }
    if (!src->Running) {
        const std::string text = Msg("Run_Source", {n + 1});
        Report(rtSourceStart, text);
        if (detector_->Override() == roAutomatic)
            Event(text);
        src->Running = true;
    }
    // Gives the source its waiting time less half a second: with a WaitSrc of 5 it is reported
    // missing about 4.5 s from now if nothing arrives. The min keeps the unsigned difference from
    // wrapping when tick_ is below 500.
    src->LastData = tick_ - std::min<uint64_t>(tick_, 500);
    Set_Silence_Mode_Normal(n, false);
    levelLeft_ = levelRight_ = kLevelFloor;
}

// Refuses the active source, so a caller that wants to stop it must move active_ elsewhere first.
// The stop order goes out even if the source was not marked as running; only the report depends on
// that.
void TRelayControl::StopSource(int n)
{
    TSourceSrc* src = SourceAt(n);
    if (!src || n == active_)
        return;
    if (src->Running) {
        Report(rtSourceStop, Msg("Stop_Source", {n + 1}));
        src->Running = false;
    }
    src->Silence->Start(smOff, 0, 0);
    Send(n, rcStop, 3);
}

void TRelayControl::StopAnotherSource()
{
    for (int i = 0; i < kRelaySourceCount; ++i) {
        if (i != active_)
            StopSource(i);
    }
}

void TRelayControl::Change_ActiveSrc(int n)
{
    if (!SourceAt(n) || n == active_)
        return;
    // The former source is muted but left running. SetTheFadeOut sends to active_, so this has to
    // happen before active_ changes.
    if (SourceAt(active_)) {
        Send(active_, rcRun, 3);
        SetTheFadeOut();
    }
    active_ = lineHead_ = n;
    RunSource(n);
    StopSubOrdinateSource(n);
    Remote("RS", std::to_string(n));
}

// Gives -1 if a module has any mark other than silence, 1 if at least one is silent and the rest
// are fine, and 0 if none has a mark, which includes a source without modules. One module with
// status 0 and one with msSilent give 1.
int TRelayControl::CheckTheGroup(int n) const
{
    if (n < 0 || n >= kRelaySourceCount)
        return 0;
    bool silent = false;
    for (const TRelayModuleEntry& entry : sources_[static_cast<size_t>(n)].Modules) {
        if (entry.Status != 0 && entry.Status != msSilent)
            return -1;
        silent = silent || entry.Status == msSilent;
    }
    return silent ? 1 : 0;
}

// ---- fader ----

void TRelayControl::SetVolume(bool active, int volume, double fadeSeconds)
{
    if (!settings_.Use_Retrans)
        return;
    // Kept even while the detector is muted: the fade-in that follows the end of the mute reads
    // these two fields.
    effectActive_ = active;
    effectVolume_ = active ? volume : 100;
    if (detector_->Mute() == 0)
        SetTheFadeIn(volume, fadeSeconds);
}

// Chooses between a ramp, which MakeFader then carries out tick by tick, and an immediate switch.
// An active effect takes precedence: its volume replaces the target passed in.
void TRelayControl::SetTheFadeIn(int target, double fadeSeconds)
{
    target = std::min(target, 100);
    fadeStart_ = CurrentClock().TickMs();
    // Cut to whole milliseconds, with negative times taken as 0. The end then equals the start,
    // and MakeFader goes straight to the target.
    fadeEnd_ = fadeStart_ + static_cast<uint64_t>(std::max(0.0, std::trunc(fadeSeconds * 1000)));
    if (effectActive_) {
        // An effect volume of 0 switches the sound off outright, with no ramp left running that
        // could raise it again.
        if (effectVolume_ == 0) {
            faderRunning_ = false;
            startVolume_ = volume_ = target_ = 0;
            Send(active_, rcSoundOff, 3);
        } else {
            startVolume_ = volume_;
            target_ = effectVolume_;
            faderRunning_ = true;
        }
    } else if (volume_ > 0) {
        // The source can already be heard, so the ramp starts from its present volume and there is
        // no jump.
        startVolume_ = volume_;
        target_ = target;
        faderRunning_ = true;
    } else {
        // From silence there is no ramp: the sound comes on at full volume with a single message.
        faderRunning_ = false;
        startVolume_ = 0;
        volume_ = target_ = 100;
        Send(active_, rcSoundOn, 2);
    }
}

void TRelayControl::MakeFader()
{
    const uint64_t t = CurrentClock().TickMs();
    // If the clock has gone back behind the start, the start moves with it; the unsigned
    // difference below would otherwise wrap to a huge number.
    if (fadeStart_ > t)
        fadeStart_ = t;
    if (fadeEnd_ > t && fadeStart_ < fadeEnd_) {
        // A straight line between both volumes: from 20 to 100 in 1000 ms, 250 ms in gives 20 + 80
        // * 0.25 = 40.
        const double value = startVolume_ + double(target_ - startVolume_) *
                                                double(t - fadeStart_) /
                                                double(fadeEnd_ - fadeStart_);
        volume_ = static_cast<int>(std::nearbyint(std::clamp(value, 0.0, 100.0)));
        Send(active_, rcVolume, volume_);
        // Rounding can reach the target before the time is up; the fade then ends early and sends
        // no more messages.
        if (volume_ == target_)
            faderRunning_ = false;
    } else {
        // At or past the end the exact target is sent, so a late or missed tick cannot leave the
        // volume short of it.
        Send(active_, rcVolume, target_);
        volume_ = target_;
        faderRunning_ = false;
    }
}

// Cuts the sound at once. The zero volume also makes the next fade-in send rcSoundOn, where a ramp
// would send only volume messages.
void TRelayControl::SetTheFadeOut()
{
    Send(active_, rcSoundOff, 0);
    volume_ = 0;
    faderRunning_ = false;
}

// ---- module events ----

void TRelayControl::StartApp(int source, const std::string& className)
{
    TSourceSrc* src = SourceAt(source);
    if (!src)
        return;
    src->LastData = tick_ - std::min<uint64_t>(tick_, 500);
    if (src->Running) {
        RunSource(source);
        Set_Silence_Mode_Normal(source, true);
        StopSubOrdinateSource(source);
    } else {
        StopSource(source);
    }
    SetClassStatus(source, className, msNotRunning, false);
}

void TRelayControl::ExitApp(int source, const std::string& className)
{
    SetClassStatus(source, className, msNotRunning, true);
}

// Only marks the module. Going over to another source is left to the silence watch and to the
// check for missing data.
void TRelayControl::HungupApp(int source, const std::string& className)
{
    SetClassStatus(source, className, msNotAnswering, true);
}

void TRelayControl::RespondApp(int source, const std::string& className)
{
    SetClassStatus(source, className, msNotAnswering, false);
}

void TRelayControl::ReceiveCMD(int source, const std::string& className, int command)
{
    if (command == srSilence)
        SetClassStatus(source, className, msSilent, true);
    else if (command == srSoundBack)
        SetClassStatus(source, className, msSilent, false);
}

void TRelayControl::SetClassStatus(int source, const std::string& className, uint8_t bits, bool set)
{
    TRelayModuleEntry* entry = Module(source, className);
    if (!entry)
        return;
    // Not running replaces all other marks, since a module that has ended is neither silent nor
    // slow to answer; other marks are added. A module marked silent and not answering that then
    // exits keeps msNotRunning alone.
    if (set)
        entry->Status =
            bits == msNotRunning ? uint8_t(msNotRunning) : uint8_t(entry->Status | bits);
    else
        entry->Status = bits == 0 ? uint8_t(msNotRunning) : uint8_t(entry->Status & ~bits);
}

// ---- input ----

void TRelayControl::ReceiveAudioData(int n, const std::vector<uint8_t>& data)
{
    TSourceSrc* src = SourceAt(n);
    if (!src)
        return;
    if (data.size() < kAudioHeader) {
        Trace(Format("Source %d: a message of %d bytes is shorter than the audio header",
                     {n + 1, int(data.size())}));
        return;
    }
    // Any message of sufficient length counts as a sign of life, even one with silent levels or no
    // samples. Silence is judged apart from this, by the watch.
    src->LastData = tick_;
    uint32_t rate = 0;
    double left = 0, right = 0;
    // Copied byte by byte because the fields are packed: the levels begin at offsets 6 and 14,
    // where a double need not be aligned.
    std::memcpy(&rate, data.data(), 4);
    const int channels = data[4], bits = data[5];
    std::memcpy(&left, data.data() + 6, 8);
    std::memcpy(&right, data.data() + 14, 8);
    // Levels that are no numbers would stop the silence watch and the meter from ever
    // moving again: such a block counts as silent.
    if (!std::isfinite(left) || !std::isfinite(right)) {
        Trace(Format("Source %d: levels that are no numbers taken as silence", {n + 1}));
        left = right = kLevelFloor;
    }
    size_t pcm = data.size() - kAudioHeader;
    // Two channels of 16 bits make a frame of 4 bytes, so a block of 1003 bytes loses its last 3.
    // Fewer than 8 bits or no channels give 0, and the test below then avoids dividing by it.
    const size_t frame = size_t(channels) * size_t(bits / 8);
    if (frame > 0 && pcm % frame != 0) {
        Trace(Format("Source %d: audio block cut inside a sample frame, %d bytes left out",
                     {n + 1, int(pcm % frame)}));
        pcm -= pcm % frame;
    }
    // Turns bytes into playing time for the watch: 44100 Hz, 2 channels and 16 bits make 176400
    // bytes a second, so 17640 bytes feed 0.1 s. The louder channel counts, so one dead channel is
    // not silence. A header with a zero field feeds nothing, which avoids a division by zero.
    const double bytesPerSecond = double(rate) * channels * bits / 8;
    if (bytesPerSecond > 0)
        src->Silence->Feed(double(pcm) / bytesPerSecond, std::max(left, right));
    // The other sources still feed their watches above, which is how the return of their sound is
    // noticed; the meter and the detector follow the active source alone.
    if (n != active_)
        return;
    levelLeft_ = left;
    levelRight_ = right;
    if (pcm == 0)
        return;
    if (detector_->Queued() > TDetector::kMaxQueued)
        Trace(Format("Source %d: the detector has %d blocks waiting, this one is dropped",
                     {n + 1, int(detector_->Queued())}));
    detector_->AddInput(static_cast<int>(rate), channels, static_cast<int>(pcm),
                        data.data() + kAudioHeader, bits);
}

void TRelayControl::Decrease_Level()
{
    // At least 50 ms lie between two steps, however often Tick is called.
    if (tick_ < lastDecay_ + 50)
        return;
    lastDecay_ = tick_;
    for (double* level : {&levelLeft_, &levelRight_}) {
        // Levels are negative, so multiplying by 1.2 lowers them: -10 becomes -12, then -14.4.
        // Zero would never move that way, so anything above -0.5 first drops to -0.5. A step may
        // pass the floor, as from -80 to -96, and the level then rests there.
        if (*level > kLevelFloor)
            *level = *level > -0.5 ? -0.5 : *level * 1.2;
    }
}

// ---- silence, break, fail-over ----

void TRelayControl::Set_Silence_Mode_Normal(int n, bool announce)
{
    TSourceSrc* src = SourceAt(n);
    if (!src)
        return;
    if (announce && !silenceOff_) {
        const std::string text = Msg("RestoreSound_Source", {std::to_string(n + 1)});
        Event(text);
        Report(rtDetectorSound, text);
    }
    if (src->Settings.SilenceTime > 0 && !silenceOff_)
        src->Silence->Start(smWatchSilence, src->Settings.SilenceTime, src->Settings.SilenceLev);
    else
        src->Silence->Start(smOff, 0, 0);
}

// Handles three cases told apart by mode: smWatchSound means that sound has come back,
// smWatchSilence that silence has lasted too long, and smOff, passed by Tick_Check_LastData, that
// no data has arrived.
void TRelayControl::OnSilence(TSilence& watch, int mode)
{
    const int n = watch.Source();
    TSourceSrc* src = SourceAt(n);
    if (!src)
        return;
    if (mode == smWatchSound) {
        Set_Silence_Mode_Normal(n, true);
        StopSubOrdinateSource(n);
        return;
    }
    if (mode == smOff)
        Trace(Format("Source %d: no audio for %d s", {n + 1, src->Settings.WaitSrc}));
    // From now on the watch waits for sound to return. With an nSilenceTime below 1 it is switched
    // off instead, so it will not bring the source back by itself.
    if (src->Settings.nSilenceTime >= 1)
        watch.Start(smWatchSound, src->Settings.nSilenceTime, src->Settings.SilenceLev);
    else
        watch.Start(smOff, 0, 0);
    // A fault on a source that is not active changes only its watch; nothing is reported or
    // switched over.
    if (n == active_) {
        Report(rtDetectorSilence, Msg(mode == smWatchSilence ? "Silence_Source" : "Break_Source",
                                      {std::to_string(n + 1)}));
        RunSubOrdinateSource();
    }
}

void TRelayControl::Tick_Check_LastData()
{
    for (TSourceSrc& src : sources_) {
        // With LastData at 10000 and a WaitSrc of 5 the limit is 15000, and the first tick after
        // that acts. A negative wait counts as 0.
        const uint64_t limit = src.LastData + uint64_t(std::max(0, src.Settings.WaitSrc)) * 1000;
        // A source already waiting for sound has been dealt with and is not raised again.
        if (src.Running && limit < tick_ && src.Silence->Mode() != smWatchSound) {
            OnSilence(*src.Silence, smOff);
            // One source per tick: handling it may change active_ and the state of other sources,
            // so the rest are looked at afresh on the next tick.
            return;
        }
    }
}

// Replaces the failed active source by its subordinate, or by the station's own programme if there
// is none to use.
void TRelayControl::RunSubOrdinateSource()
{
    if (TSourceSrc* a = SourceAt(active_)) {
        if (!InActiveLine(active_))
            return;
        // A subordinate outside the four sources cannot stand in: local emulation.
        const int s = a->Settings.SilenceSrc;
        // Mode 1 keeps the failed source running without sound, so that its watch can hear it
        // recover and take the air back.
        if (SourceAt(s) && a->Settings.SilenceMode == 1) {
            Send(active_, rcSoundOff, 0);
            active_ = s;
            RunSource(s);
            return;
        }
        if (SourceAt(s) && a->Settings.SilenceMode == 2) {
            const int former = active_;
            // Mode 2 stops the failed source. active_ has to move first, since StopSource ignores
            // the active source.
            active_ = s;
            StopSource(former);
            RunSource(s);
            return;
        }
    }
    detector_->SetMode(rmEmulation);
    // A local programme that is already playing goes on as it is; otherwise a block is asked for.
    if (detector_->BlockState != bsLocalPlaying)
        detector_->BlockState = bsBlockRequested;
    const std::string text = Msg("Run_Emulation");
    Report(rtDetectorSilence, text);
    if (detector_->Override() == roAutomatic)
        Event(text);
}

bool TRelayControl::InActiveLine(int n) const
{
    // A loop of subordinate links that never reaches n ends after visiting every source.
    int current = lineHead_;
    for (int steps = 0; current >= 0 && current < kRelaySourceCount && steps <= kRelaySourceCount;
         ++steps) {
        if (current == n)
            return true;
        const TRelaySourceSettings& s = sources_[static_cast<size_t>(current)].Settings;
        // Only mode 1 links carry the line on; a source stopped under mode 2 has handed over for
        // good.
        if (s.SilenceMode != 1)
            return false;
        current = s.SilenceSrc;
    }
    return false;
}

// Gives the air back to n after its sound has returned and stops the sources that stood in for it.
// Nothing happens if n is not in the active line, so a source that recovers elsewhere cannot take
// over.
void TRelayControl::StopSubOrdinateSource(int n)
{
    if (!SourceAt(n) || !InActiveLine(n))
        return;
    if (detector_->Mode() == rmEmulation) {
        // In a relay hour the station waits for the signal that starts the next block; in other
        // hours it goes on with its own block.
        detector_->SetMode(RelayHour() ? rmWaitBlockStart : rmInBlock);
        if (detector_->Override() == roAutomatic)
            FinishSilence();
    }
    int current = n;
    // The limit on steps ends the walk when the links form a loop.
    for (int steps = 0; steps < kRelaySourceCount; ++steps) {
        const TRelaySourceSettings& s = sources_[static_cast<size_t>(current)].Settings;
        if (s.SilenceMode < 1 || !SourceAt(s.SilenceSrc))
            break;
        if (s.SilenceSrc != n) {
            active_ = n;
            StopSource(s.SilenceSrc);
        }
        if (s.SilenceMode != 1)
            break;
        current = s.SilenceSrc;
    }
    active_ = n;
    RunSource(n);
}

// Cuts short a song that covers the gap, so that the relay need not wait for its end. Anything but
// music plays on, and without UseAbortSong or outside a relay hour nothing is faded.
void TRelayControl::FinishSilence()
{
    if (settings_.UseAbortSong && RelayHour() && host_.PlayingKind &&
        host_.PlayingKind() == etMusic && host_.FadeOutAll)
        host_.FadeOutAll();
}

void TRelayControl::CMD_SetSilenceOff()
{
    if (silenceOff_)
        return;
    silenceOff_ = true;
    // A watch that waits for sound is left running, so a failed source can still come back. Other
    // sources meet the flag the next time their watch is set to normal.
    if (TSourceSrc* a = SourceAt(active_); a && a->Silence->Mode() == smWatchSilence)
        a->Silence->Start(smOff, 0, 0);
}

void TRelayControl::CMD_SetSilenceOn()
{
    if (!silenceOff_)
        return;
    silenceOff_ = false;
    // Only a watch that is switched off is started again; one that waits for sound must not be
    // turned back to watching for silence.
    if (TSourceSrc* a = SourceAt(active_); a && a->Silence->Mode() == smOff)
        Set_Silence_Mode_Normal(active_, false);
}

// ---- switching ----

void TRelayControl::Detector_ChangeStatus()
{
    TDetector& d = *detector_;
    // With the relay switched off, local broadcast is the only override allowed, and any other is
    // replaced by it.
    if (!settings_.Use_Retrans && d.Override() != roLocalBroadcast) {
        d.SetOverride(roLocalBroadcast);
        return;
    }
    TSamples& samples = d.Samples();
    switch (d.Override()) {
        case roLocalBroadcast:
            samples.SetActiveType(stNone);
            d.BlockState = bsLocalPlaying;
            StatusBits(sbRelayForced, false);
            StatusBits(sbLocalBroadcast, true);
            // The remote value RD is 5 for local broadcast, 6 for the forced relay, 2 inside a
            // block and the number of the mode in the other cases.
            Remote("RD", "5");
            break;
        case roRelay:
            samples.SetActiveType(stNone);
            d.BlockState = bsRelayOnAir;
            StatusBits(sbLocalBroadcast, false);
            StatusBits(sbRelayForced, true);
            Remote("RD", "6");
            break;
        default:
            StatusBits(sbLocalBroadcast | sbRelayForced, false);
            switch (d.Mode()) {
                case rmWaitBlockStart:
                    // The relay is meant to be on air here, so a mute left over from a block is
                    // lifted.
                    if (d.BlockState == bsRelayOnAir && d.Mute() != 0)
                        d.SetMute(0);
                    samples.SetActiveType(stBlockStart);
                    break;
                case rmInBlock:
                    samples.SetActiveType(stBlockEnd);
                    // Sent before PlayList_Empty, which may move the mode on; the test after the
                    // inner switch then sends the number of the new mode.
                    Remote("RD", "2");
                    if (d.BlockState == bsRelayOnAir)
                        d.BlockState = bsBlockRequested;
                    if (host_.OnAirQueueEmpty && host_.OnAirQueueEmpty())
                        PlayList_Empty();
                    break;
                case rmWaitReduction:
                    samples.SetActiveType(stReduction);
                    break;
                case rmEmulation:
                    if (d.BlockState != bsLocalPlaying)
                        d.BlockState = bsBlockRequested;
                    samples.SetActiveType(stNone);
                    break;
                default:
                    samples.SetActiveType(stNone);
                    break;
            }
            if (d.Mode() != rmInBlock)
                Remote("RD", std::to_string(d.Mode()));
            break;
    }
    // Comes last, when block state, sample type and status bits already agree with each other.
    if (host_.ResyncPlayer)
        host_.ResyncPlayer();
}

void TRelayControl::Detector_ChangeMute()
{
    // Without the relay there is nothing to fade, and the report would only say at every
    // start that the station plays its own programme.
    if (!settings_.Use_Retrans)
        return;
    if (detector_->Mute() != 0) {
        SetTheFadeOut();
        if (host_.ReportOwnBroadcast)
            host_.ReportOwnBroadcast();
    } else {
        SetTheFadeIn(100, 1.0);
        Report(rtRetranslate, "");
    }
}

void TRelayControl::Detector_Recognize(int type, int code, int64_t delayMs, const std::string& name)
{
    if (delayMs > 0) {
        // A delayed signal is only stored; Tick_With_ListRecognize acts on it once its time has
        // come. The due time starts from the clock and not from tick_, which may lag behind.
        pending_.push_back({type, code, CharLeft(name, kPendingNameLength),
                            CurrentClock().TickMs() + static_cast<uint64_t>(delayMs)});
        return;
    }
    Detector_RealRecognize(code, name);
}

void TRelayControl::Tick_With_ListRecognize()
{
    const int active = detector_->Samples().ActiveType();
    for (size_t i = 0; i < pending_.size();) {
        const TPendingRecognition& entry = pending_[i];
        if (entry.Due > tick_) {
            ++i;
            continue;
        }
        // When a stored signal falls due, one of the three block signal types is dropped unless it
        // is the type being listened for at that moment; types outside that range always pass.
        if (entry.Type < stBlockStart || entry.Type > stReduction || entry.Type == active) {
            // Copied first because Detector_RealRecognize clears pending_, which would leave the
            // reference dangling. For the same reason the loop ends here.
            const TPendingRecognition acted = entry;
            Detector_RealRecognize(acted.Code, acted.Name);
            return;
        }
        // The next entry moves into this place, so the index stays where it is.
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::string TRelayControl::SignalText(int mode, int code, const std::string& name)
{
    for (const SignalTexts& texts : kSignalTexts) {
        if (texts.code != code)
            continue;
        // Modes other than in a block and waiting for the reduction all use the start text.
        const char* key = mode == rmInBlock         ? texts.end
                          : mode == rmWaitReduction ? texts.reduction
                                                    : texts.start;
        return key ? Msg(key) : name;
    }
    return name;
}

// Moves the relay one step on for a signal: from waiting to the block, from the block back to
// waiting, from the reduction to idle. In idle or emulation the signal is only reported.
void TRelayControl::Detector_RealRecognize(int code, const std::string& name)
{
    pending_.clear();
    TDetector& d = *detector_;
    const int mode = d.Mode();
    int next = mode;
    // Chosen by the mode in which the signal arrived, so it has to be fixed before the mode
    // changes.
    const std::string text = SignalText(mode, code, name);
    switch (mode) {
        case rmWaitBlockStart:
            next = rmInBlock;
            break;
        case rmInBlock:
            // A block ended by time stays in block mode, though the host is still told to finish
            // it.
            if (code != tcByTime)
                next = rmWaitBlockStart;
            if (host_.FinishBlock)
                host_.FinishBlock(false);
            break;
        case rmWaitReduction:
            next = rmIdle;
            if (host_.EndHourNow)
                host_.EndHourNow();
            break;
        default:
            break;
    }
    // Holds for one signal and silences only its report, event and monitor message; the change of
    // mode goes ahead.
    if (SuppressNextReport) {
        SuppressNextReport = false;
    } else {
        if (code == tcManualStart || code == tcByTime) {
            if (host_.MonitorMessage)
                host_.MonitorMessage(text, true);
        } else if (settings_.DebugMode && host_.WriteTraceLog) {
            host_.WriteTraceLog();
        }
        Report(rtDetector, text);
        Event(text);
    }
    if (code != tcByTime && settings_.Must_Ignore_Vlet && host_.OnRecognized)
        host_.OnRecognized();
    // The mode changes after the calls to the host, so these still find the old one.
    if (next != mode)
        d.SetMode(next);
    // Drops signals that were stored during the calls above, since they belong to the mode just
    // left.
    pending_.clear();
}

void TRelayControl::RunNew_Hour()
{
    TDetector& d = *detector_;
    if (d.Mode() == rmEmulation)
        return;
    // Waiting for a block start needs both a relay hour and a relay that is on air; in every other
    // case the new hour begins inside a block. Emulation is left alone above, since it ends with
    // the return of a source.
    const int wanted = !RelayHour() || d.BlockState != bsRelayOnAir ? rmInBlock : rmWaitBlockStart;
    if (wanted != d.Mode())
        d.SetMode(wanted);
}

void TRelayControl::Check_Enable_AdvInfo_Sample()
{
    TDetector& d = *detector_;
    if (d.Override() != roAutomatic)
        return;
    bool wanted = false;
    switch (d.Mode()) {
        case rmWaitBlockStart:
            wanted = host_.FirstBlockIsAdvOrInfo && host_.FirstBlockIsAdvOrInfo();
            break;
        case rmInBlock: {
            const int kind = host_.PlayingKind ? host_.PlayingKind() : -1;
            wanted = kind == etAddition || kind == etAddSong;
            break;
        }
        case rmWaitReduction:
            wanted = true;
            break;
        default:
            // In idle and emulation the permission stays as it was last set.
            return;
    }
    if (wanted != d.Samples().AdvAllowed())
        d.Samples().SetAdvAllowed(wanted);
}

void TRelayControl::SBBlockClick()
{
    TDetector& d = *detector_;
    if (d.Override() == roRelay || d.Mode() == rmEmulation)
        return;
    // Read before SetOverride, because the status handler may rewrite BlockState.
    const bool relayOnAir = d.BlockState == bsRelayOnAir;
    d.SetOverride(roAutomatic);
    if (relayOnAir) {
        // Goes the way of a recognised signal with the manual code, so the start is reported like
        // any other.
        d.FireTrigger(tcManualStart);
        d.BlockState = bsBlockRequested;
    } else {
        d.SetMode(rmInBlock);
    }
}

void TRelayControl::SBRunBroadcastClick()
{
    TDetector& d = *detector_;
    if (d.Override() == roLocalBroadcast) {
        d.SetOverride(roAutomatic);
        Set_Silence_Mode_Normal(active_, false);
        d.SetMode(rmInBlock);
        if (RelayHour() && host_.FinishBlock)
            host_.FinishBlock(true);
        return;
    }
    d.SetOverride(roLocalBroadcast);
    // Has to follow SetOverride, whose status handler puts bsLocalPlaying here.
    d.BlockState = bsBlockRequested;
    const std::string text = host_.Text ? host_.Text("BroadcastBtn.1", "Ручной запуск вещания")
                                        : "Ручной запуск вещания";
    Report(rtDetector, text);
    Event(text);
}

// Carries out a command and hands its result to done: an empty text for success, otherwise the
// reason for failure. Refusals are reported at once; a source command may end only when the last
// answer has come in, after this function has returned.
void TRelayControl::RelayCommand(TAirRelayCommand command, int source, TRelayCommandDone done)
{
    auto text = [this](const std::string& key, const std::string& fallback) {
        return host_.Text ? host_.Text(key, fallback) : fallback;
    };
    if (!settings_.Use_Retrans)
        return done(text("CmdRelayOff", "ретрансляция выключена"));
    const bool toSource =
        command == arcRunSource || command == arcActivateSource || command == arcStopSource;
    const std::string number = " " + std::to_string(source + 1);
    if (toSource) {
        const TSourceSrc* src = SourceAt(source);
        if (!src)
            return done(text("CmdNoSource", "нет источника") + number);
        if (src->Settings.SrcMode.empty() || src->Modules.empty())
            return done(text("CmdSourceNotSet", "не настроен источник") + number);
        // A module that is gone, or a window of its class that is no module of the source,
        // would take nothing: the command is not carried out, and the row says so.
        if (host_.ConnectedModules && host_.ConnectedModules(source) == 0)
            return done(text("CmdNoModule", "не запущен модуль источника") + number);
        // StopSource would pass over the active source without a word, and the command would then
        // look carried out.
        if (command == arcStopSource && source == active_)
            return done(text("CmdSourceActive", "в эфире источник") + number);
    }
    const auto delivery = std::make_shared<TDelivery>();
    // No source has the number -1, so a command without a source counts no messages and succeeds
    // at the closing Settle.
    delivery->Source = toSource ? source : -1;
    delivery->NotReached =
        text("CmdNotDelivered", "команду не принял ни один модуль источника") + number;
    delivery->Done = std::move(done);
    delivery_ = delivery;
    switch (command) {
        case arcRunSource:
            RunSource(source);
            break;
        case arcActivateSource:
            Change_ActiveSrc(source);
            break;
        case arcStopSource:
            StopSource(source);
            break;
        case arcStartAbsRelay:
            StartStopAbsRetrans(false);
            break;
        case arcStopAbsRelay:
            StartStopAbsRetrans(true);
            break;
        case arcSilenceOff:
            CMD_SetSilenceOff();
            break;
        case arcSilenceOn:
            CMD_SetSilenceOn();
            break;
    }
    // Messages sent from here on no longer belong to this command.
    delivery_.reset();
    // A source command that needed no message (the active source made active again) is
    // carried out only while a module of the source runs: one that ended since the link last
    // looked does not answer.
    if (toSource && delivery->Sent == 0 && host_.PingSource)
        host_.PingSource(source, Counted(delivery));
    // Closes the command's own share of the count: Done runs now if nothing is open, otherwise
    // with the last answer.
    delivery->Settle();
}

// Asking for the state that already holds leaves index at -1, and nothing is changed or reported.
void TRelayControl::StartStopAbsRetrans(bool stop)
{
    TDetector& d = *detector_;
    int index = -1;
    if (stop && d.Override() == roRelay) {
        const TSourceSrc* a = SourceAt(active_);
        // An active source still waiting for sound has nothing to offer once the force is lifted,
        // so automatic mode continues in emulation.
        const bool silent = a && a->Silence->Mode() == smWatchSound;
        if (!RelayHour())
            d.BlockState = bsBlockRequested;
        d.SetOverride(roAutomatic);
        if (silent)
            d.SetMode(rmEmulation);
        else
            Set_Silence_Mode_Normal(active_, false);
        index = 1;
    } else if (!stop && d.Override() != roRelay) {
        // The relay is restored only if it is not on air yet and the host did not refuse to finish
        // the block; the override is set in either case.
        if (d.BlockState != bsRelayOnAir && (!host_.FinishBlock || host_.FinishBlock(true)))
            d.RestoreRelay();
        d.SetOverride(roRelay);
        index = 0;
    }
    if (index < 0)
        return;
    static const char* const kDefaults[] = {"Запуск безусловной ретрансляции",
                                            "Завершение безусловной ретрансляции"};
    const std::string key = "RetransBtn." + std::to_string(index + 1);
    const std::string text = host_.Text ? host_.Text(key, kDefaults[index]) : kDefaults[index];
    Report(rtDetector, text);
    Event(text);
}

// An empty playlist in a relay hour hands the air back to the relay; in other hours there is no
// relay to go to and the state stays local.
void TRelayControl::PlayList_Empty()
{
    TDetector& d = *detector_;
    if (!RelayHour()) {
        d.BlockState = bsLocalPlaying;
        return;
    }
    const std::string text =
        host_.Text ? host_.Text("EmptyPlayList", "Плейлист пуст") : "Плейлист пуст";
    if (host_.MonitorMessage)
        host_.MonitorMessage(text, false);
    Report(rtDetector, text);
    d.Samples().SetActiveType(stBlockStart);
    // Set before SetMode, since the handler for waiting on a block start lifts the mute only when
    // the relay is marked as on air.
    d.BlockState = bsRelayOnAir;
    d.SetMode(rmWaitBlockStart);
}

// Tells whether the player may start by itself. This is more than a query: while a block start is
// awaited it can mark the relay as on air, and the answer is then no.
bool TRelayControl::RelayAllowsAutoStart()
{
    TDetector& d = *detector_;
    if (!settings_.Use_Retrans || (host_.PlayerLoops && host_.PlayerLoops()))
        return true;
    // Under an override the answer is fixed: yes for local broadcast, no for the forced relay.
    if (d.Override() != roAutomatic)
        return d.Override() == roLocalBroadcast;
    if (d.Mode() == rmEmulation)
        return true;
    bool allowed = true;
    if (RelayHour()) {
        if (!host_.FirstBlockIsAdvOrInfo || (host_.OnAirQueueEmpty && host_.OnAirQueueEmpty()))
            allowed = false;
        else
            allowed = host_.FirstBlockIsAdvOrInfo() &&
                      !(host_.FirstBlockStopsAir && host_.FirstBlockStopsAir());
    }
    if (allowed && d.Mode() == rmWaitBlockStart)
        d.BlockState = bsRelayOnAir;
    return allowed && d.BlockState != bsRelayOnAir;
}

// ---- remote ----

void TRelayControl::Receive_R(char letter, const std::string& value)
{
    int source = 0;
    if (!value.empty()) {
        size_t used = 0;
        int number = 0;
        try {
            number = std::stoi(value, &used);
        } catch (const std::exception&) {
            return;
        }
        // Sources are numbered from 1 in the message, so "2" means index 1. The whole text must be
        // the number: "2x" is ignored, as is a source without a column.
        if (used != value.size() || number < 1 || number > kRelaySourceCount ||
            !(HasColumn && HasColumn(number - 1)))
            return;
        // An empty value leaves source at 0, the first one; the branch below demands its column
        // only for the letters that use a source.
        source = number - 1;
    } else if ((letter == 'A' || letter == 'P' || letter == 'S') && !(HasColumn && HasColumn(0))) {
        return;
    }
    switch (letter) {
        case 'A':
            Change_ActiveSrc(source);
            break;
        case 'B':
            SBRunBroadcastClick();
            break;
        case 'L':
            SBBlockClick();
            break;
        case 'P':
            // Runs a source beside the one on air; the active source is running anyway and would
            // only have its sound started anew.
            if (source != active_)
                RunSource(source);
            break;
        case 'R':
            StartStopAbsRetrans(detector_->Override() == roRelay);
            break;
        case 'S':
            StopSource(source);
            break;
        default:
            break;
    }
}

// ---- trace ----

void TRelayControl::AddTrace(const std::string& text)
{
    // At the limit the oldest line makes room, so the newest are always kept.
    if (trace_.size() >= kTraceMaxLines)
        trace_.pop_front();
    trace_.push_back({CurrentClock().TickMs(), Now(), CharLeft(text, kTraceLength)});
}

void TRelayControl::Trace(const std::string& text)
{
    if (settings_.DebugMode)
        AddTrace(text);
}

// ---- titles ----

void TRelayControl::New_TitleData(int /*kind*/, uint32_t lengthMs, const std::string& text)
{
    // New_BlockData tests for the opposite formats, so each format takes titles from just one of
    // the two.
    if (settings_.Rec_MetaFormat >= 2)
        Receive_NewMetaData(0, lengthMs, text);
}

void TRelayControl::New_BlockData(int kind, uint32_t lengthMs, const std::string& text)
{
    if (settings_.Rec_MetaFormat <= 1)
        Receive_NewMetaData(kind, lengthMs, text);
}

void TRelayControl::Receive_NewMetaData(int kind, uint32_t lengthMs, const std::string& text)
{
    title_.LengthMs = lengthMs;
    title_.Arrived = CurrentClock().TickMs();
    title_.Kind = kind;
    const int format = settings_.Rec_MetaFormat;
    // Formats 1 and above 2 name the title first.
    const bool titleFirst = format == 1 || format > 2;
    std::string artist, title;
    // Text split by carriage returns gives the artist first whatever the format; the order set by
    // the format matters only for the form with a dash.
    if (WordCount(text, '\r') >= 2) {
        artist = ExtractWord(text, 1, '\r');
        title = ExtractWord(text, 2, '\r');
    } else {
        // "Band - Song" gives the artist "Band" under format 0 and the title "Band" under format
        // 1. Text with no dash, or one that starts with it, counts whole as the part named first.
        // In the cut at the bracket below, the search begins at the second character, so a title
        // that opens with a bracket is not emptied.
        const size_t dash = text.find(" - ");
        std::string first = text, second;
        if (dash != std::string::npos && dash > 0) {
            first = text.substr(0, dash);
            second = text.substr(dash + 3);
        }
        artist = titleFirst ? second : first;
        title = titleFirst ? first : second;
    }
    // A version in brackets after the title is not part of it.
    if (const size_t bracket = title.find('(', 1); bracket != std::string::npos)
        title.resize(bracket);
    title_.Artist = CharLeft(artist, kTitleLength);
    title_.Title = CharLeft(title, kTitleLength);
    const std::string& a = titleFirst ? title_.Title : title_.Artist;
    const std::string& b = titleFirst ? title_.Artist : title_.Title;
    // The dash is put in only when both parts are there, so a lone title or artist stands by
    // itself.
    title_.Line = CharLeft(!a.empty() && !b.empty() ? a + " - " + b : a + b, kTitleLength);
    if (settings_.Rec_MetaData)
        title_.Send = true;
}

void TRelayControl::Sender_Title()
{
    if (!title_.Send)
        return;
    const std::string artist = Trim(title_.Artist);
    const std::string title = Trim(title_.Title);
    std::string remote =
        !artist.empty() && !title.empty() ? artist + " - " + title : artist + title;
    // Repeated on each tick while the relay is not on air, because Send stays set until then. An
    // empty title is sent as one space.
    Remote("RT", remote.empty() ? " " : remote);
    if (detector_->BlockState != bsRelayOnAir)
        return;
    // Cleared once the relay is on air, so each title goes to the outputs once.
    title_.Send = false;
    const std::string text = artist + "\r" + title;
    const double seconds = double(title_.LengthMs) / 1000.0;
    if (host_.OutputBlockInfo)
        host_.OutputBlockInfo(title_.Kind, seconds, text);
    if (host_.OutputNowPlaying)
        host_.OutputNowPlaying(text, seconds);
}

void TRelayControl::Receive_LPF_Values(int /*view*/, const TABPFValues& values)
{
    const uint64_t now = CurrentClock().TickMs();
    // Pruning comes before the test of DebugMode, so lines left from a debugging session still go
    // once it is switched off.
    while (!trace_.empty() && trace_.front().Tick + kTraceKeptMs < now)
        trace_.pop_front();
    if (!settings_.DebugMode)
        return;
    std::string line = Format("%4.1f", {double(values.Total)}) + ": ";
    for (size_t i = 0; i < values.Peaks.size(); ++i) {
        if (i > 0)
            line += ", ";
        line += Format("%d (%3.1f)", {static_cast<int>(std::lround(values.Peaks[i].Frequency)),
                                      double(values.Peaks[i].Level)});
    }
    AddTrace(line);
}

void TRelayControl::Receive_Command(const std::string& text)
{
    if (settings_.DebugMode)
        AddTrace("---> " + text);
}

void TRelayControl::ChangeHipStatus(int sample, int step, double remainingMs, int kind)
{
    if (!settings_.DebugMode || step <= 0)
        return;
    const char* state = kind == qkTimedOut ? "Die" : kind == qkPausing ? "Sleep" : "Wait";
    AddTrace("> SMP=" + std::to_string(sample) + " CMD#=" + std::to_string(step) + " ->" + state +
             " Tm=" + Format("%7.2f", {remainingMs}));
}

std::vector<std::string> TRelayControl::TraceLogLines() const
{
    std::vector<std::string> lines;
    for (const TTraceLine& line : trace_)
        lines.push_back(FormatDateTime("HH:NN:SS.zzz", line.When) + " : " + line.Text);
    return lines;
}
