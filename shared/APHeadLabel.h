#pragma once

// The header bar of the windows of both programs: a caption on a colour gradient, with an
// optional glyph at the left, an optional right-aligned sub-caption, optional bound lines,
// a caption shortened with "..." when it does not fit, automatic sizing to its content, and
// the power to drag its window.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QLabel>
#include <QPixmap>

#include "platform/ui/Graphics.h"

enum TGradientStyle : uint8_t { gsNone, gsBottom, gsLeft, gsRight, gsTop, dsBound };
enum TTextAlignmt : uint8_t { taCenter, taLeft, taRight };
enum TGlyphMode : uint8_t { gmNormal, gmOverlayed };
// The bound lines, a set of flags.
enum TBoundLine : uint8_t { blLeft = 1, blTop = 2, blRight = 4, blBottom = 8 };
using TBoundLines = uint8_t;
// How the form places the label (the class library's control alignment).
enum TLabelAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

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

    // The band colours (plain RGB), first band first, for the current style, each component
    // with the label's lowest RoundBit bits cleared; empty for gsNone.
    std::vector<TColor> BandColors() const;

private:
    TAPHeadLabel& owner_;
    int colorSteps_ = 64;
    TColor startColor_ = 0x808080;
    TColor endColor_ = 0xC0C0C0;
    TGradientStyle style_ = gsLeft;
};

// The right-aligned second text of a header label.
class TSubCaption {
public:
    explicit TSubCaption(TAPHeadLabel& owner) : owner_(owner) {}

    const std::string& Caption() const { return caption_; }
    TColor Color() const { return color_; }
    bool Ellipsis() const { return ellipsis_; }
    int Size() const { return size_; }
    int Margin() const { return margin_; }
    TFontStyles Style() const { return style_; }

    // A caption sets the label's alignment to taLeft.
    void SetCaption(const std::string& caption);
    void SetColor(TColor color);
    // Cannot be switched on while the caption is empty.
    void SetEllipsis(bool on);
    void SetSize(int points);
    void SetMargin(int pixels);
    void SetStyle(TFontStyles style);

    // What is drawn: the caption, followed by "..." when Ellipsis is on.
    std::string Text() const;

private:
    TAPHeadLabel& owner_;
    std::string caption_;
    TColor color_ = clWindowText;
    bool ellipsis_ = false;
    int size_ = 8;
    int margin_ = 8;
    TFontStyles style_ = 0;
};

class TAPHeadLabel : public QLabel {
    Q_OBJECT
public:
    explicit TAPHeadLabel(QWidget* parent = nullptr);

    TGradient& Gradient() { return gradient_; }
    const TGradient& Gradient() const { return gradient_; }
    TSubCaption& SubCaption() { return subCaption_; }
    const TSubCaption& SubCaption() const { return subCaption_; }

    // The caption's colour (the original's Font.Color).
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor color);
    // The caption; the bounds follow it when AutoBounds is on.
    void SetCaption(const QString& caption);

    TTextAlignmt Alignment() const { return alignment_; }
    // While the sub-caption has text only taLeft is accepted.
    void SetAlignment(TTextAlignmt alignment);
    TLabelAlign Align() const { return align_; }
    // alClient switches AutoBounds off.
    void SetAlign(TLabelAlign align);
    bool AutoBounds() const { return autoBounds_; }
    // Cannot be switched on while Align is alClient; switching on resizes.
    void SetAutoBounds(bool on);
    TBoundLines BoundLines() const { return boundLines_; }
    void SetBoundLines(TBoundLines lines);
    TColor BoundColor() const { return boundColor_; }
    void SetBoundColor(TColor color);
    // A press drags the window the label is on.
    bool FormMove() const { return formMove_; }
    void SetFormMove(bool on) { formMove_ = on; }
    const QPixmap& Glyph() const { return glyph_; }
    // A copy is kept; NumGlyphs becomes width / height when the width is a whole multiple
    // of the height, else 1.
    void SetGlyph(const QPixmap& glyph);
    TGlyphMode GlyphMode() const { return glyphMode_; }
    void SetGlyphMode(TGlyphMode mode);
    int NumGlyphs() const { return numGlyphs_; }
    // 1..4.
    void SetNumGlyphs(int count);
    // Pixels before the glyph or the text.
    int Margin() const { return margin_; }
    void SetMargin(int pixels);
    // Pixels between the glyph and the text.
    int Spacing() const { return spacing_; }
    void SetSpacing(int pixels);
    int RoundBit() const { return roundBit_; }
    // Clamped to 0..7.
    void SetRoundBit(int bits);

    // Presses and double-clicks of the left button (not releases); on the glyph the glyph's
    // events fire when set, else the label's.
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void()> OnGlyphClick;
    std::function<void()> OnGlyphDblClick;

    // The caption as drawn: shortened by its last characters, with "...", to leave room for
    // the sub-caption.
    QString ShortenedCaption() const;
    // Where the caption starts: after the margin and, in gmNormal, the glyph and spacing.
    int TextStart() const;
    // Sets the height (and, unless aligned to the top or bottom, the width) to the content.
    void AdjustBounds();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool OnGlyph(int x) const;
    QFont SubFont() const;
    QSize GlyphDrawSize() const;
    void Changed(bool resize);

    TGradient gradient_{*this};
    TSubCaption subCaption_{*this};
    TColor fontColor_ = clWindowText;
    TTextAlignmt alignment_ = taLeft;
    TLabelAlign align_ = alNone;
    bool autoBounds_ = true;
    TBoundLines boundLines_ = 0;
    TColor boundColor_ = clGray;
    bool formMove_ = false;
    QPixmap glyph_;
    TGlyphMode glyphMode_ = gmNormal;
    int numGlyphs_ = 1;
    int margin_ = 2;
    int spacing_ = 2;
    int roundBit_ = 0;

    friend class TGradient;
    friend class TSubCaption;
};
