/*
 * Adds up block lengths for or against the watched state and fires when the total reaches the
 * limit.
 */
#include "studio/relay/FSilence.h"

#include <algorithm>

void TSilence::Start(int mode, double limitSeconds, double levelDb)
{
    accumulated_ = 0;
    if (limitSeconds <= 0) {
        mode = smOff;
        limitSeconds = 0;
    }
    mode_ = mode;
    limit_ = limitSeconds;
    level_ = levelDb;
}

void TSilence::Feed(double seconds, double levelDb)
{
    switch (mode_) {
        case smWatchSilence:
            accumulated_ += levelDb < level_ ? seconds : -2 * seconds;
            break;
        case smWatchSound:
            accumulated_ += levelDb > level_ ? seconds : -seconds;
            break;
        default:
            accumulated_ = 0;
            return;
    }
    // Floored at 0, so a long contrary stretch leaves no debt to work off.
    accumulated_ = std::max(accumulated_, 0.0);
    if (accumulated_ >= limit_) {
        // Cleared before the callback, which may call Start itself.
        accumulated_ = 0;
        if (OnEvent)
            OnEvent(*this, mode_);
    }
}
