#include "shared/WholeCaption.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

// In a row too narrow for everything, the choice keeps the room of its text and the list
// beside it gives way; a longer choice or a renamed item takes more.
TEST(WholeCaption, AChoiceKeepsTheRoomOfItsTextAfterEveryChange)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* list = new QListWidget(&row);
    list->setMinimumWidth(20);
    auto* combo = new QComboBox(&row);
    combo->addItems({"Категория", "Исполнитель", "Дата поступления"});
    KeepChoiceWhole(*combo);
    layout->addWidget(list, 3);
    layout->addWidget(combo, 1);
    const auto readWhole = [&] {
        row.resize(row.minimumSizeHint().width(), 100);
        layout->activate();
        return combo->width() >= ComboWidthForText(*combo, combo->currentText()) &&
               combo->width() > combo->fontMetrics().horizontalAdvance(combo->currentText());
    };
    for (int choice = 0; choice < combo->count(); ++choice) {
        combo->setCurrentIndex(choice);
        EXPECT_TRUE(readWhole()) << combo->currentText().toStdString();
    }
    const int before = combo->minimumWidth();
    combo->setItemText(combo->currentIndex(), "Дата поступления песни в базу");
    EXPECT_GT(combo->minimumWidth(), before);
    EXPECT_TRUE(readWhole());
}

// A radio button or check box in a column narrower than its caption shows the caption on two
// lines, each within the room beside its indicator, and on one line again once the column is
// wide; the font stays the button's own.
TEST(WholeCaption, AChoiceCaptionTakesTwoLinesInANarrowColumn)
{
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    auto* radio = new QRadioButton("Набрать сутки средствами Zelmora", &column);
    auto* check = new QCheckBox("Печатать плейлист в текстовый файл", &column);
    const QFont font = radio->font();
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{radio, check}) {
        WrapChoiceCaption(*button);
        layout->addWidget(button);
    }
    const QString radioCaption = radio->text();
    const QString checkCaption = check->text();
    EXPECT_EQ(radioCaption, "Набрать сутки средствами Zelmora");
    column.show();
    for (int width : {190, 230}) {
        column.resize(width, 200);
        layout->activate();
        for (auto [button, caption] :
             {std::pair{static_cast<QAbstractButton*>(radio), radioCaption},
              std::pair{static_cast<QAbstractButton*>(check), checkCaption}}) {
            const QStringList lines = button->text().split('\n');
            ASSERT_EQ(lines.size(), 2) << width << " " << caption.toStdString();
            EXPECT_EQ(lines.join(' '), caption);
            const int indicator = button->style()->pixelMetric(
                button == radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth);
            for (const QString& line : lines)
                EXPECT_LE(button->fontMetrics().horizontalAdvance(line),
                          button->width() - indicator)
                    << line.toStdString();
            EXPECT_GE(button->height(), 2 * button->fontMetrics().height());
        }
    }
    column.resize(column.sizeHint().width() + 400, 200);
    layout->activate();
    EXPECT_EQ(radio->text(), radioCaption);
    EXPECT_EQ(check->text(), checkCaption);
    EXPECT_EQ(radio->font(), font);
}
