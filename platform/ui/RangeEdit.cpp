#include "platform/ui/RangeEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

#include "platform/ui/Dialogs.h"

namespace {

// The text of the edit without its prefix and suffix.
QString CleanText(const QString& text, const QString& prefix, const QString& suffix)
{
    QString clean = text;
    if (!prefix.isEmpty() && clean.startsWith(prefix))
        clean.remove(0, prefix.size());
    if (!suffix.isEmpty() && clean.endsWith(suffix))
        clean.chop(suffix.size());
    return clean.trimmed();
}

// Whether the text is a number as one is typed: digits, a sign where the range has negative
// numbers, and up to `decimals` decimals after the locale's point.
bool WellFormed(const QString& clean, double min, int decimals, const QLocale& locale)
{
    QString pattern = min < 0 ? "^-?\\d+" : "^\\d+";
    if (decimals > 0)
        pattern += "(" + QRegularExpression::escape(locale.decimalPoint()) + "\\d{0," +
                   QString::number(decimals) + "})?";
    return QRegularExpression(pattern + "$").match(clean).hasMatch();
}

// A bound as the edit shows numbers: no group separators, no trailing zeros.
QString BoundText(double bound, int decimals, QLocale locale)
{
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = locale.toString(bound, 'f', decimals);
    if (decimals > 0) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith(locale.decimalPoint()))
            text.chop(locale.decimalPoint().size());
    }
    return text;
}

// Digits typed past the range stay in the edit (the check on leaving it refuses them) instead
// of being dropped.
QValidator::State Widened(QValidator::State state, const QString& clean, double min, int decimals,
                          const QLocale& locale)
{
    if (state == QValidator::Invalid && WellFormed(clean, min, decimals, locale))
        return QValidator::Intermediate;
    return state;
}

// Says why the typed number is refused and shows the edit's value again; false when there was
// nothing to refuse.
bool Refuse(QAbstractSpinBox& box, QLineEdit& edit, bool& refusing, double min, double max,
            int decimals, const QString& prefix, const QString& suffix, const QString& valueText)
{
    if (refusing)
        return false;
    const std::string problem =
        RangeProblem(CleanText(box.text(), prefix, suffix), min, max, decimals, box.locale());
    if (problem.empty())
        return false;
    refusing = true;
    edit.setText(prefix + valueText + suffix);
    MessageDialogRequest request;
    request.text = problem;
    request.type = mtError;
    request.buttons = mbOKOnly;
    Dialogs().MessageDialog(request);
    box.selectAll();
    refusing = false;
    return true;
}

bool IsEnter(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

}  // namespace

std::string RangeProblem(const QString& typed, double min, double max, int decimals,
                         const QLocale& locale)
{
    const QString clean = typed.trimmed();
    if (!WellFormed(clean, min, decimals, locale))
        return {};
    bool ok = false;
    const double value = locale.toDouble(clean, &ok);
    if (!ok || (value >= min && value <= max))
        return {};
    return QString::fromUtf8("Число %1 вне допустимых пределов: от %2 до %3")
        .arg(clean, BoundText(min, decimals, locale), BoundText(max, decimals, locale))
        .toStdString();
}

TIntEdit::TIntEdit(QWidget* parent) : QSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QValidator::State TIntEdit::validate(QString& text, int& pos) const
{
    return Widened(QSpinBox::validate(text, pos), CleanText(text, prefix(), suffix()), minimum(), 0,
                   locale());
}

bool TIntEdit::RefuseOutOfRange()
{
    return Refuse(*this, *lineEdit(), refusing_, minimum(), maximum(), 0, prefix(), suffix(),
                  textFromValue(typing_ ? static_cast<int>(before_) : value()));
}

void TIntEdit::focusOutEvent(QFocusEvent* event)
{
    RefuseOutOfRange();
    typing_ = false;
    QSpinBox::focusOutEvent(event);
}

void TIntEdit::keyPressEvent(QKeyEvent* event)
{
    if (IsEnter(*event)) {
        // A refused Enter goes no further: in a dialog it would accept the value shown again.
        if (RefuseOutOfRange()) {
            event->accept();
            return;
        }
        typing_ = false;
    } else if (!typing_) {
        typing_ = true;
        before_ = value();
    }
    QSpinBox::keyPressEvent(event);
}

TNumberEdit::TNumberEdit(QWidget* parent) : QDoubleSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QValidator::State TNumberEdit::validate(QString& text, int& pos) const
{
    return Widened(QDoubleSpinBox::validate(text, pos), CleanText(text, prefix(), suffix()),
                   minimum(), decimals(), locale());
}

bool TNumberEdit::RefuseOutOfRange()
{
    return Refuse(*this, *lineEdit(), refusing_, minimum(), maximum(), decimals(), prefix(),
                  suffix(), textFromValue(typing_ ? before_ : value()));
}

void TNumberEdit::focusOutEvent(QFocusEvent* event)
{
    RefuseOutOfRange();
    typing_ = false;
    QDoubleSpinBox::focusOutEvent(event);
}

void TNumberEdit::keyPressEvent(QKeyEvent* event)
{
    if (IsEnter(*event)) {
        // A refused Enter goes no further: in a dialog it would accept the value shown again.
        if (RefuseOutOfRange()) {
            event->accept();
            return;
        }
        typing_ = false;
    } else if (!typing_) {
        typing_ = true;
        before_ = value();
    }
    QDoubleSpinBox::keyPressEvent(event);
}
