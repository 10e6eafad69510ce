/*
 * Walks the blocks of each hour with a running clock `t` and writes starts, lengths, cuts and
 * hand-over times back into the hour. The state passed from hour to hour links them, so the hours
 * have to be computed in order from hour 0.
 */
#include "office/assembly/EditDayTiming.h"

#include <algorithm>

void CalculateEditDayHour(TEditDayHour& hour, int index, TEditDayTimingState& state)
{
    hour.PrevEnd = state.Carry;
    const double meet = (index + 1) * 3600.0 - hour.MeetBefore;
    double latest = meet + hour.MeetWait;
    hour.NextStart = latest;
    double t = state.Next;
    // Drop-in starts the hour at the hand-over point even if the previous content ran past it; a
    // nonzero LastType makes it wait for that content's end.
    if (hour.DropIn && state.LastType == 0) {
        state.SkipMix = true;
        t = state.Carry;
    }
    hour.Start = t;
    bool closed = false;
    hour.Overflow = 0;
    state.LastType = 0;
    for (TEditDayBlock& block : hour.Blocks) {
        if (block.Elements.empty())
            block.Start = t;
        double acc = 0;
        bool first = true;
        for (const TMediaFileRec& e : block.Elements) {
            if (state.SkipMix)
                state.SkipMix = false;
            else
                t -= e.Mix.MixIn;
            if (first)
                block.Start = t;
            first = false;
            const double net = double(e.Mix.Length) - e.Mix.Start - e.Mix.MixOut;
            acc += net;
            t += net;
        }
        block.Length = acc;
        if (!closed && hour.AutoSNH && block.Start >= meet && t >= latest) {
            closed = true;
            state.Next = block.Start;
            state.Carry = block.Start;
            latest = block.Start;
            hour.NextStart = block.Start;
        }
        // Has to sit between the two closing tests: a block handed over to the next hour counts as
        // cut, while one that crosses `latest` plays to its end.
        block.Cut = closed;
        if (!closed && t >= latest) {
            closed = true;
            hour.Overflow = block.Start + acc - latest;
            state.LastType = block.Type;
            state.Carry = latest;
            state.Next = t;
        }
        if (!closed)
            state.LastType = block.Type;
    }
    // The blocks ran out before `latest`. Ending between `meet` and `latest` leaves the overflow
    // at 0; only ending before `meet` counts as short.
    if (!closed) {
        state.Carry = hour.AutoSNH ? t : latest;
        if (t < meet) {
            if (hour.AutoSNH)
                latest = meet;
            hour.Overflow = t - meet;
            state.Carry = latest;
        }
        hour.NextStart = state.Carry;
        state.LastType = 0;
        state.Next = state.Carry;
    }
}

void CalcAllDay()
{
    Calculate_Hour(0, static_cast<int>(EditDayHours.size()));
}

void Calculate_Hour(int first, int end)
{
    if (end <= first)
        return;
    // Each hour starts from where the hours before it ended. Those are computed again on the
    // way: the result for them is the same when nothing changed, and right when the import
    // changed one of them since, so no stale hand-over is carried forward.
    TEditDayTimingState state;
    const int last = std::min(end, static_cast<int>(EditDayHours.size()));
    for (int index = 0; index < last; ++index)
        CalculateEditDayHour(EditDayHours[static_cast<size_t>(index)], index, state);
}
