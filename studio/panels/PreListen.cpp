/*
 * Plays an element a panel sends for listening, slides the listening panel open and shut around
 * it, and builds the playlist block from what was heard. Send stores the element and starts the
 * player; Tick then copies the player's state into the model and moves the slide one step. The
 * global ListenOwner says who holds the listening player, and the model starts elements from Send
 * only while it is loPanel. AddBlock and HookBlock work from the stored element and the state of
 * the last Tick.
 */
#include "studio/panels/PreListen.h"

#include <algorithm>
#include <cmath>

#include "shared/audio/ZMPlayer.h"
#include "studio/panels/PanelElements.h"
#include "studio/shell/StudioSettings.h"

int ListenOwner = loPanel;

TListenHandover EditorListenHandover(std::function<void()> closePreListen)
{
    TListenHandover handover;
    handover.Busy = [] { return StudioSettings.Synhron_Card == 1 && ListenOwner == loSynhro; };
    // The panel is closed while it still owns the player; once the owner is loEditor, the rest of
    // its slide no longer stops the player.
    handover.Take = [closePreListen = std::move(closePreListen)] {
        if (ListenOwner == loPanel && closePreListen)
            closePreListen();
        ListenOwner = loEditor;
    };
    handover.Release = [] { ListenOwner = StudioSettings.Use_Listen ? loPanel : loOff; };
    return handover;
}
std::function<void(const TMediaFileRec& element, int sendMode)> ListenReceiver;

void SendElementToListen(const TMediaFileRec& element, int sendMode)
{
    if (ListenReceiver)
        ListenReceiver(element, sendMode);
}

// 1 offers a hook cut from the song (HookBlock), 0 the whole element (AddBlock), and -1 neither.
int ListenAddMode(int sendMode)
{
    switch (sendMode) {
        case lsPlaylistSong:
            return 1;
        case lsLibrary:
        case lsJingles:
        case lsUnderlays:
        case lsEffects:
        case lsGuideFile:
        case lsGuideEffect:
        case lsVoiceTracks:
        case lsPlayed:
            return 0;
        default:
            return -1;
    }
}

int ListenBlockKind(int sendMode)
{
    switch (sendMode) {
        case lsPlaylistSong:
            return abHook;
        case lsLibrary:
        case lsGuideFile:
            return abSong;
        case lsJingles:
            return abJingle;
        case lsUnderlays:
            return abUnderlay;
        case lsEffects:
        case lsGuideEffect:
            return abEffect;
        case lsVoiceTracks:
            return abVoiceTrack;
        case lsPlayed:
            return 255;
        default:
            return -1;
    }
}

void TListenModel::Init()
{
    Step = 0;
    Dragging = false;
    ListenOwner = Enabled && Enabled() ? loPanel : loOff;
    // The first slide step, at Run, folds the panel away.
    Direction = -1;
}

void TListenModel::StopPlayer()
{
    if (TZMPlayer* player = Player ? Player() : nullptr) {
        // Resume lifts a pause left by Pause, so the next element does not start under it.
        player->StopAllAndFlush();
        player->Resume();
    }
}

bool TListenModel::Send(const TMediaFileRec& element, int sendMode)
{
    if (!Enabled || !Enabled()) {
        ListenOwner = loOff;
        return false;
    }
    TZMPlayer* player = Player ? Player() : nullptr;
    if (ListenOwner != loPanel || !player || !ElementFileExists(element))
        return false;
    // Nothing is stored before the checks pass, so a refused element leaves the previous one and
    // its hook mark in place.
    Element = element;
    SendMode = sendMode;
    AddMode = ListenAddMode(sendMode);
    HookSet = false;
    HookStart = 0;
    Direction = 1;
    StopPlayer();
    TMediaFileRec playing = Element;
    playing.ChannelId = 0;
    const bool started = player->AddAndPlay(playing);
    Length = Element.Mix.Length;
    Position = 0;
    return started;
}

