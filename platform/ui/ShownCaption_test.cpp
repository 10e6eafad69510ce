/*
 * Builds one dialog in which controls get their captions in different ways, then checks the text
 * ShownCaption returns for each against a table. The window is never shown, so the answers rest on
 * the layouts, parents and texts alone. The dialog is the root of all the widgets and frees them
 * when it goes out of scope.
 */
#include "platform/ui/ShownCaption.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// One window with every way a control gets its caption.
TEST(ShownCaption, AControlIsNamedAsItsWindowShowsIt)
{
    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto* phone = new QLineEdit(&window);
    form->addRow("Тел.:", phone);
    auto* faxLabel = new QLabel("FAX", &window);
    auto* fax = new QLineEdit(&window);
    form->addRow(faxLabel, fax);
    // The text changes after the row was added, so a caption remembered from "FAX" would fail.
    faxLabel->setText("Факс");  // as a language file leaves it
    auto* name = new QLineEdit(&window);
    auto* rename = new QPushButton("Переименовать", &window);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(name);
    nameRow->addWidget(rename);
    // The row's field is a layout, so the edit has to be found inside it; the shortcut mark must
    // not reach the caption.
    form->addRow("&Наименование", nameRow);
    auto* link = new QSpinBox(&window);
    form->addRow(new QLabel("<a href=\"#\">Начало</a>", &window), link);
    auto* buddy = new QLabel("Год выпуска", &window);
    auto* year = new QSpinBox(&window);
    // Both widgets stand in a plain vertical layout, so the buddy is the only tie between them.
    buddy->setBuddy(year);
    layout->addWidget(buddy);
    layout->addWidget(year);
    auto* check = new QCheckBox("Создавать папку", &window);
    layout->addWidget(check);
    auto* category = new QGroupBox("Категория", &window);
    auto* list = new QListWidget(category);
    (new QVBoxLayout(category))->addWidget(list);
    layout->addWidget(category);
    QSpinBox* lengths[2] = {};
    int i = 0;
    // Two rows read "Длина", so each expected caption needs its group's title in front.
    for (const char* title : {"Начало", "Окончание"}) {
        auto* group = new QGroupBox(title, &window);
        auto* groupForm = new QFormLayout(group);
        lengths[i] = new QSpinBox(group);
        groupForm->addRow("Длина", lengths[i++]);
        layout->addWidget(group);
    }
    auto* unnamed = new QLineEdit(&window);
    layout->addWidget(unnamed);

    const struct {
        const QWidget* control;
        const char* caption;
    } cases[] = {
        {phone, "Тел."},
        {fax, "Факс"},
        {name, "Наименование"},
        {link, "Начало"},
        {year, "Год выпуска"},
        {check, "Создавать папку"},
        {list, "Категория"},
        {lengths[0], "Начало, Длина"},
        {lengths[1], "Окончание, Длина"},
        {unnamed, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownCaption(*c.control), c.caption);
}

}  // namespace
