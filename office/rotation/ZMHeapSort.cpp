/*
 * Sorts in two phases: items are sifted up one by one into a heap with the greatest on top, then
 * the top is swapped behind the shrinking heap and the new top sifted down.
 */
#include "office/rotation/ZMHeapSort.h"

void TZMHeapSort::Sort()
{
    if (Count < 2 || !OnCompare || !OnSwap)
        return;
    // Heap positions count from 1: heap position k is item k - 1.
    for (int32_t k = 2; k <= Count; ++k) {
        int32_t a = k;
        while (a != 1) {
            const int32_t p = a / 2;
            if (OnCompare(*this, p - 1, a - 1))
                break;
            OnSwap(*this, p - 1, a - 1);
            a = p;
        }
    }
    for (int32_t j = Count - 1; j >= 1; --j) {
        OnSwap(*this, j, 0);
        int32_t a = 1;
        for (;;) {
            int32_t b = 2 * a;
            if (b > j)
                break;
            // With b equal to j there is no right child to compare.
            if (b < j && OnCompare(*this, b, b - 1))
                ++b;
            if (OnCompare(*this, a - 1, b - 1))
                break;
            OnSwap(*this, b - 1, a - 1);
            a = b;
        }
    }
}
