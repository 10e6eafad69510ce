/*
 * Fits captions to their widgets by measuring them in the widget's own font and style, then sets a
 * minimum width on a combo box or a line break in a radio button or check box. The combo box is
 * measured again whenever its signals report a new text. The choice button is watched by an event
 * filter that lives as the button's child and keeps the full caption, so each fit starts from the
 * unbroken text and not from an earlier break.
 */
#include "shared/WholeCaption.h"

#include <algorithm>
#include <climits>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

namespace {

// Sets the caption of a choice button anew whenever its width changes.
class TChoiceCaptionWrapper : public QObject {
public:
    explicit TChoiceCaptionWrapper(QAbstractButton& button)
        : QObject(&button), button_(button), caption_(button.text())
    {
        // The button is also the QObject parent, so it deletes this wrapper and the reference to
        // it does not dangle in between.
        button.installEventFilter(this);
        Fit();
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
            Fit();
        // The event is only watched: returning false lets the button handle it as usual.
        return false;
    }

private:
    // The room the caption has beside the button's indicator.
    int TextRoom() const
    {
        QStyleOptionButton option;
        option.initFrom(&button_);
        const bool radio = qobject_cast<QRadioButton*>(&button_) != nullptr;
        return button_.style()
            ->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                             &option, &button_)
            .width();
    }

    void Fit()
    {
        // Before a layout has placed it the button has no width of its own yet.
        const int room = button_.testAttribute(Qt::WA_Resized) ? TextRoom() : INT_MAX;
        const QFontMetrics metrics = button_.fontMetrics();
        const auto width = [&metrics](const std::string& line) {
            return metrics.horizontalAdvance(QString::fromStdString(line));
        };
        const std::string caption = caption_.toStdString();
        const QString shown = QString::fromStdString(
            width(caption) <= room ? caption : BreakCaptionInTwo(caption, width));
        // A new text makes the layout ask for sizes again and may bring another resize, so an
        // unchanged caption is not set a second time.
        if (shown != button_.text())
            button_.setText(shown);
    }

    QAbstractButton& button_;
    const QString caption_;
};

}  // namespace

int ComboWidthForText(const QComboBox& combo, const QString& text)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.currentText = text;
    const QSize content(combo.fontMetrics().horizontalAdvance(text), combo.fontMetrics().height());
    return combo.style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, &combo).width();
}

void KeepChoiceWhole(QComboBox& combo)
{
    const auto fit = [&combo] {
        combo.setMinimumWidth(ComboWidthForText(combo, combo.currentText()));
    };
    QObject::connect(&combo, &QComboBox::currentTextChanged, &combo, fit);
    // An item renamed (a translated caption) changes the text shown without a new choice.
    QObject::connect(combo.model(), &QAbstractItemModel::dataChanged, &combo, fit);
    fit();
}

std::string BreakCaptionInTwo(const std::string& caption,
                              const std::function<int(const std::string& line)>& textWidth)
{
    std::string best = caption;
    int bestWidth = INT_MAX;
    for (size_t at = caption.find(' '); at != std::string::npos; at = caption.find(' ', at + 1)) {
        const std::string first = caption.substr(0, at);
        const std::string second = caption.substr(at + 1);
        const int widest = std::max(textWidth(first), textWidth(second));
        // Only a strictly narrower result replaces the best, so of two equal breaks the earlier
        // stays. With one unit per character "aa bbb c" gives max(2, 5) = 5 at the first blank and
        // max(6, 1) = 6 at the second, hence "aa" over "bbb c".
        if (widest < bestWidth) {
            bestWidth = widest;
            best = first + "\n" + second;
        }
    }
    return best;
}

void WrapChoiceCaption(QAbstractButton& button)
{
    QSizePolicy policy = button.sizePolicy();
    // With Ignored the layout disregards the width of the size hint; the vertical policy is kept
    // as it was.
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    button.setSizePolicy(policy);
    new TChoiceCaptionWrapper(button);
}
