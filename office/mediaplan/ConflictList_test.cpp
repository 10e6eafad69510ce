/*
 * Checks the conflict list first on its own, then through its window, with lambdas standing in for
 * the arranging of blocks. List and window both work on the caller's vector, so the tests look at
 * that vector to see what was removed.
 */
#include "office/mediaplan/ConflictList.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>

#include "office/advertising/AdvTestStation.h"
#include "office/mediaplan/FrAdvDouble.h"

namespace {

// Each entry begins with its row and then its day, while the callbacks take the day first: the
// third entry is row 2, day 3.
TAdvConflictList ThreeEntries()
{
    return {{0, 1, 0, 2, 10.0 / 24, EncodeDate(2026, 3, 17), "Иванов", "Хлеб", 0},
            {1, 2, 1, 1, 12.0 / 24, EncodeDate(2026, 3, 18), "Петров", "Молоко", 1},
            {2, 3, 0, 3, 14.0 / 24, EncodeDate(2026, 3, 19), "Иванов", "Сыр", 1}};
}

TEST(ConflictListTest, RowsAndDeletion)
{
    TAdvConflictList entries = ThreeEntries();
    TConflictList list(entries);
    const auto texts = list.RowTexts(1);
    EXPECT_EQ(texts[0], "2");
    EXPECT_EQ(texts[1], "12:00");
    EXPECT_EQ(texts[2], "18.03.2026");
    EXPECT_EQ(texts[3], "1");
    EXPECT_EQ(texts[5], "Молоко");
    EXPECT_EQ(texts[6], "Петров");
    list.DeleteFromSpisok(5);
    list.DeleteFromSpisok(-1);
    EXPECT_EQ(list.Count(), 3);
    list.DeleteFromSpisok(1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Entry(1).Mode, "Сыр");  // the others keep their order
}

TEST(ConflictListTest, ResolvingAllLeavesExactlyTheEntriesThatCouldNotBe)
{
    TAdvConflictList entries = ThreeEntries();
    TConflictList list(entries);
    std::vector<int> tried;
    list.ResolveAll([&](int day, int) {
        tried.push_back(day);
        return day != 2;
    });
    // Each day is tried exactly once: removing day 1 does not make the walk skip day 2, and the
    // failed day 2 is not tried again.
    EXPECT_EQ(tried, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Day, 2);
}

TEST(ConflictListTest, TheWindowClosesWithItsLastEntryAndEmptiesTheListOnClosing)
{
    AdvTestStation station;
    TAdvConflictList entries = ThreeEntries();
    int refreshed = 0;
    std::pair<int, int> shown{-1, -1};
    // The three callbacks arrange a block, show a block in the plan and refresh the plan; only day
    // 1 can be arranged.
    TConflictHost host{[](int day, int) { return day == 1; },
                       [&](int day, int row) {
                           shown = {day, row};
                       },
                       [&] { ++refreshed; }};
    {
        TFr_AdvDouble window(entries, host);
        ASSERT_EQ(window.ListDbl->rowCount(), 3);
        window.ListDbl->setCurrentCell(0, 0);
        window.SBInt1->click();  // day 1 is arranged
        EXPECT_EQ(window.ListDbl->rowCount(), 2);
        EXPECT_GT(refreshed, 0);
        window.SBIntAll->click();  // nothing more can be arranged
        EXPECT_EQ(window.ListDbl->rowCount(), 2);
        window.ListDbl->setCurrentCell(1, 0);
        window.SBGo->click();
        EXPECT_EQ(shown, (std::pair<int, int>{3, 2}));
    }
    EXPECT_TRUE(entries.empty());  // closing empties the list although two stayed

    entries = {ThreeEntries()[0]};
    TFr_AdvDouble last(entries, host);
    last.setModal(true);
    last.show();
    // Resolving the only entry must close the window by itself; the object still exists when its
    // visibility is checked.
    last.SBInt1->click();
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(last.isVisible());
}

}  // namespace
