/*
 * Paints a header label by hand: a gradient of colour bands, edge lines, a glyph, a caption cut to
 * fit and a sub-caption at the right. The gradient and the sub-caption are helper objects that
 * reach the label through owner_. Some setters only ask for a repaint, others go through Changed,
 * which also refits the label to its contents while autoBounds_ is on. paintEvent works out the
 * bands, the glyph size and the shortened caption afresh each time, so nothing derived is stored.
 * Mouse presses end in callbacks, chosen by whether they hit the glyph.
 */
#include "shared/APHeadLabel.h"

#include <algorithm>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {

// first + (last - first) / n * i per component, truncated.
TColor Blend(TColor first, TColor last, int n, int i)
{
    // The difference is taken in double, so falling components work too: from 255 to 0 with n = 4,
    // step 1 gives 255 - 63 = 192. Callers stop at i = n - 1, so the last colour itself is not
    // reached. n must not be 0.
    auto part = [&](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(a + static_cast<int>((double(b) - double(a)) / n * i));
    };
    return RGB(part(GetRValue(first), GetRValue(last)), part(GetGValue(first), GetGValue(last)),
               part(GetBValue(first), GetBValue(last)));
}

// Each component with its lowest `bits` bits cleared: fewer distinct colours.
TColor Round(TColor color, int bits)
{
    // With 3 bits, 255 becomes 248 and 7 becomes 0.
    auto part = [bits](uint8_t c) { return static_cast<uint8_t>((c >> bits) << bits); };
    return RGB(part(GetRValue(color)), part(GetGValue(color)), part(GetBValue(color)));
}

const QString Dots = QStringLiteral("...");

} // namespace

void TGradient::SetColorSteps(int steps)
{
    // At least one band, since BandColors divides by this count.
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

// One colour for each band, from the top or left edge onwards. An empty result means no gradient,
// and paintEvent then fills the label with the start colour.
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
        // Writes from both ends towards the middle. With 8 bands m is 4: i = 0 sets bands 0 and 6
        // to the end colour, i = 3 sets band 3 alone, three quarters of the way to the start
        // colour, and band 7 is left as filled.
        for (int i = 0; i < m; ++i) {
            const TColor c = Blend(end, start, m, i);
            bands[static_cast<size_t>(i)] = c;
            bands[static_cast<size_t>(2 * m - 2 - i)] = c;
        }
    } else {
        // The style names the side where the start colour lies, so for bottom and right the run
        // begins with the end colour.
        const bool fromEnd = style_ == gsBottom || style_ == gsRight;
        for (int i = 0; i < n; ++i)
            bands[static_cast<size_t>(i)] = fromEnd ? Blend(end, start, n, i) : Blend(start, end, n, i);
    }
    for (TColor& band : bands)
        band = Round(band, owner_.RoundBit());
    return bands;
}

void TSubCaption::SetCaption(const std::string& caption)
{
    caption_ = caption;
    // The sub-caption takes the right side, so the caption moves to the left; SetAlignment keeps
    // it there while the sub-caption has text.
    owner_.alignment_ = taLeft;
    // Keeps the rule that an empty sub-caption has no ellipsis; otherwise Text would return bare
    // dots. SetEllipsis guards the same rule.
    if (caption_.empty())
        ellipsis_ = false;
    owner_.Changed(true);
}

void TSubCaption::SetColor(TColor color)
{
    color_ = color;
    owner_.update();
}

void TSubCaption::SetEllipsis(bool on)
{
    if (on && caption_.empty())
        return;
    ellipsis_ = on;
    owner_.Changed(true);
}

void TSubCaption::SetSize(int points)
{
    // Qt accepts only point sizes above 0.
    size_ = std::clamp(points, 1, 255);
    owner_.update();
}

void TSubCaption::SetMargin(int pixels)
{
    margin_ = std::clamp(pixels, 0, 255);
    owner_.Changed(true);
}

void TSubCaption::SetStyle(TFontStyles style)
{
    style_ = style;
    owner_.update();
}

std::string TSubCaption::Text() const
{
    return ellipsis_ ? caption_ + "..." : caption_;
}

TAPHeadLabel::TAPHeadLabel(QWidget* parent) : QLabel(parent)
{
    QFont bold(QStringLiteral("Arial"), 10);
    bold.setBold(true);
    setFont(bold);
}

void TAPHeadLabel::Changed(bool resize)
{
    if (resize && autoBounds_)
        AdjustBounds();
    update();
}

void TAPHeadLabel::SetFontColor(TColor color)
{
    if (color == fontColor_)
        return;
    fontColor_ = color;
    update();
}

void TAPHeadLabel::SetCaption(const QString& caption)
{
    setText(caption);
    Changed(true);
}

void TAPHeadLabel::SetAlignment(TTextAlignmt alignment)
{
    if (!subCaption_.Caption().empty())
        alignment = taLeft;
    alignment_ = alignment;
    update();
}

void TAPHeadLabel::SetAlign(TLabelAlign align)
{
    // A label that fills its client area must not size itself, so alClient switches autoBounds_
    // off. Choosing another alignment later does not switch it on again.
    align_ = align;
    if (align == alClient)
        autoBounds_ = false;
}

