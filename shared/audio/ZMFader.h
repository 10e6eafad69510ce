#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

// Moves one value linearly from where it is to a target over a given time, stepped by a
// timer of its own every 10 ms, and reports every step. The studio's hour clock fades its
// relay and its sound bites with it; it is not part of the mixing player.
class TZMFader {
public:
    using ValueEvent = std::function<void(TZMFader& fader, double value)>;

    TZMFader();
    ~TZMFader();
    TZMFader(const TZMFader&) = delete;
    TZMFader& operator=(const TZMFader&) = delete;

    // The value at once, without events.
    void SetValue(double value);
    // OnStart, one step at once, then a step every 10 ms until the target is reached. A time
    // not above 0, above a day, or a target already held, jumps at once.
    void FadeTo(double seconds, double target);
    void SetRunning(bool running);
    bool Running() const { return running_; }
    double Value() const { return current_; }
    double Target() const { return target_; }
    // One timer step (the timer calls it; tests on the manual clock too).
    void Tick();

    ValueEvent OnValue;
    ValueEvent OnFinish;
    ValueEvent OnStart;

private:
    void Step();
    // The 32-bit system tick made 64-bit: 2^32 added every time it went backwards.
    int64_t Now();

    bool running_ = false;
    std::unique_ptr<QTimer> timer_;
    double target_ = 0;
    double start_ = 0;
    double current_ = 0;
    int64_t startTick_ = 0;
    int64_t endTick_ = 0;
    int64_t wraps_ = 0;
    uint32_t lastTick_ = 0;
};
