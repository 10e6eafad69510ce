/*
 * Checks `FitCaption` with a made-up font in which a text is as wide as its length times the size,
 * so the expected widths can be worked out by hand.
 */
#include "office/dayedit/StepCaption.h"

#include <gtest/gtest.h>

namespace {

// Every character as wide as the font size.
int Width(const std::string& text, int size)
{
    return static_cast<int>(text.size()) * size;
}

TEST(FitCaption, ASmallerFontFirstThenTwoLines)
{
    const std::string caption = "5. Print the day playlist";  // 25 characters
    struct Case {
        int width;
        TFittedCaption expected;
    };
    // 25 characters need 250, 225 and 200 at sizes 10, 9 and 8, so a width of 199 already forces
    // the break into two lines of 12.
    const Case cases[] = {
        {250, {caption, 10}},
        {249, {caption, 9}},
        {200, {caption, 8}},
        {199, {"5. Print the\nday playlist", 10}},
        {10, {"5. Print the\nday playlist", 10}},  // too narrow even so: the best break
    };
    for (const Case& c : cases) {
        const TFittedCaption fitted = FitCaption(caption, c.width, 10, 8, Width);
        EXPECT_EQ(fitted.Text, c.expected.Text) << c.width;
        EXPECT_EQ(fitted.Size, c.expected.Size) << c.width;
    }
    EXPECT_EQ(FitCaption("Accept", 3, 10, 8, Width).Text, "Accept") << "no blank to break at";
}

}  // namespace
