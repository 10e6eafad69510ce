/*
 * Checks that a stored day survives the trip into a prepared date edit and back, and that a date
 * typed after a click is read as typed. The shown text is taken from the edit's inner line edit.
 */
#include "platform/ui/DayEdit.h"

#include "platform/testing/TypeKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>

#include <cmath>

namespace {

// Trimmed because the blank minimum is shown as a space, not as an empty text.
QString Shown(const QDateEdit& edit)
{
    return edit.findChild<QLineEdit*>()->text().trimmed();
}

TEST(DayEdit, DayZeroShowsNothingAndComesBackAsZero)
{
    QDateEdit edit;
    PrepareDayEdit(edit);
    const struct {
        TDateTime day;
        const char* shown;
    } cases[] = {
        {0, ""},
        {EncodeDate(2026, 12, 15), "15.12.2026"},
        {EncodeDate(2026, 12, 15) + 0.75, "15.12.2026"},
        {-3, ""},
    };
    for (const auto& c : cases) {
        SetDayEditValue(edit, c.day);
        EXPECT_EQ(Shown(edit).toStdString(), c.shown) << c.day;
        EXPECT_EQ(DayEditValue(edit), c.day > 0 ? std::floor(c.day) : 0) << c.day;
    }
}

TEST(DayEdit, ADateTypedAfterAClickReadsAsTyped)
{
    QDateEdit edit;
    PrepareDayEdit(edit);
    SetDayEditValue(edit, EncodeDate(2026, 12, 15));
    edit.show();
    edit.activateWindow();
    // Lets the show and activation events run before the click.
    QApplication::processEvents();
    ClickInEdit(edit, 0);  // the day
    TypeKeys(edit, "03.02.2027");
    EXPECT_EQ(DayEditValue(edit), EncodeDate(2027, 2, 3));
}

}  // namespace
