/*
 * Forwards Qt's paint and mouse events to callbacks the owner assigns; with a callback unset, its
 * event does nothing here.
 */
#include "shared/editors/PaintBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt reports moves only while a button is held, and Move would miss plain
    // hovering.
    setMouseTracking(true);
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (Paint)
        Paint(p, width(), height());
}

void TPaintBox::mousePressEvent(QMouseEvent* e)
{
    if (Down)
        Down(e);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* e)
{
    if (Move)
        Move(e);
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* e)
{
    if (Up)
        Up(e);
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (Double)
        Double(e);
}

void TPaintBox::wheelEvent(QWheelEvent* e)
{
    if (Wheel)
        Wheel(e);
}
