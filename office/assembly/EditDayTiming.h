#pragma once

// The times of an assembly day, computed from the elements' lengths and mix points and each
// hour's meeting parameters: the start and length of every block, the blocks cut by the hour's
// close, where each hour takes over and hands over, and how far it runs over or falls short.

#include "office/assembly/EditDay.h"

// What the computation carries from one hour to the next.
struct TEditDayTimingState {
    double Carry = 0;      // hand-over point of the last hour computed
    double Next = 0;       // where the next hour's content starts
    int16_t LastType = 0;  // type of the block that closed the last hour; 0 for none
    bool SkipMix = true;   // the next element's mix-in is not taken off
};

// Computes one hour from the state and leaves the state for the next one.
void CalculateEditDayHour(TEditDayHour& hour, int index, TEditDayTimingState& state);
// All 24 hours of the open day from the start of the day.
void CalcAllDay();
// The hours from `first` up to, not including, `end`, each from the state the hour before it
// left (hour 0 from the start of the day; the hours before `first` are computed again on the
// way); nothing when `end` is not above `first`.
void Calculate_Hour(int first, int end);
