/*
 * Drives three hand buttons, each a small state machine plus a count-down record. CountDown is the
 * periodic step: it refreshes number, text, display and Ready, and ends a hold whose time has
 * passed. ToggleAuto, Release and BlockInserted change the state between steps, all through
 * SetState. Release depends on the Ready left by the latest CountDown.
 */
#include "studio/onair/HandButtons.h"

#include <cmath>

#include "shared/Engine.h"

namespace {

constexpr double kSecondsPerDay = 86400;

}  // namespace

void THandButtons::SetState(THandButton& button, uint8_t state)
{
    button.State = state;
    // Clearing the deadline makes the next due step start a full delay again.
    button.HoldUntil = 0;
}

void THandButtons::ToggleAuto(THandIndex index, int delaySeconds)
{
    THandButton& button = Buttons[index];
    // A released button also goes to off, not back to hold.
    SetState(button, delaySeconds == 0 || button.State != hsOff ? hsOff : hsHold);
}

bool THandButtons::Release(THandIndex index)
{
    THandButton& button = Buttons[index];
    if (!button.Ready || button.State != hsHold)
        return false;
    SetState(button, hsReleased);
    return true;
}

void THandButtons::BlockInserted(THandIndex index)
{
    THandButton& button = Buttons[index];
    if (button.State != hsOff)
        SetState(button, hsHold);
}

bool THandButtons::CountDown(THandIndex index, const THandCountDown& in)
{
    THandButton& button = Buttons[index];
    const int32_t before = button.Number;
    button.Ready = false;
    if (in.Insert <= 0) {
        button.Number = kHandNoStart;
        button.Text = "---";
        button.Display = hdPlain;
    } else if (in.Insert - in.Now > 1 || in.Measuring) {
        button.Number = kHandFarAhead;
        button.Text = "<...>";
        button.Display = hdPlain;
    } else if (in.Insert > in.Now) {
        const double left = (in.Insert - in.Now) * kSecondsPerDay;
        // Rounding can leave 30 s slightly short; without the nudge, floor would give 29.
        button.Number = int32_t(std::floor(left + 1e-6));
        button.Text = DurationToText(0, left);
        button.Display = in.Empty ? hdPlain : left < 16 ? hdSoon : left < 60 ? hdMinute : hdPlain;
    } else {
        button.Ready = true;
        const double timeOfDay = (in.BlockTime - std::floor(in.BlockTime)) * kSecondsPerDay;
        // The complement keeps due times negative, apart from count-downs: 12:00:00 is 43200, sent
        // as -43201, and midnight gives -1.
        button.Number = ~int32_t(timeOfDay);
        button.Text = "> " + DurationToText(0, timeOfDay + 0.01) + " <";
        // The hold starts when the block falls due (or when Auto is pressed while it is due) and
        // ends by itself once the station's delay has passed.
        if (button.Display == hdHolding && button.HoldUntil > 0) {
            if (button.State == hsHold && in.Now >= button.HoldUntil)
                SetState(button, hsOff);
        } else {
            button.HoldUntil = in.Now + in.DelaySeconds / kSecondsPerDay;
            button.Display = hdHolding;
        }
    }
    return button.Number != before;
}
