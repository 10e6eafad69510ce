#include "platform/ui/TypedEdit.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

class TTypedFilter : public QObject {
public:
    TTypedFilter(QDateTimeEdit& edit, QLineEdit& text) : QObject(&edit), edit_(&edit), text_(&text)
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a click and a key press are ours. Any other event may come while the edit is
        // being destroyed, when the guarded pointers still hold it but no longer as a date edit.
        const QEvent::Type type = event->type();
        if ((type != QEvent::MouseButtonRelease && type != QEvent::KeyPress) || !edit_ || !text_)
            return false;
        if (event->type() == QEvent::MouseButtonRelease && watched == text_ &&
            !text_->hasSelectedText())
            edit_->setSelectedSection(edit_->currentSection());
        if (event->type() == QEvent::KeyPress && watched == edit_)
            return SeparatorAlreadyPassed(static_cast<const QKeyEvent&>(*event));
        return false;
    }

private:
    bool SeparatorAlreadyPassed(const QKeyEvent& key) const
    {
        const QString typed = key.text();
        if (typed.size() != 1 || typed[0].isDigit() || !typed[0].isPrint() || typed[0].isSpace())
            return false;
        const int at = text_->hasSelectedText() ? text_->selectionStart() : text_->cursorPosition();
        return at > 0 && text_->text().at(at - 1) == typed[0];
    }

    QPointer<QDateTimeEdit> edit_;
    QPointer<QLineEdit> text_;
};

}  // namespace

void PrepareTypedEdit(QDateTimeEdit& edit)
{
    auto* text = edit.findChild<QLineEdit*>();
    if (!text)
        return;
    auto* filter = new TTypedFilter(edit, *text);  // owned by the edit
    edit.installEventFilter(filter);
    text->installEventFilter(filter);
}
