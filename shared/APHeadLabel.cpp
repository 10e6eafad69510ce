#include "shared/APHeadLabel.h"

#include <algorithm>

#include <QPainter>

namespace {

// first + (last - first) / n * i per component, truncated.
TColor Blend(TColor first, TColor last, int n, int i)
{
    auto part = [&](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(a + static_cast<int>((double(b) - double(a)) / n * i));
    };
    return RGB(part(GetRValue(first), GetRValue(last)), part(GetGValue(first), GetGValue(last)),
               part(GetBValue(first), GetBValue(last)));
}

} // namespace

void TGradient::SetColorSteps(int steps)
{
    steps = std::clamp(steps, 1, 255);
    if (steps == colorSteps_)
        return;
    colorSteps_ = steps;
    owner_.update();
}

void TGradient::SetStartColor(TColor color)
{
    if (color == startColor_)
        return;
    startColor_ = color;
    owner_.update();
}

void TGradient::SetEndColor(TColor color)
{
    if (color == endColor_)
        return;
    endColor_ = color;
    owner_.update();
}

void TGradient::SetStyle(TGradientStyle style)
{
    if (style == style_)
        return;
    style_ = style;
    owner_.update();
}

std::vector<TColor> TGradient::BandColors() const
{
    std::vector<TColor> bands;
    if (style_ == gsNone)
        return bands;
    const TColor start = ColorToRGB(startColor_);
    const TColor end = ColorToRGB(endColor_);
    const int n = colorSteps_;
    bands.resize(static_cast<size_t>(n), end);
    if (style_ == dsBound) {
        // End colour at both edges, start colour in the middle; bands past the mirrored
        // run (the last one or two) keep the end colour.
        const int m = n / 2;
        for (int i = 0; i < m; ++i) {
            const TColor c = Blend(end, start, m, i);
            bands[static_cast<size_t>(i)] = c;
            bands[static_cast<size_t>(2 * m - 2 - i)] = c;
        }
        return bands;
    }
    const bool fromEnd = style_ == gsBottom || style_ == gsRight;
    for (int i = 0; i < n; ++i)
        bands[static_cast<size_t>(i)] = fromEnd ? Blend(end, start, n, i) : Blend(start, end, n, i);
    return bands;
}

TAPHeadLabel::TAPHeadLabel(QWidget* parent) : QLabel(parent)
{
    QFont bold(QStringLiteral("Arial"), 10);
    bold.setBold(true);
    setFont(bold);
}

void TAPHeadLabel::SetFontColor(TColor color)
{
    if (color == fontColor_)
        return;
    fontColor_ = color;
    update();
}

void TAPHeadLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const std::vector<TColor> bands = gradient_.BandColors();
    if (bands.empty()) {
        painter.fillRect(rect(), ToQColor(ColorToRGB(gradient_.StartColor())));
    } else {
        const int n = static_cast<int>(bands.size());
        const bool vertical = gradient_.Style() == gsLeft || gradient_.Style() == gsRight;
        const int extent = vertical ? width() : height();
        for (int i = 0; i < n; ++i) {
            const int from = i * extent / n;
            const int to = (i + 1) * extent / n;
            const QRect band = vertical ? QRect(from, 0, to - from, height())
                                        : QRect(0, from, width(), to - from);
            painter.fillRect(band, ToQColor(bands[static_cast<size_t>(i)]));
        }
    }
    painter.setPen(ToQColor(ColorToRGB(fontColor_)));
    painter.setFont(font());
    painter.drawText(rect().adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     text());
}
