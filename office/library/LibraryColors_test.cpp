/*
 * Checks the row colours as tables of inputs and expected pairs, with a white list and a dark
 * highlight so that the contrast text differs between them.
 */
#include "office/library/LibraryColors.h"

#include <gtest/gtest.h>

#include "shared/media/MediaFileRec.h"

namespace {

constexpr TColor List = 0xFFFFFF;
constexpr TColor Highlight = 0x6A2400;  // a dark blue

// The struct has no comparison of its own. Argument-dependent lookup would not find this one from
// inside EXPECT_EQ, hence EXPECT_TRUE around a written-out ==.
bool operator==(const TRowColors& a, const TRowColors& b)
{
    return a.Back == b.Back && a.Text == b.Text;
}

TEST(LibraryColors, SongRowsByTheWorkingDay)
{
    struct Case {
        bool selected, inDay, enabled;
        TRowColors expected;
    };
    // The last case shows that a disabled row keeps its pale yellow background and loses only the
    // contrast text.
    const Case cases[] = {
        {false, false, true, {List, clBlack}},      {true, false, true, {Highlight, clWhite}},
        {false, true, true, {0xC0FFFF, clBlack}},   {true, true, true, {0x008080, clWhite}},
        {false, true, false, {0xC0FFFF, 0x808080}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SongRowColors(c.selected, c.inDay, c.enabled, List, Highlight) == c.expected)
            << c.selected << c.inDay << c.enabled;
}

TEST(LibraryColors, JingleAndBedRowsBySelection)
{
    EXPECT_TRUE(ElementRowColors(false, true, List) == (TRowColors{List, clBlack}));
    EXPECT_TRUE(ElementRowColors(true, true, List) == (TRowColors{clNavy, clWhite}));
    EXPECT_TRUE(ElementRowColors(true, false, List) == (TRowColors{List, 0x808080}))
        << "the row of an empty list is never shown selected";
}

TEST(LibraryColors, PocketRowsByKind)
{
    struct Case {
        uint16_t kind;
        TColor row;
        TRowColors selected;
    };
    // Selected colours are each channel times 0.7, with fractions going up: 0xC0 is 192, 134.4
    // becomes 135, or 0x87. The last two kinds have no colour of their own and take the highlight.
    const Case cases[] = {
        {etVoiceTrack, 0x80FF80, {0x5AB35A, clWhite}}, {etJingle, 0xFFFFA0, {0xB3B370, clWhite}},
        {etUnderlay, 0x40C0C0, {0x2D8787, clWhite}},   {etCommand, 0xC0C0FF, {0x8787B3, clWhite}},
        {etMusic, List, {Highlight, clWhite}},         {etAdvRoll, List, {Highlight, clWhite}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetColorFile(c.kind, List), c.row) << c.kind;
        EXPECT_TRUE(PocketCellColors(c.kind, false, List, Highlight) ==
                    (TRowColors{c.row, clBlack}))
            << c.kind;
        EXPECT_TRUE(PocketCellColors(c.kind, true, List, Highlight) == c.selected) << c.kind;
    }
}

}  // namespace
