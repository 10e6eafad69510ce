#pragma once

// The interface thread's timers (the main tick, the on-air panel's tick) never wait long on a
// table another workplace holds: the lock waits of one tick end together within
// TickLockWaitMs, and what a tick gave up is tried again by a later one. A table that stays
// locked is told in the work monitor once it has lasted LockedTellAfterMs. A step that fails
// on a table is tried again a second later and its first failure is told.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/db/paradox/ParadoxTable.h"

// All lock waits of one tick together: half of the main tick's 20 ms.
inline constexpr int TickLockWaitMs = 10;
// All lock waits of the studio's close together: it ends within seconds, whoever holds a table.
inline constexpr int CloseLockWaitMs = 2000;
// A table given up for this long is told.
inline constexpr uint64_t LockedTellAfterMs = 5000;
// A table no tick gave up for this long counts as free again.
inline constexpr uint64_t LockedFreeAfterMs = 10000;
// A step that failed on a table is tried again after this long.
inline constexpr uint64_t StepRetryMs = 1000;

// The tables the ticks found locked by another workplace.
class TLockedTables {
public:
    // The tables one tick gave up (file names), at the moment of the clock's tick count.
    void Note(const std::vector<std::string>& givenUp, uint64_t nowMs);
    // Whether the table's lock has been told in its present run.
    bool Told(const std::string& table) const;
    // Where the texts go; the work monitor's system messages, as an alarm, when empty.
    std::function<void(const std::string& text)> Tell;

private:
    struct TRun {
        uint64_t First = 0;
        uint64_t Last = 0;
        bool Told = false;
    };
    std::map<std::string, TRun> runs_;
};
TLockedTables& StudioLockedTables();

// One tick of an interface timer: its lock waits are bounded, and the tables it gave up go to
// StudioLockedTables when it ends.
class TTickTableWaits {
public:
    TTickTableWaits() : budget_(TickLockWaitMs) {}
    ~TTickTableWaits();
    TTickTableWaits(const TTickTableWaits&) = delete;
    TTickTableWaits& operator=(const TTickTableWaits&) = delete;

private:
    paradox::LockWaitBudget budget_;
};

// A step of the air that may fail on a table (read an hour's clock, make the hour's fill-up):
// after a failure it is due again StepRetryMs later; the first failure of a run is told with
// its reason, and so is the success that ends the run.
class TRetryStep {
public:
    // `what` names the step in the texts ("Клок часа 10").
    explicit TRetryStep(std::string what) : what_(std::move(what)) {}

    bool Due(uint64_t nowMs) const { return !failing_ || nowMs >= retryAtMs_; }
    bool Failing() const { return failing_; }
    void Failed(const std::exception& reason, uint64_t nowMs);
    void Succeeded();
    // Names the step anew (the next hour's clock); a run under way stays.
    void Rename(std::string what) { what_ = std::move(what); }

private:
    std::string what_;
    bool failing_ = false;
    uint64_t retryAtMs_ = 0;
};
