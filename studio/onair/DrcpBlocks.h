#pragma once

// A relay source's DRCP record applied to the first queued advertising or information block:
// the head station's block length becomes the block's target, taking the following block's
// length too when the local fill-up could not close the gap, and the block is filled again
// until the fill closes it or no length is left to take.

#include <cstdint>

#include "studio/onair/AirBlocks.h"
#include "studio/shell/StudioOutput.h"

class TBlockFillUp;

struct TDrcpSettings {
    int32_t MinTimeMs = 1000;   // shorter blocks are dropped
    bool UseShortAlgo = false;  // the lengths of the blocks after it are not taken
};

// Whether the block's fill-up can close a gap of `gapMs` with one song.
bool CanGetAdvOneSong(const TAirBlock& block, int32_t gapMs);
// Applies the record to the queued block at `index`; false when not applied (no block, or a
// block shorter than the minimum, which is deleted). The record's lengths move on as the
// block takes the next block's length.
bool SetDrcp(TAirBlockQueue& queue, int index, TDrcpRecord& record, const TDrcpSettings& settings);
// The whole receiver: the record applied to the first queued advertising, information or
// command block and the block filled, taking Over and then Extr while the fill fails. True
// when a block took the record.
bool ApplyDrcpRecord(TAirBlockQueue& queue, TBlockFillUp& fill, TDrcpRecord record,
                     const TDrcpSettings& settings);
