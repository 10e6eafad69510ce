/*
 * Checks the catalogue through its free functions against a small station with known rows. The
 * fixture fills the tables, builds the shared catalogue and frees it again, and the tests then
 * look up groups, elements and absent names, check the sort order and copy an entry into a media
 * item. Expected lengths are written in seconds, while the catalogue holds day fractions.
 */
#include "office/minilists/F_MinilistTime.h"

#include <gtest/gtest.h>

#include "office/minilists/MinilistTestStation.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"

namespace {

double Seconds(double dayFraction)
{
    return DateTimeToSeconds(dayFraction);
}

// The rows must all be in place before BuildGroupCatalogue, which reads the tables once and does
// not notice later additions. The destructor empties the global so that one test's catalogue does
// not reach the next.
struct CatalogueStation : MinilistTestStation {
    CatalogueStation()
    {
        AddElement(kInfoRollsTable, "Weather", "Sun", 30, 2, 3);
        AddElement(kInfoRollsTable, "Weather", "Rain", 20);
        AddElement(kInfoRollsTable, "weather", "Fog", 10);
        AddElement(kInfoRollsTable, "Empty", "Silent", 0);
        // Same group and element name as the info roll above, but another type: the two must not
        // be merged.
        AddElement(kJinglesTable, "Weather", "Sun", 5);
        AddElement(kAdvRollTable, "Shop", "Sale", 15);
        // Song times are stored as day fractions, hence the division by 86400. This one plays 200
        // − 10 − 10 = 180 s.
        AddRow(kBaseSongTable, {{"FCategory", SqlValue(std::string("Pop"))},
                                {"FName", SqlValue(std::string("A"))},
                                {"FTime", SqlValue(double(200 / 86400.0))},
                                {"FStartTime", SqlValue(double(10 / 86400.0))},
                                {"FMixOut", SqlValue(double(10 / 86400.0))}});
        // Without a start or mix-out the whole 100 s count.
        AddRow(kBaseSongTable, {{"FCategory", SqlValue(std::string("Pop"))},
                                {"FName", SqlValue(std::string("B"))},
                                {"FTime", SqlValue(double(100 / 86400.0))}});
        BuildGroupCatalogue();
    }
    ~CatalogueStation() { FreeGroupCatalogue(); }
};

}  // namespace

TEST(GroupCatalogue, NotBuiltFindsNothing)
{
    // The catalogue is global, so the null state is set up here explicitly.
    FreeGroupCatalogue();
    EXPECT_EQ(FindGroupEntry(68, "Weather"), -1);
    EXPECT_EQ(GetGroupMeanLength(68, "Weather"), 0);
    TMediaFileRec item;
    EXPECT_FALSE(FillItemFromCatalogue(4, "Sun", item));
}

TEST(GroupCatalogue, LengthsAndCounts)
{
    CatalogueStation station;
    struct Case {
        int key;
        const char* name;
        double meanSeconds;  // −1: no entry
        int count;
    };
    const Case cases[] = {
        {4, "Sun", 25, 1},          // length − start − mix-out, not the mix-in
        {68, "Weather", 22.5, 2},   // (25 + 20) / 2
        {132, "Weather", 22.5, 2},  // by schedule finds its group
        {196, "Weather", 22.5, 2},  // mode 3 folds the same way
        {68, "weather", 10, 1},     // another letter case is another group
        {68, "Empty", 0, 1},        // a group never has count 0
        {69, "Weather", 5, 1},      // the jingle group of the same name
        {74, "Shop", 15, 1},        // clients group advertising rolls
        {10, "Sale", 15, 1},       {80, "Pop", 140, 2},  // (180 + 100) / 2
        {16, "Pop", -1, 0},                              // songs exist only as categories
        {0, "A", -1, 0},           {16, "A", -1, 0},    {4, "Nothing", -1, 0},
    };
    for (const Case& c : cases) {
        const int index = FindGroupEntry(c.key, c.name);
        // The index is tested, not the mean, because a mean of 0 is also what an existing group of
        // silent elements gives.
        if (c.meanSeconds < 0) {
            EXPECT_EQ(index, -1) << c.key << " " << c.name;
            continue;
        }
        // Stops the test on a missing entry, as −1 would otherwise index the vector below.
        ASSERT_GE(index, 0) << c.key << " " << c.name;
        EXPECT_EQ(GroupCatalogue->Entries()[size_t(index)].Count, c.count)
            << c.key << " " << c.name;
        EXPECT_NEAR(Seconds(GetGroupMeanLength(c.key, c.name)), c.meanSeconds, 1e-3)
            << c.key << " " << c.name;
    }
}

TEST(GroupCatalogue, EntriesAreSortedByKeyThenName)
{
    CatalogueStation station;
    const auto& entries = GroupCatalogue->Entries();
    for (size_t i = 1; i < entries.size(); ++i) {
        const auto& a = entries[i - 1];
        const auto& b = entries[i];
        // Uses the same locale comparison as the sort; equal names under one key are allowed.
        EXPECT_TRUE(a.Key < b.Key ||
                    (a.Key == b.Key && AnsiCompareStr(a.Name.view(), b.Name.view()) <= 0))
            << i;
    }
}

TEST(GroupCatalogue, FillItemUsesTheKeyAsItStands)
{
    CatalogueStation station;
    TMediaFileRec item;
    item.Language = "kept";
    ASSERT_TRUE(FillItemFromCatalogue(4, "Sun", item));
    EXPECT_EQ(item.Path, "\\Sun.WAV");
    EXPECT_EQ(item.Title, "Sun");
    EXPECT_EQ(item.Category, "Weather");
    EXPECT_EQ(item.Artist, "Weather");
    // The mix block is copied raw, so the length is the full 30 s and not the 25 s play length.
    EXPECT_FLOAT_EQ(item.Mix.Length, 30);
    EXPECT_FLOAT_EQ(item.Mix.Start, 2);
    EXPECT_EQ(item.Language, "kept");
    TMediaFileRec untouched;
    // Find would fold 132 to 68 and succeed; here the lookup fails and the item stays empty.
    EXPECT_FALSE(FillItemFromCatalogue(132, "Weather", untouched));
    EXPECT_TRUE(untouched.Title.empty());
}
