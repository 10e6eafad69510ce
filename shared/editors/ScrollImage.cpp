/*
 * Keeps one image and, on each Paint, reuses as much of it as the new view allows. Paint compares
 * the view with the last one, shifts the kept pixels, then has the caller's callback fill the
 * exposed and the changed columns through Draw. Time ranges collected by InvalidateTime wait for
 * the next Paint, which clears them.
 */
#include "shared/editors/ScrollImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A scroll counts as whole pixels within this part of a pixel (the view start moves by
// pixels divided by the scale, which is not exact in binary).
constexpr double kPixelTolerance = 1e-6;

}  // namespace

const QImage& TScrollImage::Paint(double start, double pps, int w, int h, const TDrawColumns& draw)
{
    w = std::max(w, 1);
    h = std::max(h, 1);
    bool whole = !valid_ || image_.width() != w || image_.height() != h || pps != pps_;
    int shift = 0;
    if (!whole) {
        // At 64 pixels a second, a start 0.15625 s later is exactly 10 pixels. Half a pixel cannot
        // be shifted, and a move of the full width or more leaves nothing to keep.
        const double pixels = (start - start_) * pps;
        shift = int(std::lround(pixels));
        whole = std::abs(pixels - shift) > kPixelTolerance || std::abs(shift) >= w;
    }
    start_ = start;
    pps_ = pps;
    drawnColumns_ = 0;
    if (whole) {
        image_ = QImage(w, h, QImage::Format_RGB32);
        Draw(draw, 0, w);
    } else {
        if (shift != 0) {
            Shift(shift);
            if (shift > 0)
                Draw(draw, w - shift - seam_, w);
            else
                Draw(draw, 0, -shift + seam_);
        }
        // Done after the shift and measured from the new start, so that a range marked before a
        // scroll lands on its moved columns.
        for (const auto& [from, to] : dirty_) {
            const int x0 = int(std::floor((from - start) * pps));
            const int x1 = int(std::ceil((to - start) * pps));
            Draw(draw, x0 - seam_, x1 + seam_);
        }
    }
    dirty_.clear();
    valid_ = true;
    return image_;
}

void TScrollImage::InvalidateTime(double from, double to)
{
    if (valid_)
        dirty_.emplace_back(from, to);
}

void TScrollImage::Shift(int shift)
{
    const int w = image_.width();
    const int keep = w - std::abs(shift);
    const size_t pixel = sizeof(QRgb);
    for (int y = 0; y < image_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        if (shift > 0)
            std::memmove(line, line + shift, size_t(keep) * pixel);
        else
            std::memmove(line - shift, line, size_t(keep) * pixel);
    }
}

void TScrollImage::Draw(const TDrawColumns& draw, int x0, int x1)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, image_.width());
    if (x1 <= x0)
        return;
    drawnColumns_ += x1 - x0;
    draw(image_, x0, x1);
}
