#include "platform/ui/DayEdit.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>

#include <cmath>

namespace {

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

}  // namespace
