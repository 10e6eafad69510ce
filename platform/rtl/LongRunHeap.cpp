#include "platform/rtl/LongRunHeap.h"

#include <malloc.h>

void PrepareHeapForLongRun()
{
    // glibc raises its mapping threshold to the largest mapped block freed (up to 32 MB); from
    // then on such blocks (table snapshots and query results that grow with the month's report
    // table, the play list and the history, resampler buffers) are cut from the heap between
    // long-lived data, a grown one does not fit the hole its predecessor left, and the holes
    // stay resident day after day. A fixed threshold keeps every block of this size mapped and
    // hands it back whole when freed. Measured over ten days of air with the office's days in
    // the same process (tests/DayOfAir_bench.cpp): the resident size grows 0.6 to 0.7 MB a day,
    // about as the tables the studio reads (0.5 MB a day), and the heap's free part stays
    // between 6 and 10 MB.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}
