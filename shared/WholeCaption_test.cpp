#include "shared/WholeCaption.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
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
