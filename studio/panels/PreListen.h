#pragma once

// Pre-listening: who holds the listen player, what a sender's send mode allows, and the
// pre-listen panel's logic apart from its window: the element sent last, the slide of the
// panel (open while it plays, closed two seconds after the end, four after a pause), the
// add and hook blocks for the hour playlist. It plays only through the listen player it is
// given, never through the on-air player.

#include <cstdint>
#include <functional>

#include "shared/editors/AirTransitions.h"
#include "shared/media/MediaFileRec.h"
#include "studio/onair/AirBlocks.h"

class TZMPlayer;

// Who may use the listen player.
enum TListenOwnerValue : int {
    loOff = 0,     // pre-listening is switched off
    loPanel = 1,   // the pre-listen panel (free)
    loSynhro = 2,  // a sound bite plays on it
    loEditor = 3,  // the transition editor
};
extern int ListenOwner;

// How the transition editor takes the listen player: not while a sound bite plays on the
// listen card; the pre-listen panel closes first; given back to the panel (or to nobody when
// pre-listening is off) when the editor ends.
TListenHandover EditorListenHandover(std::function<void()> closePreListen);

// Send modes: where the element comes from.
enum TListenSendMode : int {
    lsPlaylistSong = 1,
    lsLibrary = 2,
    lsJingles = 3,
    lsInfoRoll = 4,
    lsUnderlays = 5,
    lsAdvert = 6,
    lsInfoElement = 7,
    lsEffects = 8,
    lsGuideFile = 9,
    lsPlaylistOther = 10,
    lsGuideEffect = 11,
    lsVoiceTracks = 12,
    lsPlayed = 13,
};

// The add mode a send mode gives: -1 none, 0 put into the playlist, 1 cut a hook.
int ListenAddMode(int sendMode);
// The block kind of an add by send mode; -1 where nothing may be added.
int ListenBlockKind(int sendMode);

// The studio's one pre-listen panel takes the elements sent to it (set while it lives).
extern std::function<void(const TMediaFileRec& element, int sendMode)> ListenReceiver;
// Any panel or list sends an element to pre-listening; nothing without the panel.
void SendElementToListen(const TMediaFileRec& element, int sendMode);

class TListenModel {
public:
    // Slide steps.
    static constexpr int Open = 100;
    static constexpr int PausedOpen = 200;

    // The listen player (none when pre-listening is off or the card is missing).
    std::function<TZMPlayer*()> Player;
    // Pre-listening is on (the setting); read at every use.
    std::function<bool()> Enabled;

    TMediaFileRec Element;
    int SendMode = 0;
    int AddMode = -1;
    int Step = 0;
    int Direction = 0;
    bool HookSet = false;
    double HookStart = 0;
    // The player's view of the element, refreshed by each tick.
    double Length = 0;
    double Position = 0;
    int PlayState = 0;
    bool Dragging = false;
    double SeekPosition = 0;

    void Init();
    // Takes the element when the panel holds the player and its file exists; true when it
    // plays.
    bool Send(const TMediaFileRec& element, int sendMode);
    // The main tick: reads the player, opens or closes the panel, one slide step.
    void Tick();
    // One slide step; true when the panel's height changed.
    bool SlideStep();
    // The part of the panel's full height shown now, 0..1.
    double Openness() const;
    void Close();
    void PlayAgain();
    void Pause();
    void SetHookStart();
    // The block the add button puts into the playlist; none when the send mode allows no add.
    TAirBlockPtr AddBlock() const;
    // The hook from the hook start to the play position (or to the end when stopped).
    TAirBlockPtr HookBlock() const;
    // Seeks the player to the seek position at the end of a drag on the position bar.
    void SeekTo(double seconds);

private:
    void StopPlayer();
};
