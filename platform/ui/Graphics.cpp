#include "platform/ui/Graphics.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>

#include <array>
#include <string>

namespace {

// The classic desktop scheme, used for the roles the Qt palette has no match for.
constexpr std::array<TColor, 31> ClassicScheme = {
    RGB(212, 208, 200), // scroll bar
    RGB(58, 110, 165),  // desktop
    RGB(10, 36, 106),   // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(212, 208, 200), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(212, 208, 200), // active border
    RGB(212, 208, 200), // inactive border
    RGB(128, 128, 128), // application work space
    RGB(10, 36, 106),   // highlight
    RGB(255, 255, 255), // highlight text
    RGB(212, 208, 200), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(212, 208, 200), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(64, 64, 64),    // 3D dark shadow
    RGB(212, 208, 200), // 3D light
    RGB(0, 0, 0),       // tooltip text
    RGB(255, 255, 225), // tooltip background
    RGB(0, 0, 0),       // unused index
    RGB(0, 0, 128),     // hot light
    RGB(166, 202, 240), // gradient active caption
    RGB(192, 192, 192), // gradient inactive caption
    RGB(49, 106, 197),  // menu highlight
    RGB(212, 208, 200), // menu bar
};

// The Qt palette role that plays the part of a system colour index; -1 for none.
int PaletteRoleFor(int index)
{
    switch (index) {
    case 4: case 10: case 11: case 30: return QPalette::Window;
    case 5: return QPalette::Base;
    case 7: return QPalette::WindowText;
    case 8: return QPalette::Text;
    case 13: case 29: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;
    case 16: return QPalette::Dark;
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;
    case 21: return QPalette::Shadow;
    case 22: return QPalette::Midlight;
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    default: return -1;
    }
}

} // namespace

bool IsSystemColor(TColor color)
{
    // Older builds marked system colours with $80 in the high byte; both forms read back.
    const uint32_t high = static_cast<uint32_t>(color) >> 24;
    return high == 0xFF || high == 0x80;
}

TColor ColorToRGB(TColor color)
{
    if (!IsSystemColor(color))
        return static_cast<TColor>(static_cast<uint32_t>(color) & 0x00FFFFFFu);
    const int index = color & 0xFF;
    if (index >= static_cast<int>(ClassicScheme.size()))
        return clBlack;
    const int role = PaletteRoleFor(index);
    if (role >= 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QPalette palette = QGuiApplication::palette();
        if (index == 17)
            return FromQColor(palette.color(QPalette::Disabled, QPalette::Text));
        return FromQColor(palette.color(QPalette::Active, static_cast<QPalette::ColorRole>(role)));
    }
    return ClassicScheme[static_cast<size_t>(index)];
}

QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor& color)
{
    const QColor c = color.toRgb();
    return RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
               static_cast<uint8_t>(c.blue()));
}

TCanvas::TCanvas(QPainter& painter) : painter_(&painter)
{
    Font.Base = painter.font();
}

TCanvas::TCanvas(QPaintDevice& device)
    : ownPainter_(std::make_unique<QPainter>(&device)), painter_(ownPainter_.get())
{
    Font.Base = painter_->font();
}

TCanvas::~TCanvas() = default;

QFont TCanvas::EffectiveFont() const
{
    QFont font = Font.Base;
    font.setBold((Font.Style & fsBold) != 0);
    font.setItalic((Font.Style & fsItalic) != 0);
    font.setUnderline((Font.Style & fsUnderline) != 0);
    font.setStrikeOut((Font.Style & fsStrikeOut) != 0);
    return font;
}

void TCanvas::ApplyPen()
{
    if (Pen.Style == psClear) {
        painter_->setPen(Qt::NoPen);
        return;
    }
    QPen pen(ToQColor(Pen.Color));
    pen.setWidth(Pen.Width < 1 ? 1 : Pen.Width);
    pen.setStyle(Pen.Style == psDash ? Qt::DashLine : Pen.Style == psDot ? Qt::DotLine : Qt::SolidLine);
    painter_->setPen(pen);
}

int TCanvas::TextWidth(std::string_view text)
{
    const QFontMetrics metrics(EffectiveFont(), painter_->device());
    return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int TCanvas::TextHeight(std::string_view)
{
    const QFontMetrics metrics(EffectiveFont(), painter_->device());
    return metrics.height();
}

void TCanvas::FillRect(const TRect& rect)
{
    if (Brush.Style == bsClear || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    painter_->fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), ToQColor(Brush.Color));
}

void TCanvas::MoveTo(int x, int y)
{
    penX_ = x;
    penY_ = y;
}

void TCanvas::LineTo(int x, int y)
{
    ApplyPen();
    // The end point is not drawn; step one pixel back towards the start along each axis.
    const int endX = x == penX_ ? x : (x > penX_ ? x - 1 : x + 1);
    const int endY = y == penY_ ? y : (y > penY_ ? y - 1 : y + 1);
    if (x != penX_ || y != penY_)
        painter_->drawLine(penX_, penY_, endX, endY);
    penX_ = x;
    penY_ = y;
}

void TCanvas::TextOut(int x, int y, std::string_view text)
{
    const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QFont font = EffectiveFont();
    const QFontMetrics metrics(font, painter_->device());
    if (Brush.Style == bsSolid)
        painter_->fillRect(QRect(x, y, metrics.horizontalAdvance(qtext), metrics.height()),
                           ToQColor(Brush.Color));
    painter_->setFont(font);
    painter_->setPen(ToQColor(Font.Color));
    painter_->drawText(x, y + metrics.ascent(), qtext);
}

void TCanvas::TextRect(const TRect& rect, int x, int y, std::string_view text)
{
    FillRect(rect);
    painter_->save();
    painter_->setClipRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), Qt::IntersectClip);
    const TBrushStyle brush = Brush.Style;
    Brush.Style = bsClear;
    TextOut(x, y, text);
    Brush.Style = brush;
    painter_->restore();
}
