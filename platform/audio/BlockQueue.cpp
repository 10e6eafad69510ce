/*
 * Passes audio blocks from one caller to one player through a fixed ring of slots. The counters
 * keep taken_ <= playing_ <= written_, and a counter modulo the capacity picks the slot. Write
 * advances written_, playback advances playing_, and TakePlayed advances taken_, which frees the
 * slot. Slots hold pointers, so a buffer must stay alive until its block is reported or cleared.
 */
#include "platform/audio/BlockQueue.h"

#include <algorithm>
#include <cstring>

BlockQueue::BlockQueue(uint32_t capacity) : slots_(new Slot[capacity]), capacity_(capacity) {}

bool BlockQueue::Write(int id, uint8_t* data, uint32_t bytes)
{
    uint64_t index = written_.load(std::memory_order_relaxed);
    // Measured against taken_, so played blocks keep their slots until TakePlayed reports them.
    if (index - taken_ >= capacity_)
        return false;
    Slot& slot = slots_[index % capacity_];
    slot.id = id;
    slot.data = data;
    slot.bytes = bytes;
    slot.state.store(kQueued, std::memory_order_relaxed);
    highestId_ = std::max(highestId_, id);
    // The release publishes the slot's plain fields; the player reads them after an acquire load
    // of written_.
    written_.store(index + 1, std::memory_order_release);
    return true;
}

// Walks from the oldest untaken slot, so blocks playing or played but not yet taken match too, and
// the oldest of equal ids wins.
BlockQueue::Slot* BlockQueue::FindQueued(int id) const
{
    if (id > highestId_)
        return nullptr;
    uint64_t end = written_.load(std::memory_order_relaxed);
    for (uint64_t i = taken_; i < end; ++i) {
        Slot& slot = slots_[i % capacity_];
        if (slot.id == id)
            return &slot;
    }
    return nullptr;
}

bool BlockQueue::Contains(int id) const
{
    return FindQueued(id) != nullptr;
}

bool BlockQueue::Rewrite(int id, const uint8_t* data, uint32_t bytes)
{
    Slot* slot = FindQueued(id);
    if (!slot || slot->bytes != bytes)
        return false;
    int expected = kQueued;
    // Taking the block from "queued" is what keeps the player off it while it is copied, and
    // what refuses a block the player has already begun.
    if (!slot->state.compare_exchange_strong(expected, kRewriting, std::memory_order_acq_rel))
        return false;
    std::memcpy(slot->data, data, bytes);
    slot->state.store(kQueued, std::memory_order_release);
    return true;
}

int BlockQueue::PlayingId() const
{
    uint64_t index = playing_.load(std::memory_order_acquire);
    // 0 also covers a next block that is still queued or being rewritten.
    if (index == written_.load(std::memory_order_relaxed))
        return 0;
    const Slot& slot = slots_[index % capacity_];
    return slot.state.load(std::memory_order_acquire) == kPlaying ? slot.id : 0;
}

void BlockQueue::Clear()
{
    uint64_t end = written_.load(std::memory_order_relaxed);
    for (uint64_t i = taken_; i < end; ++i)
        slots_[i % capacity_].state.store(kEmpty, std::memory_order_relaxed);
    // Dropped blocks count as taken, so TakePlayed does not report them.
    taken_ = end;
    // Otherwise the next block would start partway in.
    offset_ = 0;
    playing_.store(end, std::memory_order_release);
}

uint32_t BlockQueue::Play(uint8_t* dest, uint32_t bytes)
{
    uint32_t done = 0;
    return PlayInto(bytes, [&](const uint8_t* data, uint32_t n) {
        std::memcpy(dest + done, data, n);
        done += n;
    });
}
