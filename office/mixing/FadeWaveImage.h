#pragma once

// The fade editor's waveform kept as an image between repaints: a scroll by whole pixels moves
// what stays and draws only the columns it exposes, and a newly rendered second draws only its
// own columns. Anything else (a zoom, a new size, another gain) draws the whole image.

#include <QColor>
#include <QImage>

#include "shared/editors/ScrollImage.h"

struct TRenderData;

// What the image shows: the time at its left edge, the scale, the file's length and the factor
// the amplitudes are drawn with.
struct TFadeWaveView {
    double Start = 0;  // seconds
    double Pps = 1;    // pixels per second
    double Length = 0;
    double Gain = 1;
};

class TFadeWaveImage {
public:
    // The image of w × h pixels for the view, drawn anew only where it has to be.
    const QImage& Paint(const TRenderData* data, const TFadeWaveView& view, int w, int h,
                        const QColor& panel);
    // The columns over the seconds [from, to) are drawn at the next paint (they were rendered).
    void InvalidateTime(double from, double to) { image_.InvalidateTime(from, to); }
    // The pixel columns the last paint drew.
    int DrawnColumns() const { return image_.DrawnColumns(); }

private:
    void DrawColumns(QImage& image, const TRenderData* data, int x0, int x1) const;

    TScrollImage image_;
    TFadeWaveView view_;
    QColor panel_;
};
