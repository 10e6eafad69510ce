#pragma once

// Sound settings for many files at once, and the writers that store a mix block into the
// current row of an element table.

#include <cstdint>

#include "office/mixing/MixShapes.h"
#include "shared/media/MediaFileRec.h"

class TDataSet;

struct TGroupMixSettings {
    uint8_t FadesMode = 0;     // 0 keep, 1 automatic pick, 2 set values, 3 shift values
    TMixShape Shape;           // template of the automatic pick
    TMixParams Change;         // mode 2: values to set (0 keeps); mode 3: signed differences
    bool RemeasureLength = false;
    uint8_t AutoMixMode = 0;   // 0 keep, 1 turn off, 2 turn on
    uint8_t LevelMode = 0;     // 0 keep, 1 set manually, 2 by peak level, 3 by RMS
    float PeakTarget = 0;      // dB: the amplification of mode 1, the target of mode 2
    float RmsTarget = 0;       // dB: the target of mode 3
    int32_t RmsBlock = 30;     // ms, 5..150
};
extern TGroupMixSettings GroupMixSettings;

// Adds the settings' change block to the mix block: times not below 0, volumes within
// 0..100; a difference that rounds to 0 at three decimals changes nothing. True when
// anything changed.
bool ApplyGroupSetMix(TMixParams& mix);
// A block that changes nothing: all zero, start and end volume 100.
void ClearChangeBlock(TMixParams& mix);

// Stores the mix block into the current row (FTime when the length is positive, the cue
// and fade times, volumes, the no-automix flag, FAbort and FHAmplif where the table has
// them). Negative times become 0, in the caller's block too; the fade-out is cut to the
// mix-out.
void WriteMixToTable(TDataSet& table, TMixParams& mix);
// Stores only what the change block changes (times not 0, volumes not 100), and FTime.
void WriteMixChangeToTable(TDataSet& table, const TMixParams& change);