void TAPHeadLabel::SetAutoBounds(bool on)
{
    if (on && align_ == alClient)
        return;
    autoBounds_ = on;
    if (on)
        AdjustBounds();
}

void TAPHeadLabel::SetBoundLines(TBoundLines lines)
{
    boundLines_ = lines;
    update();
}

void TAPHeadLabel::SetBoundColor(TColor color)
{
    boundColor_ = color;
    update();
}

void TAPHeadLabel::SetGlyph(const QPixmap& glyph)
{
    glyph_ = glyph;
    const int w = glyph_.width();
    const int h = glyph_.height();
    // Takes the pixmap for a row of square images: 64x16 gives 4, while 20x16 does not divide
    // evenly and counts as 1. This overwrites an earlier SetNumGlyphs, so call that one
    // afterwards. The test of h also keeps a null pixmap from dividing by zero.
    numGlyphs_ = h > 0 && w % h == 0 ? std::clamp(w / h, 1, 4) : 1;
    Changed(true);
}

void TAPHeadLabel::SetGlyphMode(TGlyphMode mode)
{
    glyphMode_ = mode;
    update();
}

void TAPHeadLabel::SetNumGlyphs(int count)
{
    // Never 0, because the width of one image is found by dividing by it.
    numGlyphs_ = std::clamp(count, 1, 4);
    update();
}

void TAPHeadLabel::SetMargin(int pixels)
{
    margin_ = std::clamp(pixels, 0, 255);
    Changed(true);
}

void TAPHeadLabel::SetSpacing(int pixels)
{
    spacing_ = std::clamp(pixels, 0, 255);
    Changed(true);
}

void TAPHeadLabel::SetRoundBit(int bits)
{
    // Components have 8 bits, so 7 still leaves the highest one.
    roundBit_ = std::clamp(bits, 0, 7);
    repaint();
}

QFont TAPHeadLabel::SubFont() const
{
    // Starts from the label's own font, so the family follows it; size and styles are the
    // sub-caption's.
    QFont sub = font();
    sub.setPointSize(subCaption_.Size());
    sub.setBold(subCaption_.Style() & fsBold);
    sub.setItalic(subCaption_.Style() & fsItalic);
    sub.setUnderline(subCaption_.Style() & fsUnderline);
    sub.setStrikeOut(subCaption_.Style() & fsStrikeOut);
    return sub;
}

// The first image of the glyph, shrunk to a label that is too narrow or too low for it.
QSize TAPHeadLabel::GlyphDrawSize() const
{
    const int imageWidth = glyph_.width() / numGlyphs_;
    const int imageHeight = glyph_.height();
    int w = imageWidth;
    int h = imageHeight;
    // Too narrow: each pixel of width lost costs four of height, so a 32x32 image in a label 31
    // wide becomes 29x20. Too low, below: the width loses a quarter of what the height does, so
    // the same image in a label 24 high becomes 30x22. In a very small label the result can be
    // zero or negative, which paintEvent checks before drawing.
    if (width() < w) {
        w = width() - 2;
        h = h - 4 * (imageWidth - w);
    }
    if (height() < h) {
        h = height() - 2;
        w = w - (imageHeight - h) / 4;
    }
    return {w, h};
}

int TAPHeadLabel::TextStart() const
{
    // An overlaid glyph takes no room: the caption is drawn across it.
    if (glyph_.isNull() || glyphMode_ == gmOverlayed)
        return margin_;
    return margin_ + GlyphDrawSize().width() + spacing_;
}

QString TAPHeadLabel::ShortenedCaption() const
{
    const QFontMetrics metrics(font());
    const int subWidth = QFontMetrics(SubFont()).horizontalAdvance(QString::fromStdString(subCaption_.Text()));
    // What is left for the caption between glyph and sub-caption. It can be negative, and then the
    // caption comes out empty.
    const int space = width() - (subWidth + TextStart() + subCaption_.Margin());
    QString caption = text();
    bool cut = false;
    // First cuts until the bare text fits, which also tells whether dots are needed at all. With
    // letters 10 wide, dots 12 and space 50, "Heading" becomes "Headi" here, then "Hea" to make
    // room for the dots.
    while (!caption.isEmpty() && metrics.horizontalAdvance(caption) > space) {
        caption.chop(1);
        cut = true;
    }
    // The dots need room of their own, or they would run into the sub-caption.
    while (cut && !caption.isEmpty() && metrics.horizontalAdvance(caption + Dots) > space)
        caption.chop(1);
    // Dots are not shown alone: if no letter fits beside them, the result is empty.
    if (cut && !caption.isEmpty())
        caption += Dots;
    return caption;
}

