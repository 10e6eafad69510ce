#pragma once

// The interface thread's timers (the main tick, the on-air panel's tick) never wait long on a
// table another workplace holds: the lock waits of one tick end together within
// TickLockWaitMs, and what a tick gave up is tried again by a later one. A table that stays
// locked is told in the work monitor once it has lasted LockedTellAfterMs. A step that fails
// on a table is tried again a second later and its first failure is told. Nor do they hold a
// table long themselves: the rows one tick writes are as many as TWritePace expects to fit
// TickWriteHoldMs.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/paradox/ParadoxTable.h"
#include "shared/station/LockWaits.h"
#include "studio/shell/StudioMonitor.h"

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
// What the writes of one tick may hold a table for, together: well within the office's wait for
// a table, so that the office never gives a table up for the studio's own writing.
inline constexpr uint64_t TickWriteHoldMs = OfficeLockWaitMs / 5;

// The tables the ticks found locked by another workplace.
class TLockedTables {
public:
    // The tables one tick gave up (file names), at the moment of the clock's tick count.
    void Note(const std::vector<std::string>& givenUp, uint64_t nowMs);
    // Whether the table's lock has been told in its present run.
    bool Told(const std::string& table) const;
    // Where the texts go; the work monitor's system messages, as an alarm, when empty.
    std::function<void(const TMonitorText& text)> Tell;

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

// How many rows a statement may write so that it holds its table no longer than a given time,
// learnt from every statement made before (on the program's clock), each taken as a fixed time
// and a time a row: one that wrote no row (its rows were in the table already) shows the fixed
// time. Growing, it goes by steps: past what the largest statement seen shows for
// sure, at most to twice its rows, so that a misjudged time a row costs one step at most. A
// statement that takes far longer or shorter than expected (the disk got busy, or free again)
// puts the statements before it aside.
class TWritePace {
public:
    // Rows the next statement may write within `ms`, at most `most`: `most` while nothing was
    // learnt (the run's first statement, its start row, teaches it), else 0 when not even one row
    // is expected to fit.
    size_t Rows(size_t most, uint64_t ms) const;
    // A statement of `rows` rows, none or more, held its table for `ms`.
    void Wrote(size_t rows, uint64_t ms);
    // The longest a statement held its table.
    uint64_t LongestMs() const { return longestMs_; }

    // A statement's time: a fixed part and a part a row.
    struct TLine {
        double fixedMs = 0;
        double msPerRow = 0;
    };

private:
    struct TStatement {
        size_t rows = 0;
        uint64_t ms = 0;
    };
    // The statements the pace goes by, the newest last, and the line fitted to them (kept while
    // they are all of one size).
    static constexpr size_t Remembered = 8;
    std::deque<TStatement> recent_;
    std::optional<TLine> line_;
    uint64_t longestMs_ = 0;
};
