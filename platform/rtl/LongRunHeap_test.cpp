#include "platform/rtl/LongRunHeap.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A large block freed no longer draws the blocks after it into the heap: a block larger than
// what the heap has free is mapped, and given back whole when freed.
TEST(LongRunHeap, BlocksStayMappedAfterALargerOneIsFreed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's heap";
#endif
    PrepareHeapForLongRun();
    const size_t block =
        std::max<size_t>(size_t{1} << 20, mallinfo2().fordblks + (size_t{1} << 20));
    void* large = std::malloc(2 * block);
    ASSERT_NE(large, nullptr);
    std::memset(large, 1, 2 * block);
    std::free(large);
    const size_t mapped = mallinfo2().hblkhd;
    void* fresh = std::malloc(block);
    ASSERT_NE(fresh, nullptr);
    std::memset(fresh, 1, block);
    EXPECT_GE(mallinfo2().hblkhd, mapped + block);
    std::free(fresh);
    EXPECT_EQ(mallinfo2().hblkhd, mapped);
}

}  // namespace
