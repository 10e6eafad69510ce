/*
 * Tests the stored rotation and slipping against real tables: each test adds songs, plays and
 * categories, runs StoreRotationAndSlipping for one fixed day and reads the columns back. Songs
 * and plays are tied together by path, which the helpers build from the name in the same way. The
 * cases cover the new order in a category or jingle group, the slipping rules, and a commit that
 * fails part way.
 */
#include "office/rotation/PlayLister_Slipping.h"

#include <gtest/gtest.h>

#include "office/rotation/RotationTestSupport.h"

namespace {

const double kDay = EncodeDate(2026, 3, 16);
const int64_t kDayNumber = static_cast<int64_t>(kDay);

class RotationStore : public testing::Test {
protected:
    // The last use is preset to day 40000, hour 1, values no test play produces, so a test can
    // tell an untouched song from a played one.
    static void Song(const std::string& name, const std::string& category, int rotate, int slipping = 0,
                     int64_t slipDate = 0)
    {
        TRowValues values = {{"FName", name}, {"FArtist", "A" + name}, {"FCategory", category},
                             {"FPath", "\\" + name}, {"FRotate", int64_t{rotate}}, {"FSlipping", int64_t{slipping}},
                             {"FDateUsed", int64_t{40000}}, {"FHourUsed", int64_t{1}}};
        // Without a date the field is not set at all, which lets a test expect an empty value
        // after the run.
        if (slipDate)
            values.push_back({"FSlipDate", slipDate});
        RotationStation::AddRow(kBaseSongTable, values);
    }
    // Type 0 is taken as a song and type 5 as a jingle. The path must have the same form as in
    // Song, or the play matches no record.
    static void Play(int hour, int number, const std::string& name, const std::string& category, int type = 0)
    {
        RotationStation::AddRow(kEditListTable, {{"FDate", kDayNumber},
                                                 {"FHour", int64_t{hour}},
                                                 {"FNumber", int64_t{number}},
                                                 {"FType", int64_t{type}},
                                                 {"FPath", "\\" + name},
                                                 {"FCategory", category}});
    }
    // FType has to be the value CalcSlipping selects categories by, or the row is not seen.
    static void Category(const std::string& name, const std::string& target, int slipping, int slipDays)
    {
        RotationStation::AddRow(kUseStyleTable, {{"FName", name},
                                                 {"FType", int64_t{0}},
                                                 {"FCategorySlip", target},
                                                 {"FSlipping", int64_t{slipping}},
                                                 {"FSlipDate", int64_t{slipDays}}});
    }
    static std::vector<SqlValue> SongRow(const std::string& name, const std::string& columns)
    {
        TQuery q;
        q.SQL.Add("SELECT " + columns + " FROM \"" + GetTablePath(kBaseSongTable) +
                  "\" WHERE FName = :n");
        q.ParamByName("n").SetAsString(name);
        q.Open();
        std::vector<SqlValue> row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row.push_back(q.Fields(i).Value());
        return row;
    }

