/*
 * Checks the pool by setting the heap's totals against its mapped bytes, by asking for a piece
 * larger than the first block, and by changing a text after it was kept.
 */
#include "platform/rtl/MappedPool.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <string>

namespace {

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // Blocks that malloc maps by itself count in hblkhd, not in uordblks, so a large one shows
    // only in the sum.
    return info.uordblks + info.hblkhd;
}

TEST(MappedPool, PiecesComeFromBlocksOutsideTheHeapAndGoBackWhole)
{
    TMappedPool pool(64 * 1024);
    const size_t before = HeapInUse();
    std::pmr::vector<std::pmr::vector<int64_t>> lists(&pool);
    for (int n = 0; n < 2000; ++n)
        lists.emplace_back(100, n);  // the inner lists take the pool too
    EXPECT_EQ(lists[1999][99], 1999);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lists[7].data()) % alignof(int64_t), 0u);
    // The pool's own list of blocks is all it takes from the heap.
    EXPECT_LT(HeapInUse(), before + 16 * 1024);
    // The inner lists' numbers alone take 2000 * 100 * 8 = 1600000 bytes.
    EXPECT_GE(pool.MappedBytes(), 2000 * 100 * sizeof(int64_t));
    DropPooled(lists);
    pool.Release();
    EXPECT_EQ(pool.MappedBytes(), 0u);
    // Used again after its release.
    std::pmr::vector<char> again(100, 'x', &pool);
    EXPECT_EQ(again[99], 'x');
}

TEST(MappedPool, APieceLargerThanABlockHasABlockOfItsOwn)
{
    TMappedPool pool(64 * 1024);
    void* small = pool.allocate(100, 16);
    void* large = pool.allocate(1 << 20, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % 64, 0u);
    EXPECT_NE(small, large);
    EXPECT_GE(pool.MappedBytes(), size_t{(1 << 20) + 64 * 1024});
    static_cast<char*>(large)[(1 << 20) - 1] = 1;
}

TEST(MappedPool, KeepsCopiesOfTexts)
{
    TMappedPool pool;
    std::string text = "\\МУЗЫКА\\ПЕСНЯ.MP3";
    const std::string_view kept = pool.Keep(text);
    // The length stays the same, so the string's buffer is overwritten in place and a mere view of
    // it would show question marks.
    text.assign(text.size(), '?');
    EXPECT_EQ(kept, "\\МУЗЫКА\\ПЕСНЯ.MP3");
    EXPECT_TRUE(pool.Keep("").empty());
}

}  // namespace
