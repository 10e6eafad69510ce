/*
 * Checks the rotation rules against a test station: the order and ranks of songs, category slip
 * targets, the memory of last plays and the slot estimate. Each test adds its rows through the
 * fixture's helpers, calls the code and compares either the returned records or the rows read back
 * from the song table. Songs start with the play date 40000 and hour 1, so a row that was left
 * alone can be told from one that was rewritten or cleared.
 */
#include "office/rotation/F_EditRotate.h"

#include <gtest/gtest.h>

#include "office/rotation/FCalcPattern.h"
#include "office/rotation/RotationTestSupport.h"

namespace {

class RotationOrder : public testing::Test {
protected:
    // The path is a backslash plus the name, and History builds the same path, which is how a play
    // is matched to its song. Names must therefore differ within a test.
    static void Song(const std::string& name, const std::string& category, int rotate, int64_t dateUsed = 40000,
                     int hourUsed = 1)
    {
        RotationStation::AddRow(kBaseSongTable, {{"FName", name},
                                                 {"FCategory", category},
                                                 {"FPath", "\\" + name},
                                                 {"FRotate", int64_t{rotate}},
                                                 {"FDateUsed", dateUsed},
                                                 {"FHourUsed", int64_t{hourUsed}}});
    }
    // Joins title and rank, as in "s5=5", so one comparison covers both the sequence and the
    // numbering.
    static std::vector<std::string> Order(const std::vector<TRotateSongRec>& songs)
    {
        std::vector<std::string> out;
        for (const TRotateSongRec& s : songs)
            out.push_back(s.Title + "=" + std::to_string(s.Rank));
        return out;
    }
    // Type 0 is an ordinary song row; the rebuild test passes another type to get a row that must
    // not count.
    static void History(double date, int hour, const std::string& name, int type = 0)
    {
        RotationStation::AddRow(kHistoryTable, {{"FDate", static_cast<int64_t>(date)},
                                                {"FHour", int64_t{hour}},
                                                {"FNumber", int64_t{0}},
                                                {"FType", int64_t{type}},
                                                {"FPath", "\\" + name}});
    }

