/*
 * Checks the window against a four-element hour whose third element has no path. The fixture's
 * callbacks take the workbench's place: writes are logged and also applied to the hour, and the
 * selected row is kept, so the tests can compare what reached the hour with what the slots show.
 */
#include "office/dayedit/MixWindow.h"

#include <gtest/gtest.h>

namespace {

TMediaFileRec Element(const std::string& path, float mixOut)
{
    TMediaFileRec e;
    e.Path = path;
    e.Title = path;
    e.Mix.Length = 100;
    e.Mix.MixOut = mixOut;
    return e;
}

// The window keeps a reference to hour and its callbacks capture this, so hour, written and
// selected are declared before it.
struct MixWindowTest : testing::Test {
    std::vector<TMediaFileRec> hour = {Element("/a.mp3", 1), Element("/b.mp3", 2), Element("", 0),
                                       Element("/c.mp3", 3)};
    std::vector<std::pair<int, std::string>> written;
    int selected = -1;
    TMixWindow window{hour,
                      [this](int position, const TMediaFileRec& e) {
                          written.emplace_back(position, e.Path.str());
                          hour[size_t(position)] = e;
                      },
                      [](const TMediaFileRec& e) { return "/music" + e.Path.str(); },
                      [this](int row) { selected = row; }};
};

}  // namespace

TEST_F(MixWindowTest, SlotsStopAtAnElementWithoutAFile)
{
    window.Open(0, 2);
    ASSERT_EQ(window.Slots.size(), 2u);
    EXPECT_EQ(window.Slots[0].Path.str(), "/music/a.mp3");
    EXPECT_EQ(window.OwnPaths[1], "/b.mp3");
    EXPECT_TRUE(window.Slots[1].Mix.NoAutoMix);
    // Position 3 is the last element, so position 4 ends the window after one slot.
    window.Open(3, 2);
    EXPECT_EQ(window.Slots.size(), 1u);
}

TEST_F(MixWindowTest, OkWritesEverySlotBackWithItsOwnPath)
{
    window.Open(0, 1);
    std::vector<TMediaFileRec> edited = window.Slots;
    edited[1].Mix.MixOut = 9;
    window.StoreBack(edited);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1], (std::pair<int, std::string>{1, "/b.mp3"}));
    EXPECT_FLOAT_EQ(hour[1].Mix.MixOut, 9);
}

TEST_F(MixWindowTest, NextMovesOnAndTellsWhatFollows)
{
    window.Open(0, 1);
    TMediaFileRec r = window.Slots[0];
    r.Mix.MixOut = 7;
    EXPECT_EQ(window.NextFile(r), 2);  // the element after "/b.mp3" has no file
    EXPECT_FLOAT_EQ(hour[0].Mix.MixOut, 7);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(window.First, 1);
    r = window.Slots[0];
    EXPECT_EQ(window.NextFile(r), 0);
    EXPECT_EQ(r.Path.str(), "/music/c.mp3");
    r = window.Slots[0];
    // The window starts at 2 with two slots, so the next position is 4, the hour's size. Slot 0 is
    // the element without a file and is not written.
    EXPECT_EQ(window.NextFile(r), 1);  // past the hour's end
    EXPECT_EQ(r.Title.str(), "Следующий файл");
    EXPECT_FLOAT_EQ(r.Mix.Length, 60);
}
