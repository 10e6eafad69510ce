#pragma once

// Writes the cue a detector script's sample describes, as a relayed station would send it:
// for each step one tone of the script's tone length made of the middle frequency of each of
// the command's ranges, then the gap's silence ("*" steps are silent). Used by the relay
// source stand-in and to try scripts out.

#include "shared/detector/DetectorDSF.h"

#include <cstdint>
#include <string>
#include <vector>

// Interleaved 16-bit samples of `channels` channels at `rate`; `amplitude` (0..1 of full
// scale) is shared by the frequencies of a step. Empty when the script has no such sample.
std::vector<int16_t> MakeCueTones(const TDetectorDSF& script, const std::string& sample, int rate,
                                  int channels, double amplitude);
