/*
 * Redirects wheel turns over unfocused combo and spin boxes to the viewport of the scroll area, so
 * that the column moves and the box keeps its value. Each call makes one filter and shares it
 * among the boxes it finds at that moment, so the call belongs after the column is filled.
 */
#include "platform/ui/ScrollColumn.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollArea>
#include <QWheelEvent>

namespace {

// Hands a wheel turn over an unfocused box to the scroll area instead.
class TWheelToColumn : public QObject {
public:
    explicit TWheelToColumn(QScrollArea& area) : QObject(&area), area_(area) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const auto* box = qobject_cast<QWidget*>(watched);
        if (!box || box->hasFocus())
            return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        QWidget* viewport = area_.viewport();
        // The event's local position is relative to the box, so it is worked out anew for the
        // viewport from the global one.
        QWheelEvent passed(viewport->mapFromGlobal(wheel->globalPosition()),
                           wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                           wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                           wheel->source());
        QApplication::sendEvent(viewport, &passed);
        return true;
    }

private:
    QScrollArea& area_;
};

template <typename Box>
void PassOnWheel(QWidget& column, QObject& filter)
{
    for (Box* box : column.findChildren<Box*>()) {
        // Under Qt::WheelFocus the wheel itself would focus the box, and the filter would then let
        // the turn through.
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(&filter);
    }
}

}  // namespace

void LetWheelScrollColumn(QScrollArea& area)
{
    QWidget* column = area.widget();
    if (!column)
        return;
    auto* filter = new TWheelToColumn(area);  // owned by the area
    PassOnWheel<QComboBox>(*column, *filter);
    PassOnWheel<QAbstractSpinBox>(*column, *filter);
}
