/*
 * Checks where a turn of the wheel goes: over an unfocused box it moves the scroll bar and leaves
 * the values alone, over a focused list it changes the entry and the column stays. Column builds
 * the window, and TurnWheelDown sends the event directly to a widget.
 */
#include "platform/ui/ScrollColumn.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// A column taller than its area, with an edit (which has the focus), a list and a number box
// at the top.
struct Column {
    Column()
    {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        list = new QComboBox;
        list->addItems({"Скопировать", "Переместить", "Заменить", "Удалить"});
        number = new QSpinBox;
        number->setValue(50);
        other = new QLineEdit;
        layout->addWidget(other);
        layout->addWidget(list);
        layout->addWidget(number);
        layout->addSpacing(2000);
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(200, 150);
        area.show();
        // Comes after setWidget, as it does nothing for an area without a widget and covers only
        // boxes already there.
        LetWheelScrollColumn(area);
        // Lets the pending layout work run, so that the scroll bar has a range before the first
        // turn.
        QApplication::processEvents();
        other->setFocus();
    }
    static void TurnWheelDown(QWidget& over)
    {
        const QPointF at(over.width() / 2.0, over.height() / 2.0);
        // An angle of -120 is one notch down: unfiltered, it would take the list from entry 0 to
        // 1.
        QWheelEvent wheel(at, over.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&over, &wheel);
    }

    QScrollArea area;
    QLineEdit* other = nullptr;
    QComboBox* list = nullptr;
    QSpinBox* number = nullptr;
};

TEST(ScrollColumn, TheWheelOverAnUnfocusedBoxScrollsTheColumnAndChangesNoValue)
{
    Column c;
    Column::TurnWheelDown(*c.list);
    Column::TurnWheelDown(*c.number);
    EXPECT_EQ(c.list->currentIndex(), 0);
    EXPECT_EQ(c.number->value(), 50);
    EXPECT_GT(c.area.verticalScrollBar()->value(), 0);
}

TEST(ScrollColumn, AFocusedBoxTakesTheWheel)
{
    Column c;
    c.list->setFocus();
    c.area.activateWindow();
    if (!c.list->hasFocus())
        GTEST_SKIP() << "the platform gives no window the focus";
    Column::TurnWheelDown(*c.list);
    EXPECT_EQ(c.list->currentIndex(), 1);
    EXPECT_EQ(c.area.verticalScrollBar()->value(), 0);
}

}  // namespace
