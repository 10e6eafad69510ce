/*
 * Lets a button shrink below its caption by drawing the caption in a smaller font. The minimum
 * width hint allows the narrowing, and painting then asks FittedFont for the size that suits the
 * current width, so nothing is cached between paints.
 */
#include "shared/FitButton.h"

#include <algorithm>

#include <QPaintEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

constexpr double kSmallestPoints = 6;
// The room the style keeps between the caption and the button's edges.
constexpr int kEdges = 8;

}  // namespace

QSize TFitButton::minimumSizeHint() const
{
    QSize size = QPushButton::minimumSizeHint();
    size.setWidth(std::min(size.width(), fontMetrics().horizontalAdvance(QStringLiteral("Www"))));
    if (!wholeCaption_.isEmpty())
        size.setWidth(
            std::max(size.width(), fontMetrics().horizontalAdvance(wholeCaption_) + 2 * kEdges));
    return size;
}

void TFitButton::SetWholeCaption(const QString& longest)
{
    wholeCaption_ = longest;
    updateGeometry();
}

QFont TFitButton::FittedFont() const
{
    QFont fitted = font();
    const int room = width() - kEdges;
    // The next size is tested before the step, so 10 points goes down by halves to 6 and never
    // below. A font sized in pixels reports -1 points and stays as it is.
    while (fitted.pointSizeF() - 0.5 >= kSmallestPoints &&
           QFontMetrics(fitted).horizontalAdvance(text()) > room)
        fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
    return fitted;
}

void TFitButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QFont fitted = FittedFont();
    painter.setFont(fitted);
    option.fontMetrics = QFontMetrics(fitted);
    painter.drawControl(QStyle::CE_PushButton, option);
}
