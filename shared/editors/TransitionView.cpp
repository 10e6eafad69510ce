/*
 * Keeps the visible window of the timeline as Start, EndTime and Scale over a Width in pixels. The
 * view methods either choose Start and EndTime and let SetMassh derive the scale, or choose Start
 * and Scale and let SetMaxTime derive the end. Follow runs on every position update and carries
 * Smooth and Previous from one call to the next.
 */
#include "shared/editors/TransitionView.h"

#include <algorithm>
#include <cmath>

void TTransitionView::SetMassh()
{
    // An EndTime of 0 counts as not set and gives a window of one second. The lower bound on the
    // divisor keeps an empty or reversed window from dividing by zero; the clamp then limits the
    // result.
    if (EndTime == 0)
        EndTime = Start + 1;
    Scale = std::clamp(Width / std::max(EndTime - Start, 1e-6), MinScale, MaxScale);
}

void TTransitionView::SetMaxTime()
{
    if (EndTime > model_.End)
        Start = model_.End - (EndTime - Start);
    // Checked after the end, so when the timeline is shorter than the window its beginning wins.
    if (Start < model_.Beginning)
        Start = model_.Beginning;
    EndTime = Width / Scale + Start;
}

// Both arguments may already be changed when this returns false, so pass copies and take them over
// only on true, as Zoom does.
bool TTransitionView::CanSetNewMinTime(double& start, double& scale) const
{
    const double visible = Width / scale;
    if (start < model_.Beginning) {
        if (visible - start > model_.Span)
            return false;
        start = model_.Beginning;
    }
    if (visible + start > model_.Span) {
        if (model_.Span - visible > 0) {
            start = model_.Span - visible;
        } else {
            // The window is longer than the whole span, so the scale is refitted to show exactly
            // the span.
            scale = Width / model_.Span;
            if (scale > MaxScale || scale < MinScale)
                return false;
            start = 0;
        }
    }
    return true;
}

void TTransitionView::Zoom(double factor, int anchorX)
{
    const double anchor = TimeOfX(anchorX);
    double scale = std::clamp(Scale * factor, MinScale, MaxScale);
    // Solves TimeOfX for the start: at scale 10 from 0, x = 300 is 30 s; at scale 20 the start
    // becomes 30 - 15 = 15.
    double start = anchor - anchorX / scale;
    if (!CanSetNewMinTime(start, scale))
        return;
    Scale = scale;
    Start = start;
    SetMaxTime();
}

void TTransitionView::SetDefaultView()
{
    const auto& tracks = model_.Tracks;
    if (tracks.empty())
        return;
    const double mixOut = std::max(tracks[0].At.MixOutAt, 0.0);
    // With the mix-out at 90 and the end at 100 this gives min(88, 90) = 88. A mix-out before 11 s
    // shows the track from 0.
    Start = std::trunc(mixOut) >= 11 ? std::min(mixOut - 2, tracks[0].At.End - 10) : 0;
    if (tracks.size() == 1) {
        Start = tracks[0].At.Origin;
        EndTime = std::min(tracks[0].At.Origin + 20, tracks[0].At.End);
    } else if (tracks.size() == 2) {
        EndTime = std::max(tracks[1].At.Origin + 10, tracks[0].At.End);
    } else {
        EndTime = tracks[1].At.End + 10;
    }
    EndTime = std::min(EndTime, model_.End);
    SetMassh();
}

void TTransitionView::ShowPreset(int preset)
{
    // Only preset 0 works without a track; the others read t[0] unchecked. A following track that
    // is not active is replaced by the end of the last active one.
    const auto& t = model_.Tracks;
    const auto active = [&](size_t i) { return i < t.size() && t[i].Active; };
    switch (preset) {
        case 0:
            Start = model_.Beginning;
            EndTime = model_.End;
            break;
        case 1:
            Start = t[0].At.MixOutAt - 5;
            EndTime = active(1) ? t[1].At.FadeInEnd + 5 : t[0].At.End;
            break;
        case 2:
            if (!active(1))
                return;
            Start = t[1].At.MixOutAt - 5;
            EndTime = active(2) ? t[2].At.FadeInEnd + 5 : t[1].At.End;
            break;
        default:
            Start = t[0].At.MixOutAt - 5;
            EndTime = active(2) ? t[2].At.FadeInEnd + 5 : (active(1) ? t[1].At.End : t[0].At.End);
            break;
    }
    SetMassh();
}

bool TTransitionView::Follow(double position, bool playing)
{
    bool moved = false;
    if (!playing) {
        Smooth = false;
        // Kept up to date while stopped, so the first step after a restart does not include the
        // jump made meanwhile.
        Previous = position;
        return false;
    }
    double c = position - Start;
    if (c < 0) {
        Start = position;
        SetMaxTime();
        moved = true;
        c = 0;
    }
    const double w = EndTime - Start;
    if (c > w) {
        Start = position - w;
        SetMaxTime();
        moved = true;
    }
    if (c > 0.9 * w)
        Smooth = true;
    // Scrolls until the position is back at the middle of the window. Each call moves by the
    // progress since the last one plus a small catch-up, larger in the last tenth: for a 60 s
    // window 0.15 s, or 0.6 s past 54 s.
    if (Smooth) {
        const double h = w / 2;
        const double d = position - Start;
        if ((h - d) * Scale > 1) {
            Smooth = false;
        } else {
            double g = position - Previous + (d <= 0.9 * w ? h / 200 : h / 50);
            g = std::min(g, model_.End - EndTime);
            // Stops exactly at the middle when the full step would overshoot it.
            const double shift = d - g <= h ? d - h : g;
            // The view moves by whole pixels only; a step below one pixel moves nothing.
            const int pixels = int(shift * Scale);
            if (pixels > 0) {
                Start += pixels / Scale;
                EndTime = Width / Scale + Start;
                moved = true;
            }
        }
    }
    Previous = position;
    return moved;
}
