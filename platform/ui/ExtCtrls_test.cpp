/*
 * Exercises the radio group, labelled edit and image widgets directly, without showing a window.
 */
#include "platform/ui/ExtCtrls.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

TEST(ExtCtrls, RadioGroupKeepsItsCheckedItem)
{
    TRadioGroup group;
    EXPECT_EQ(group.ItemIndex(), -1);
    group.SetItems({"one", "two", "three"});
    group.SetItemIndex(1);
    // Renaming the checked item must not move the check.
    group.SetItem(1, "zwei");
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_EQ(group.Item(1), "zwei");
    // Index 7 is past the three items, so the text is empty rather than an access outside the
    // vector.
    EXPECT_EQ(group.Item(7), "");
    group.SetItemIndex(-1);
    EXPECT_EQ(group.ItemIndex(), -1);
}

TEST(ExtCtrls, LabeledEditHasLabelAndEdit)
{
    TLabeledEdit edit;
    edit.EditLabel()->setText("Name");
    edit.Edit()->setText("value");
    EXPECT_EQ(edit.EditLabel()->buddy(), edit.Edit());
}

TEST(ExtCtrls, ImageShowsItsBitmap)
{
    TImage image;
    EXPECT_FALSE(image.HasPicture());
    image.SetBitmap(QImage(4, 4, QImage::Format_RGB32));
    ASSERT_TRUE(image.HasPicture());
    EXPECT_EQ(image.Bitmap().width(), 4);
    image.ClearPicture();
    EXPECT_FALSE(image.HasPicture());
}
