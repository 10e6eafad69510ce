/*
 * Runs the day generator against rule tables holding a few rows and checks the rows, messages and
 * memory it leaves behind. Static helpers write the rows and MakeStation joins them into a small
 * station. A test then either calls CreateList for the whole path from loading to saving, or sets
 * up the lister and calls single loading or saving steps. Results are read back from the tables or
 * from the working set, which the lister shares with the test by reference. Dialog answers and
 * scripted draws are set before the run that uses them.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>

#include "office/rotation/PlayLister.h"
#include "office/rotation/RotationTestSupport.h"
#include "office/rotation/RuleTables.h"

namespace {

const double kDay = EncodeDate(2026, 3, 16);
// The date columns are filled and compared as whole day numbers, while the lister takes the same
// day as a TDateTime.
const int64_t kDayNumber = static_cast<int64_t>(kDay);

class GeneratorRun : public testing::Test {
protected:
    // The lister keeps a reference to data and a source made from draws. Both are declared before
    // it below, so they exist when it is built and outlive it; the member order must stay that
    // way.
    GeneratorRun() : lister(data, draws.Source()) {}

    // FType 0 makes a normal category, as against the 12 of a floating one. Higher priority loads
    // first: Pop with 2 ends up as Categories[0] in the large base tests.
    static void Category(const std::string& name, int priority, const std::string& protect)
    {
        RotationStation::AddRow(kUseStyleTable, {{"FName", name},
                                                 {"FType", int64_t{0}},
                                                 {"FPriority", int64_t{priority}},
                                                 {"FProtectName", protect}});
    }
    // The path is derived from the title, so "p1" gives "\p1.MP3" in the saved rows. The song of
    // higher rotate goes first when nothing else separates two songs: p1 with 3 is placed before
    // p2 with 2.
    static void Song(const std::string& title, const std::string& artist, const std::string& category, int rotate)
    {
        RotationStation::AddRow(kBaseSongTable, {{"FName", title},
                                                 {"FArtist", artist},
                                                 {"FCategory", category},
                                                 {"FPath", "\\" + title + ".MP3"},
                                                 {"FRotate", int64_t{rotate}},
                                                 {"FDayPart", std::string("*")},
                                                 {"FTime", int64_t{180000}}});
    }
    // LoadProtect turns type into the rule's Code, value into its Depth and penalty into its
    // Penalty. Two types give no rule: 255 carries the template's CutOff in value, and 100 a
    // related pair in p1 and p2.
    static void Protect(const std::string& name, int number, int type, int value, int penalty,
                        const std::string& p1 = "", const std::string& p2 = "")
    {
        RotationStation::AddRow(kProtectTable, {{"FName", name},
                                                {"FNumber", int64_t{number}},
                                                {"FType", int64_t{type}},
                                                {"FValue", int64_t{value}},
                                                {"FPenalty", int64_t{penalty}},
                                                {"FParm1", p1},
                                                {"FParm2", p2}});
    }
    // The number is the slot's place in the hour counted from 0, while TUnfilledSlot counts
    // positions from 1. For a block, prefMain holds the length in seconds: "60" is saved as 60000
    // ms.
    static void Clock(const std::string& name, int number, int type, const std::string& category,
                      const std::string& prefMain = "", int typeParm = 0)
    {
        RotationStation::AddRow(kFormatHourTable, {{"FName", name},
                                                   {"FNumber", int64_t{number}},
                                                   {"FType", int64_t{type}},
                                                   {"FCategory", category},
                                                   {"FPrefMain", prefMain},
                                                   {"FTypeParm", int64_t{typeParm}}});
    }

    // Pop, Rock and Extra with songs; F floats over Rock, Pop, Extra; the day template "Day"
    // runs the music hour H1 at 07 and 19.
    void MakeStation()
    {
        // The priorities give the order Pop, Rock, Extra, which differs from the member order of F
        // below, so a test can tell which of the two a slot followed.
        Category("Pop", 2, "P");
        Category("Rock", 1, "P");
        Category("Extra", 0, "P");
        RotationStation::AddRow(kUseStyleTable,
                                {{"FName", std::string("F")}, {"FType", int64_t{12}}});
        // FNumber holds the member order, Rock 0, Pop 1, Extra 2. A run writes its changed order
        // back into these rows.
        int n = 0;
        for (const char* member : {"Rock", "Pop", "Extra"})
            RotationStation::AddRow(kCatCombyTable, {{"FName", std::string("F")},
                                                     {"FType", int64_t{12}},
                                                     {"FCategory", std::string(member)},
                                                     {"FNumber", int64_t{n++}}});
        Song("p1", "Ann", "Pop", 3);
        Song("p2", "Bob", "Pop", 2);
        Song("p3", "Cid", "Pop", 1);
        Song("r1", "Dan", "Rock", 1);
        Song("r2", "Eve", "Rock", 2);
        Song("e1", "Fay", "Extra", 1);
        Protect("P", 0, 0, 1, 5);
        // With a single jingle in the group, the jingle slot's result does not depend on a random
        // draw.
        RotationStation::AddRow(kJinglesTable, {{"FGroup", std::string("Ids")},
                                                {"FName", std::string("id1")},
                                                {"FPath", std::string("\\ID1.WAV")},
                                                {"FReserved", int64_t{2}}});
        // Hour 24 lies outside the day's 0 to 23 and must add no slots; the count of 10 rows in
        // the first test shows that it is passed over.
        for (int hour : {7, 19, 24})
            RotationStation::AddRow(kPatternsTable, {{"FName", std::string("Day")},
                                                     {"FHour", int64_t{hour}},
                                                     {"FNameHour", std::string("H1")}});
        Clock("H1", 0, skCategory, "Pop");
        Clock("H1", 1, skJingle, "Ids");
        Clock("H1", 2, skFloating, "F");
        Clock("H1", 3, skBlock, "Реклама", "60", 0);
        // No category has this name, so the slot stays unfilled in both hours and CreateList
        // returns false for this station.
        Clock("H1", 4, skCategory, "Nope");
    }

    RotationStation station;
    TPlayListerData data;
    ScriptedDraws draws;
    TFPlayLister lister;
};

TEST_F(GeneratorRun, SavesOneRowASlotAndListsTheUnfilled)
{
    MakeStation();
    EXPECT_FALSE(lister.CreateList("Day", kDay));
    const auto rows = RotationStation::Rows(
        kEditListTable, "FDate, FHour, FNumber, FType, FName, FArtist, FCategory, FPath, FTime",
        "FHour, FNumber");
    // Two hours of five slots: rows 0 to 4 are hour 7, rows 5 to 9 hour 19.
    ASSERT_EQ(rows.size(), 10u);
    const SqlValue null;
    // The last row shows the form of an unfilled slot: title and path blank, the short reason in
    // the artist's column, the wanted category kept.
    const std::vector<std::vector<SqlValue>> hour7 = {
        {kDayNumber, int64_t{7}, int64_t{0}, int64_t{0}, "p1", "Ann", "Pop", "\\p1.MP3", int64_t{180000}},
        {kDayNumber, int64_t{7}, int64_t{1}, int64_t{5}, "id1", "Джингл", "Ids", "\\ID1.WAV", null},
        {kDayNumber, int64_t{7}, int64_t{2}, int64_t{0}, "r2", "Eve", "Rock", "\\r2.MP3", int64_t{180000}},
        {kDayNumber, int64_t{7}, int64_t{3}, int64_t{9}, "Реклама", "Реклама", "Реклама", "0", int64_t{60000}},
        {kDayNumber, int64_t{7}, int64_t{4}, int64_t{0}, "", "Нет категории", "Nope", "", null},
    };
    for (size_t i = 0; i < hour7.size(); ++i) {
        // A blank time reads as 0 ms through SQL's NULL: compare the values that are set.
        for (size_t c = 0; c < hour7[i].size(); ++c) {
            if (!IsNull(hour7[i][c])) {
                EXPECT_EQ(rows[i][c], hour7[i][c]) << i << "," << c;
            }
        }
    }
    // Hour 19 takes the next member of F (Pop) and the next Pop song.
    EXPECT_EQ(rows[5][4], SqlValue("p2"));
    // Row 7 is the third slot of hour 19 (5 + 2). Each used member goes to the end: Rock at 07
    // leaves Pop, Extra, Rock, then Pop at 19 leaves Extra, Rock, Pop, the order checked at the
    // end.
    EXPECT_EQ(rows[7][6], SqlValue("Pop"));
    ASSERT_EQ(lister.Unfilled().size(), 2u);
    EXPECT_EQ(lister.Unfilled()[1].Hour, 19);
    // The same slot has FNumber 4 in its row; the list shown to the user counts from 1.
    EXPECT_EQ(lister.Unfilled()[1].Position, 5);
    EXPECT_EQ(lister.Unfilled()[1].Reason, "Категория не найдена");
    // The floating order goes on where this day stopped.
    EXPECT_EQ(RotationStation::Rows(kCatCombyTable, "FCategory", "FNumber"),
              (std::vector<std::vector<SqlValue>>{{"Extra"}, {"Rock"}, {"Pop"}}));
}

// A run changes two tables, the day's and the floating order's, and they must change together or
// not at all. An order moved on without its day would pass over members that were never placed.
TEST_F(GeneratorRun, AFailedSaveLeavesTheDayAndTheFloatingOrderAsTheyWere)
{
    MakeStation();
    // A row of another day shows that a failed save also leaves alone what the table already held.
    RotationStation::AddRow(kEditListTable, {{"FDate", kDayNumber - 1},
                                             {"FHour", int64_t{0}},
                                             {"FNumber", int64_t{0}},
                                             {"FName", std::string("yesterday")}});
    const auto editBefore = RotationStation::Rows(kEditListTable, "*");
    const auto combyBefore = RotationStation::Rows(kCatCombyTable, "*");
    // Step 0 stops the save before the first table's write, step 1 after the first one was let
    // through, so the second pass needs a real undo. Both passes use one lister, so a failed run
    // must leave it fit to run again.
    for (size_t failAt : {0u, 1u}) {
        SCOPED_TRACE(failAt);
        lister.BeforeCommit = [failAt](size_t step) {
            if (step == failAt)
                throw EDatabaseError("disk full");
        };
        // This also proves that two tables are written: with only one, step 1 would never be
        // reached and nothing would be thrown.
        EXPECT_THROW(lister.CreateList("Day", kDay), EDatabaseError);
        EXPECT_EQ(RotationStation::Rows(kEditListTable, "*"), editBefore);
        EXPECT_EQ(RotationStation::Rows(kCatCombyTable, "*"), combyBefore);
    }
}

TEST_F(GeneratorRun, ADayAlreadyInTheWorkingTableIsRefusedNotDoubled)
{
    MakeStation();
    lister.CreateList("Day", kDay);
    const auto before = RotationStation::Rows(kEditListTable, "*");
    // CreateList does not replace a day that is already there, so the caller has to empty it
    // first. The refusal must leave the rows of the first run untouched.
    EXPECT_THROW(lister.CreateList("Day", kDay), EDatabaseError);
    EXPECT_EQ(RotationStation::Rows(kEditListTable, "*"), before);
}

// Tables written by other programs or older versions hold rows the rule editors never write.

TEST_F(GeneratorRun, AnEmptyNamedDayPartRowRestrictsNothing)
{
    MakeStation();
    // Blanks the day part of every song, so that they all name the empty-named row added next.
    RotationStation::Exec("UPDATE \"" + GetTablePath(kBaseSongTable) + "\" SET FDayPart = \"\"");
    RotationStation::AddRow(kDayPartTable, {{"FName", std::string()}});
    // The answer is set beforehand because the dialog comes up inside CreateList.
    station.dialogs.Answer(mrOk);
    lister.CreateList("Day", kDay);
    // One message for the whole run, although six songs carry the empty name.
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Error in ReadDayPart: xName=\"\"");
    // Only the slot of no category stays unfilled, in both hours.
    ASSERT_EQ(lister.Unfilled().size(), 2u);
    for (const TUnfilledSlot& u : lister.Unfilled())
        EXPECT_EQ(u.Reason, "Категория не найдена");
}

TEST_F(GeneratorRun, AClockRowOfNoKnownKindStaysUnfilled)
{
    MakeStation();
    int number = 5;
    // Neither -1 nor 300 fits the uint8_t that SlotElementKind takes; cut to a byte they would
    // read as 255 and 44. The value 3 fits but names no known kind.
    for (int kind : {-1, 3, 300})
        Clock("H1", number++, kind, "Pop");
    lister.CreateList("Day", kDay);
    const SqlValue null;
    const auto rows =
        RotationStation::Rows(kEditListTable, "FType, FArtist, FCategory, FPath", "FHour, FNumber");
    ASSERT_EQ(rows.size(), 16u);
    // With eight slots an hour, the added rows are 5 to 7 in hour 7 and 13 to 15 in hour 19. Their
    // type column stays null, since there is no element kind to store.
    for (size_t i : {5u, 6u, 7u, 13u, 14u, 15u})
        EXPECT_EQ(rows[i], (std::vector<SqlValue>{null, "Нет категории", "Pop", ""})) << i;
    // Three unknown kinds and the "Nope" slot make four an hour.
    EXPECT_EQ(lister.Unfilled().size(), 8u);
}

TEST_F(GeneratorRun, RepeatedCategoryRowsAreOneCategoryAndTheFirstRowWins)
{
    MakeStation();
    // The first row of the name by priority, then by the table's order, is the category.
    Category("Pop", 2, "Gone");
    // The repeat above ties with the first row on priority and loses by table order; this one
    // loses by priority. Both ways of ranking the rows are covered.
    Category("Pop", 0, "Gone");
    station.dialogs.Answer(mrOk);
    lister.CreateList("Day", kDay);
    // Two further rows of one name are told as one entry.
    EXPECT_EQ(lister.RepeatedCategories, std::vector<std::string>{"Pop"});
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.type, mtWarning);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("\"Pop\""), std::string::npos);
    ASSERT_EQ(lister.Unfilled().size(), 2u);
    for (const TUnfilledSlot& u : lister.Unfilled())
        EXPECT_EQ(u.Position, 5) << "only the slot of no category";
    EXPECT_EQ(RotationStation::Rows(kEditListTable, "FPath", "FHour, FNumber")[0],
              std::vector<SqlValue>{"\\p1.MP3"});
}

// A placed song plays as its card says: every mix and level value of the card reaches the
// song's row of the generated day, each in its own column. The card's values all differ, so a
// value carried into another one's place shows.
TEST_F(GeneratorRun, APlacedSongKeepsEveryMixValueOfItsCard)
{
    Category("Pop", 0, "P");
    Protect("P", 0, 0, 1, 5);
    RotationStation::AddRow(kBaseSongTable, {{"FName", std::string("p1")},
                                             {"FArtist", std::string("Ann")},
                                             {"FCategory", std::string("Pop")},
                                             {"FPath", std::string("\\P1.MP3")},
                                             {"FDayPart", std::string("*")},
                                             {"FTime", int64_t{200000}},
                                             {"FStartTime", int64_t{1250}},
                                             {"FFadeInLen", int64_t{2500}},
                                             {"FFadeOutLen", int64_t{3750}},
                                             {"FMixIn", int64_t{5000}},
                                             {"FMixOut", int64_t{6250}},
                                             {"FAbort", int64_t{7500}},
                                             {"FIntro", int64_t{8750}},
                                             {"FOutro", int64_t{10000}},
                                             {"FProtect", int64_t{11250}},  // the liner's time
                                             {"FStartVol", int64_t{35}},
                                             {"FEndVol", int64_t{65}},
                                             {"FNoAutoMix", int64_t{1}},
                                             {"FHAmplif", int64_t{-375}}});
    RotationStation::AddRow(
        kPatternsTable,
        {{"FName", std::string("Day")}, {"FHour", int64_t{7}}, {"FNameHour", std::string("H1")}});
    Clock("H1", 0, skCategory, "Pop");
    // One hour with one slot and one song that fits it: nothing is left unfilled, so the result is
    // true and the day has exactly one row.
    ASSERT_TRUE(lister.CreateList("Day", kDay));

    const char* const mixColumns[] = {
        "FTime",  "FStartTime", "FFadeInLen", "FFadeOutLen", "FMixIn",  "FMixOut",    "FAbort",
        "FIntro", "FOutro",     "FProtect",   "FStartVol",   "FEndVol", "FNoAutoMix", "FHAmplif"};
    // Reading one column at a time from both tables lets a failure name the column. The
    // amplification of -375 also shows that a negative value survives the copy.
    for (const char* column : mixColumns) {
        const auto card = RotationStation::Rows(kBaseSongTable, column);
        const auto placed = RotationStation::Rows(kEditListTable, std::string("FPath, ") + column);
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0][0], SqlValue("\\P1.MP3"));
        EXPECT_EQ(placed[0][1], card.at(0).at(0)) << column;
    }
}

TEST_F(GeneratorRun, AnUnfilledSlotIsSavedWithoutThePathItsElementKept)
{
    lister.SetDate(kDay);
    // The slot is put in by hand, with a failed status but an element still in it. Nothing is
    // loaded or constructed, so SetDate above supplies the date to save under.
    TPatternSlot& slot = data.Pattern.Hours[3].Slots.emplace_back();
    slot.Category = "Pop";
    slot.Status = ssNoSongs;
    slot.Element.Element.Path = "\\p1.MP3";
    slot.Element.Element.Title = "p1";
    slot.Element.Element.Artist = "Ann";
    EXPECT_FALSE(lister.CheckPlayListOnError());
    // The status decides what is written, not the element: title and path go out blank, and the
    // artist column takes the short text of ssNoSongs instead of "Ann".
    lister.SaveWork();
    EXPECT_EQ(RotationStation::Rows(kEditListTable, "FHour, FPath, FName, FArtist, FCategory"),
              (std::vector<std::vector<SqlValue>>{{int64_t{3}, "", "", "Нет песен в", "Pop"}}));
}

// An hour is 1/24 of a day, which a double cannot hold exactly, so two uses an hour apart may
// differ by slightly less than an hour. Cut to a whole number that would be 0, the songs would
// tie, and the higher rotation would put the later one first.
TEST_F(GeneratorRun, QuickSelectionOrdersByWholeHoursSinceTheLastUse)
{
    auto used = [](const std::string& title, const std::string& category, double day, int hour,
                   int rotate) {
        RotationStation::AddRow(kBaseSongTable, {{"FName", title},
                                                 {"FCategory", category},
                                                 {"FDateUsed", static_cast<int64_t>(day)},
                                                 {"FHourUsed", int64_t{hour}},
                                                 {"FRotate", int64_t{rotate}}});
    };
    // In each category the song of the higher rotation was used later, by the hours given.
    const struct {
        const char* category;
        int laterHour;
        int earlierDay;  // days before the later use's day
        int earlierHour;
        const char* first;
    } cases[] = {
        {"OneHour", 6, 0, 5, "earlier"},         {"OneHourOverMidnight", 0, 1, 23, "earlier"},
        {"OneHourAtNoon", 12, 0, 11, "earlier"}, {"TwoHours", 15, 0, 13, "earlier"},
        {"SameHour", 5, 0, 5, "later"},  // the rotation decides
    };
    for (const auto& c : cases) {
        // A category for each case keeps its two songs from being ordered among those of the other
        // cases.
        Category(c.category, 0, "P");
        used("later", c.category, kDay - 1, c.laterHour, 2);
        // For OneHourOverMidnight the later use is hour 0 of the day before kDay and this one hour
        // 23 two days before kDay, still one hour apart.
        used("earlier", c.category, kDay - 1 - c.earlierDay, c.earlierHour, 1);
    }
    // Must be set before loading, because the songs already stand in their order when
    // LoadBaseSongByCategory returns. That call brings the categories with it, so LoadCategories
    // is not called here.
    lister.QuickSelection = true;
    lister.SetDate(kDay);
    lister.LoadBaseSongByCategory();
    for (const auto& c : cases) {
        const int k = lister.GetIndexCategory(c.category);
        ASSERT_GE(k, 0) << c.category;
        EXPECT_EQ(data.Categories[static_cast<size_t>(k)].Songs.front()->Title, c.first)
            << c.category;
    }
}

TEST_F(GeneratorRun, CommonProtectionRulesAreDefaultsThatTemplatesOverride)
{
    Protect("--[COMMON]--", 0, 255, 50, 0);
    Protect("--[COMMON]--", 1, 0, 1, 10);
    Protect("--[COMMON]--", 2, 21, 1, 2, "Rock", "Pop");
    Protect("--[COMMON]--", 3, 100, 0, 0, "Ann", "Bob");
    Protect("P", 0, 0, 2, 3);
    Protect("P", 1, 255, 40, 0);
    // The code equals that of a common rule but Parm1 differs, so this rule is added and not put
    // in its place. Its penalty of 0 is loaded as 1.
    Protect("P", 2, 21, 1, 0, "Jazz", "Pop");
    Protect("Q", 0, 6, 1, 1);
    lister.LoadProtect();
    // The common template counts as an entry of its own beside P and Q.
    ASSERT_EQ(lister.Protections.size(), 3u);
    // Writes a rule as code:depth x penalty and first parameter, so "21:1x2 Rock" is code 21,
    // depth 1, penalty 2.
    auto codes = [](const TProtection& p) {
        std::vector<std::string> out;
        for (const TProtectRule& r : p.Rules)
            out.push_back(std::to_string(r.Code) + ":" + std::to_string(r.Depth) + "x" + std::to_string(r.Penalty) +
                          (r.Parm1.empty() ? "" : " " + r.Parm1.str()));
        return out;
    };
    const TProtection& p = lister.Protections[static_cast<size_t>(lister.GetIndexProtect("P"))];
    const TProtection& q = lister.Protections[static_cast<size_t>(lister.GetIndexProtect("Q"))];
    EXPECT_EQ(p.CutOff, 40);
    // P's own rule of code 0 takes the place of the common 0:1x10, at the same position in the
    // list.
    EXPECT_EQ(codes(p), (std::vector<std::string>{"0:2x3", "21:1x2 Rock", "21:1x1 Jazz"}));
    EXPECT_EQ(q.CutOff, 50);
    // Q sets no cut-off and no rule of code 0 or 21, so it takes all three from the common
    // template; its own rule follows them.
    EXPECT_EQ(codes(q), (std::vector<std::string>{"0:1x10", "21:1x2 Rock", "6:1x1"}));
    // The pairs are kept once for the whole load, not repeated for each template that takes the
    // common rules.
    ASSERT_EQ(lister.RelatedPairs.size(), 1u);
    EXPECT_EQ(lister.RelatedPairs[0].Second, "Bob");
}

TEST_F(GeneratorRun, HistorySkipsBadRowsAndSpecialDaysHaveNone)
{
    auto history = [](double date, int hour, int number, const std::string& path) {
        RotationStation::AddRow(kHistoryTable, {{"FDate", static_cast<int64_t>(date)},
                                                {"FHour", int64_t{hour}},
                                                {"FNumber", int64_t{number}},
                                                {"FPath", path}});
    };
    history(kDay - 1, 5, 0, "\\A");
    // A day has 24 hour lists, so hours 24 and -1 have no place to go and their rows must be
    // dropped.
    history(kDay - 1, 24, 0, "\\BadHour");
    history(kDay - 2, -1, 0, "\\BadHour");
    history(kDay - 1, 5, -1, "\\Marker");
    // A play d days back lands in History[d - 1]: 31 days back is the last place, 30. The row of
    // 32 days back and that of the date itself fall outside.
    history(kDay - 31, 0, 0, "\\Oldest");
    history(kDay - 32, 0, 0, "\\TooOld");
    history(kDay, 0, 0, "\\Today");
    lister.SetDate(kDay);
    lister.LoadOldLists();
    size_t total = 0;
    for (const auto& day : lister.History)
        for (const auto& hour : day)
            total += hour.size();
    EXPECT_EQ(total, 2u);
    ASSERT_EQ(lister.History[0][5].size(), 1u);
    EXPECT_EQ(lister.History[0][5][0].Path, "\\A");
    ASSERT_EQ(lister.History[30][0].size(), 1u);
    lister.SetDate(EncodeDate(2099, 12, 26));
    lister.LoadOldLists();
    // This place held "\A" after the first load, so its being empty shows that a new load drops
    // the old lists.
    EXPECT_TRUE(lister.History[0][5].empty());
}

// The C library's heap in use, its mapped blocks included.
size_t HeapInUse()
{
    // mallinfo2 belongs to glibc. Its uordblks leaves out blocks that malloc maps separately, so
    // without hblkhd a large vector would go unseen.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Pop songs added to the station's base, and a month of history of four plays an hour.
void AddLargeBase(int songCount)
{
    TRuleTable songs(kBaseSongTable), history(kHistoryTable);
    for (int n = 0; n < songCount; ++n) {
        paradox::Record row = songs.NewRow();
        songs.Set(row, "FName", "Песня " + std::to_string(n));
        songs.Set(row, "FArtist", "Исполнитель " + std::to_string(n));
        songs.Set(row, "FCategory", "Pop");
        songs.Set(row, "FPath", "\\ИСПОЛНИТЕЛЬ " + std::to_string(n) + "\\ПЕСНЯ.MP3");
        songs.Set(row, "FDayPart", "*");
        songs.Append(std::move(row));
    }
    // Fills the whole span that LoadOldLists keeps: 31 days of 24 hours with 4 plays make 2976
    // rows.
    for (int day = 1; day <= 31; ++day)
        for (int hour = 0; hour < 24; ++hour)
            for (int n = 0; n < 4; ++n) {
                paradox::Record row = history.NewRow();
                history.Set(row, "FDate", kDayNumber - day);
                history.Set(row, "FHour", int64_t{hour});
                history.Set(row, "FNumber", int64_t{n});
                // Plays 0 to 3 carry the artists and paths of the first four added songs, so the
                // run's history lookups find real matches.
                history.Set(row, "FArtist", "Исполнитель " + std::to_string(n));
                history.Set(row, "FPath", "\\ИСПОЛНИТЕЛЬ " + std::to_string(n) + "\\ПЕСНЯ.MP3");
                history.Append(std::move(row));
            }
    CommitTableChanges({&songs, &history});
}

// A large base and a month of history: the run's songs, title list, candidates and history
// items (megabytes of pieces) lie outside the heap and go back whole, so that an office
// generating a day each day leaves no holes in its heap for its other data to settle between.
TEST_F(GeneratorRun, TheWorkingSetLiesOutsideTheHeapAndGoesBackWhole)
{
    MakeStation();
    AddLargeBase(600);
    // Slack for small allocations. It is less than the history items alone would take: 2976 items
    // of eight string views, 16 bytes each on a 64-bit build, are about 372 KB.
    constexpr size_t kLittle = 256 * 1024;
    // The history table read once before, as the run reads it: what the loading itself takes.
    lister.SetDate(kDay);
    // Must come before the first measurement, or memory taken by the first read of the table would
    // be counted against LoadOldLists.
    RotationStation::Rows(kHistoryTable, "FPath");
    const size_t beforeHistory = HeapInUse();
    lister.LoadOldLists();
    EXPECT_EQ(lister.History[30][23].size(), 4u);
    EXPECT_LT(HeapInUse(), beforeHistory + kLittle);
    // Lets go of this separate load, so that CreateList starts without it.
    lister.FreeMemoryADJ();

    lister.CreateList("Day", kDay);
    // The 600 added songs and the station's own p1, p2 and p3.
    ASSERT_EQ(data.Categories[0].Songs.size(), 603u);
    EXPECT_GT(data.Pool.MappedBytes(), size_t{600 * sizeof(TLoadedSong)});
    // Measured while the songs are still held. If they lay on the heap, freeing them would lower
    // the second reading by far more than the slack and the comparison below would fail.
    const size_t withData = HeapInUse();
    FreePlayListerData(data);
    EXPECT_LT(withData, HeapInUse() + kLittle);
    EXPECT_EQ(data.Pool.MappedBytes(), 0u);
}

// A song keeps what judging it reads and what its day's row takes, not its card (which keeps
// room for four bytes a character in every text, 4 KB): a large base's day touches a fresh page
// for every few dozen songs, not for every song.
TEST_F(GeneratorRun, ADaysSongsTakeAFractionOfTheirCards)
{
    MakeStation();
    AddLargeBase(2000);
    lister.CreateList("Day", kDay);
    ASSERT_EQ(data.Categories[0].Songs.size(), 2003u);
    // At about 4 KB a card the limit comes to roughly 1 KB a song, with the pool's other contents
    // counted in.
    EXPECT_LT(data.Pool.MappedBytes(), 2000 * sizeof(TSongCard) / 4) << data.Pool.MappedBytes();
}

TEST_F(GeneratorRun, SpecialListLastUseCountsAsTwoToSixWeeksBeforeToday)
{
    Category("Pop", 0, "P");
    RotationStation::AddRow(kBaseSongTable,
                            {{"FName", std::string("s")},
                             {"FCategory", std::string("Pop")},
                             {"FDateUsed", static_cast<int64_t>(EncodeDate(2099, 12, 30))},
                             {"FHourUsed", int64_t{6}}});
    // The largest value a draw from 0 to 29 can give, so the last use falls as far back as it can:
    // 14 + 29 = 43 days. The 0.25 expected below is hour 6 of 24.
    draws.draws = {29};
    lister.LoadBaseSongByCategory();
    const double today = std::floor(::Date());
    ASSERT_EQ(data.Categories[0].Songs.size(), 1u);
    EXPECT_DOUBLE_EQ(data.Categories[0].Songs[0]->LastUse, today - 29 - 14 + 0.25);
    // One song of this kind takes exactly one draw, over 30 values.
    EXPECT_EQ(draws.ranges, (std::vector<int>{30}));
}

}  // namespace
