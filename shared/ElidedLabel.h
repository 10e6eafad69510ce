#pragma once

// A one-line label that gives way on a narrow window: it asks for its whole text, makes do
// with the room of a few letters, and ends a text that does not fit with an ellipsis instead
// of cutting it through a letter. While the text is cut, pointing at the label shows it
// whole (a hint the label was given keeps its place).

#include <QLabel>

class TElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;
    // The text as it is drawn at the label's width.
    QString ShownText() const;
    // Where a text that does not fit gives way: at its end (the default), or in its middle
    // for a path, whose last folder tells most.
    void SetElideMode(Qt::TextElideMode mode);

    // The hint shown on pointing: the label's own, else the whole text while it is cut.
    QString HintText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
};
