#include "office/mixing/FadeWaveImage.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "shared/audio/ZMRender.h"

const QImage& TFadeWaveImage::Paint(const TRenderData* data, const TFadeWaveView& view, int w,
                                    int h, const QColor& panel)
{
    if (view.Length != view_.Length || view.Gain != view_.Gain || panel != panel_)
        image_.Invalidate();
    view_ = view;
    panel_ = panel;
    return image_.Paint(view.Start, view.Pps, w, h,
                        [&](QImage& image, int x0, int x1) { DrawColumns(image, data, x0, x1); });
}

void TFadeWaveImage::DrawColumns(QImage& image, const TRenderData* data, int x0, int x1) const
{
    const int h = image.height();
    const auto xOf = [this](double t) { return int((t - view_.Start) * view_.Pps); };
    const auto timeOf = [this](int x) { return x / view_.Pps + view_.Start; };
    QPainter p(&image);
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
