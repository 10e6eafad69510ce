#pragma once

// The special broadcast mode of a day as the station's exclusion periods give it, and whether
// a special-mode mask (FDenied of minilists, elements and advertising) denies that mode.

#include <cstdint>

#include "platform/rtl/DateTime.h"

// 0 for a normal day; else FMode + 1 of the first period (in table order) that has begun by
// the day's midnight and ends after it.
int ExclusionModeOfDay(TDateTime day);
// Bit `mode` of the mask.
bool ExclusionDenies(int denied, int mode);
