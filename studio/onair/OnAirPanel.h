#pragma once

// The on-air panel's logic: every 20 ms it pumps the on-air player, keeps the player's
// channels in step with the coming elements of the on-air model, and answers the player's
// events: may a channel start, an element started (the blocks up to it merge into the block
// on air; it is reported, announced and noted in the history), mix point, stop, file error.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/Graphics.h"
#include "shared/media/MediaFileRec.h"
#include "shared/station/StationCodes.h"
#include "studio/onair/AirCommands.h"
#include "studio/onair/HandButtons.h"

class TAirBlockQueue;
class TAirRelay;
class TBlockFillUp;
struct TAirBlock;
class THourClock;
class THourPlaylist;
class TOnAirHost;
class TZMPlayer;

// What the panel shows of the element on air, rebuilt at every tick.
struct TAirPosition {
    int State = 0;          // 0 idle, 1 playing, 2 paused
    double Position = 0;    // seconds into the file
    double LinerLength = 0;
    TMediaFileRec Element;  // zeros while idle
};

// The time display: the remaining time (length − mix-out − position) or the elapsed position,
// whole seconds as minutes and seconds and the tenths apart ("." and one digit).
struct TAirTimeText {
    std::string Seconds;
    std::string Tenths;
};
TAirTimeText AirTimeText(const TAirPosition& position, bool elapsed);
// "Intro -" and the time to the intro's end while it is ahead, else "Outro -" and the time to
// the outro's start while it is ahead, else empty.
std::string IntroOutroText(const TAirPosition& position);
// The artist and title of the element on air in one row ("artist : title"), ampersands
// doubled for a label; empty while idle.
std::string OnAirCaption(const TAirPosition& position);

// One segment of the sequence strip: the coming play time of one element.
struct TSequenceSegment {
    int Left = 0;
    int Width = 0;
    TColor Color = 0;        // the colour of the element's kind
    std::string Caption;     // empty on segments of 10 pixels or less
    bool Separator = false;  // the segment before has the same colour: a line marks the border
    int LinerX = -1;         // where the element's liner sounds; −1 for none or out of sight
    bool operator==(const TSequenceSegment&) const = default;
};
// The strip spans this many seconds of air across its width.
inline constexpr double kSequenceSeconds = 600;
// What is coming on air over `width` pixels: the element on air from its position to its mix
// point, then every element of the block on air, of each queued block and of the next hour,
// each as wide as its play length, until the strip is full. The strip ends at its right
// edge; what it does not cover is left to the painter's background.
std::vector<TSequenceSegment> SequenceTimeline(const TAirPosition& onAir, const TAirBlockQueue& queue, int width);

// The parts of the panel's window a tick brings up to date, in the tick's order; each is
// shown right after the tick records its control point, so that a failure while showing
// one is found under its name in the work monitor.
enum class TAphirDisplay { Finish, Led, AutoMix, CurrFile, AddButtons, ButtonStatus };

class TOnAirPanel {
public:
    TOnAirPanel(TOnAirHost& host, TAirBlockQueue& queue, TZMPlayer& player);
    ~TOnAirPanel();
    TOnAirPanel(const TOnAirPanel&) = delete;
    TOnAirPanel& operator=(const TOnAirPanel&) = delete;
    TZMPlayer& Player() const { return player_; }

    // The hour playlist and the hour clock, when the studio has them (commands and a dry
    // list reach them).
    void Attach(THourPlaylist* playlist, THourClock* clock);

    // Hooks the player's events, creates the empty block on air; `running` is the stored
    // state of the list.
    void Init(bool running);
    // Unhooks the player and stops every channel.
    void Bye();
    // The 20 ms tick.
    void Tick();
    // The window's side of the tick; none while no window shows the panel.
    std::function<void(TAphirDisplay part)> OnDisplay;
    // An element started on air (the fill-up's play histories follow it).
    std::function<void(const TMediaFileRec& element)> OnElementStarted;
    // The fill-up engine that fills a block once more when it comes on air, to the moment its
    // first element is heard; none leaves blocks as they were filled when queued.
    TBlockFillUp* Fill = nullptr;

    bool Running() const { return running_; }
    void SetAirPlayList(bool running);
    // Seconds left before a stopped list runs again by itself; 0 while running.
    int SecondsToRestart() const;
    // Next: looping ends and the element on air fades out over the abort time.
    void Next();
    // Next is refused while an advertising block is on air and the setting locks the player
    // then, or while the player is locked; an underlay can always be skipped.
    bool NextEnabled() const;
    int AbortTime = 2;
    void AbortUp();
    void AbortDown();
    // The abort point of the element on air, whole seconds within 0..10.
    void AbortFromElement();