    // gtest creates the fixture anew for each test, so every test starts with its own station.
    RotationStation station;
};

TEST_F(RotationOrder, DraggingTheFirstOfFiveOntoTheThirdKeepsTheRanks)
{
    // The stored FRotate values run 50, 40 down to 10, yet the loaded ranks are 5 to 1: loading
    // sorts by FRotate from the highest and renumbers from the song count down.
    for (int r : {5, 4, 3, 2, 1})
        Song("s" + std::to_string(r), "Pop", r * 10);
    std::vector<TRotateSongRec> songs = LoadRotateSongs("Pop");
    EXPECT_EQ(Order(songs), (std::vector<std::string>{"s5=5", "s4=4", "s3=3", "s2=2", "s1=1"}));
    // Dropping a song on itself and dropping it on index 5 of a five-song list are both refused,
    // and the order checked next shows that the list did not change.
    EXPECT_FALSE(DragRotateSong(songs, 1, 1));
    EXPECT_FALSE(DragRotateSong(songs, 0, 5));
    ASSERT_TRUE(DragRotateSong(songs, 0, 2));
    // s5 lands on index 2 while s4 and s3 each move up one. The ranks stay with the positions,
    // still 5 to 1, and are not carried along by the songs.
    EXPECT_EQ(Order(songs), (std::vector<std::string>{"s4=5", "s3=4", "s5=3", "s2=2", "s1=1"}));
    WriteCategory("Pop", songs);
    EXPECT_EQ(Order(LoadRotateSongs("Pop")), (std::vector<std::string>{"s4=5", "s3=4", "s5=3", "s2=2", "s1=1"}));
    // The upward case: the last song goes to the top and the other four move down one.
    ASSERT_TRUE(DragRotateSong(songs, 4, 0));
    EXPECT_EQ(Order(songs), (std::vector<std::string>{"s1=5", "s4=4", "s3=3", "s5=2", "s2=1"}));
}

TEST_F(RotationOrder, ShuffleRanksFromNMinusOneDown)
{
    // The old rank 7 must be replaced: a list of one gets rank 0, which is N-1 for N = 1.
    std::vector<TRotateSongRec> one = {{"a", "", "\\a", 7}};
    ShuffleRotateSongs(one, [](int) { return 0; });
    EXPECT_EQ(one[0].Rank, 0);
    std::vector<TRotateSongRec> three = {{"a"}, {"b"}, {"c"}};
    // Scripted draws make the shuffle repeatable. There is one per song, so a shuffle that drew
    // more often would read past the end of this vector.
    std::vector<int> draws = {2, 2, 0};
    size_t next = 0;
    ShuffleRotateSongs(three, [&](int) { return draws[next++]; });
    // i=0 swaps with 2: c b a; i=1 swaps with 2: c a b; i=2 swaps with 0: b a c.
    EXPECT_EQ(Order(three), (std::vector<std::string>{"b=2", "a=1", "c=0"}));
}

TEST_F(RotationOrder, CategoriesShowTheirSlipTargetAndMemoryTexts)
{
    // Covers the three kinds of target: Gold has a style row without a slip and gets an empty
    // target, Pop slips to Gold, and Unlisted has no style row and gets its own name.
    Song("a", "Pop", 1);
    Song("b", "Gold", 1);
    Song("c", "Unlisted", 1);
    RotationStation::AddRow(kUseStyleTable, {{"FName", std::string("Pop")},
                                             {"FType", int64_t{0}},
                                             {"FCategorySlip", std::string("Gold")}});
    RotationStation::AddRow(kUseStyleTable,
                            {{"FName", std::string("Gold")}, {"FType", int64_t{0}}});
    const std::vector<TRotateCategory> list = ShowCategories();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Name, "Gold");
    EXPECT_EQ(list[0].Target, "");
    EXPECT_EQ(list[1].Target, "Gold");
    EXPECT_EQ(list[2].Target, "Unlisted");
    EXPECT_EQ(LastUseText(0), "-");
    // Certain day numbers are shown as the name of a special list instead of a date. The added
    // half day shows that a fraction does not hinder this.
    EXPECT_EQ(LastUseText(73050), "Дежурный");
    EXPECT_EQ(LastUseText(73045 + 0.5), "Религиозный");
    EXPECT_EQ(LastUseText(EncodeDate(2026, 3, 9)), "09.03.26");
    // Clearing sets the date to NULL and the hour to 0 for the songs of that category, while b and
    // c in other categories keep 40000 and 1.
    ClearCategoryMemory("Pop");
    EXPECT_EQ(RotationStation::Rows(kBaseSongTable, "FName, FDateUsed, FHourUsed", "FName"),
              (std::vector<std::vector<SqlValue>>{{"a", SqlValue{}, int64_t{0}},
                                                  {"b", int64_t{40000}, int64_t{1}},
                                                  {"c", int64_t{40000}, int64_t{1}}}));
}