    // GoogleTest creates a new fixture object for each test, so each one has its own station.
    RotationStation station;
};

// The list starts as s5, s4, s3, s2, s1. Playing s2 and then s4 moves them to the end in that
// order, giving s5, s3, s1, s2, s4 with ranks 5 to 1. Rock has no play, so its only song keeps
// rank 7 instead of being renumbered to 1.
TEST_F(RotationStore, PlayedSongsGoToTheEndOfTheirCategoryInTheOrderOfTheirPlay)
{
    for (int r : {5, 4, 3, 2, 1})
        Song("s" + std::to_string(r), "Pop", r);
    Song("other", "Rock", 7);
    Play(3, 0, "s2", "Pop");
    Play(8, 1, "s4", "Pop");
    Play(9, 0, "stranger", "Pop");  // not in the category's list: changes nothing
    StoreRotationAndSlipping(kDay);
    const std::pair<const char*, int64_t> ranks[] = {{"s5", 5}, {"s3", 4}, {"s1", 3}, {"s2", 2}, {"s4", 1}, {"other", 7}};
    for (const auto& [name, rank] : ranks)
        EXPECT_EQ(SongRow(name, "FRotate")[0], SqlValue(rank)) << name;
    EXPECT_EQ(SongRow("s4", "FHourUsed, FDateUsed"), (std::vector<SqlValue>{int64_t{8}, kDayNumber}));
    EXPECT_EQ(SongRow("s5", "FHourUsed, FDateUsed"), (std::vector<SqlValue>{int64_t{1}, int64_t{40000}}));
    EXPECT_EQ(SongRow("other", "FDateUsed")[0], SqlValue(int64_t{40000}));
}

// From s3, s2, s1 the plays give s2, s1, s3, then s2, s3, s1, then s2, s1, s3. The second play of
// s3 puts it behind s1 again and replaces hour 2 with hour 6.
TEST_F(RotationStore, ASongPlayedTwiceEndsLastWithItsLaterHour)
{
    for (int r : {3, 2, 1})
        Song("s" + std::to_string(r), "Pop", r);
    Play(2, 0, "s3", "Pop");
    Play(4, 0, "s1", "Pop");
    Play(6, 0, "s3", "Pop");
    StoreRotationAndSlipping(kDay);
    EXPECT_EQ(SongRow("s3", "FRotate, FHourUsed"), (std::vector<SqlValue>{int64_t{1}, int64_t{6}}));
    EXPECT_EQ(SongRow("s1", "FRotate")[0], SqlValue(int64_t{2}));
    EXPECT_EQ(SongRow("s2", "FRotate")[0], SqlValue(int64_t{3}));
}

// The play of j3 turns j3, j2, j1 into j2, j1, j3, hence the new ranks 3, 2 and 1.
TEST_F(RotationStore, JinglesRotateInTheirGroup)
{
    for (int r : {3, 2, 1})
        RotationStation::AddRow(kJinglesTable, {{"FGroup", std::string("Ids")},
                                                {"FName", "j" + std::to_string(r)},
                                                {"FPath", "\\j" + std::to_string(r)},
                                                {"FReserved", int64_t{r}}});
    Play(1, 0, "j3", "Ids", 5);
    StoreRotationAndSlipping(kDay);
    EXPECT_EQ(RotationStation::Rows(kJinglesTable, "FName, FReserved", "FName"),
              (std::vector<std::vector<SqlValue>>{
                  {"j1", int64_t{2}}, {"j2", int64_t{3}}, {"j3", int64_t{1}}}));
}

// Gold gives a 30-day slip date, Old has no target, Loop targets itself, and Lost names a category
// that does not exist.
TEST_F(RotationStore, SlippingCountsDownAndMovesSongs)
{
    const int64_t today = kDayNumber;
    Category("New", "Gold", 5, 0);
    Category("Gold", "Old", 9, 30);
    Category("Old", "", 4, 0);
    Category("Loop", "Loop", 6, 10);
    Category("Lost", "Nowhere", 2, 0);
    struct Case {
        std::string name, category;
        int slipping;
        int64_t slipDate;
        std::vector<int> hours;  // plays
        std::vector<SqlValue> after;  // FCategory, FSlipping, FSlipDate
    };
    // "twice" goes 3 - 2 = 1 and stays, while "thrice" reaches 0 and takes Gold's counter 9 and
    // date. "midnight" has its play at hour 0, which is not counted. "dated" moves without a play
    // because its date is today, but "oldDate" sits exactly on the excluded limit. "loop" and
    // "lost" just get their counters refilled, "loop" with a new date too, and "noCategory" keeps
    // its 1.
    const Case cases[] = {
        {"twice", "New", 3, 0, {5, 6}, {"New", int64_t{1}, SqlValue{}}},
        {"thrice", "New", 3, 0, {5, 6, 7}, {"Gold", int64_t{9}, today + 30}},
        {"midnight", "New", 1, 0, {0}, {"New", int64_t{1}, SqlValue{}}},
        {"dated", "New", 8, today, {}, {"Gold", int64_t{9}, today + 30}},
        {"oldDate", "New", 8, static_cast<int64_t>(EncodeDate(2001, 1, 1)), {}, {"New", int64_t{8}, int64_t{36892}}},
        {"toOld", "Gold", 1, 0, {3}, {"Old", int64_t{4}, SqlValue{}}},
        {"root", "Old", 1, 0, {3}, {"Old", int64_t{4}, SqlValue{}}},
        {"loop", "Loop", 1, 0, {3}, {"Loop", int64_t{6}, today + 10}},
        {"lost", "Lost", 1, 0, {3}, {"Lost", int64_t{2}, SqlValue{}}},
        {"noCategory", "Jazz", 1, 0, {3}, {"Jazz", int64_t{1}, SqlValue{}}},
    };
    // The number runs on across all the songs, so no two of these plays share an hour and number.
    int number = 0;
    for (const Case& c : cases) {
        Song(c.name, c.category, 1, c.slipping, c.slipDate);
        for (int hour : c.hours)
            Play(hour, number++, c.name, c.category);
    }
    // A path with a drive letter is no song of the base.
    RotationStation::AddRow(kEditListTable, {{"FDate", today},
                                             {"FHour", int64_t{2}},
                                             {"FNumber", int64_t{99}},
                                             {"FPath", std::string("C:\\twice")}});
    const std::vector<TSlipInfoRec> moved = StoreRotationAndSlipping(kDay);
    for (const Case& c : cases)
        EXPECT_EQ(SongRow(c.name, "FCategory, FSlipping, FSlipDate"), c.after) << c.name;
    std::vector<std::string> listed;
    for (const TSlipInfoRec& m : moved)
        listed.push_back(m.Title + ":" + m.FromCategory + ">" + m.ToCategory + "=" + std::to_string(m.NewSlipping));
    // The list follows the table's order, not the order of play. "loop" and "lost" are absent
    // because their category did not change.
    EXPECT_EQ(listed, (std::vector<std::string>{"thrice:New>Gold=9", "dated:New>Gold=9", "toOld:Gold>Old=4"}));
}

// Song b has a counter of 1 and one play, so a successful run would move it to Gold, and the play
// of j2 would swap the two jingles. Both tables therefore have something to lose if a failed
// commit left a part behind.
TEST_F(RotationStore, AFailureAtAnyTableLeavesSongsAndJinglesAsTheyWere)
{
    Category("New", "Gold", 5, 0);
    Category("Gold", "", 9, 0);
    Song("a", "New", 1, 1);
    Song("b", "New", 2, 1);
    RotationStation::AddRow(kJinglesTable, {{"FGroup", std::string("Ids")},
                                            {"FName", std::string("j1")},
                                            {"FPath", std::string("\\j1")},
                                            {"FReserved", int64_t{1}}});
    RotationStation::AddRow(kJinglesTable, {{"FGroup", std::string("Ids")},
                                            {"FName", std::string("j2")},
                                            {"FPath", std::string("\\j2")},
                                            {"FReserved", int64_t{2}}});
    Play(3, 0, "b", "New");
    Play(3, 1, "j2", "Ids", 5);
    const auto songsBefore = RotationStation::Rows(kBaseSongTable, "*");
    const auto jinglesBefore = RotationStation::Rows(kJinglesTable, "*");
    // Step 0 fails before the first table is written, step 1 between the two, where the first
    // table's change must be taken back.
    for (size_t failAt : {0u, 1u}) {
        SCOPED_TRACE(failAt);
        TRotationStoreOptions options;
        options.BeforeCommit = [failAt](size_t step) {
            if (step == failAt)
                throw EDatabaseError("disk full");
        };
        EXPECT_THROW(StoreRotationAndSlipping(kDay, options), EDatabaseError);
        EXPECT_EQ(RotationStation::Rows(kBaseSongTable, "*"), songsBefore);
        EXPECT_EQ(RotationStation::Rows(kJinglesTable, "*"), jinglesBefore);
    }
    // The same day without the failing hook still moves b. Had an earlier attempt stored its move,
    // b would already be in Gold with counter 9, and nothing would be listed.
    EXPECT_EQ(StoreRotationAndSlipping(kDay).size(), 1u);
    EXPECT_NE(RotationStation::Rows(kJinglesTable, "*"), jinglesBefore);
}

}  // namespace
