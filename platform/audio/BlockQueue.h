#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// The queue of blocks between the caller (who writes, rewrites, polls and resets) and the
// player of the blocks (a sound card's callback thread, or the caller itself for the clock
// devices). The player side never blocks, allocates or locks: a block moves queued ->
// playing -> played by atomic steps, and a rewrite holds a block only while it copies it;
// the player spins a bounded moment for that copy, and when it is not done by then plays
// silence for that callback and counts a miss.
class BlockQueue {
public:
    explicit BlockQueue(uint32_t capacity = 1024);

    // Caller side. Write fails (false) when the queue is full.
    bool Write(int id, uint8_t* data, uint32_t bytes);
    bool Rewrite(int id, const uint8_t* data, uint32_t bytes);
    // Played blocks, oldest first, each once; the caller may free them afterwards.
    template <typename F>
    void TakePlayed(F&& onBlock);
    int PlayingId() const;
    bool Contains(int id) const;
    // No block is queued or playing (played ones may still wait to be taken).
    bool IsEmpty() const { return playing_.load(std::memory_order_acquire) == written_.load(std::memory_order_relaxed); }
    // Only while the player side is not running (stream stopped, or the caller is the player).
    void Clear();

    // Player side: fills up to bytes of dest from the queue and returns how many it filled;
    // less than asked means the queue ran dry (or a rewrite held the next block).
    uint32_t Play(uint8_t* dest, uint32_t bytes);
    // Like Play, but hands out the queued memory itself, block piece by block piece.
    template <typename F>
    uint32_t PlayInto(uint32_t bytes, F&& sink);

    uint64_t Misses() const { return misses_.load(std::memory_order_relaxed); }

private:
    enum State : int { kEmpty, kQueued, kRewriting, kPlaying, kPlayed };
    struct Slot {
        int id = 0;
        uint8_t* data = nullptr;
        uint32_t bytes = 0;
        std::atomic<int> state{kEmpty};
    };

    Slot* FindQueued(int id) const;
    // Marks the slot playing. A rewrite holds a block only for one copy of a few kilobytes,
    // so the player may wait that long (a bounded spin, no lock, no sleep) before it gives up.
    static bool Begin(Slot& slot)
    {
        for (int spin = 0; spin < 20000; ++spin) {
            int expected = kQueued;
            if (slot.state.compare_exchange_weak(expected, kPlaying, std::memory_order_acq_rel))
                return true;
            if (expected != kQueued && expected != kRewriting)
                return false;
        }
        return false;
    }

    std::unique_ptr<Slot[]> slots_;
    uint32_t capacity_;
    std::atomic<uint64_t> written_{0};   // slots handed out (caller)
    std::atomic<uint64_t> playing_{0};   // slot the player is on (player)
    uint32_t offset_ = 0;                // bytes of that slot already played (player)
    uint64_t taken_ = 0;                 // slots reported played (caller)
    // The highest id ever written (caller): an id above it is in no slot, and the output
    // devices write ever higher ids, so most look-ups end here without walking the queue.
    int highestId_ = std::numeric_limits<int>::min();
    std::atomic<uint64_t> misses_{0};
};

template <typename F>
void BlockQueue::TakePlayed(F&& onBlock)
{
    while (taken_ < playing_.load(std::memory_order_acquire)) {
        Slot& slot = slots_[taken_ % capacity_];
        onBlock(slot.id, slot.data, slot.bytes);
        slot.state.store(kEmpty, std::memory_order_release);
        ++taken_;
    }
}

template <typename F>
uint32_t BlockQueue::PlayInto(uint32_t bytes, F&& sink)
{
    uint32_t done = 0;
    while (done < bytes) {
        uint64_t index = playing_.load(std::memory_order_relaxed);
        if (index == written_.load(std::memory_order_acquire))
            break;
        Slot& slot = slots_[index % capacity_];
        if (offset_ == 0 && !Begin(slot)) {
            misses_.fetch_add(1, std::memory_order_relaxed);
            break;
        }
        uint32_t n = slot.bytes - offset_;
        if (n > bytes - done)
            n = bytes - done;
        sink(slot.data + offset_, n);
        offset_ += n;
        done += n;
        if (offset_ == slot.bytes) {
            offset_ = 0;
            slot.state.store(kPlayed, std::memory_order_release);
            playing_.store(index + 1, std::memory_order_release);
        }
    }
    return done;
}
