#pragma once

#include <cstddef>

// Asks the kernel to back a large buffer with huge pages. The first touch of each 4 KB page
// of fresh memory is a fault, which on a virtual machine is a trip to the host: filling a
// buffer of hundreds of megabytes page by page took seconds there, with huge pages a few
// dozen faults. Only a hint: without huge pages the buffer works all the same. Buffers
// smaller than a huge page are left alone.
void AdviseHugePages(void* data, size_t bytes);
