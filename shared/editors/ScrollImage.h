#pragma once

// A waveform picture kept between repaints. A scroll by whole pixels moves what stays and draws
// only the columns it exposes, a stretch of time marked as changed draws only its columns, and
// anything else the owner reports (a zoom, a new size, other data) draws the whole picture. The
// owner draws the columns; the image only decides which.

#include <functional>
#include <utility>
#include <vector>

#include <QImage>

class TScrollImage {
public:
    // Draws the picture's columns [x0, x1): fills them and draws what they show, painting
    // nothing outside them.
    using TDrawColumns = std::function<void(QImage& image, int x0, int x1)>;

    // `seam`: columns either side of a partly drawn stretch that are drawn again with it, for a
    // drawing whose column joins its neighbours (a line from one column to the next).
    explicit TScrollImage(int seam = 0) : seam_(seam) {}

    // The image of w × h pixels whose left edge shows the time `start` at `pps` pixels a second.
    const QImage& Paint(double start, double pps, int w, int h, const TDrawColumns& draw);
    // The whole picture is drawn at the next paint (what it shows changed).
    void Invalidate() { valid_ = false; }
    // The columns over the times [from, to) are drawn at the next paint.
    void InvalidateTime(double from, double to);
    // The pixel columns the last paint drew.
    int DrawnColumns() const { return drawnColumns_; }

private:
    void Draw(const TDrawColumns& draw, int x0, int x1);
    // Moves the image's columns `shift` pixels to the left (right for a negative shift).
    void Shift(int shift);

    int seam_;
    QImage image_;
    double start_ = 0;
    double pps_ = 0;
    bool valid_ = false;
    std::vector<std::pair<double, double>> dirty_;
    int drawnColumns_ = 0;
};
