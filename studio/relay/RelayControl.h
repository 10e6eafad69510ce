#pragma once

// What the relay frame decides, without the frame: the four relay sources and their modules,
// the volume ramp of the active source, the silence and break watch with the fail-over to a
// subordinate source, the reactions to the detector's modes and recognitions, the triggers
// that stand in for a cue, the unconditional modes, and the detector's trace. Everything the
// relay does outside itself (commands to the source modules, report rows, remote values, the
// on-air side) goes through TRelayHost; an empty entry of the host does nothing.
//
// Times are milliseconds of the rtl clock's tick, taken at the start of every relay tick.
// User-interface thread only.

#include "platform/rtl/Format.h"
#include "shared/ZMLanguage.h"
#include "studio/onair/AirRelay.h"
#include "studio/relay/FDetector.h"
#include "studio/relay/FSilence.h"
#include "studio/shell/StudioSettings.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

constexpr int kRelaySourceCount = 4;

// Commands of window message 2102 to a source's modules (command, value).
enum TRelayCommand : int {
    rcRun = 0,
    rcStop = 1,
    rcSoundOn = 2,
    rcSoundOff = 3,
    rcVolume = 16,
};
// Module status bits: 0 is a module that runs and sends sound.
enum TModuleStatus : uint8_t { msNotRunning = 1, msNotAnswering = 2, msSilent = 4 };
// Commands a source module sends.
enum TSourceReport : int { srSilence = 1024, srSoundBack = 1025 };
// Status word bits of the remote link the relay sets.
enum TRelayStatusBit : uint16_t { sbRelayEnabled = 2, sbLocalBroadcast = 8, sbRelayForced = 16 };

struct TRelayHost {
    // How many of a source's modules answered what was handed to them.
    using ModulesAnswered = std::function<void(int answered)>;
    // Messaging: a command to every connected module of the source, never waiting. `answered`
    // (when set) is told once, when the modules it was handed to answered it or could not, how
    // many answered.
    std::function<void(int source, int command, int value, ModulesAnswered answered)> SendToSource;
    // Asks the source's modules to answer; `answered` as for a command.
    std::function<void(int source, ModulesAnswered answered)> PingSource;
    // How many modules of the source are connected (running and answering as the source's).
    std::function<int(int source)> ConnectedModules;
    std::function<void(int source)> UnregisterSource;
    std::function<void(int source, int id, const std::vector<std::string>& classNames)>
        RegisterSource;
    // The window classes of a source's modules from the module list file.
    std::function<std::vector<std::string>(const std::string& sourceName)> ModuleClasses;
    // The frame's language message "MSG.<name>" formatted with the arguments.
    std::function<std::string(const std::string& name, TFormatArgs args)> Msg;
    // A text of the frame's language section with its built-in default.
    std::function<std::string(const std::string& key, const std::string& fallback)> Text;
    // Report rows: a text event, and the own-broadcast row (code 31).
    std::function<void(int code, const std::string& text)> ReportText;
    std::function<void()> ReportOwnBroadcast;
    std::function<void(const std::string& key, const std::string& value)> SetRemoteValue;
    std::function<void(uint16_t bits, bool on)> SetStatusBits;
    std::function<void(const std::string& text, bool alarm)> MonitorMessage;
    // The on-air side.
    std::function<bool()> RelayHour;
    // The start of the hour the hour clock runs (TDateTime) and its clock's name: the relay
    // takes a new start as the hour clock's start of a new hour.
    std::function<double()> HourStart;
    std::function<std::string()> ClockName;
    std::function<double()> HourEndLessMeetWait;  // TDateTime
    std::function<void()> EndHourNow;
    std::function<bool(bool all)> FinishBlock;  // whether the block on air is empty
    std::function<bool()> FirstBlockIsAdvOrInfo;
    // The first queued block stops the air (its stop-air flag): the relay keeps the air.
    std::function<bool()> FirstBlockStopsAir;
    std::function<bool()> OnAirQueueEmpty;
    std::function<int()> PlayingKind;  // the element on air's kind, -1 when none plays
    std::function<bool()> PlayerLoops;
    std::function<void()> FadeOutAll;
    std::function<void()> ResyncPlayer;
    std::function<void()> OnRecognized;
    // The on-air side asked for a shape check: the shape the detector's set is to follow (empty:
    // the hour's clock's set); nothing when it did not ask.
    std::function<std::optional<std::string>()> TakeShapeCheck;
    // Output modules: block data (kind, length in seconds, text) and now playing.
    std::function<void(int kind, double seconds, const std::string& text)> OutputBlockInfo;
    std::function<void(const std::string& text, double seconds)> OutputNowPlaying;
    // Displays: the event line, and the trace log written after a recognition in debug mode.
    std::function<void(const std::string& text)> NewEvent;
    std::function<void()> WriteTraceLog;
};

