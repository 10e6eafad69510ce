#pragma once

// The studio's level meters and their settings: a shown meter takes its stored mask and mode
// (at start and after the settings dialog), and gives back the range the user clicked it to,
// for saving at shut-down.

#include <cstddef>

class TLedMetter;

// The meters, in the order of their settings (and key letters A, R, L, S, M).
enum TIndicatorMeter : size_t { imAphir, imRetrans, imListen, imSynhro, imMixing };

void ApplyIndicator(TLedMetter& meter, TIndicatorMeter which);
void KeepIndicator(const TLedMetter& meter, TIndicatorMeter which);
