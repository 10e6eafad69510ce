/*
 * Draws a two-channel level meter into an off-screen image, which the paint event copies to the
 * widget. Changes of look, range or size go to FullRedraw, which clears the image and the cache of
 * drawn colours, draws the scale and calls DrawBars; new levels go to DrawBars directly. DrawBar
 * paints the LEDs whose colour differs from the cache, so image and cache must be reset together.
 * The range is chosen by a status of 0 to 7, stepped through a bit mask of allowed ones.
 */
#include "shared/LedMetter.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

namespace {

// Indexed by status. A range of n dB takes n + 1 LEDs, 0 dB included, so the longest needs 91,
// which must stay within MaxLeds, the length of a row of drawn_.
constexpr std::array<int, 8> Ranges{12, 24, 36, 42, 48, 60, 78, 90};
// Lies outside the 24-bit colours LedColor returns, so an LED cached with it is painted whatever
// its colour.
constexpr TColor NotDrawn = -1;

struct LedColours {
    TColor on, off, greyOn, greyOff;
};
// The rows are the low, middle, high and clip colours, red in the lowest byte.
constexpr std::array<LedColours, 4> Colours = {{
    {0x00FF00, 0x008000, 0x909090, 0x404040},
    {0x00FFFF, 0x008080, 0xC0C0C0, 0x404040},
    {0x0000FF, 0x000080, 0xD3D3D3, 0x606060},
    {0xFFFFFF, 0x000080, 0xFFFFFF, 0x998877},
}};

TColor Pick(int index, bool lit, bool grey)
{
    const LedColours& c = Colours[static_cast<size_t>(index)];
    return grey ? (lit ? c.greyOn : c.greyOff) : (lit ? c.on : c.off);
}

// Each 8-bit channel moves by itself, so that no step carries into its neighbour. Step 3 of 5 from
// 0x00FFFF to 0x0000FF gives green 255 - 51 * 3 = 102, so 0x0066FF. `steps` must not be 0.
TColor Blend(TColor first, TColor second, int steps, int step)
{
    TColor result = 0;
    for (int shift : {0, 8, 16}) {
        const int a = (first >> shift) & 0xFF;
        const int b = (second >> shift) & 0xFF;
        result |= static_cast<TColor>(std::trunc(a + double(b - a) / steps * step)) << shift;
    }
    return result;
}

} // namespace

TLedMetter::TLedMetter(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    // The scale sits in the 12 pixels between the two bars.
    QFont scale = font();
    scale.setPixelSize(10);
    setFont(scale);
    for (auto& row : drawn_)
        row.fill(NotDrawn);
}

TColor TLedMetter::LedColor(int db, double level, bool grey, double clipping)
{
    const double clamped = std::clamp(level, -96.0, 0.0);
    // The level is rounded to whole decibels: -0.4 lights the 0 dB LED, -0.6 does not. The clip
    // test below takes the unclamped level.
    const bool lit = std::nearbyint(clamped) >= db;
    if (db <= -15)
        return Pick(0, lit, grey);
    // Steps 1 to 7 of 8, for -14 to -8; the pure colours stand at -15 and -7.
    if (db <= -8)
        return Blend(Pick(0, lit, grey), Pick(1, lit, grey), 8, db + 15);
    if (db == -7)
        return Pick(1, lit, grey);
    if (db <= -1)
        return Blend(Pick(1, lit, grey), Pick(2, lit, grey), 5, db + 6);
    return level >= clipping ? Pick(3, lit, grey) : Pick(2, lit, grey);
}

void TLedMetter::SetStatus(uint8_t status)
{
    status &= 7;
    if (status == 0)
        status = 2;
    status_ = status;
    if (!Allowed(status)) {
        // Starting one before the refused status makes NextStatus scan upwards from it, wrapping
        // past 7 to 0. OnChangeStatus is called from there, so a status accepted directly is not
        // reported.
        status_ = static_cast<uint8_t>((status + 7) % 8);
        NextStatus();
        return;
    }
    FullRedraw();
}

