#pragma once

// The transition editor over the running broadcast: the elements are copied from the on-air
// model (the element playing, the rest of the block on air, the queued blocks), edited on the
// listen player, and the changed mix blocks are written back to the model and to the channels
// the on-air player has already opened, so that a waiting element starts at its new point.

#include <functional>
#include <vector>

#include "shared/editors/F_ZM3Tracker.h"

class TZMPlayer;

// What the editor reads and writes of the broadcast.
struct TAirModelAccess {
    // The element lists: first the block on air's (null when there is none), then every
    // queued block's, in queue order.
    std::function<std::vector<std::vector<TMediaFileRec>*>()> Blocks;
    TZMPlayer* AirPlayer = nullptr;
    std::function<void()> MarkViewChanged;
};

class TAirTransitions {
public:
    explicit TAirTransitions(TAirModelAccess air) : air_(std::move(air)) {}

    // The tracks from a queue row (−1: the element on air) on, `count` at most, commands
    // passed over; false when there is none.
    bool Fill(int row, int count);
    // The editor's next item: the item it hands back is written to the model; the tracks move
    // one element on. 0 moved, 1 no further element, 3 the last track is no longer in the model.
    int NextItem(TMediaFileRec& item);
    // The track's mix block goes to the element with its id, and to its channel when it has one.
    void WriteBack(const TMediaFileRec& track);

    std::vector<TMediaFileRec> Tracks;

private:
    bool PlayingItem(TMediaFileRec& item) const;

    TAirModelAccess air_;
};

// The listen player is shared by the pre-listen panel, the sound bites and the editor: the
// studio says who holds it and hands it over.
struct TListenHandover {
    // Another user (a sound bite on the listen card) holds it: the editor does not open.
    std::function<bool()> Busy;
    // The editor takes it (the pre-listen panel closes first).
    std::function<void()> Take;
    // The editor gave it back, saved or not.
    std::function<void()> Release;
};

// Opens the editor on the broadcast's elements, played on the listen player and never on air;
// nothing while an editor is open or the listen player is busy. True when the user saved and
// the changes were written back.
bool OpenAirTransitionEditor(int row, int count, const TAirModelAccess& air, TZMPlayer& listen,
                             const TTransitionSettings& settings,
                             const TListenHandover& handover = {});
// Closes the open editor without saving (a sound bite wants the listen player).
void CloseAirTransitionEditor();
