#pragma once

// The kept part of a transition editor track's picture: the gray panel, the file's silver body
// and its waveform in navy, one line through every column's maximum and minimum. The envelope,
// marks, title and position lines are drawn over it on each repaint.

#include <QImage>

struct TRenderData;

struct TTrackWave {
    const TRenderData* Data = nullptr;  // nothing rendered yet: no waveform
    double Start = 0;                   // timeline seconds at the picture's left edge
    double Scale = 1;                   // pixels per second
    double Origin = 0;                  // timeline seconds of the file's start and end
    double End = 0;
    double Length = 0;  // file seconds
    double Gain = 1;    // amplitude factor

    int XOf(double t) const { return int((t - Start) * Scale); }
    double TimeOfX(int x) const { return x / Scale + Start; }
    // Everything the picture shows but the view's start.
    bool SameShape(const TTrackWave& o) const
    {
        return Data == o.Data && Scale == o.Scale && Origin == o.Origin && End == o.End &&
               Length == o.Length && Gain == o.Gain;
    }
};

// Draws the picture's columns [x0, x1). The line that joins them to their neighbours is drawn
// too, over pixels a drawing of the whole picture also sets.
void DrawTrackWave(QImage& image, int x0, int x1, const TTrackWave& wave);