void TLedMetter::NextStatus()
{
    // The loop below ends only if some bit of the mask is set.
    if (maskShow_ == 0)
        maskShow_ = 255;
    uint8_t next = status_;
    do
        next = static_cast<uint8_t>((next + 1) & 7);
    while (!Allowed(next));
    if (next == status_)
        return;
    status_ = next;
    if (OnChangeStatus)
        OnChangeStatus();
    FullRedraw();
}

// Does not redraw: the new threshold counts from the next DrawBars, and only for the 0 dB LED.
void TLedMetter::SetClipping(double db) { clipping_ = std::clamp(db, -1.0, 0.0); }

void TLedMetter::SetFlag(bool& flag, bool on)
{
    if (flag == on)
        return;
    flag = on;
    FullRedraw();
}

void TLedMetter::SetGrayScale(bool on) { SetFlag(grayScale_, on); }
void TLedMetter::SetHideMarks(bool on) { SetFlag(hideMarks_, on); }
void TLedMetter::SetVertical(bool on) { SetFlag(vertical_, on); }
void TLedMetter::SetSmooth(bool on) { SetFlag(smooth_, on); }
void TLedMetter::SetMono(bool on) { SetFlag(mono_, on); }
// 170 sets bits 1, 3, 5 and 7: the 24, 42, 60 and 90 dB ranges. The current status stays, even if
// the new mask excludes it, until SetStatus or NextStatus runs.
void TLedMetter::SetMaskShow(uint8_t mask) { maskShow_ = mask == 0 ? 170 : mask; }

uint8_t TLedMetter::GetLedMode() const
{
    return static_cast<uint8_t>(status_ | (grayScale_ << 3) | (vertical_ << 4) | (smooth_ << 5) |
                                (hideMarks_ << 6) | (mono_ << 7));
}

void TLedMetter::SetLedMode(uint8_t mode)
{
    if (mode == GetLedMode())
        return;
    // The flags are assigned without their setters, which would rebuild the picture for each;
    // SetStatus comes last because the drawing it starts reads them all.
    grayScale_ = mode & 8;
    vertical_ = mode & 16;
    smooth_ = mode & 32;
    hideMarks_ = mode & 64;
    mono_ = mode & 128;
    SetStatus(mode & 7);
}

int TLedMetter::MinValue() const { return Ranges[status_]; }

void TLedMetter::SetLevels(double right, double left)
{
    right_ = right;
    left_ = left;
    DrawBars();
}

// Pixels across one bar. A horizontal meter 30 high gives (30 - 13) / 2 = 8 with the scale and (30
// - 2) / 2 = 14 without it; mono does not halve.
int TLedMetter::BarThickness() const
{
    int thickness = vertical_ ? (hideMarks_ ? width() - 2
                                            : width() - fontMetrics().horizontalAdvance("-90") - 4)
                              : (hideMarks_ ? height() - 2 : height() - 13);
    if (!mono_)
        thickness /= 2;
    return std::max(thickness, 1);
}

std::vector<TLedMetter::TScaleMark> TLedMetter::ScaleMarks() const
{
    const int range = MinValue();
    const int length = (vertical_ ? height() : width()) - 1;
    const double pitch = double(length) / (range + 1);
    const QFontMetrics metrics = fontMetrics();
    const int thickness = BarThickness();
    // Ordered from low to high levels, which the overlap tests below rely on. The range comes
    // first and is exempt from them, so it is always named.
    std::vector<std::pair<int, int>> wanted{{range, 0}};
    if (range > 50)
        wanted.push_back({42, 0});
    if (range > 20)
        wanted.push_back({20, 0});
    if (range > 12)
        wanted.push_back({12, 0});
    else
        wanted.push_back({6, 1});
    wanted.push_back({3, 2});
    std::vector<TScaleMark> marks;
    if (vertical_) {
        const int textHeight = metrics.height();
        const int base = static_cast<int>(height() - pitch - 1);
        int lastTop = 0;
        for (const auto& [db, colour] : wanted) {
            const int top = db == range ? std::min(base, height() - textHeight)
                                        : base - static_cast<int>((range - db) * pitch);
            // Marks closer than a line to the one below are left out.
            if (!marks.empty() && top >= lastTop - (textHeight + 2))
                continue;
            const int left = thickness + 1 + (db <= 6 ? 3 : 0);
            marks.push_back({QString::number(-db), QPoint(left, top), colour});
            lastTop = top;
        }
        return marks;
    }
    int lastRight = 0;
    for (const auto& [db, colour] : wanted) {
        const QString text = QString::number(-db);
        // At width 600 and 90 dB the pitch is 599 / 91, so -42 starts at pixel 315.
        const int left = db == range ? 0 : static_cast<int>((range - db) * pitch);
        // On a short meter the marks would run into each other: one that would touch the
        // mark before it, or stand out of the meter, is left out.
        if (!marks.empty() &&
            (left < lastRight + 2 || left + metrics.horizontalAdvance(text) > width()))
            continue;
        marks.push_back({text, QPoint(left, thickness), colour});
        lastRight = left + metrics.horizontalAdvance(text);
    }
    return marks;
}