void TListenModel::Tick()
{
    if (!Enabled || !Enabled()) {
        Step = 0;
        Direction = 0;
        return;
    }
    // While the editor holds the player, its position is not this element's, so the last values
    // are kept.
    if (ListenOwner != loEditor) {
        if (TZMPlayer* player = Player ? Player() : nullptr) {
            Length = player->FirstLength();
            Position = player->FirstPosition();
            PlayState = player->PlayState();
        } else {
            PlayState = psStopped;
        }
        if (!Dragging)
            SeekPosition = Position;
        if (ListenOwner == loPanel) {
            if (PlayState == psPlaying) {
                // Only a resting panel is turned round here; a slide or countdown under way runs
                // on.
                if (Step < 10 && Direction == 0)
                    Direction = 1;
            } else if (Step > 0 && Direction == 0) {
                Direction = -1;
            }
        }
    }
    SlideStep();
}

// Step 0 to 10 is the visible slide, and values above 10 are waiting time. Opening from 0, the
// eleventh call reaches 11 and parks Step at Open; closing counts down from there and the panel
// starts to shrink only below 10. Returns true only when the visible width changed.
bool TListenModel::SlideStep()
{
    if (Direction == 0)
        return false;
    const double before = Openness();
    Direction = std::clamp(Direction, -1, 1);
    Step += Direction;
    if (Direction < 0) {
        // Fully open while the rest value counts down.
        if (Step > 10)
            return false;
        if (Step < 0) {
            Step = 0;
            Direction = 0;
        }
    } else if (Step > 10) {
        Direction = 0;
        Step = Open;
    }
    // The end of the fold silences the element, but only for the panel's own playback, never for
    // another owner's.
    if (Step == 0 && !Element.Path.empty() && ListenOwner == loPanel)
        StopPlayer();
    return Openness() != before;
}

double TListenModel::Openness() const
{
    return std::clamp(Step / 10.0, 0.0, 1.0);
}

void TListenModel::Close()
{
    StopPlayer();
    if (Step > 0) {
        // Skips the waiting time above 10, so the fold begins with the next step.
        Step = 10;
        Direction = -1;
    }
}

void TListenModel::PlayAgain()
{
    TZMPlayer* player = Player ? Player() : nullptr;
    if (!player)
        return;
    if (player->PlayState() == psPaused) {
        player->Resume();
    } else if (!Element.Path.empty()) {
        StopPlayer();
        TMediaFileRec playing = Element;
        playing.ChannelId = 0;
        player->AddAndPlay(playing);
    }
    // Cancels the countdown Pause began; the next Tick chooses the direction from the play state.
    Direction = 0;
}

void TListenModel::Pause()
{
    // A paused panel waits from PausedOpen downwards and then folds, which also stops the paused
    // element.
    Step = PausedOpen;
    Direction = -1;
    if (TZMPlayer* player = Player ? Player() : nullptr)
        player->Pause();
}

void TListenModel::SetHookStart()
{
    if (AddMode != 1)
        return;
    HookStart = Position;
    HookSet = true;
}

TAirBlockPtr TListenModel::AddBlock() const
{
    const int kind = ListenBlockKind(SendMode);
    if (AddMode != 0 || kind < 0 || Element.Path.empty())
        return nullptr;
    return PanelElementBlock(uint16_t(kind), Element);
}

// Cuts the hook between the mark and the current position, in either order. With a length of 200,
// a mark at 30 and the position at 50, Start is 30 and MixOut, counted from the end, is 150. With
// the position at 20 the two swap: Start 20, MixOut 170. When the player is stopped, no end is
// set.
TAirBlockPtr TListenModel::HookBlock() const
{
    if (AddMode != 1 || Element.Path.empty())
        return nullptr;
    TMediaFileRec hook = Element;
    const float length = hook.Mix.Length;
    // The song's own mix points are dropped, since they would not fit the cut; only the length is
    // kept.
    hook.Mix = TMixParams{};
    hook.Mix.Length = length;
    double start = HookSet ? HookStart : 0;
    if (PlayState == psPlaying || PlayState == psPaused) {
        double end = Position;
        if (end < start)
            std::swap(start, end);
        hook.Mix.MixOut = float(std::max(0.0, length - end));
    }
    hook.Mix.Start = float(start);
    hook.Mix.NoAutoMix = true;
    hook.Kind = etHook;
    return PanelElementBlock(abHook, hook);
}

void TListenModel::SeekTo(double seconds)
{
    Dragging = false;
    // Set at once so the slider stays where it was let go until the next Tick reads the player.
    SeekPosition = seconds;
    if (TZMPlayer* player = Player ? Player() : nullptr)
        player->SeekFirst(seconds);
}
