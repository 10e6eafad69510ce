#include "studio/shell/StudioHeap.h"

#include <malloc.h>

void PrepareHeapForLongAir()
{
    // glibc raises its mapping threshold to the largest mapped block freed (up to 32 MB); from
    // then on such blocks (table snapshots and query results that grow with the month's report
    // table and the play history, resampler buffers) are cut from the heap between long-lived
    // data, a grown one does not fit the hole its predecessor left, and the holes stay resident
    // day after day. A fixed threshold keeps every block of this size mapped and hands it back
    // whole when freed. Measured over a week of air with the office's days
    // (tests/DayOfAir_bench.cpp): without it the heap's free part grew from 5 to 13 MB and the
    // resident size by 2 MB a day; with it the free part stays at 4 MB and the resident size
    // grows only with the tables the studio reads.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}
