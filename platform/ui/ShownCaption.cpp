/*
 * Finds the words a user sees for a control. ShownCaption looks in the control's frame or window
 * for a form row that holds it, then for a label that has it as buddy; if neither gives text, it
 * takes the control's own text and then the title of the nearest titled group box. When another
 * form row reads the same, the group title goes in front to tell them apart. The result is empty
 * if no source has text.
 */
#include "platform/ui/ShownCaption.h"

#include <algorithm>
#include <vector>

#include <QAbstractButton>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTextDocumentFragment>

#include "platform/ui/Forms.h"

namespace {

// A caption as read: rich text as plain, without shortcut marks ("&&" is an ampersand) and a
// closing colon.
QString Plain(const QString& text)
{
    const QString plain =
        Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    QString caption;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // Skips the mark and keeps the character after it: "&Save && exit" becomes "Save & exit".
        // A mark at the very end is dropped.
        if (plain[i] == '&' && ++i >= plain.size())
            break;
        caption += plain[i];
    }
    caption = caption.trimmed();
    while (caption.endsWith(':'))
        caption.chop(1);
    return caption.trimmed();
}

QString TextOf(const QWidget& widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return Plain(label->text());
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return Plain(button->text());
    return {};
}

// A row's field may be the control itself, a widget around it or a nested layout, which is
// searched recursively. A row without a field passes null.
bool Holds(QLayoutItem* item, const QWidget& control)
{
    if (!item)
        return false;
    if (QWidget* widget = item->widget())
        return widget == &control || widget->isAncestorOf(&control);
    if (QLayout* layout = item->layout())
        for (int i = 0; i < layout->count(); ++i)
            if (Holds(layout->itemAt(i), control))
                return true;
    return false;
}

// Every row label of the window's forms, with the field it labels.
struct TFormRow {
    QWidget* label;
    QLayoutItem* field;
};
std::vector<TFormRow> FormRows(const QWidget& window)
{
    std::vector<TFormRow> rows;
    for (QFormLayout* form : window.findChildren<QFormLayout*>())
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
            // Rows without a label widget are left out; the field may still be null.
            if (label && label->widget())
                rows.push_back({label->widget(), form->itemAt(row, QFormLayout::FieldRole)});
        }
    return rows;
}

// The frame or window the control belongs to: the labels of other frames on the window are
// not the control's neighbours.
const QWidget& Scope(const QWidget& control)
{
    // Starts at the parent, so a control that is itself a frame is looked up in the one around it.
    const QWidget* scope = control.parentWidget();
    while (scope && !scope->isWindow() && !IsFrame(*scope))
        scope = scope->parentWidget();
    return scope ? *scope : control;
}

QString GroupTitle(const QWidget& control)
{
    // Group boxes without a title are passed over in favour of an outer one.
    for (const QWidget* w = control.parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (const auto* group = qobject_cast<const QGroupBox*>(w);
            group && !group->title().isEmpty())
            return Plain(group->title());
    return {};
}

}  // namespace

std::string ShownCaption(const QWidget& control)
{
    const QWidget& window = Scope(control);
    const std::vector<TFormRow> rows = FormRows(window);
    const QWidget* label = nullptr;
    for (const TFormRow& row : rows)
        if (Holds(row.field, control)) {
            label = row.label;
            break;
        }
    if (!label)
        for (const QLabel* buddyOf : window.findChildren<QLabel*>())
            if (buddyOf->buddy() == &control) {
                label = buddyOf;
                break;
            }
    QString caption = label ? TextOf(*label) : QString();
    if (caption.isEmpty()) {
        caption = TextOf(control);
        if (caption.isEmpty())
            caption = GroupTitle(control);
        return caption.toStdString();
    }
    // Compares the captions as read, so "Name:" and "&Name" count as alike.
    const bool alike = std::any_of(rows.begin(), rows.end(), [&](const TFormRow& row) {
        return row.label != label && TextOf(*row.label) == caption;
    });
    const QString group = GroupTitle(control);
    // Two rows "Name" under the group "Sender" and another give "Sender, Name" here; a title equal
    // to the caption is not repeated.
    if (alike && !group.isEmpty() && group != caption)
        caption = group + ", " + caption;
    return caption.toStdString();
}