struct TRelayModuleEntry {
    uint8_t Status = msNotRunning;
    std::string ClassName;
};

struct TSourceSrc {
    TRelaySourceSettings Settings;
    bool Running = false;
    std::vector<TRelayModuleEntry> Modules;
    uint64_t LastData = 0;
    std::unique_ptr<TSilence> Silence;
};

struct TPendingRecognition {
    int Type = 0;
    int Code = 0;
    std::string Name;
    uint64_t Due = 0;
};

// The relayed programme's current title, from the active source's title or block data.
struct TRelayTitle {
    std::string Line;  // as the info strip shows it
    std::string Artist;
    std::string Title;
    int Kind = 0;  // block kind of the last block data
    bool Send = false;
    uint64_t Arrived = 0;
    uint64_t LengthMs = 0;
};

struct TTraceLine {
    uint64_t Tick = 0;
    double When = 0;
    std::string Text;
};

class TRelayControl : public TAirRelay {
public:
    TRelayControl(TRelayHost host, const TStudioSettings& settings);
    ~TRelayControl() override;
    TRelayControl(const TRelayControl&) = delete;
    TRelayControl& operator=(const TRelayControl&) = delete;

    // What the on-air panel reads and sets of the detector.
    uint8_t BlockState() const override { return detector_->BlockState; }
    void SetBlockState(uint8_t state) override { detector_->BlockState = state; }
    bool RelayMuted() const override { return detector_->Mute() != 0; }
    void MuteRelay() override { detector_->MuteRelay(); }
    void RestoreRelay() override { detector_->RestoreRelay(); }
    void UnmuteRelay() override { detector_->SetMute(0); }
    bool RelayForced() const override { return detector_->Override() == roRelay; }
    uint8_t DetectorOverride() const override { return detector_->Override(); }
    bool OwnBroadcast() const override
    {
        return detector_->Override() == roLocalBroadcast || detector_->Mode() == rmEmulation;
    }

    TDetector& Detector() { return *detector_; }
    const TStudioSettings& Settings() const { return settings_; }

    void Run();
    void Stop();
    // One relay tick; nothing while the relay is off.
    void Tick();
    void UpdateDetectorVars();

    // Sources.
    void PrepareSource(int n);
    void RunSource(int n);
    void StopSource(int n);
    void StopAnotherSource();
    void Change_ActiveSrc(int n);
    int ActiveSource() const { return active_; }
    int LineHead() const { return lineHead_; }
    const TSourceSrc& Source(int n) const { return sources_[static_cast<size_t>(n)]; }
    int CheckTheGroup(int n) const;

    // Volume of the active source.
    void SetVolume(bool active, int volume, double fadeSeconds);
    void SetTheFadeIn(int target, double fadeSeconds);
    void SetTheFadeOut();
    void MakeFader();
    int CurrentVolume() const { return volume_; }
    bool FaderRunning() const { return faderRunning_; }

    // Module events (the key of the module is the source index).
    void StartApp(int source, const std::string& className);
    void ExitApp(int source, const std::string& className);
    void HungupApp(int source, const std::string& className);
    void RespondApp(int source, const std::string& className);
    void ReceiveCMD(int source, const std::string& className, int command);
    void SetClassStatus(int source, const std::string& className, uint8_t bits, bool set);

    // Input.
    void ReceiveAudioData(int n, const std::vector<uint8_t>& data);
    double LevelLeft() const { return levelLeft_; }
    double LevelRight() const { return levelRight_; }
    // Levels fall between audio blocks: at most every 50 ms.
    void Decrease_Level();

    // Titles of the active source: block data counts with "Rec_MetaFormat" 0 or 1, title data
    // with 2 and above.
    void New_TitleData(int kind, uint32_t lengthMs, const std::string& text);
    void New_BlockData(int kind, uint32_t lengthMs, const std::string& text);
    void Receive_NewMetaData(int kind, uint32_t lengthMs, const std::string& text);
    // A new title goes to the remote line "RT" and, while the relay is on air, to the output
    // modules.
    void Sender_Title();
    // The detector's set follows the shape of the block on air when the on-air side asks.
    void SetCurrentShape();
    const TRelayTitle& Title() const { return title_; }

