/*
 * Lets a control stand in for a stored value it may be unable to display. Each ShowStored function
 * puts the nearest thing the control can show into it, then records on the control, as dynamic
 * properties, both the stored value and what the control reports afterwards. The matching Stored
 * function compares the present state with that record: equal gives the stored value back,
 * different gives what the control holds now. Spin boxes and text edits may also have their limits
 * altered to show a value, and the next show call puts those back before it judges the new one.
 */
#include "platform/ui/StoredValue.h"

#include <algorithm>
#include <cmath>

#include <QAbstractSlider>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVariant>

namespace {

// The stored value, what the control showed for it, and a spin box's lowest value before one
// more step was put below it.
constexpr const char* StoredProperty = "storedValue";
constexpr const char* ShownProperty = "storedValueShownAs";
// Valid only while the minimum is lowered; this is how ShowNumber knows there is something to
// restore.
constexpr const char* OwnMinimumProperty = "storedValueOwnMinimum";
// Read only while the own minimum is valid, so an old text left here does no harm.
constexpr const char* OwnSpecialTextProperty = "storedValueOwnSpecialText";
constexpr const char* OwnMaxLengthProperty = "storedValueOwnMaxLength";

// An empty stored value gives the blank text, "Default" gives "Default (нет в списке)".
QString Absent(const QString& stored, const QString& blank)
{
    return stored.isEmpty() ? blank : QString::fromUtf8("%1 (нет в списке)").arg(stored);
}

// The index is recorded even when it is -1, so a list left with no item chosen still counts as
// untouched.
void ShowIndex(QComboBox& list, int index, const QString& absent, const QVariant& stored)
{
    list.setCurrentIndex(index);
    if (index < 0)
        list.setPlaceholderText(absent);
    list.setProperty(StoredProperty, stored);
    list.setProperty(ShownProperty, index);
}

// A list that was never given a stored value has no valid record and counts as changed.
bool LeftAsShown(const QComboBox& list)
{
    const QVariant shown = list.property(ShownProperty);
    return shown.isValid() && shown.toInt() == list.currentIndex();
}

double Step(const QSpinBox&)
{
    return 1;
}

// The smallest difference the edit can show: 0.01 with two decimals.
double Step(const QDoubleSpinBox& edit)
{
    return std::pow(10.0, -edit.decimals());
}

// The number as the edit writes its numbers.
QLocale NumberLocale(const QAbstractSpinBox& edit)
{
    QLocale locale = edit.locale();
    // Keeps a number shown as special text in the same form as an ordinary one: 3000 gets no group
    // separator unless the edit shows them.
    if (!edit.isGroupSeparatorShown())
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

QString Text(const QSpinBox& edit, int value)
{
    return NumberLocale(edit).toString(value);
}

QString Text(const QDoubleSpinBox& edit, double value)
{
    return NumberLocale(edit).toString(value, 'f', edit.decimals());
}

// With a range of 1900 to 2099, a stored 3000 lowers the minimum to 1899, makes "3000" the special
// text and sets the value to 1899. Number then returns 3000 until the value differs from 1899; one
// step up gives 1900, an ordinary value.
template <class SpinBox, class Value>
void ShowNumber(SpinBox& edit, Value stored)
{
    // Has to come before the range check: otherwise 1899 would pass as fitting, and each further
    // value out of range would lower the minimum again.
    if (const QVariant own = edit.property(OwnMinimumProperty); own.isValid()) {
        edit.setSpecialValueText(edit.property(OwnSpecialTextProperty).toString());
        edit.setMinimum(own.value<Value>());
        edit.setProperty(OwnMinimumProperty, {});
    }
    const bool fits = stored >= edit.minimum() && stored <= edit.maximum();
    if (!fits) {
        edit.setProperty(OwnMinimumProperty, QVariant::fromValue(edit.minimum()));
        edit.setProperty(OwnSpecialTextProperty, edit.specialValueText());
        edit.setMinimum(static_cast<Value>(edit.minimum() - Step(edit)));
        // A spin box shows its special text at its minimum; an empty text would switch it off.
        edit.setSpecialValueText(stored == 0 ? QString(" ") : Text(edit, stored));
    }
    // A value that does not fit, whether too low or too high, is put at the lowered minimum, where
    // the special text shows.
    edit.setValue(fits ? stored : edit.minimum());
    edit.setProperty(StoredProperty, QVariant::fromValue(stored));
    // Read back from the edit, since it may have rounded the number: 12.345 is held as 12.35 with
    // two decimals, and comparing with 12.345 would look like a change.
    edit.setProperty(ShownProperty, QVariant::fromValue(edit.value()));
}

// The stored value of a control that shows `shown` for it, or what it shows once changed.
template <class Control, class Value>
Value Kept(const Control& control, const Value& now)
{
    // The comparison is by value, so a control changed and then returned to what it first showed
    // gives the stored value again.
    const QVariant shown = control.property(ShownProperty);
    return shown.isValid() && shown.value<Value>() == now
               ? control.property(StoredProperty).template value<Value>()
               : now;
}

template <class SpinBox>
auto Number(const SpinBox& edit)
{
    return Kept(edit, edit.value());
}

}  // namespace

void ShowStoredItem(QComboBox& list, const QString& stored, const QString& blank,
                    Qt::MatchFlags match)
{
    // With a looser match the chosen item may read differently from the stored text; the stored
    // spelling is what is recorded and given back.
    ShowIndex(list, list.findText(stored, match), Absent(stored, blank), stored);
}

QString StoredItem(const QComboBox& list)
{
    if (LeftAsShown(list))
        return list.property(StoredProperty).toString();
    return list.currentIndex() >= 0 ? list.currentText() : QString();
}

void ShowStoredIndex(QComboBox& list, int stored)
{
    // In a list of three items a 7 chooses none and shows as "7 (нет в списке)". The blank text
    // can be empty because a number never makes an empty string.
    ShowIndex(list, stored >= 0 && stored < list.count() ? stored : -1,
              Absent(QString::number(stored), {}), stored);
}

int StoredIndex(const QComboBox& list)
{
    return LeftAsShown(list) ? list.property(StoredProperty).toInt() : list.currentIndex();
}

void ShowStoredNumber(QSpinBox& edit, int stored)
{
    ShowNumber(edit, stored);
}

void ShowStoredNumber(QDoubleSpinBox& edit, double stored)
{
    ShowNumber(edit, stored);
}

int StoredNumber(const QSpinBox& edit)
{
    return Number(edit);
}

double StoredNumber(const QDoubleSpinBox& edit)
{
    return Number(edit);
}

void ShowStoredText(QLineEdit& edit, const QString& stored)
{
    // The own limit comes back first, so that a limit widened for the previous text is not
    // recorded as the edit's own.
    if (const QVariant own = edit.property(OwnMaxLengthProperty); own.isValid())
        edit.setMaxLength(own.toInt());
    edit.setProperty(OwnMaxLengthProperty, edit.maxLength());
    // Must precede setText, which cuts a text to the limit in force.
    if (stored.size() > edit.maxLength())
        edit.setMaxLength(static_cast<int>(stored.size()));
    edit.setText(stored);
    edit.setProperty(StoredProperty, stored);
    edit.setProperty(ShownProperty, edit.text());
}

QString StoredText(const QLineEdit& edit)
{
    return Kept(edit, edit.text());
}

void ShowStoredTime(QTimeEdit& edit, qint64 storedMs)
{
    const qint64 lowest = edit.minimumTime().msecsSinceStartOfDay();
    const qint64 highest = edit.maximumTime().msecsSinceStartOfDay();
    // Clamping before the cast keeps the number within a day, which fits an int. With a highest
    // time of 23:59:59.999, a stored 90000000 (25 hours) is shown as 86399999 and still comes back
    // as 90000000.
    edit.setTime(
        QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::clamp(storedMs, lowest, highest))));
    edit.setProperty(StoredProperty, storedMs);
    edit.setProperty(ShownProperty, static_cast<qint64>(edit.time().msecsSinceStartOfDay()));
}

qint64 StoredTime(const QTimeEdit& edit)
{
    return Kept(edit, static_cast<qint64>(edit.time().msecsSinceStartOfDay()));
}

void ShowStoredNumber(QAbstractSlider& slider, int stored)
{
    slider.setValue(stored);
    slider.setProperty(StoredProperty, stored);
    // The slider bounds the value to its range, so the position it really took is recorded.
    slider.setProperty(ShownProperty, slider.value());
}

int StoredNumber(const QAbstractSlider& slider)
{
    return Kept(slider, slider.value());
}
