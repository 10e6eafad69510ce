/*
 * Checks the queue's order, capacity, id look-ups and rewrites, first on a single thread and then
 * with a real player thread racing the caller. Each block is filled with one repeated sample
 * value, so a sample read back tells which block, and which version of it, was played. The vectors
 * own the audio and must outlive the queue's use of them, since Write stores only the pointer.
 */
#include "platform/audio/BlockQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

std::vector<int16_t> Filled(size_t samples, int16_t value)
{
    return std::vector<int16_t>(samples, value);
}

uint8_t* Bytes(std::vector<int16_t>& v)
{
    return reinterpret_cast<uint8_t*>(v.data());
}

TEST(BlockQueue, PlaysInOrderAndReportsPlayedBlocksOnce)
{
    BlockQueue queue(4);
    auto a = Filled(4, 1), b = Filled(4, 2), c = Filled(4, 3), d = Filled(4, 4), e = Filled(4, 5);
    EXPECT_TRUE(queue.Write(1, Bytes(a), 8));
    EXPECT_TRUE(queue.Write(2, Bytes(b), 8));
    EXPECT_TRUE(queue.Write(3, Bytes(c), 8));
    EXPECT_TRUE(queue.Write(4, Bytes(d), 8));
    EXPECT_FALSE(queue.Write(5, Bytes(e), 8)) << "full";
    EXPECT_EQ(queue.PlayingId(), 0) << "nothing begun yet";

    // 12 bytes are six samples: all four of block 1 and the first two of block 2, which leaves
    // block 2 playing.
    int16_t out[6] = {};
    EXPECT_EQ(queue.Play(reinterpret_cast<uint8_t*>(out), 12), 12u);
    EXPECT_EQ(out[3], 1);
    EXPECT_EQ(out[4], 2);
    EXPECT_EQ(queue.PlayingId(), 2);
    std::vector<int> played;
    queue.TakePlayed([&](int id, const uint8_t*, uint32_t) { played.push_back(id); });
    EXPECT_EQ(played, std::vector<int>{1});
    EXPECT_TRUE(queue.Write(5, Bytes(e), 8)) << "room again once block 1 was reported";

    auto fresh = Filled(4, 9);
    EXPECT_FALSE(queue.Rewrite(2, Bytes(fresh), 8)) << "block 2 is playing";
    EXPECT_TRUE(queue.Rewrite(3, Bytes(fresh), 8));
    // Room for 32 bytes, but only 28 are left: 4 of block 2, then 8 each of blocks 3, 4 and 5. So
    // samples 0-1 are block 2, 2-5 the rewritten block 3, 6-9 block 4 and 10-13 block 5.
    int16_t rest[16] = {};
    EXPECT_EQ(queue.Play(reinterpret_cast<uint8_t*>(rest), 32), 28u) << "the queue ran dry";
    EXPECT_EQ(rest[1], 2);
    EXPECT_EQ(rest[2], 9);
    EXPECT_EQ(rest[9], 4);
    EXPECT_EQ(rest[10], 5);
    played.clear();
    queue.TakePlayed([&](int id, const uint8_t*, uint32_t) { played.push_back(id); });
    EXPECT_EQ(played, (std::vector<int>{2, 3, 4, 5}));

    // Id 6 stays the highest id after Clear, so Contains gets past its shortcut and must find the
    // range empty.
    EXPECT_TRUE(queue.Write(6, Bytes(a), 8));
    queue.Clear();
    EXPECT_EQ(queue.Play(reinterpret_cast<uint8_t*>(out), 8), 0u);
    EXPECT_FALSE(queue.Contains(6));
}

