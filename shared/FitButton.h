#pragma once

// A push button that gives way on a narrow window without cutting its caption: it asks for
// the room of its whole caption, makes do with the room of a few letters, and draws a caption
// that does not fit in a smaller font (down to 6 points).

#include <QPushButton>

class TFitButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize minimumSizeHint() const override;
    // The font the caption is drawn in at the button's width.
    QFont FittedFont() const;
    // A caption that must always be read whole in the button's own font, as a count-down:
    // the button never gives way below the room of this, its longest form.
    void SetWholeCaption(const QString& longest);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString wholeCaption_;
};