    // Silence and break watch, fail-over.
    void Set_Silence_Mode_Normal(int n, bool announce);
    void OnSilence(TSilence& watch, int mode);
    void Tick_Check_LastData();
    void RunSubOrdinateSource();
    void StopSubOrdinateSource(int n);
    bool InActiveLine(int n) const;
    void FinishSilence();
    void CMD_SetSilenceOff();
    void CMD_SetSilenceOn();

    // Switching.
    void Detector_ChangeStatus();
    void Detector_ChangeMute();
    void Detector_Recognize(int type, int code, int64_t delayMs, const std::string& name);
    void Tick_With_ListRecognize();
    void Detector_RealRecognize(int code, const std::string& name);
    void RunNew_Hour();
    void Check_Enable_AdvInfo_Sample();
    void SBBlockClick();
    void SBRunBroadcastClick();
    void StartStopAbsRetrans(bool stop);
    void PlayList_Empty();
    bool RelayAllowsAutoStart() override;
    // A command element's relay command: refused while the relay is off, and for a source
    // without modules (no source type, or none of its type in the module list) or the active
    // source asked to stop, with the reason. A source command is carried out once a module of
    // the source answered what it was sent (or, when nothing needed sending, the question
    // whether it runs); one no module answered is not.
    void RelayCommand(TAirRelayCommand command, int source, TRelayCommandDone done) override;
    const std::deque<TPendingRecognition>& Pending() const { return pending_; }
    bool SuppressNextReport = false;

    // Remote lines "R" + letter + value; `hasColumn` tells which sources show a column.
    void Receive_R(char letter, const std::string& value);
    std::function<bool(int source)> HasColumn;

    // Trace (kept for the last 3 s, written only in debug mode).
    void Receive_LPF_Values(int view, const TABPFValues& values);
    void Receive_Command(const std::string& text);
    void ChangeHipStatus(int sample, int step, double remainingMs, int kind);
    const std::deque<TTraceLine>& Trace() const { return trace_; }
    // The trace as the log file's lines.
    std::vector<std::string> TraceLogLines() const;

    uint64_t TickTime() const { return tick_; }
    std::string LastEvent() const { return lastEvent_; }

private:
    TSourceSrc* SourceAt(int n);
    TRelayModuleEntry* Module(int source, const std::string& className);
    void Send(int source, int command, int value);
    void Report(int code, const std::string& text);
    void Event(const std::string& text);
    void Remote(const std::string& key, const std::string& value);
    void StatusBits(uint16_t bits, bool on);
    std::string Msg(const std::string& name, TFormatArgs args = {});
    std::string SignalText(int mode, int code, const std::string& name);
    void AddTrace(const std::string& text);
    // A trace line in debug mode.
    void Trace(const std::string& text);
    bool RelayHour() const;

    TRelayHost host_;
    const TStudioSettings& settings_;
    std::unique_ptr<TDetector> detector_;
    std::array<TSourceSrc, kRelaySourceCount> sources_;
    int active_ = -1;
    int lineHead_ = -1;
    double levelLeft_ = -91;
    double levelRight_ = -91;
    uint64_t lastDecay_ = 0;
    uint64_t tick_ = 0;
    double hourSeen_ = -1;
    bool busy_ = false;
    // What a command element's relay command sent to its source's modules, told once their
    // answers are in.
    struct TDelivery {
        int Source = -1;
        int Waiting = 1;  // the command itself until it has sent all it sends
        int Sent = 0;
        int Reached = 0;  // sends some module answered
        std::string NotReached;
        TRelayCommandDone Done;
        void Settle();
    };
    std::shared_ptr<TDelivery> delivery_;  // while a relay command runs
    TRelayHost::ModulesAnswered Counted(const std::shared_ptr<TDelivery>& delivery);
    bool silenceOff_ = false;
    // The fader.
    bool faderRunning_ = false;
    int volume_ = 0;
    int target_ = 0;
    int startVolume_ = 0;
    int effectVolume_ = 100;
    bool effectActive_ = false;
    uint64_t fadeStart_ = 0;
    uint64_t fadeEnd_ = 0;
    std::deque<TPendingRecognition> pending_;
    std::deque<TTraceLine> trace_;
    std::string lastEvent_;
    TRelayTitle title_;
};
