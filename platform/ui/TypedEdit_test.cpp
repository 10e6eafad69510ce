#include "platform/ui/TypedEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimeEdit>

namespace {

// A click in the edit's text just after the character at `position`.
void ClickAt(QLineEdit& text, int position)
{
    const QFontMetrics metrics(text.font());
    const int x = metrics.horizontalAdvance(text.text().left(position)) +
                  metrics.horizontalAdvance(text.text().at(position)) / 2 + 3;
    const QPoint point(x, text.height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, point, text.mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&text, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, text.mapToGlobal(point), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&text, &release);
}

void Type(QWidget& edit, const QString& keys)
{
    for (const QChar c : keys) {
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_Colon;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&edit, &release);
    }
}

TEST(TypedEdit, TypedTimesAreTakenAsTheyRead)
{
    const struct {
        int click;  // character clicked, -1 for the focus from the keyboard
        const char* typed;
        const char* shown;
    } cases[] = {
        {-1, "10:30:00", "10:30:00"},  // the separators after full sections
        {-1, "103000", "10:30:00"},
        {-1, "1:5:7", "01:05:07"},    // a separator that ends a section early still moves on
        {0, "10:30:00", "10:30:00"},  // a click in the hours
        {4, "45", "00:45:00"},        // a click in the minutes replaces them
        {7, "15", "00:00:15"},
    };
    for (const auto& c : cases) {
        QTimeEdit edit;
        edit.setDisplayFormat("HH:mm:ss");
        PrepareTypedEdit(edit);
        edit.show();
        edit.activateWindow();
        QApplication::processEvents();
        auto& text = *edit.findChild<QLineEdit*>();
        if (c.click < 0)
            edit.setFocus(Qt::TabFocusReason);  // selects the first section
        else
            ClickAt(text, c.click);
        Type(edit, c.typed);
        EXPECT_EQ(edit.time().toString("HH:mm:ss").toStdString(), c.shown)
            << c.typed << " after a click at " << c.click;
    }
}

}  // namespace
