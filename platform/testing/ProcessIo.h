#pragma once

#include <cstdint>

// Bytes this process has read through read(2) and its kind so far; -1 where the kernel does
// not tell. A test that a file is read only in part compares it before and after.
int64_t BytesReadByProcess();
