#include "shared/WholeCaption.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>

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
