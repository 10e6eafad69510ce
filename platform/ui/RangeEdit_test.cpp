/*
 * Checks the range message by itself and through the edits that show it. RangeProblem runs over a
 * table of typed texts; the fixture then types keys into TNumberEdit and TIntEdit, leaves them by
 * Enter or a focus-out event, and reads from the scripted dialog service which messages were asked
 * for. A refused number must give one message and bring back the value from before the typing, a
 * number in range must give none. The edits use the C locale, so a point separates their decimals.
 */
#include "platform/ui/RangeEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>

#include "platform/testing/TypeKeys.h"
#include "platform/ui/Dialogs.h"

namespace {

TEST(RangeEdit, ANumberOutsideTheRangeIsRefusedNamingTheRange)
{
    const QLocale c = QLocale::c();
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // An empty problem means that the text is not refused. In the row of 0.0005 the bounds are
    // first written with four decimals, 0.0010 and 99.0000, and then lose their trailing zeros and
    // a bare point, which gives 0.001 and 99.
    const struct {
        const char* typed;
        double min, max;
        int decimals;
        const QLocale& locale;
        const char* problem;
    } cases[] = {
        {"999999", 0, 100, 2, c, "Число 999999 вне допустимых пределов: от 0 до 100"},
        {"99999999999", 0, 99999999, 2, c,
         "Число 99999999999 вне допустимых пределов: от 0 до 99999999"},
        {"100.01", 0, 100, 2, c, "Число 100.01 вне допустимых пределов: от 0 до 100"},
        {"0", 1, 99, 0, c, "Число 0 вне допустимых пределов: от 1 до 99"},
        {"0.0001", 0.001, 99, 3, c, ""},  // more decimals than the edit takes: not its number
        {"0.0005", 0.001, 99, 4, c, "Число 0.0005 вне допустимых пределов: от 0.001 до 99"},
        {"-5", -3, 10, 0, c, "Число -5 вне допустимых пределов: от -3 до 10"},
        {"1000,5", 0, 999.99, 2, russian, "Число 1000,5 вне допустимых пределов: от 0 до 999,99"},
        {"100", 0, 100, 2, c, ""},
        {"0", 0, 100, 2, c, ""},
        {"12.5", 0, 100, 2, c, ""},
        {"", 0, 100, 2, c, ""},
        {"abc", 0, 100, 2, c, ""},
        {"-5", 0, 100, 0, c, ""},  // no sign where the range has no negative numbers
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        EXPECT_EQ(RangeProblem(QString::fromUtf8(k.typed), k.min, k.max, k.decimals, k.locale),
                  k.problem);
    }
}

class RangeEditTest : public ::testing::Test {
protected:
    // Leaves the edit with Enter or by moving the focus to the next field.
    void Leave(QAbstractSpinBox& edit, bool enter)
    {
        if (enter) {
            // Sent straight to the edit, so the test does not depend on the platform giving the
            // window the focus.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(&edit, &press);
        } else {
            // Runs the edit's focusOutEvent without moving the real focus.
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(&edit, &out);
        }
    }
    // Types into the edit as a user does: the old text selected, the keys one by one.
    static void Type(QAbstractSpinBox& edit, const char* keys)
    {
        edit.show();
        edit.activateWindow();
        edit.setFocus();
        // The first key replaces the selected text; without the selection the new digits would
        // join the old ones.
        edit.selectAll();
        TypeKeys(edit, QString::fromUtf8(keys));
    }

    // Must be declared before scope, which is built from it: members are constructed in this order
    // and destroyed in reverse.
    ScriptedDialogService dialogs;
    ScopedDialogService scope{dialogs};
};

TEST_F(RangeEditTest, DigitsTypedPastTheRangeStayAndAreRefusedWithTheRange)
{
    for (const bool enter : {true, false}) {
        SCOPED_TRACE(enter ? "Enter" : "focus out");
        // Drops the messages of the earlier pass, since the checks below count them.
        dialogs.clear();
        TNumberEdit discount;
        discount.setLocale(QLocale::c());
        discount.setRange(0, 100);
        discount.setDecimals(2);
        discount.setValue(10);
        Type(discount, "999999");
        // The spin box alone calls 999 invalid for a maximum of 100; validate() turns that into
        // Intermediate because the text is a well-formed number, so the digits stay.
        EXPECT_EQ(discount.text(), "999999") << "no digit dropped";
        Leave(discount, enter);
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(dialogs.asked()[0].message.text,
                  "Число 999999 вне допустимых пределов: от 0 до 100");
        EXPECT_EQ(dialogs.asked()[0].message.type, mtError);
        // The value followed the typing to 9 and 99. The 10 comes back from before_, saved at the
        // first key.
        EXPECT_EQ(discount.value(), 10) << "the value before stays";

        dialogs.clear();
        TIntEdit number;
        number.setLocale(QLocale::c());
        number.setRange(1, 99999999);
        number.setValue(7);
        // Too large for an int, yet still refused by range, because RangeProblem reads the text as
        // a double.
        Type(number, "99999999999");
        Leave(number, enter);
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(dialogs.asked()[0].message.text,
                  "Число 99999999999 вне допустимых пределов: от 1 до 99999999");
        EXPECT_EQ(number.value(), 7);
    }
}

TEST_F(RangeEditTest, ANumberWithinTheRangeIsTakenWithoutAWord)
{
    TNumberEdit price;
    price.setLocale(QLocale::c());
    price.setRange(0, 99999999.99);
    price.setDecimals(2);
    Type(price, "99999999.5");
    Leave(price, true);
    EXPECT_TRUE(dialogs.asked().empty());
    // The exact comparison holds because a half is exact in binary.
    EXPECT_EQ(price.value(), 99999999.5);
}

// The lowest value of an edit that shows it as a text ("не задан") is that text's alone: a 0
// typed is refused with the range of numbers, from the next step up; the text stays choosable.
TEST_F(RangeEditTest, ANumberTypedAtTheLowestValueOfAnEditWithItsOwnTextIsRefused)
{
    TNumberEdit rate;
    rate.setLocale(QLocale::c());
    rate.setRange(0, 100000);
    rate.setDecimals(2);
    rate.setSpecialValueText(QString::fromUtf8("не задан"));
    rate.setValue(30);
    // With a text for the lowest value, the typed minimum is one step higher: (round(0 * 100) + 1)
    // / 100 = 0.01, so 0 is refused.
    Type(rate, "0");
    Leave(rate, true);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].message.text,
              "Число 0 вне допустимых пределов: от 0.01 до 100000");
    EXPECT_EQ(rate.value(), 30);

    dialogs.clear();
    // The bound itself is accepted: 1 / 100 is the same double that the text 0.01 reads as.
    Type(rate, "0.01");
    Leave(rate, true);
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(rate.value(), 0.01);
    // The lowest value can still be set from code, as only typed text goes through the check.
    rate.setValue(0);
    EXPECT_EQ(rate.text(), QString::fromUtf8("не задан"));
}

}  // namespace
