#include "shared/editors/TrackWave.h"

#include <algorithm>
#include <vector>

#include <QPainter>
#include <QPolygon>

#include "shared/audio/ZMRender.h"

namespace {

const QColor kPanel(128, 128, 128);
const QColor kBody(192, 192, 192);
const QColor kNavy(0, 0, 128);

}  // namespace

void DrawTrackWave(QImage& image, int x0, int x1, const TTrackWave& wave)
{
    const int w = image.width(), h = image.height();
    const QRect columns(x0, 0, x1 - x0, h);
    QPainter p(&image);
    p.fillRect(columns, kPanel);
    const int left = wave.XOf(wave.Origin), right = wave.XOf(wave.End);
    p.fillRect(QRect(QPoint(std::max(left, 0), 4), QPoint(std::min(right, w), h - 5)) & columns,
               kBody);
    const double t0 = std::max(wave.TimeOfX(0) - wave.Origin, 0.0);
    const double t1 = wave.TimeOfX(w) - wave.Origin;
    if (!wave.Data || t0 > wave.Length || t1 < 0)
        return;
    const double scale = (h - 8) * wave.Gain / 65536;
    const int centre = (h - 4) / 2 + 3;
    // The line starts on the centre line at the file's first column; a stretch after it starts
    // from the column before, so that the join into its first column is drawn (for the first
    // column of the picture too: a picture scrolled there has that join).
    const int first = std::max(left, -1);
    const int from = std::max(first, x0 - 1);
    const int last = std::min({x1, w - 1, right});
    if (last < from)
        return;
    std::vector<TLevelPoint> levels;
    TZMRender::FindLevelPoints(last - from + 1, wave.Data, wave.TimeOfX(from) - wave.Origin,
                               1 / wave.Scale, levels);
    p.setPen(kNavy);
    // One polyline through each column's maximum and minimum: a single call draws it far
    // faster than a line a segment.
    QPolygon line;
    line.reserve(2 * (last - from + 1) + 1);
    if (from == left)
        line << QPoint(from, centre);
    for (int x = from; x <= last && size_t(x - from) < levels.size(); ++x) {
        const TLevelPoint& c = levels[size_t(x - from)];
        line << QPoint(x, centre - int(c.Max * scale)) << QPoint(x, centre - int(c.Min * scale));
    }
    p.drawPolyline(line);
}
