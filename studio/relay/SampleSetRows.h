#pragma once

// The rows of the detector's sample set: the samples assigned to a block shape, or, when no
// shape is current, to the clock of the current hour (tables SetSampl and Samples).

#include "studio/relay/FSample.h"

#include <string>

// Adds the set's samples to the set. `shape` empty: the clock's set named by `clockName`.
// Sample paths are the Samples folder (without its trailing backslash) and FPath, upper-cased.
void Load_Samples(TSamples& set, const std::string& clockName, const std::string& samplesFolder);
