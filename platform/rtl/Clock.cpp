/*
 * Gives the programs one replaceable source of time. GetTickCount and Sleep go through
 * CurrentClock, which answers with the installed clock or, while none is installed, the system's.
 * A ManualClock derives its date from its tick count, so advancing it moves both together.
 */
#include "platform/rtl/Clock.h"

#include "platform/rtl/DateTime.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

uint64_t SystemClock::TickMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

double SystemClock::NowDateTime()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_year counts from 1900 and tm_mon from 0; a leap second, reported as 60, is held at 59.
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)
        + EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                     static_cast<int>(ms));
}

void SystemClock::SleepMs(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

ManualClock::ManualClock() : ManualClock(EncodeDate(2024, 1, 1)) {}

ManualClock::ManualClock(double now) : base_(now) {}

double ManualClock::NowDateTime()
{
    return base_ + static_cast<double>(tick_ - baseTick_) / MSecsPerDay;
}

void ManualClock::Advance(uint64_t ms)
{
    tick_ += ms;
}

// Moves the date but not the ticks: set at tick 5000, the date counts on from there, and
// Advance(1000) adds one second.
void ManualClock::SetNow(double now)
{
    base_ = now;
    baseTick_ = tick_;
}

namespace {

SystemClock& TheSystemClock()
{
    static SystemClock clock;
    return clock;
}

// Audio pumps may read the clock from their own thread; the pointer itself is atomic.
std::atomic<Clock*> current{nullptr};

} // namespace

Clock& CurrentClock()
{
    Clock* clock = current.load(std::memory_order_acquire);
    return clock ? *clock : TheSystemClock();
}

void SetCurrentClock(Clock* clock)
{
    current.store(clock, std::memory_order_release);
}

// Nested scopes must end in reverse order, as each puts back the clock it found; the clock is not
// owned and must outlive the scope.
ScopedClock::ScopedClock(Clock& clock) : previous_(current.load(std::memory_order_acquire))
{
    SetCurrentClock(&clock);
}

ScopedClock::~ScopedClock()
{
    SetCurrentClock(previous_);
}

uint32_t GetTickCount()
{
    // The narrowed count wraps to 0 after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(CurrentClock().TickMs());
}

void Sleep(uint32_t ms)
{
    CurrentClock().SleepMs(ms);
}
