#pragma once

// A picture whose painting and mouse belong to its owner: the editors draw their waveforms,
// rulers and overview strips through it.

#include <functional>

#include <QWidget>

class QMouseEvent;
class QPainter;
class QWheelEvent;

class TPaintBox : public QWidget {
public:
    explicit TPaintBox(QWidget* parent);

    std::function<void(QPainter&, int width, int height)> Paint;
    std::function<void(QMouseEvent*)> Down, Move, Up, Double;
    std::function<void(QWheelEvent*)> Wheel;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
};
