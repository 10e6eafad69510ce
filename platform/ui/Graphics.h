#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <QFont>

class QColor;
class QPainter;
class QPaintDevice;

// Colours keep the original's layout: $00BBGGRR for a plain RGB value (red in the low
// byte), a set high byte for a system colour whose low byte is the system colour index.
// Stored settings hold these numbers, so the layout must not change.
using TColor = int32_t;

inline constexpr uint32_t clSystemColor = 0xFF000000u;

inline constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}
inline constexpr uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
inline constexpr uint8_t GetGValue(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
inline constexpr uint8_t GetBValue(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

inline constexpr TColor SystemColor(int index)
{
    return static_cast<TColor>(clSystemColor | static_cast<uint32_t>(index));
}

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor clScrollBar = SystemColor(0);
inline constexpr TColor clBackground = SystemColor(1);
inline constexpr TColor clActiveCaption = SystemColor(2);
inline constexpr TColor clInactiveCaption = SystemColor(3);
inline constexpr TColor clMenu = SystemColor(4);
inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowFrame = SystemColor(6);
inline constexpr TColor clMenuText = SystemColor(7);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clCaptionText = SystemColor(9);
inline constexpr TColor clActiveBorder = SystemColor(10);
inline constexpr TColor clInactiveBorder = SystemColor(11);
inline constexpr TColor clAppWorkSpace = SystemColor(12);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clGrayText = SystemColor(17);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clInactiveCaptionText = SystemColor(19);
inline constexpr TColor clBtnHighlight = SystemColor(20);
inline constexpr TColor cl3DDkShadow = SystemColor(21);
inline constexpr TColor cl3DLight = SystemColor(22);
inline constexpr TColor clInfoText = SystemColor(23);
inline constexpr TColor clInfoBk = SystemColor(24);
inline constexpr TColor clHotLight = SystemColor(26);
inline constexpr TColor clGradientActiveCaption = SystemColor(27);
inline constexpr TColor clGradientInactiveCaption = SystemColor(28);
inline constexpr TColor clMenuHighlight = SystemColor(29);
inline constexpr TColor clMenuBar = SystemColor(30);

// True for a system colour (any value whose high byte marks it as one).
bool IsSystemColor(TColor color);
// A plain $00BBGGRR value: system colours come from the application's palette where it
// has a matching role, else from the classic desktop scheme; other values lose their
// high byte.
TColor ColorToRGB(TColor color);

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// Rectangles as the original measured them: Right and Bottom lie just outside.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

inline TRect Rect(int left, int top, int right, int bottom)
{
    return TRect{left, top, right, bottom};
}

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psClear };
enum TBrushStyle : uint8_t { bsSolid, bsClear };

using TFontStyles = uint8_t;
inline constexpr TFontStyles fsBold = 1;
inline constexpr TFontStyles fsItalic = 2;
inline constexpr TFontStyles fsUnderline = 4;
inline constexpr TFontStyles fsStrikeOut = 8;

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

// Family and size come from the Qt font; colour and style are kept as the drawing code
// sets them and applied at every drawing call.
struct TCanvasFont {
    QFont Base;
    TColor Color = clWindowText;
    TFontStyles Style = 0;
};

// Drawing in the original's manner over a QPainter: set Pen, Brush and Font, then draw.
// Text is UTF-8. Coordinates are the top-left of a text line, as the original had them.
class TCanvas {
public:
    // Draws through a painter that someone else runs (a widget's paint event).
    explicit TCanvas(QPainter& painter);
    // Opens a painter of its own on the device (an image) for its lifetime.
    explicit TCanvas(QPaintDevice& device);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen Pen;
    TBrush Brush;
    TCanvasFont Font;

    int TextWidth(std::string_view text);
    int TextHeight(std::string_view text);

    // Fills the rectangle (Right and Bottom excluded) with the brush.
    void FillRect(const TRect& rect);
    void MoveTo(int x, int y);
    // A line from the pen position to (x, y), the end point excluded as the original drew it.
    void LineTo(int x, int y);
    // With a solid brush the text's background is filled first.
    void TextOut(int x, int y, std::string_view text);
    // TextOut clipped to the rectangle (the rectangle is filled first with a solid brush).
    void TextRect(const TRect& rect, int x, int y, std::string_view text);

    QPainter& Painter() { return *painter_; }

private:
    QFont EffectiveFont() const;
    void ApplyPen();

    std::unique_ptr<QPainter> ownPainter_;
    QPainter* painter_;
    int penX_ = 0;
    int penY_ = 0;
};
