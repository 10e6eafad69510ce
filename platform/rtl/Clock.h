#pragma once

#include <cstdint>

// One clock for all time in the programs: the millisecond tick, the wall time and sleeping.
// Programs run on the system clock; tests install a ManualClock and advance it, so that
// time-driven code runs deterministically and without real waiting.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds from an arbitrary start; never goes backwards.
    virtual uint64_t TickMs() = 0;
    // Local wall time as a TDateTime (days since 30.12.1899).
    virtual double NowDateTime() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
};

class SystemClock : public Clock {
public:
    uint64_t TickMs() override;
    double NowDateTime() override;
    void SleepMs(uint32_t ms) override;
};

// Time stands still until the test moves it. Tick and wall time move together.
class ManualClock : public Clock {
public:
    // Starts at 01.01.2024 00:00:00 with the tick at 0.
    ManualClock();
    explicit ManualClock(double now);

    uint64_t TickMs() override { return tick_; }
    double NowDateTime() override;
    void SleepMs(uint32_t ms) override { Advance(ms); }

    void Advance(uint64_t ms);
    // Sets the wall time; the tick is left where it is (it never goes backwards).
    void SetNow(double now);

private:
    uint64_t tick_ = 0;
    double base_ = 0;           // wall time when tick_ was baseTick_
    uint64_t baseTick_ = 0;
};

// The clock everything reads now. Never null.
Clock& CurrentClock();
// nullptr puts the system clock back.
void SetCurrentClock(Clock* clock);

// Installs a clock for the lifetime of the object, then puts back the previous one.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

// The 32-bit millisecond tick of the current clock; wraps after about 49.7 days as the
// original's did, so callers compare differences, not values.
uint32_t GetTickCount();
void Sleep(uint32_t ms);
