#pragma once

#include <cstdint>
#include <functional>

// Sorts any indexed collection in place without knowing it: the owner gives the number of
// items and two events over 0-based positions. The sort is not stable.
class TZMHeapSort {
public:
    // True when item I belongs after item J in ascending order (I is greater than J).
    using TCompareEvent = std::function<bool(TZMHeapSort& sender, int32_t i, int32_t j)>;
    using TSwapEvent = std::function<void(TZMHeapSort& sender, int32_t i, int32_t j)>;

    int32_t Count = 0;
    TCompareEvent OnCompare;
    TSwapEvent OnSwap;

    // Sorts positions 0 .. Count-1 ascending; nothing when Count < 2 or an event is missing.
    void Sort();
};
