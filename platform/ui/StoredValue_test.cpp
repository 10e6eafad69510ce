/*
 * Checks the pairs of show and read functions for lists, spin boxes and text edits. The table
 * tests follow one course: show a stored value, check what the control displays, read the value
 * back unchanged, then alter the control and expect its new value. One control serves all the
 * cases of a table, so traces left by one value, such as a lowered minimum, would spoil the next.
 */
#include "platform/ui/StoredValue.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include "platform/ui/RangeEdit.h"

namespace {

// Reads the line edit inside the spin box, because value() would give only the lowered minimum and
// not the special text. Trimming turns the single space shown for a blank into an empty string.
std::string Shown(const QAbstractSpinBox& edit)
{
    return edit.findChild<QLineEdit*>()->text().trimmed().toStdString();
}

TEST(StoredValue, AListShowsAStoredNameItHasNoItemForAsSuchAndKeepsIt)
{
    QComboBox list;
    list.addItems({"Демо тарифы", "Сетка"});
    const struct {
        const char* stored;
        int index;
        const char* placeholder;  // shown with no item chosen
    } cases[] = {
        {"Сетка", 1, ""},
        {"", -1, "не указана"},
        {"Default", -1, "Default (нет в списке)"},
        {"сетка", -1, "сетка (нет в списке)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ShowStoredItem(list, QString::fromUtf8(c.stored), QString::fromUtf8("не указана"));
        EXPECT_EQ(list.currentIndex(), c.index);
        if (c.index < 0) {
            EXPECT_EQ(list.placeholderText().toStdString(), c.placeholder);
        }
        EXPECT_EQ(StoredItem(list).toStdString(), c.stored) << "left as shown";
        // Item 0 is not the index shown for any case, so choosing it always counts as a change.
        list.setCurrentIndex(0);
        EXPECT_EQ(StoredItem(list).toStdString(), "Демо тарифы") << "chosen";
    }
}

TEST(StoredValue, AListOfNumberedItemsKeepsANumberItHasNoItemFor)
{
    QComboBox list;
    list.addItems({"Ноль", "Один", "Два"});
    const struct {
        int stored;
        int index;
    } cases[] = {{1, 1}, {0, 0}, {7, -1}, {-1, -1}};
    // 7 lies past the last item and -1 before the first; both leave the list without a choice, yet
    // each must come back as itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ShowStoredIndex(list, c.stored);
        EXPECT_EQ(list.currentIndex(), c.index);
        if (c.index < 0) {
            EXPECT_EQ(list.placeholderText(), QString::fromUtf8("%1 (нет в списке)").arg(c.stored));
        }
        EXPECT_EQ(StoredIndex(list), c.stored);
        list.setCurrentIndex(2);
        EXPECT_EQ(StoredIndex(list), 2);
    }
}

TEST(StoredValue, ASpinBoxShowsABlankOrAnOutOfRangeNumberAsSuchAndKeepsIt)
{
    TIntEdit year;
    year.setRange(1900, 2099);
    const struct {
        int stored;
        const char* shown;
    } cases[] = {{2026, "2026"}, {0, ""}, {1850, "1850"}, {3000, "3000"}, {1900, "1900"}};
    // 0, 1850 and 3000 follow one another on purpose of the limits: each must lower the minimum
    // from 1900 to 1899 afresh. Were it lowered from 1899 instead, the step up would end at 1899
    // and not at the expected 1900.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ShowStoredNumber(year, c.stored);
        EXPECT_EQ(Shown(year), c.shown);
        EXPECT_EQ(StoredNumber(year), c.stored) << "left as shown";
        year.stepBy(1);
        EXPECT_EQ(StoredNumber(year),
                  c.stored == 1900 || c.stored == 2026 ? std::min(c.stored + 1, 2099) : 1900)
            << "a step from the text of its own goes to the lowest number";
    }
    ShowStoredNumber(year, 2026);
    EXPECT_EQ(year.minimum(), 1900) << "no step below the range once the value fits";
    EXPECT_TRUE(year.specialValueText().isEmpty());
}

TEST(StoredValue, ANumberTheSpinBoxRoundsIsKeptUnlessChanged)
{
    TNumberEdit discount;
    discount.setRange(1, 100);
    discount.setDecimals(2);
    const struct {
        double stored;
        double shown;
    } cases[] = {{12.345, 12.35}, {0.5, 0.99}, {0, 0.99}, {20, 20}};
    // The lowest value is 1 and the step 0.01, so both 0.5 and 0 sit at 0.99 while their own
    // values are kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ShowStoredNumber(discount, c.stored);
        EXPECT_DOUBLE_EQ(discount.value(), c.shown);
        EXPECT_DOUBLE_EQ(StoredNumber(discount), c.stored);
        discount.setValue(30);
        EXPECT_DOUBLE_EQ(StoredNumber(discount), 30);
    }
    ShowStoredNumber(discount, 0.5);
    // The text shows the stored number with the edit's two decimals and decimal sign, not the 0.99
    // it holds.
    EXPECT_EQ(Shown(discount), discount.locale().toString(0.5, 'f', 2).toStdString());
}

TEST(StoredValue, ATextLongerThanTheEditTakesShowsWholeAndIsKeptUnlessChanged)
{
    QLineEdit okpo;
    okpo.setMaxLength(16);
    const QString twenty = QString::fromUtf8("12345678901234567890");
    // Twenty characters against a limit of 16: without widening, the last four would be lost.
    ShowStoredText(okpo, twenty);
    EXPECT_EQ(okpo.text(), twenty);
    EXPECT_EQ(StoredText(okpo), twenty) << "left as shown";
    okpo.setText("1234");
    EXPECT_EQ(StoredText(okpo), "1234") << "changed";
    ShowStoredText(okpo, "987");
    // The limit had been widened to 20 and returns before "987" is shown.
    EXPECT_EQ(okpo.maxLength(), 16) << "the limit of its own once the text fits";
    EXPECT_EQ(StoredText(okpo), "987");
}

TEST(StoredValue, ASpinBoxsOwnTextForItsLowestValueComesBackWithAValueThatFits)
{
    TNumberEdit rate;
    rate.setRange(0, 100000);
    rate.setDecimals(2);
    rate.setSpecialValueText(QString::fromUtf8("не задан"));
    // Too high for the range, so the edit's own "не задан" gives way to the number, and the
    // minimum drops to -0.01.
    ShowStoredNumber(rate, 200000);
    EXPECT_DOUBLE_EQ(StoredNumber(rate), 200000);
    // Here 0 is inside the restored range, so it is an ordinary value at the minimum and not a
    // blank.
    ShowStoredNumber(rate, 0);
    EXPECT_EQ(Shown(rate), "не задан");
    EXPECT_DOUBLE_EQ(StoredNumber(rate), 0);
}

}  // namespace
