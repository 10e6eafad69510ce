#include "platform/ui/TypedEdit.h"

#include "platform/testing/TypeKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimeEdit>

namespace {

TEST(TypedEdit, TypedTimesAreTakenAsTheyRead)
{
    const struct {
        int click;  // character clicked, -1 for the focus from the keyboard
        const char* typed;
        const char* shown;
    } cases[] = {
        {-1, "10:30:00", "10:30:00"},  // the separators after full sections
        {-1, "103000", "10:30:00"},
        {-1, "1:5:7", "01:05:07"},    // a separator that ends a section early still moves on
        {0, "10:30:00", "10:30:00"},  // a click in the hours
        {4, "45", "00:45:00"},        // a click in the minutes replaces them
        {7, "15", "00:00:15"},
    };
    for (const auto& c : cases) {
        QTimeEdit edit;
        edit.setDisplayFormat("HH:mm:ss");
        PrepareTypedEdit(edit);
        edit.show();
        edit.activateWindow();
        QApplication::processEvents();
        if (c.click < 0)
            edit.setFocus(Qt::TabFocusReason);  // selects the first section
        else
            ClickInEdit(edit, c.click);
        TypeKeys(edit, c.typed);
        EXPECT_EQ(edit.time().toString("HH:mm:ss").toStdString(), c.shown)
            << c.typed << " after a click at " << c.click;
    }
}

}  // namespace
