#include "office/mixing/FadeWaveImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QPainter>

#include "shared/audio/ZMRender.h"

namespace {

// A scroll counts as whole pixels within this part of a pixel (the view start moves by
// pixels divided by the scale, which is not exact in binary).
constexpr double kPixelTolerance = 1e-6;

}  // namespace

const QImage& TFadeWaveImage::Paint(const TRenderData* data, const TFadeWaveView& view, int w,
                                    int h, const QColor& panel)
{
    w = std::max(w, 1);
    h = std::max(h, 1);
    bool whole = !valid_ || image_.width() != w || image_.height() != h || view.Pps != view_.Pps ||
                 view.Length != view_.Length || view.Gain != view_.Gain || panel != panel_;
    int shift = 0;
    if (!whole) {
        const double pixels = (view.Start - view_.Start) * view.Pps;
        shift = int(std::lround(pixels));
        whole = std::abs(pixels - shift) > kPixelTolerance || std::abs(shift) >= w;
    }
    view_ = view;
    panel_ = panel;
    drawnColumns_ = 0;
    if (whole) {
        image_ = QImage(w, h, QImage::Format_RGB32);
        DrawColumns(data, 0, w);
    } else {
        if (shift != 0) {
            Shift(shift);
            if (shift > 0)
                DrawColumns(data, w - shift, w);
            else
                DrawColumns(data, 0, -shift);
        }
        for (const auto& [from, to] : dirty_) {
            const int x0 = int(std::floor((from - view.Start) * view.Pps));
            const int x1 = int(std::ceil((to - view.Start) * view.Pps));
            DrawColumns(data, std::max(x0, 0), std::min(x1, w));
        }
    }
    dirty_.clear();
    valid_ = true;
    return image_;
}

void TFadeWaveImage::InvalidateTime(double from, double to)
{
    if (valid_)
        dirty_.emplace_back(from, to);
}

void TFadeWaveImage::Shift(int shift)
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

void TFadeWaveImage::DrawColumns(const TRenderData* data, int x0, int x1)
{
    if (x1 <= x0)
        return;
    drawnColumns_ += x1 - x0;
    const int h = image_.height();
    const auto xOf = [this](double t) { return int((t - view_.Start) * view_.Pps); };
    const auto timeOf = [this](int x) { return x / view_.Pps + view_.Start; };
    QPainter p(&image_);
    p.setClipRect(x0, 0, x1 - x0, h);
    p.fillRect(x0, 0, x1 - x0, h, panel_);
    // The part inside the file is white.
    const int fileFrom = std::max(xOf(0), x0);
    const int fileTo = std::min(xOf(view_.Length), x1);
    if (fileTo > fileFrom)
        p.fillRect(fileFrom, 0, fileTo - fileFrom, h, Qt::white);
    const int y0 = (h - 4) / 2 + 3;
    const double gain = view_.Gain;
    const auto amplitudeY = [&](double a) { return int(a * (h - 8) * gain / 65536); };
    // Lines at 0 dB and -6 dB of the file's own level, and the baseline.
    p.setPen(QColor(192, 192, 192));
    for (double db : {0.0, -6.0}) {
        const int dy = amplitudeY(32767 * std::pow(10.0, db / 20) / gain);
        p.drawLine(x0, y0 - dy, x1, y0 - dy);
        p.drawLine(x0, y0 + dy, x1, y0 + dy);
    }
    p.drawLine(x0, y0, x1, y0);
    if (!data)
        return;
    std::vector<TLevelPoint> columns;
    TZMRender::FindLevelPoints(x1 - x0, data, timeOf(x0), 1 / view_.Pps, columns);
    p.setPen(QColor(0, 0, 128));
    for (int x = x0; x < x1 && size_t(x - x0) < columns.size(); ++x) {
        const double t = timeOf(x);
        if (t < 0 || t > view_.Length)
            continue;
        const TLevelPoint& c = columns[size_t(x - x0)];
        p.drawLine(x, y0 - amplitudeY(c.Max), x, y0 - amplitudeY(c.Min));
    }
}
