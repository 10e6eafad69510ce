#pragma once

// The header bar of the windows of both programs: a caption on a colour gradient. Only the
// gradient and the caption's colour are here so far; glyphs, the sub-caption, bound lines and
// automatic sizing are not built yet.

#include <cstdint>
#include <vector>

#include <QLabel>

#include "platform/ui/Graphics.h"

enum TGradientStyle : uint8_t { gsNone, gsBottom, gsLeft, gsRight, gsTop, dsBound };

class TAPHeadLabel;

// The gradient of a header label; every setter repaints the label when the value changes.
class TGradient {
public:
    explicit TGradient(TAPHeadLabel& owner) : owner_(owner) {}

    int ColorSteps() const { return colorSteps_; }
    TColor StartColor() const { return startColor_; }
    TColor EndColor() const { return endColor_; }
    TGradientStyle Style() const { return style_; }

    // 1..255; values outside are clamped.
    void SetColorSteps(int steps);
    void SetStartColor(TColor color);
    void SetEndColor(TColor color);
    void SetStyle(TGradientStyle style);

    // The band colours (plain RGB), first band first, for the current style; empty for gsNone.
    std::vector<TColor> BandColors() const;

private:
    TAPHeadLabel& owner_;
    int colorSteps_ = 64;
    TColor startColor_ = 0x808080;
    TColor endColor_ = 0xC0C0C0;
    TGradientStyle style_ = gsLeft;
};

class TAPHeadLabel : public QLabel {
    Q_OBJECT
public:
    explicit TAPHeadLabel(QWidget* parent = nullptr);

    TGradient& Gradient() { return gradient_; }
    const TGradient& Gradient() const { return gradient_; }

    // The caption's colour (the original's Font.Color).
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TGradient gradient_{*this};
    TColor fontColor_ = clWindowText;
};
