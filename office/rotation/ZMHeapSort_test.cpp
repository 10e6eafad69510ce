#include "office/rotation/ZMHeapSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Sorts the items and records every event as "c0,1" or "s0,1".
struct TracedSort {
    std::vector<std::string> items;
    std::vector<std::string> trace;

    void Run(bool withCompare = true, bool withSwap = true)
    {
        TZMHeapSort sort;
        sort.Count = static_cast<int32_t>(items.size());
        if (withCompare)
            sort.OnCompare = [this](TZMHeapSort&, int32_t i, int32_t j) {
                trace.push_back("c" + std::to_string(i) + "," + std::to_string(j));
                return items[static_cast<size_t>(i)] > items[static_cast<size_t>(j)];
            };
        if (withSwap)
            sort.OnSwap = [this](TZMHeapSort&, int32_t i, int32_t j) {
                trace.push_back("s" + std::to_string(i) + "," + std::to_string(j));
                std::swap(items[static_cast<size_t>(i)], items[static_cast<size_t>(j)]);
            };
        sort.Sort();
    }
};

TEST(ZMHeapSort, TwoItemsTraceTheBuildAndTakeOutPhases)
{
    struct Case {
        std::vector<std::string> items;
        std::vector<std::string> trace;
    };
    const Case cases[] = {
        {{"a", "b"}, {"c0,1", "s0,1", "s1,0"}},  // ascending: swapped up, then taken out
        {{"b", "a"}, {"c0,1", "s1,0"}},          // descending: already a heap
    };
    for (const Case& c : cases) {
        TracedSort t{c.items, {}};
        t.Run();
        EXPECT_EQ(t.trace, c.trace);
        EXPECT_EQ(t.items, (std::vector<std::string>{"a", "b"}));
    }
}

TEST(ZMHeapSort, NothingHappensWithFewerThanTwoItemsOrAMissingEvent)
{
    for (size_t n : {0u, 1u}) {
        TracedSort t{std::vector<std::string>(n, "x"), {}};
        t.Run();
        EXPECT_TRUE(t.trace.empty());
    }
    TracedSort noCompare{{"b", "a"}, {}};
    noCompare.Run(false, true);
    EXPECT_TRUE(noCompare.trace.empty());
    TracedSort noSwap{{"b", "a"}, {}};
    noSwap.Run(true, false);
    EXPECT_TRUE(noSwap.trace.empty());
}

TEST(ZMHeapSort, ThreeItemsFollowTheSiftDownSteps)
{
    // c, a, b: the build keeps c on top (c0,1 and c0,2 are true); the take-out swaps the last
    // item with the top, which then stays above its only child in the two-item heap.
    TracedSort t{{"c", "a", "b"}, {}};
    t.Run();
    EXPECT_EQ(t.trace, (std::vector<std::string>{"c0,1", "c0,2", "s2,0", "c0,1", "s1,0"}));
    EXPECT_EQ(t.items, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ZMHeapSort, SortsStringsAscending)
{
    std::mt19937 random(7);
    for (int n : {2, 3, 10, 257}) {
        TracedSort t;
        for (int i = 0; i < n; ++i)
            t.items.push_back(std::to_string(random() % 50));
        std::vector<std::string> expected = t.items;
        std::sort(expected.begin(), expected.end());
        t.Run();
        EXPECT_EQ(t.items, expected) << n;
    }
}

}  // namespace
