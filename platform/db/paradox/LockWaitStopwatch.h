#pragma once

// Test helper: while it lives, lock waits go by time that moves only when a wait sleeps, so a
// test tells exactly how long the waits took, however busy the machine, and they cost no real
// time. The locks stay real: another process holds them or not.

#include <atomic>
#include <cstdint>

#include "platform/db/paradox/ParadoxTable.h"

class LockWaitStopwatch : public paradox::LockWaitTime {
public:
    LockWaitStopwatch() { paradox::SetLockWaitTime(this); }
    ~LockWaitStopwatch() override { paradox::SetLockWaitTime(nullptr); }
    LockWaitStopwatch(const LockWaitStopwatch&) = delete;
    LockWaitStopwatch& operator=(const LockWaitStopwatch&) = delete;

    int64_t NowNs() override { return waitedNs_.load(); }
    void SleepNs(int64_t ns) override { waitedNs_ += ns; }

    // The time the waits took since the last call, in whole milliseconds.
    int64_t TakeWaitedMs()
    {
        const int64_t waited = waitedNs_.load();
        const int64_t taken = waited - takenNs_;
        takenNs_ = waited;
        return taken / 1000000;
    }

private:
    std::atomic<int64_t> waitedNs_{0};
    int64_t takenNs_ = 0;
};
