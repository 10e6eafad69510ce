#pragma once

// What a page says while it cannot read its table: word-wrapped and centred, hidden while
// there is nothing to say. Over a list it stands on the list's inside and follows it, in the
// list's own text colour (the list is disabled while it holds nothing, and its items would read
// grey); without one the page lays it out where it fits.

#include <string>

#include <QLabel>
#include <QPointer>

class TPageNote : public QLabel {
    Q_OBJECT
public:
    // Over `over` (the inside of a list, the whole of any other widget), a child of its parent;
    // with none, a child of `parent` for the page's layout.
    explicit TPageNote(QWidget* parent, QWidget* over = nullptr);

    // Shows the text; an empty one hides the note.
    void Say(const std::string& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Area() const;
    void Place();
    QPointer<QWidget> over_;
};
