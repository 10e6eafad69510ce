#include "platform/ui/RangeEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <type_traits>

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

// Says why the typed number is refused (`problem`) and shows the edit's value again.
void Refuse(QAbstractSpinBox& box, QLineEdit& edit, bool& refusing, const std::string& problem,
            const QString& prefix, const QString& suffix, const QString& valueText)
{
    refusing = true;
    edit.setText(prefix + valueText + suffix);
    MessageDialogRequest request;
    request.text = problem;
    request.type = mtError;
    request.buttons = mbOKOnly;
    Dialogs().MessageDialog(request);
    box.selectAll();
    refusing = false;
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

template <class SpinBox>
TRangeEdit<SpinBox>::TRangeEdit(QWidget* parent) : SpinBox(parent)
{
    this->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

template <class SpinBox>
int TRangeEdit<SpinBox>::Decimals() const
{
    if constexpr (std::is_same_v<SpinBox, QDoubleSpinBox>)
        return this->decimals();
    else
        return 0;
}

template <class SpinBox>
double TRangeEdit<SpinBox>::TypedMinimum() const
{
    if (this->specialValueText().isEmpty())
        return this->minimum();
    // In whole steps and divided once, so that the bound is the number its text reads as.
    const double scale = std::pow(10.0, Decimals());
    return (std::round(this->minimum() * scale) + 1) / scale;
}

template <class SpinBox>
void TRangeEdit<SpinBox>::SetTypedRule(TTypedRule rule)
{
    rule_ = std::move(rule);
}

template <class SpinBox>
bool TRangeEdit<SpinBox>::TakeTyped()
{
    if (RefuseOutOfRange())
        return false;
    typing_ = false;
    return true;
}

template <class SpinBox>
QValidator::State TRangeEdit<SpinBox>::validate(QString& text, int& pos) const
{
    const QValidator::State state = SpinBox::validate(text, pos);
    // The rule reads whatever was typed, and words what it refuses.
    if (rule_ && state == QValidator::Invalid)
        return QValidator::Intermediate;
    return Widened(state, CleanText(text, this->prefix(), this->suffix()), this->minimum(),
                   Decimals(), this->locale());
}

template <class SpinBox>
bool TRangeEdit<SpinBox>::RefuseOutOfRange()
{
    using Value = decltype(this->value());
    if (refusing_)
        return false;
    const QString clean = CleanText(this->text(), this->prefix(), this->suffix());
    std::string problem;
    if (!rule_) {
        problem = RangeProblem(clean, TypedMinimum(), this->maximum(), Decimals(), this->locale());
    } else if (this->specialValueText().isEmpty() || this->text() != this->specialValueText()) {
        double value = 0;
        problem = rule_(clean, value);
        if (problem.empty())
            this->setValue(static_cast<Value>(value));
    }
    if (problem.empty())
        return false;
    Refuse(*this, *this->lineEdit(), refusing_, problem, this->prefix(), this->suffix(),
           this->textFromValue(typing_ ? static_cast<Value>(before_) : this->value()));
    return true;
}

template <class SpinBox>
void TRangeEdit<SpinBox>::focusOutEvent(QFocusEvent* event)
{
    RefuseOutOfRange();
    typing_ = false;
    SpinBox::focusOutEvent(event);
}

template <class SpinBox>
void TRangeEdit<SpinBox>::keyPressEvent(QKeyEvent* event)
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
        before_ = this->value();
    }
    SpinBox::keyPressEvent(event);
}

template class TRangeEdit<QSpinBox>;
template class TRangeEdit<QDoubleSpinBox>;
