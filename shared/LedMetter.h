#pragma once

// The stereo LED level meter of both programs: one LED per decibel from the bottom of the
// chosen range up to 0 dB, green, fading to yellow and red near the top, a clip LED at 0 dB,
// an optional scale, horizontal or vertical, grey-scale and mono looks. A click steps
// through the allowed ranges. It draws into its own picture and repaints only the LEDs
// whose colour changed.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <QImage>
#include <QString>
#include <QWidget>

#include "platform/ui/Graphics.h"

class TLedMetter : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxLeds = 93;

    explicit TLedMetter(QWidget* parent = nullptr);

    uint8_t Status() const { return status_; }
    void SetStatus(uint8_t status);
    double Clipping() const { return clipping_; }
    void SetClipping(double db);
    bool GrayScale() const { return grayScale_; }
    bool HideMarks() const { return hideMarks_; }
    bool Vertical() const { return vertical_; }
    bool Smooth() const { return smooth_; }
    bool Mono() const { return mono_; }
    void SetGrayScale(bool on);
    void SetHideMarks(bool on);
    void SetVertical(bool on);
    void SetSmooth(bool on);
    void SetMono(bool on);
    uint8_t MaskShow() const { return maskShow_; }
    void SetMaskShow(uint8_t mask);
    uint8_t GetLedMode() const;
    void SetLedMode(uint8_t mode);
    // The range of the current status in dB (positive).
    int MinValue() const;

    void NextStatus();
    void SetLevels(double right, double left);
    void SetLeftVol(double db) { SetLevels(right_, db); }
    void SetRightVol(double db) { SetLevels(db, left_); }

    std::function<void()> OnChangeStatus;
    // LEDs painted since construction (a redraw of unchanged levels paints none).
    int PaintedLeds() const { return painted_; }
    const QImage& Picture() const { return picture_; }

    // One text of the scale: where its top left corner stands and its colour index (0 low,
    // 1 middle, 2 high levels).
    struct TScaleMark {
        QString Text;
        QPoint TopLeft;
        int Colour = 0;
    };
    // The marks of the scale for the current size, range and direction, those that fit.
    std::vector<TScaleMark> ScaleMarks() const;

    // The colour of the LED at `db` (-96..0) for a level, lit or not, grey or not.
    static TColor LedColor(int db, double level, bool grey, double clipping);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void FullRedraw();
    int BarThickness() const;
    void DrawBars();
    void DrawBar(int channel, double level, int start, int thickness);
    bool Allowed(uint8_t status) const { return (maskShow_ >> status) & 1; }
    void SetFlag(bool& flag, bool on);

    uint8_t status_ = 1;
    uint8_t maskShow_ = 170;
    double clipping_ = -0.2;
    bool grayScale_ = false;
    bool hideMarks_ = false;
    bool vertical_ = false;
    bool smooth_ = false;
    bool mono_ = false;
    double left_ = -96;
    double right_ = -96;
    std::array<std::array<TColor, MaxLeds>, 2> drawn_{};
    QImage picture_;
    int painted_ = 0;
};
