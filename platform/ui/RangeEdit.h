#pragma once

// Number edits that refuse a value outside their range with a message naming the range. The
// toolkit's spin boxes drop, without a word, each key that would take the text out of range:
// a discount of 999999 typed into a field of 0..100 stood as 99, a price of 99999999999 as
// 99999999. These take the digits as typed and, when the edit is left or Enter is pressed, say
// why a number out of range is refused and show the value it had before again. An edit whose
// lowest value shows a text of its own ("не задан") keeps that value for the text: a number
// typed must lie above it (from the next step of its last decimal).

#include <functional>
#include <string>

#include <QDoubleSpinBox>
#include <QSpinBox>

class QLocale;

// The message refusing `typed` (the edit's text without prefix and suffix) for an edit of
// min..max with `decimals` decimals; empty when it is within the range or no number at all.
std::string RangeProblem(const QString& typed, double min, double max, int decimals,
                         const QLocale& locale);

// The toolkit's spin box of whole numbers (QSpinBox) or of numbers with decimals
// (QDoubleSpinBox), refusing out-of-range numbers as above.
template <class SpinBox>
class TRangeEdit : public SpinBox {
public:
    explicit TRangeEdit(QWidget* parent = nullptr);

    // A rule of the field's own in place of the range check, for a value with a rule of its
    // own wording (a rate and its decimals): any text may be typed, and leaving the edit, Enter
    // or TakeTyped read it by the rule, which gives the words refusing it (the value before is
    // shown again) or, empty, takes the value it set. The text of the lowest value ("не задан")
    // stays that value.
    using TTypedRule = std::function<std::string(const QString& text, double& value)>;
    void SetTypedRule(TTypedRule rule);
    // Reads what was typed as leaving the edit does (for a command that uses the value while
    // the edit still has the focus); false after refusing it.
    bool TakeTyped();

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int Decimals() const;
    double TypedMinimum() const;
    // Says why a typed number out of range is refused and shows the value the edit had
    // before the typing again (while typing, the value follows each number in range).
    bool RefuseOutOfRange();
    TTypedRule rule_;
    bool refusing_ = false;
    bool typing_ = false;
    double before_ = 0;
};

// A whole-number field (counts, numbers of days ...).
using TIntEdit = TRangeEdit<QSpinBox>;
// A field of money, per cent or other numbers with decimals.
using TNumberEdit = TRangeEdit<QDoubleSpinBox>;