    // Mute: a TMuteMode.
    int MuteMode() const { return muteMode_; }
    void SetMute(int mode);
    void Pause();
    void Play();
    void ToggleLoop();
    bool Looping() const;

    // Auto-mix: 0 off, 1 on, 2 inside the auto-mix window, 3 cut by auto-mix.
    int AutoMixState() const { return autoMix_; }
    void ToggleAutoMix();

    // The finish line: 0 the last song, 1 the last item, 2 the last block (cycles).
    int FinishMode = 0;
    void CycleFinishMode() { FinishMode = (FinishMode + 1) % 3; }
    // The caption of the mode and the name it shows.
    std::string FinishCaption() const;
    const std::string& FinishText() const;

    const TAirPosition& Position() const { return position_; }
    // A seek on the position bar: only while Next is allowed and the position is not locked;
    // clamped to the element's start .. length − mix-out.
    bool SeekAllowed() const;
    void SeekTo(double seconds);

    // The Put button of the advertising (info false) or information block when the station
    // places only the block's position: a command block standing for the block goes into the
    // queue; false when the hour is a relay hour or the setting is off.
    bool PutBlockPlaceholder(bool info);
    // The block buttons: Auto holds due blocks for the presenter (or lets them go at their
    // time), Put places the position mark or releases the held block.
    THandButtons Hands;
    // Auto is enabled only while the station gives the presenter a hold delay.
    bool HandAutoEnabled(bool info) const;
    // The command elements' executor; the queue hands it the blocks it inserts.
    TAirCommands Commands;
    void ToggleHandAuto(bool info);
    // The Put action of the button, the hot keys and the remote commands alike.
    void PutHandBlock(bool info);

    // The last element started (a copy), and the channel it plays on.
    const TMediaFileRec& LastStarted() const { return lastStarted_; }
    std::string LastFinishedSong;
    std::string LastFinishedItem;
    std::string LastFinishedBlock;

    void PrepareChannels();

    // The relay the list takes the air from and hands it back to; none in a studio without
    // relay, whose list plays on its own.
    std::function<TAirRelay*()> Relay;
    // The relay hand-over while nothing plays: a requested local block mutes the relay and
    // may start; local content that is over gives the air back to the relay. Whether the
    // list may start its next element.
    bool StartStopDetector();
    // The relay's block-end cue cuts the local block: its music, fillers and added songs go
    // (everything with `breakAdvBlock`; effects and beds too when `all`), and a song or filler
    // on air fades out. Whether the block on air is left empty.
    bool FinishBlock(bool all, bool breakAdvBlock);
    // The kind of the element on air, -1 while nothing plays.
    int PlayingKind() const;

    bool CanStartChannel(TMediaFileRec& element);
    void OnStartChannel(TMediaFileRec& element);
    void OnMixChannel(TMediaFileRec& element);
    void OnStopChannel(TMediaFileRec& element);
    void OnErrorFile(TMediaFileRec& element);

private:
    void WorkWithRunnedFile(TMediaFileRec& element);
    void CombineList(int count);
    // The block's fill at air time: its gap is measured from the moment the audio now queued
    // in the output has been heard. False when the block has no fill-up data left.
    bool TryCreateAddes(TAirBlock& block);
    void RepAndNoError(TMediaFileRec& element);
    // Whether a file that cannot be played is reported now: once an hour at most.
    bool ErrorReportDue(const std::string& path, double now);
    void RejectErrorElements();
    void SendBlockInfo(int index);
    void RemoteCurrentFile();
    void UpdatePosition();
    void Display(const char* controlPoint, TAphirDisplay part);
    void SendPlayedList();
    TAirRelay* CurrentRelay() const { return Relay ? Relay() : nullptr; }
    // The start check of a queued element while the relay holds the air.
    bool RelayHoldsStart(TAirRelay& relay);
    // The idle watch: with nothing playing, the relay gets the air back or stays muted.
    void CheckIdleRelay();
    // Nothing sounds or waits to start while the list runs: the hour playlist fills the air or
    // says why it stays silent.
    void CheckDryAir();

    TOnAirHost& host_;
    TAirBlockQueue& queue_;
    TZMPlayer& player_;
    THourPlaylist* playlist_ = nullptr;
    THourClock* clock_ = nullptr;
    bool busy_ = false;
    bool running_ = true;
    uint64_t stopDeadline_ = 0;
    int lastStartedId_ = 0;
    int mixChannelId_ = 0;
    TMediaFileRec lastStarted_;
    bool remoteIdle_ = false;
    long remotePosition_ = -1;
    int remoteRestart_ = -1;
    int muteMode_ = mmNone;
    int autoMix_ = 1;
    TAirPosition position_;
    // The files reported as not playable within the last hour, with when.
    std::map<std::string, double> errorsReported_;
};
