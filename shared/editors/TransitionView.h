#pragma once

// The visible window of the transition editor's timeline: where it starts, how many pixels a
// second takes (always 1..2048), zoom around an anchor, the preset views of the transitions,
// and following the play position. Plain arithmetic over the model; the window draws with it.

#include "shared/editors/TransitionModel.h"

class TTransitionView {
public:
    static constexpr double MinScale = 1;
    static constexpr double MaxScale = 2048;

    explicit TTransitionView(const TTransitionModel& model) : model_(model) {}

    int XOf(double t) const { return int((t - Start) * Scale); }
    double TimeOfX(int x) const { return x / Scale + Start; }

    // The scale that shows Start..EndTime in the width.
    void SetMassh();
    // The end that the width shows from Start, with Start kept inside the timeline.
    void SetMaxTime();
    // Corrects a proposed start and scale into the timeline; false when it cannot be shown.
    bool CanSetNewMinTime(double& start, double& scale) const;
    // Zoom by the factor, keeping the time under anchorX in place.
    void Zoom(double factor, int anchorX);
    // Opening view: the first transition.
    void SetDefaultView();
    // Preset views: 1 the first transition, 2 the second, 12 both, 0 the whole timeline.
    void ShowPreset(int preset);
    // Follows the play position; true when the view moved.
    bool Follow(double position, bool playing);

    int Width = 600;
    double Start = 0;
    double EndTime = 0;
    double Scale = 10;
    bool Smooth = false;
    double Previous = 0;

private:
    const TTransitionModel& model_;
};