TEST_F(RotationOrder, MemoryRebuildTakesTheLatestCountedPlay)
{
    // One whole day number is taken once and used for both the history and the expected rows, so
    // the offsets agree.
    const double today = std::floor(::Date());
    Song("a", "Pop", 1);
    Song("b", "Pop", 1);
    Song("c", "Pop", 1);
    Song("d", "Rock", 1);
    Song("y2k", "Pop", 1);
    // The day outweighs the hour: hour 5 four days ago is later than hour 22 five days ago, so a
    // is expected at t - 4, hour 5.
    History(today - 5, 22, "a");
    History(today - 4, 5, "a");
    History(today - 4, 30, "a");     // bad hour
    History(today, 9, "b");          // today
    History(73050, 3, "c");          // the standby list
    History(73049, 3, "c");          // a special mode
    History(today - 2, 3, "d");
    History(today - 1, 3, "a", 5);   // a jingle row
    // This play is day 36526, older than the preset 40000. It is still expected in the result, so
    // the rebuild overwrites the stored date and does not keep the later of the two.
    History(EncodeDate(2000, 1, 1), 7, "y2k");
    struct Case {
        TSetMemoryOptions options;
        std::vector<std::vector<SqlValue>> rows;  // FName, FDateUsed, FHourUsed
    };
    const int64_t t = static_cast<int64_t>(today);
    // Options are category, days, special lists and the clear flag. Case 1 leaves out today and
    // the special lists, so b and c stay as they were. Case 2 counts today and the standby list,
    // giving c 73050 and not 73049. Case 3 changes Rock alone, even with the clear flag set. Case
    // 4 clears b and c, the Pop songs without a counted play, and leaves d in Rock untouched.
    const Case cases[] = {
        {{"", 0, 2, false},
         {{"a", t - 4, int64_t{5}}, {"b", int64_t{40000}, int64_t{1}}, {"c", int64_t{40000}, int64_t{1}},
          {"d", t - 2, int64_t{3}}, {"y2k", int64_t{36526}, int64_t{7}}}},
        {{"", 1, 1, false},
         {{"a", t - 4, int64_t{5}}, {"b", t, int64_t{9}}, {"c", int64_t{73050}, int64_t{3}},
          {"d", t - 2, int64_t{3}}, {"y2k", int64_t{36526}, int64_t{7}}}},
        {{"Rock", 0, 0, true},
         {{"a", int64_t{40000}, int64_t{1}}, {"b", int64_t{40000}, int64_t{1}}, {"c", int64_t{40000}, int64_t{1}},
          {"d", t - 2, int64_t{3}}, {"y2k", int64_t{40000}, int64_t{1}}}},
        {{"Pop", 0, 2, true},
         {{"a", t - 4, int64_t{5}}, {"b", SqlValue{}, int64_t{0}}, {"c", SqlValue{}, int64_t{0}},
          {"d", int64_t{40000}, int64_t{1}}, {"y2k", int64_t{36526}, int64_t{7}}}},
    };
    for (const Case& c : cases) {
        // Puts all songs back to the preset values, so no case sees the result of the one before.
        RotationStation::Exec("UPDATE \"" + GetTablePath(kBaseSongTable) +
                              "\" SET FDateUsed = 40000, FHourUsed = 1");
        ExecuteSetMemory(c.options);
        EXPECT_EQ(RotationStation::Rows(kBaseSongTable, "FName, FDateUsed, FHourUsed", "FName"),
                  c.rows)
            << c.options.Category << c.options.Days << c.options.SpecialLists;
    }
}

TEST_F(RotationOrder, EstimateCountsCategorySlotsOfTheTemplate)
{
    for (const char* name : {"Pop", "Rock", "Idle"})
        RotationStation::AddRow(kUseStyleTable,
                                {{"FName", std::string(name)}, {"FType", int64_t{0}}});
    for (int i = 0; i < 120; ++i)
        Song("p" + std::to_string(i), "Pop", 1);
    Song("r", "Rock", 1);
    Song("i", "Idle", 1);
    // Nowhere has no style row, so it gets no line in the estimate, which has three rows for the
    // three styles.
    Song("x", "Nowhere", 1);
    RotationStation::AddRow(kHourTable, {{"FName", std::string("H")}});
    for (int n = 0; n < 2; ++n)
        RotationStation::AddRow(kFormatHourTable, {{"FName", std::string("H")},
                                                   {"FNumber", int64_t{n}},
                                                   {"FType", int64_t{0}},
                                                   {"FCategory", std::string("Pop")}});
    // Rock appears in a slot of type 12 and in a template without an hour row. Neither counts,
    // hence the 0 slots expected for it.
    RotationStation::AddRow(kFormatHourTable, {{"FName", std::string("H")},
                                               {"FNumber", int64_t{2}},
                                               {"FType", int64_t{12}},
                                               {"FCategory", std::string("Rock")}});
    RotationStation::AddRow(kFormatHourTable, {{"FName", std::string("NoHourRow")},
                                               {"FNumber", int64_t{0}},
                                               {"FType", int64_t{0}},
                                               {"FCategory", std::string("Rock")}});
    for (int h = 0; h < 24; ++h)
        RotationStation::AddRow(kPatternsTable,
                                {{"FName", std::string("Day")},
                                 {"FHour", int64_t{h}},
                                 {"FNameHour", std::string(h == 0 ? "NoHourRow" : "H")}});
    const std::vector<TRotationEstimateRow> rows = RunRotationEstimate("Day");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Name, "Idle");
    EXPECT_EQ(RotationEstimateText(rows[0]), "Не используется");
    // Hour 0 uses the template without an hour row, so 23 hours with 2 Pop slots each give 46. For
    // 120 songs that is 120 / 46 = 2.61, padded on the left to five characters.
    EXPECT_EQ(rows[1].Slots, 46);
    EXPECT_EQ(rows[1].Songs, 120);
    EXPECT_EQ(RotationEstimateText(rows[1]), " 2.61");
    EXPECT_EQ(rows[2].Slots, 0);
}

}  // namespace
