#pragma once

// A one-line label that gives way on a narrow window: it asks for its whole text, makes do
// with the room of a few letters, and ends a text that does not fit with an ellipsis instead
// of cutting it through a letter.

#include <QLabel>

class TElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;
    // The text as it is drawn at the label's width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
