#pragma once

// The default fades a new element receives. The stored defaults live with the mix editing
// windows, which sit above the library: the program hands their reader in at start.

#include <functional>
#include <optional>

#include "shared/media/MediaFileRec.h"

// Gives the stored default mix block of an element type, or nothing when the type has none
// (or the defaults cannot be read).
using TDefaultMixSource = std::function<std::optional<TMixParams>(int type)>;
void SetDefaultMixSource(TDefaultMixSource source);

// Keeps the block's length and zeroes every other field, then takes start, fade-in,
// fade-out, mix-out, abort, start and end volume and the no-automix flag from the stored
// defaults of the type (1024 counts as 10). A type without stored defaults keeps zeros but
// for an abort fade of 1 s.
void LoadDefaultMix(int type, TMixParams& mix);
