/*
 * Lays a text label over another widget and keeps it there. The note is a sibling of the covered
 * widget, so its place is worked out in their common parent. Say sets text, colours and place, and
 * the event filter places the note again when the covered area moves or resizes.
 */
#include "studio/shell/PageNote.h"

#include <QAbstractScrollArea>
#include <QEvent>

TPageNote::TPageNote(QWidget* parent, QWidget* over)
    : QLabel(over ? over->parentWidget() : parent), over_(over)
{
    setObjectName("LabUnread");
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    hide();
    if (!over_)
        return;
    over_->installEventFilter(this);
    // A list's viewport can change size while the list does not, as when a scroll bar appears, so
    // both are watched.
    if (QWidget* area = Area(); area != over_)
        area->installEventFilter(this);
}

QWidget* TPageNote::Area() const
{
    auto* list = qobject_cast<QAbstractScrollArea*>(over_.data());
    return list ? list->viewport() : over_.data();
}

void TPageNote::Say(const std::string& text)
{
    setText(QString::fromStdString(text));
    if (over_) {
        // Over a list the list's own inside shows through; any other widget (the pads, which
        // paint themselves) it covers.
        const bool list = Area() != over_;
        QPalette colours = palette();
        colours.setColor(
            QPalette::WindowText,
            over_->palette().color(QPalette::Active, list ? QPalette::Text : QPalette::WindowText));
        setPalette(colours);
        setAutoFillBackground(!list);
        Place();
        raise();
    }
    setVisible(!text.empty());
}

bool TPageNote::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        Place();
    // Handed on, so the watched widget still gets its event.
    return QLabel::eventFilter(watched, event);
}

void TPageNote::Place()
{
    const QWidget* area = over_ ? Area() : nullptr;
    if (area && parentWidget())
        setGeometry(QRect(area->mapTo(parentWidget(), QPoint(0, 0)), area->size()));
}
