/*
 * Imitates user input by building key and mouse events and passing them to a widget with
 * sendEvent, which returns only once the event has been handled, so the events can live on the
 * stack. The other two click helpers work out a point and leave the click to ClickAt.
 */
#include "platform/testing/TypeKeys.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

void TypeKeys(QWidget& target, const QString& keys)
{
    for (const QChar c : keys) {
        // A printable ASCII key carries the code of its upper-case character.
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&target, &release);
    }
}

void ClickAt(QWidget& target, const QPoint& point)
{
    QMouseEvent press(QEvent::MouseButtonPress, point, target.mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, target.mapToGlobal(point),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &release);
}

void ClickCentre(QWidget& target)
{
    ClickAt(target, target.rect().center());
}

// Measures the text before the character, then adds half the character's own width and a small
// offset. `position` must be below the text's length, because that character is read.
void ClickInEdit(QDateTimeEdit& edit, int position)
{
    auto& text = *edit.findChild<QLineEdit*>();
    const QFontMetrics metrics(text.font());
    const int x = metrics.horizontalAdvance(text.text().left(position)) +
                  metrics.horizontalAdvance(text.text().at(position)) / 2 + 3;
    ClickAt(text, QPoint(x, text.height() / 2));
}
