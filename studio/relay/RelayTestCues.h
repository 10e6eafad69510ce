#pragma once

// Test helpers of the relay: the cue scripts of a relayed station, its start and end samples
// in a sample set, and audio messages as a source's module sends them.

#include "studio/relay/FSample.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The block start and the block end, each a sequence of two-tone steps of 100 ms with 50 ms
// between: the rhythm of a relayed station's cues. The block end must not be taken for the
// block start.
inline const char* const kStartCueScript =
    "[DETECTOR SCRIPT]\nMETHOD=AVERAGE\nPULSE=100\nPAUSE=50\n"
    "[COMMANDS]\nA=1450-1550,2450-2550\nB=1950-2050,3450-3550\n[SAMPLES]\nSTART=A,B,A\n";
inline const char* const kEndCueScript =
    "[DETECTOR SCRIPT]\nMETHOD=AVERAGE\nPULSE=100\nPAUSE=50\n"
    "[COMMANDS]\nA=1450-1550,2450-2550\nB=1950-2050,3450-3550\n[SAMPLES]\nEND=B,A,B\n";

// A block start sample and a block end sample, each a script file.
inline void AddCueSamples(TSamples& set, const std::string& startScript,
                          const std::string& endScript)
{
    TSampleDef start;
    start.Type = stBlockStart;
    start.Name = "Block start";
    start.Path = startScript;
    set.Add(start);
    TSampleDef end = start;
    end.Type = stBlockEnd;
    end.Name = "Block end";
    end.Path = endScript;
    set.Add(end);
}

// An audio message of a source's module: the 22-byte header (rate, 2 channels, 16 bits, both
// levels) and `samples` interleaved values of `pcm` (zeros when none are given).
inline std::vector<uint8_t> RelayAudioMessage(uint32_t rate, double level, const int16_t* pcm,
                                              size_t samples)
{
    std::vector<uint8_t> data(22 + samples * 2, 0);
    std::memcpy(data.data(), &rate, 4);
    data[4] = 2;
    data[5] = 16;
    std::memcpy(data.data() + 6, &level, 8);
    std::memcpy(data.data() + 14, &level, 8);
    if (pcm)
        std::memcpy(data.data() + 22, pcm, samples * 2);
    return data;
}