void TLedMetter::FullRedraw()
{
    for (auto& row : drawn_)
        row.fill(NotDrawn);
    // Must be the size DrawBars compares with, or the two would call each other without end. At
    // least 1 by 1 keeps the image paintable.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    picture_ = QImage(size, QImage::Format_RGB32);
    picture_.fill(Qt::black);
    if (!hideMarks_) {
        QPainter painter(&picture_);
        painter.setFont(font());
        // drawText wants the baseline, while a mark holds its top left corner.
        const int ascent = painter.fontMetrics().ascent();
        for (const TScaleMark& mark : ScaleMarks()) {
            painter.setPen(ToQColor(Pick(mark.Colour, true, grayScale_)));
            painter.drawText(mark.TopLeft + QPoint(0, ascent), mark.Text);
        }
    }
    DrawBars();
}

void TLedMetter::DrawBars()
{
    // A meter resized while hidden gets its picture at the first drawing.
    if (picture_.size() != size().expandedTo(QSize(1, 1))) {
        FullRedraw();
        return;
    }
    const int thickness = BarThickness();
    double left = left_;
    // Mono shows the louder channel in the one bar.
    if (mono_)
        left = std::max(left, right_);
    DrawBar(0, left, 1, thickness);
    if (!mono_) {
        const int second = vertical_ ? thickness + (hideMarks_ ? 2 : fontMetrics().horizontalAdvance("-90") + 3)
                                     : thickness + (hideMarks_ ? 2 : 12);
        DrawBar(1, right_, second, thickness);
    }
    update();
}

void TLedMetter::DrawBar(int channel, double level, int start, int thickness)
{
    const int range = MinValue();
    const int length = (vertical_ ? height() : width()) - 1;
    const double pitch = double(length) / (range + 1);
    QPainter painter(&picture_);
    painter.setPen(Qt::NoPen);
    for (int k = 0; k <= range && k < MaxLeds; ++k) {
        const int db = k - range;
        const TColor colour = LedColor(db, level, grayScale_, clipping_);
        TColor& cached = drawn_[static_cast<size_t>(channel)][static_cast<size_t>(k)];
        if (cached == colour)
            continue;
        cached = colour;
        ++painted_;
        // Both edges come from k, not from a running sum, so one LED ends where the next begins.
        // At width 200 and 24 dB the pitch is 7.96: LED 0 spans 0 to 7 and LED 1 7 to 15, less a
        // one-pixel black gap unless smooth.
        int from = static_cast<int>(k * pitch);
        const int to = static_cast<int>((k + 1) * pitch);
        if (!smooth_)
            ++from;
        painter.setBrush(ToQColor(colour));
        // Image rows count downwards, so subtracting from the height makes levels grow upwards.
        if (vertical_)
            painter.drawRect(start, height() - to, thickness, to - from);
        else
            painter.drawRect(from, start, to - from, thickness);
    }
}

void TLedMetter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

void TLedMetter::resizeEvent(QResizeEvent*)
{
    FullRedraw();
}

void TLedMetter::mousePressEvent(QMouseEvent*)
{
    NextStatus();
}
