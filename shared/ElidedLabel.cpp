/*
 * Draws a label's text shortened to the present width and offers the whole text as a hint while it
 * is cut. ShownText is worked out afresh on each call, so painting and hint agree after a resize.
 */
#include "shared/ElidedLabel.h"

#include <algorithm>

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

QSize TElidedLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    // min keeps a text shorter than the sample at its own smaller width.
    size.setWidth(std::min(size.width(), fontMetrics().horizontalAdvance(QStringLiteral("Ww…"))));
    return size;
}

QString TElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(text(), elideMode_, contentsRect().width());
}

void TElidedLabel::SetElideMode(Qt::TextElideMode mode)
{
    elideMode_ = mode;
    update();
}

QString TElidedLabel::HintText() const
{
    if (!toolTip().isEmpty())
        return toolTip();
    return ShownText() == text() ? QString() : text();
}

bool TElidedLabel::event(QEvent* event)
{
    // A tooltip set on the label is left to QLabel; only without one is the hint supplied here.
    if (event->type() != QEvent::ToolTip || !toolTip().isEmpty())
        return QLabel::event(event);
    const QString hint = HintText();
    if (hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hint, this);
    return true;
}

void TElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                          ShownText(), foregroundRole());
}
