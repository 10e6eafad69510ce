/*
 * Checks the card's time texts and that a second request refills the same dialog.
 */
#include "studio/panels/FrI_Listen.h"

#include <gtest/gtest.h>
#include <QLineEdit>

TEST(FileInfo, LengthsAndPlayTimeAreShownInTenthsAndASecondRequestRefillsTheWindow)
{
    TMediaFileRec element;
    element.Title = "Первая";
    element.Mix.Length = 200;
    element.Mix.Start = 2;
    element.Mix.MixOut = 5;
    const auto lines = FileInfoLines(element);
    EXPECT_EQ(lines[12].second, "03:20.0");
    // 200 - 2 - 5 = 193 seconds, that is 3 minutes and 13 seconds.
    EXPECT_EQ(lines[13].second, "03:13.0");
    ShowFileInfo(element);
    TFi_Listen* window = FileInfoWindow();
    ASSERT_NE(window, nullptr);
    element.Title = "Вторая";
    ShowFileInfo(element);
    // The same pointer means the open dialog was kept.
    EXPECT_EQ(FileInfoWindow(), window);
    EXPECT_EQ(window->Edits[1]->text().toStdString(), "Вторая");
    window->close();
}
