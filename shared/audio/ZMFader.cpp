/*
 * Fades a value along a straight line by the clock, not by counting timer ticks, so a late tick
 * makes a coarser step but not a longer fade. FadeTo fixes the start and end ticks and takes the
 * first step itself; the timer then calls Tick until Step reaches the target.
 */
#include "shared/audio/ZMFader.h"

#include <QTimer>

#include "platform/rtl/Clock.h"

TZMFader::TZMFader() : timer_(std::make_unique<QTimer>())
{
    timer_->setInterval(10);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick(); });
    lastTick_ = GetTickCount();
}

TZMFader::~TZMFader() = default;

void TZMFader::SetValue(double value)
{
    // During a running fade this makes its start and target equal, so the remaining steps hold the
    // value until the time is up.
    current_ = start_ = target_ = value;
}

void TZMFader::SetRunning(bool running)
{
    running_ = running;
    if (running)
        timer_->start();
    else
        timer_->stop();
}

int64_t TZMFader::Now()
{
    const uint32_t tick = GetTickCount();
    if (tick < lastTick_)
        ++wraps_;
    lastTick_ = tick;
    return int64_t(tick) + (wraps_ << 32);
}

void TZMFader::FadeTo(double seconds, double target)
{
    // Written as a negation so that a NaN time also jumps.
    if (!(seconds > 0) || seconds > 86400 || current_ == target)
        seconds = 0;
    SetRunning(false);
    startTick_ = Now();
    endTick_ = startTick_ + static_cast<int64_t>(seconds * 1000);
    target_ = target;
    start_ = current_;
    if (OnStart)
        OnStart(*this, current_);
    Step();
    if (current_ != target_)
        SetRunning(true);
}

void TZMFader::Tick()
{
    Step();
    if (!running_)
        timer_->stop();
}

void TZMFader::Step()
{
    const int64_t now = Now();
    if (now < startTick_)
        startTick_ = now;
    if (now < endTick_) {
        current_ = start_ + (target_ - start_) * double(now - startTick_) / double(endTick_ - startTick_);
        if (OnValue)
            OnValue(*this, current_);
        return;
    }
    current_ = target_;
    if (OnValue)
        OnValue(*this, current_);
    if (OnFinish)
        OnFinish(*this, current_);
    running_ = false;
}