void TAPHeadLabel::AdjustBounds()
{
    if (align_ == alClient)
        return;
    const QFontMetrics metrics(font());
    const QString sub = QString::fromStdString(subCaption_.Text());
    const QFontMetrics subMetrics(SubFont());
    int h = std::max(metrics.height(), glyph_.height());
    if (!sub.isEmpty())
        h = std::max(h, subMetrics.height());
    int w = width();
    // The alignment decides which sides are fitted: the width for none, left and right, the height
    // for none, top and bottom; the other side stays as it is. The extra "... " keeps a gap before
    // the sub-caption, so that a fitted caption is not cut.
    if (align_ == alNone || align_ == alLeft || align_ == alRight)
        w = metrics.horizontalAdvance(text()) + glyph_.width() + margin_ + spacing_ + subMetrics.horizontalAdvance(sub) +
            subCaption_.Margin() + metrics.horizontalAdvance(QStringLiteral("... ")) + ((boundLines_ & blRight) ? 1 : 0) +
            ((boundLines_ & blLeft) ? 1 : 0);
    if (align_ == alNone || align_ == alTop || align_ == alBottom)
        h += ((boundLines_ & blBottom) ? 1 : 0) + ((boundLines_ & blTop) ? 1 : 0);
    else
        h = height();
    resize(w, h);
}

bool TAPHeadLabel::OnGlyph(int x) const
{
    // Only x counts, so a press above or below the glyph hits it as well.
    return !glyph_.isNull() && x >= margin_ && x <= margin_ + glyph_.width();
}

void TAPHeadLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (formMove_) {
        // The window follows the mouse, as a drag on its title bar does.
        if (QWindow* handle = window()->windowHandle())
            handle->startSystemMove();
    }
    const bool onGlyph = OnGlyph(static_cast<int>(event->position().x()));
    // A glyph press without a handler of its own falls through to OnClick.
    if (onGlyph && OnGlyphClick)
        OnGlyphClick();
    else if (OnClick)
        OnClick();
}

void TAPHeadLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Not passed on: the default handling would take the double-click for a second press.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Qt delivers the first press of a double-click as a normal one, so a click callback has
    // already run by now.
    const bool onGlyph = OnGlyph(static_cast<int>(event->position().x()));
    if (onGlyph && OnGlyphDblClick)
        OnGlyphDblClick();
    else if (OnDblClick)
        OnDblClick();
}

void TAPHeadLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // Caption widths depend on the font, so the label is fitted again.
    if (event->type() == QEvent::FontChange)
        Changed(true);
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
            // Each band ends where the next begins, so rounding leaves no gaps: 4 bands over 10
            // pixels meet at 2, 5 and 7, and the last ends at 10. With more bands than pixels some
            // are empty.
            const int from = i * extent / n;
            const int to = (i + 1) * extent / n;
            const QRect band = vertical ? QRect(from, 0, to - from, height()) : QRect(0, from, width(), to - from);
            painter.fillRect(band, ToQColor(bands[static_cast<size_t>(i)]));
        }
    }

    // Each line stops one pixel short of its end point.
    painter.setPen(ToQColor(ColorToRGB(boundColor_)));
    // Qt also paints a line's end point, hence the further - 1 below: at width 100 the top line
    // covers 0 to 98. The max keeps the coordinates from going negative in a label one pixel wide
    // or high.
    const int right = width() - 1;
    const int bottom = height() - 1;
    if (boundLines_ & blLeft)
        painter.drawLine(0, 0, 0, std::max(bottom - 1, 0));
    if (boundLines_ & blTop)
        painter.drawLine(0, 0, std::max(right - 1, 0), 0);
    if (boundLines_ & blRight)
        painter.drawLine(right, 0, right, std::max(bottom - 1, 0));
    if (boundLines_ & blBottom)
        painter.drawLine(0, bottom, std::max(right - 1, 0), bottom);

    if (!glyph_.isNull()) {
        // Transparency comes from the bitmap's own alpha channel.
        const QSize size = GlyphDrawSize();
        // Only the first image of the row is drawn, scaled to the size found above.
        const int imageWidth = glyph_.width() / numGlyphs_;
        if (size.width() > 0 && size.height() > 0)
            painter.drawPixmap(QRect(margin_, (height() - size.height()) / 2, size.width(), size.height()), glyph_,
                               QRect(0, 0, imageWidth, glyph_.height()));
    }

    const Qt::Alignment horizontal = alignment_ == taCenter ? Qt::AlignHCenter
                                     : alignment_ == taRight ? Qt::AlignRight
                                                             : Qt::AlignLeft;
    painter.setPen(ToQColor(ColorToRGB(fontColor_)));
    painter.setFont(font());
    // Centring happens in the room right of the glyph, not across the whole label.
    painter.drawText(rect().adjusted(TextStart(), 0, 0, 0), horizontal | Qt::AlignVCenter | Qt::TextSingleLine,
                     ShortenedCaption());

    const QString sub = QString::fromStdString(subCaption_.Text());
    if (!sub.isEmpty()) {
        const QFont subFont = SubFont();
        // Shown whole or not at all: a sub-caption 60 wide needs a label of at least 69.
        if (QFontMetrics(subFont).horizontalAdvance(sub) + 8 < width()) {
            painter.setFont(subFont);
            painter.setPen(ToQColor(ColorToRGB(subCaption_.Color())));
            painter.drawText(rect().adjusted(0, 0, -subCaption_.Margin(), 0),
                             Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, sub);
        }
    }
}
