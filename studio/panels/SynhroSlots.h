#pragma once

// The sound-bite panel's logic apart from its window: ten slots filled by drops from the
// music library or the file guide, each played on a click as a held overlay over the
// programme, on the on-air or the listen player as "Synhron_Card" says, with the duck depth
// "Synhron_Mute" and the fade "Synhron_Speed". Slots last while the program runs.

#include <array>
#include <functional>
#include <string>

#include "shared/media/MediaFileRec.h"

class TZMPlayer;

inline constexpr int SynhroSlotCount = 10;

// The bite as it is played: kind, no auto-mix, duck depth, fades and start volume.
TMediaFileRec SynhroPlayElement(const TMediaFileRec& slot, int mutePercent, int speedTenths);

class TSynhroSlots {
public:
    // The chosen player (on-air or listen).
    std::function<TZMPlayer*()> Player;
    bool OnListenPlayer = true;
    // The listen player's other users give it up first.
    std::function<void()> ClosePreListen;
    std::function<void()> CloseTransitionEditor;

    std::array<TMediaFileRec, SynhroSlotCount> Slots{};
    int Playing = -1;
    int ChannelId = 0;
    double Length = 0;
    double Position = 0;
    double ShownPosition = 0;
    bool Dragging = false;

    // A dropped element fills the slot as a sound bite.
    bool Fill(int slot, const TMediaFileRec& element);
    // Empties a slot that is not playing.
    bool Clear(int slot);
    // A click on a slot's button: stops the playing bite, and starts the slot unless it was
    // the playing one.
    void Click(int slot);
    void StopPlaying();
    // The 50 ms tick while a bite plays: its state and position; an ended bite is stopped.
    // Left and right levels in dB come back through the arguments.
    void Tick(double& left, double& right);
    // The end of a drag on the position bar.
    void SeekShown();
    // Remaining time of the playing slot, or the play length of another, "%2.2d:%2.2d".
    std::string TimeText(int slot) const;
};