// Ids need not rise: a lower id written after higher ones is found as well, and a rewrite
// reaches it.
TEST(BlockQueue, FindsQueuedIdsInAnyOrder)
{
    BlockQueue queue(8);
    auto a = Filled(4, 1), b = Filled(4, 2), c = Filled(4, 3);
    EXPECT_FALSE(queue.Contains(1)) << "nothing written yet";
    ASSERT_TRUE(queue.Write(7, Bytes(a), 8));
    ASSERT_TRUE(queue.Write(3, Bytes(b), 8));
    EXPECT_TRUE(queue.Contains(7));
    EXPECT_TRUE(queue.Contains(3));
    // 5 lies below the highest id, 7, so the slots are walked; 8 lies above it and is refused
    // without a walk.
    EXPECT_FALSE(queue.Contains(5));
    EXPECT_FALSE(queue.Contains(8));
    EXPECT_TRUE(queue.Rewrite(3, Bytes(c), 8));
    int16_t out[8] = {};
    EXPECT_EQ(queue.Play(reinterpret_cast<uint8_t*>(out), 16), 16u);
    EXPECT_EQ(out[4], 3) << "the rewritten block plays second";
}

// A sound card's thread plays while the caller rewrites queued blocks: every played block is
// wholly its old or wholly its new audio, never a mix of both.
TEST(BlockQueue, RewriteNeverTearsABlockTheOtherThreadPlays)
{
    constexpr int kBlocks = 20000;
    constexpr size_t kSamples = 200;
    BlockQueue queue(64);
    std::vector<std::vector<int16_t>> blocks(kBlocks);
    // Values run from 1 to 20000, so they are positive and fit int16_t; a rewrite uses the negated
    // value, and the sign tells old audio from new.
    for (int k = 0; k < kBlocks; ++k)
        blocks[static_cast<size_t>(k)] = Filled(kSamples, static_cast<int16_t>(k % 30000 + 1));

    std::vector<int16_t> heard(static_cast<size_t>(kBlocks) * kSamples);
    std::thread player([&] {
        size_t done = 0;
        auto* dest = reinterpret_cast<uint8_t*>(heard.data());
        size_t total = heard.size() * 2;
        while (done < total) {
            // 333 is odd and smaller than a 400-byte block, so pieces end inside blocks and even
            // inside samples.
            size_t ask = std::min<size_t>(333, total - done);   // callbacks cut across blocks
            // Play may return less, even 0, when the queue is empty or a rewrite holds the block;
            // the loop then asks again from the same place.
            done += queue.Play(dest + done, static_cast<uint32_t>(ask));
        }
    });

    int written = 0, rewrites = 0;
    std::vector<int16_t> fresh(kSamples);
    while (written < kBlocks) {
        // A full queue leaves written unchanged, so the same block is tried again after TakePlayed
        // has freed slots.
        if (queue.Write(written + 1, Bytes(blocks[static_cast<size_t>(written)]), kSamples * 2))
            ++written;
        queue.TakePlayed([](int, const uint8_t*, uint32_t) {});
        // With written at 20 this gives 14, and block 14 is filled with -14. The same target comes
        // up for written 14 to 20, so it may be rewritten repeatedly or be refused once begun.
        int target = written - (written % 7);   // some recently queued block
        if (target >= 1) {
            std::fill(fresh.begin(), fresh.end(), static_cast<int16_t>(-(((target - 1) % 30000) + 1)));
            if (queue.Rewrite(target, Bytes(fresh), kSamples * 2))
                ++rewrites;
        }
    }
    // heard may be read only after the player has finished; it can drain the last blocks without
    // further TakePlayed calls.
    player.join();

    for (int k = 0; k < kBlocks; ++k) {
        const int16_t* b = heard.data() + static_cast<size_t>(k) * kSamples;
        auto v = static_cast<int16_t>(k % 30000 + 1);
        ASSERT_TRUE(b[0] == v || b[0] == -v) << "block " << k;
        for (size_t i = 1; i < kSamples; ++i)
            ASSERT_EQ(b[i], b[0]) << "block " << k << " is torn";
    }
    // Without one successful rewrite the checks above would pass without having tested anything.
    EXPECT_GT(rewrites, 0);
}

}  // namespace
