/*
 * Builds fill-up candidates and blocks in memory and checks which additions a fill puts into a
 * block, and in what order. Most fill tests set the groups of the block's AddAdv directly, so no
 * tables are involved; one test goes through PrepareBlockAdditions with real table rows to cover
 * protections, exclusions and penalties. A fill is mainly judged by the titles it leaves in the
 * block, and its failures by the texts caught in the Alarm and Report callbacks. The length
 * search, the play histories and the artist exclusions are also tested on their own, the last two
 * through files in a temporary folder.
 */
#include "studio/onair/BlockFillUp.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/StationTestRows.h"
#include "studio/onair/OnAirTestStation.h"

namespace {

// The length is kept twice and both must agree: Mix.Length in seconds travels with the element
// into the block, LengthMs is what the group is sorted and searched by. Sum has to be recomputed
// whenever Penalty is set, which is why both are filled in here.
TAddCandidate Candidate(const std::string& title, double seconds, int32_t penalty = 0)
{
    TAddCandidate c;
    c.Element.Title = title;
    c.Element.Path = "D:\\ADDS\\" + title + ".WAV";
    c.Element.Kind = etAddition;
    c.Element.Mix.Length = static_cast<float>(seconds);
    c.LengthMs = static_cast<int32_t>(seconds * 1000);
    c.Penalty = penalty;
    c.Sum = c.LengthMs + penalty;
    return c;
}

// The list is stored as given, without sorting, so callers must pass the candidates from shortest
// to longest. The default type 0 makes Used() true; a plain TAddGroup has type −1 and counts as
// unused.
TAddGroup Group(const std::vector<TAddCandidate>& list, int type = 0)
{
    TAddGroup g;
    g.Type = type;
    g.List = list;
    return g;
}

// A block of `ownSeconds` of content to be filled to `targetSeconds`.
TAirBlock Block(double ownSeconds, double targetSeconds, uint16_t kind = abAdvert)
{
    TAirBlock block;
    block.Kind = kind;
    block.Name = "10:00 14.12.26";
    // Zero seconds gives a block with no elements at all, not one with a spot of zero length.
    if (ownSeconds > 0) {
        TMediaFileRec spot;
        spot.Kind = etAdvRoll;
        spot.Title = "Spot";
        spot.Mix.Length = static_cast<float>(ownSeconds);
        block.Elements.push_back(spot);
    }
    // Every mark points behind the own content: 1 with a spot, 0 in an empty block.
    block.Marks.fill(uint8_t(block.Elements.size()));
    block.TargetLength = static_cast<int32_t>(targetSeconds * 1000);
    // The new data has five unused groups, so a test switches on just the groups it assigns.
    block.AddAdv = std::make_shared<TAddAdv>();
    return block;
}

// The block's own spot is filtered out, so a test can compare with the expected additions alone,
// in block order.
std::vector<std::string> Additions(const TAirBlock& block)
{
    std::vector<std::string> titles;
    for (const TMediaFileRec& e : block.Elements)
        if (IsAddition(e))
            titles.push_back(e.Title.str());
    return titles;
}

TEST(LengthSearch, EveryCandidateCanBeFound)
{
    const TAddGroup g = Group({Candidate("a", 25), Candidate("b", 40), Candidate("c", 55)});
    struct Case {
        int32_t v;
        int position;
    };
    // The values sit on both sides of each step: 25000 still finds the first candidate while 25001
    // moves on to the 40 s one, and 54999 and 55000 both find the last, which 55001 exceeds.
    for (const Case& c : {Case{25000, 0}, Case{10000, 0}, Case{-5, 0}, Case{25001, 1},
                          Case{40000, 1}, Case{54999, 2}, Case{55000, 2}, Case{55001, -1}})
        EXPECT_EQ(LengthSearchPosition(g, c.v), c.position) << c.v;
    EXPECT_EQ(LengthSearchPosition(TAddGroup{}, 1000), -2);
}

// Lengths are in seconds. The numbers in main and shift must ascend, because they go into the
// groups unsorted, and the expected titles are "m" or "s" followed by the whole seconds.
struct TFillCase {
    const char* what;
    double own, target;
    std::vector<double> main;
    std::vector<double> shift;
    std::vector<std::string> expected;  // the additions in block order
};

TEST(BlockFillUp, FillLengths)
{
    // The gaps are 25, 29.7, 25, 100 and 0.05 s. In the second, m30 overruns by 0.3 s, m31 by 1.3
    // s, and m20 would leave 9.7 s open. In the third, m20 leaves 5 s, which s5 closes exactly. In
    // the fourth, m55 leaves 45 s and m25 follows, so 20 s stay open.
    const TFillCase cases[] = {
        {"an exact fit at the shortest length", 35, 60, {25, 40, 55}, {}, {"m25"}},
        {"the nearest overrun wins", 30, 59.7, {20, 30, 31}, {}, {"m30"}},
        {"a main addition and the shift that closes it", 10, 35, {20}, {3, 5, 8}, {"m20", "s5"}},
        {"the largest share first, then what fits the rest",
         0,
         100,
         {25, 40, 55},
         {},
         {"m55", "m25"}},
        {"a gap below 0.1 s takes nothing", 30, 30.05, {20}, {}, {}},
    };
    for (const TFillCase& c : cases) {
        TAirBlock block = Block(c.own, c.target);
        std::vector<TAddCandidate> main, shift;
        for (double m : c.main)
            main.push_back(Candidate("m" + std::to_string(int(m)), m));
        for (double s : c.shift)
            shift.push_back(Candidate("s" + std::to_string(int(s)), s));
        block.AddAdv->Groups[atMain] = Group(main);
        // Without shift lengths the group keeps type −1, so it is tested as unused rather than as
        // used but empty.
        if (!shift.empty())
            block.AddAdv->Groups[atShift] = Group(shift);
        TBlockFillUp fill;
        fill.FillBlockWithAdditions(block, false, 0, true);
        EXPECT_EQ(Additions(block), c.expected) << c.what;
    }
}

TEST(BlockFillUp, APenaltyForARecentPlayTurnsTheChoice)
{
    // The gap is 29.7 s, as in the nearest overrun case above, where m30 wins. Here the penalty of
    // 19996 ms lifts the sum of m30 to 49996, while m31 stays at 31000 and is taken in spite of
    // its longer overrun.
    TAirBlock block = Block(30, 59.7);
    // Counter 128, precision 10: base 4, so the penalty is 4 × 4999 ms.
    block.AddAdv->Groups[atMain] =
        Group({Candidate("m20", 20), Candidate("m30", 30, 4 * 4999), Candidate("m31", 31)});
    TBlockFillUp fill;
    EXPECT_TRUE(fill.FillBlockWithAdditions(block, false, 0, true));
    EXPECT_EQ(Additions(block), std::vector<std::string>{"m31"});
}

TEST(BlockFillUp, HardFillersThatCloseTheGapAreASuccess)
{
    TAirBlock block = Block(30, 90);
    // The planned filler is exactly as long as the gap of 60 s, so nothing is left for the main
    // group, and m20 must not appear in the result.
    TAddGroup hard = Group({Candidate("planned", 60)}, 1);
    block.AddAdv->Hard.push_back(hard);
    block.AddAdv->Groups[atMain] = Group({Candidate("m20", 20)});
    TBlockFillUp fill;
    std::vector<std::string> alarms;
    fill.Alarm = [&](const std::string& text) { alarms.push_back(text); };
    // A relay's data receiver fills again with a larger target while the result is false: a full
    // block would be overfilled.
    EXPECT_TRUE(fill.FillBlockWithAdditions(block, false, 0, true));
    EXPECT_EQ(Additions(block), std::vector<std::string>{"planned"});
    EXPECT_TRUE(alarms.empty());
}

TEST(BlockFillUp, AFailedFillIsReportedAndTheBlockKeepsWhatFits)
{
    // The gap is 190 s and the single candidate covers 20 s of it, so the fill both succeeds with
    // one pick and fails to close the rest.
    TAirBlock block = Block(10, 200);
    block.AddAdv->Groups[atMain] = Group({Candidate("m20", 20)});
    TBlockFillUp fill;
    std::vector<std::string> alarms;
    std::vector<std::string> reports;
    fill.Alarm = [&](const std::string& text) { alarms.push_back(text); };
    fill.Report = [&](int code, const std::string& artist, const std::string& text) {
        EXPECT_EQ(code, 20);
        EXPECT_EQ(artist, "> Block add <");
        reports.push_back(text);
    };
    EXPECT_TRUE(fill.FillBlockWithAdditions(block, false, 0, true)) << "one pick succeeded";
    EXPECT_EQ(Additions(block), std::vector<std::string>{"m20"});
    ASSERT_EQ(reports.size(), 1u);
    // The text gives the gap that remains after the pick, not the original one: 190 − 20 = 170 s,
    // shown as 02:50.0. The block's name follows, with a space at the end.
    EXPECT_EQ(reports[0], "Невозможно выбрать добивку (02:50.0) : 10:00 14.12.26 ");
    EXPECT_EQ(alarms.size(), 1u);
}

TEST(BlockFillUp, AMetTargetRemovesTheAdditionsAndTheSameGapChangesNothing)
{
    TAirBlock block = Block(30, 60);
    block.AddAdv->Groups[atMain] = Group({Candidate("m29", 29), Candidate("m30", 30)});
    TBlockFillUp fill;
    ASSERT_TRUE(fill.FillBlockWithAdditions(block, false, 0, true));
    const std::vector<std::string> first = Additions(block);
    ASSERT_EQ(first.size(), 1u);
    // The candidate is swapped so that a second search would show itself by the title "other". An
    // unchanged title proves that the refill stopped before choosing.
    block.AddAdv->Groups[atMain] = Group({Candidate("other", 30)});
    EXPECT_TRUE(fill.FillBlockWithAdditions(block, false, 0, true));
    EXPECT_EQ(Additions(block), first) << "the gap did not change";
    // The target now lies below the 30 s of own content, so no gap is left and the addition chosen
    // earlier has to go.
    block.TargetLength = 20000;
    EXPECT_TRUE(fill.FillBlockWithAdditions(block, false, 0, true));
    EXPECT_TRUE(Additions(block).empty());
}

TEST(BlockFillUp, AnOverrunIsCutFromTheLongestAddition)
{
    // The gap is 28 s and m31 overruns it by 3 s, which is within the default allowance of 5 s, so
    // it is accepted first and shortened afterwards.
    TAirBlock block = Block(30, 58);
    block.AddAdv->Groups[atMain] = Group({Candidate("m31", 31)});
    TBlockFillUp fill;
    // Bit 4 allows cuts in advertising blocks, the kind that Block() creates by default.
    fill.AddCuts = 4;
    ASSERT_TRUE(fill.FillBlockWithAdditions(block, false, 0, true));
    ASSERT_EQ(block.Elements.size(), 2u);
    // 30 + 31 = 61 s against a target of 58 s, so the last 3 s of the addition are mixed out and
    // fade to volume 0.
    EXPECT_NEAR(block.Elements[1].Mix.MixOut, 3.0, 0.01);
    EXPECT_EQ(block.Elements[1].Mix.EndVolume, 0);
    EXPECT_NEAR(BlockLength(&block), 58.0, 0.01);
}

TEST(FillUpHistory, SetFilesReadAndWrite)
{
    TempFolder folder;
    const std::string file = (folder.path() / "AdvAdd.set").string();
    {
        std::ofstream out(file, std::ios::binary);
        // The rows are a complete one, a blank one that takes no entry, one without a time, one
        // whose time is not a number, and a last one that is not reached, because the capacity of
        // 3 is used up by then.
        out << "1234.50000\td:\\adds\\one.wav\t\r\n\r\n\tonly key\r\nbad\tkey "
               "two\t\r\n99999\tfuture\t\r\n";
    }
    const double now = 46000;
    TFillUpHistory history(3);
    ASSERT_TRUE(history.Load(file, now));
    ASSERT_EQ(history.Entries().size(), 3u) << "reading stops after the counter reaches 1";
    // 1234.5 + 44100 = 45334.5. A row without a time counts as 0 and so gives 44100 itself, as the
    // second entry shows.
    EXPECT_DOUBLE_EQ(history.Entries()[0].Time, 45334.5);
    EXPECT_EQ(history.Entries()[0].Key, "D:\\ADDS\\ONE.WAV");
    EXPECT_EQ(history.Entries()[0].Counter, 3);
    EXPECT_EQ(history.Entries()[1].Key, "ONLY KEY");
    EXPECT_DOUBLE_EQ(history.Entries()[1].Time, 44100);
    EXPECT_EQ(history.Entries()[2].Key, "KEY TWO");

    // A key already known moves to the head instead of being added twice, whatever its case, and
    // the counters are dealt out again from 3 down to 1.
    history.Note("only key", now);
    EXPECT_EQ(history.Entries()[0].Key, "ONLY KEY");
    EXPECT_EQ(history.Entries()[0].Counter, 3);
    EXPECT_EQ(history.Entries()[2].Counter, 1);
    // The order before this was ONLY KEY, the D:\ADDS\ONE.WAV entry and KEY TWO, so KEY TWO is the
    // one pushed out.
    history.Note("new", now);
    EXPECT_EQ(history.Entries().size(), 3u) << "the oldest drops out";
    ASSERT_TRUE(history.Save(file));
    TFillUpHistory again(3);
    ASSERT_TRUE(again.Load(file, now));
    EXPECT_EQ(again.Entries()[0].Key, "NEW");
    // The file keeps five decimals of a day, so a time comes back only to that accuracy.
    EXPECT_NEAR(again.Entries()[0].Time, now, 1e-5);
    TFillUpHistory missing(3);
    EXPECT_FALSE(missing.Load((folder.path() / "none.set").string(), now));
    EXPECT_TRUE(missing.Entries().empty());
}

TEST(ArtistExclusion, NamesCompareInUpperCase)
{
    TempFolder folder;
    const std::string file = (folder.path() / "ArtistExclusion.Set").string();
    TArtistExclusion list;
    // The new folder holds no such file yet, so this load gives the two default entries.
    list.Load(file);
    EXPECT_TRUE(list.Contains("-?unknown?-"));
    EXPECT_TRUE(list.Contains("-"));
    ASSERT_TRUE(list.Save(file, {"Band", "Solo Singer"}));
    list.Load(file);
    EXPECT_TRUE(list.Contains("BAND"));
    EXPECT_TRUE(list.Contains("solo singer"));
    // Loading replaces the list rather than adding to it, so the default entries are gone once a
    // file exists.
    EXPECT_FALSE(list.Contains("-"));
    EXPECT_FALSE(list.Add("band")) << "not twice";
    EXPECT_TRUE(list.Add("Other"));
}

// Candidates from the tables: protections, the exclusion list and the penalty.
TEST(BlockFillUp, CandidatesFromTheTablesHonourTheHistories)
{
    TOnAirTestStation station;
    for (int table : {kBaseSongTable, kAdvAddsTable, kAdvAddShapeTable, kDefaultFaderTable,
                      kCatCombyTable, kAdvAddHardTable})
        ASSERT_TRUE(CreateTable(GetTablePath(table), table));
    // FTime is a fraction of a day, hence the division by 86400. A and B share the category
    // "Fill"; C lies in another one and must not become a candidate.
    AddStationRow(kBaseSongTable, {{"FCategory", "Fill"},
                                   {"FName", "A"},
                                   {"FArtist", "Band"},
                                   {"FPath", "\\A.WAV"},
                                   {"FTime", 30.0 / 86400}});
    AddStationRow(kBaseSongTable, {{"FCategory", "Fill"},
                                   {"FName", "B"},
                                   {"FArtist", "Solo"},
                                   {"FPath", "\\B.WAV"},
                                   {"FTime", 40.0 / 86400}});
    AddStationRow(kBaseSongTable, {{"FCategory", "Other"},
                                   {"FName", "C"},
                                   {"FArtist", "X"},
                                   {"FPath", "\\C.WAV"},
                                   {"FTime", 40.0 / 86400}});
    // FMainT 1 makes the main group take songs of the category in FMainC. The protections are in
    // hours: 2 for artists and 3 for elements.
    AddStationRow(kAdvAddShapeTable, {{"FName", "Shape"},
                                      {"FMainT", int64_t{1}},
                                      {"FMainC", "Fill"},
                                      {"FProtectArt", int64_t{2}},
                                      {"FProtectElm", int64_t{3}}});
    TBlockFillUp fill;
    fill.Folder = [](uint16_t) { return std::string("D:\\MUSIC"); };
    TArtistExclusion exclusions;
    exclusions.Add("Solo");
    fill.Exclusions = &exclusions;
    const double now = CurrentClock().NowDateTime();
    // Both artists played one hour ago, inside the 2 hours of protection. Only Solo is on the
    // exclusion list, so A is rejected and B stays.
    fill.Artists.Note("Band", now - 1.0 / 24);
    fill.Artists.Note("Solo", now - 1.0 / 24);
    fill.Elements.Note("D:\\MUSIC\\B.WAV", now - 3.0 / 24);  // 3 hours ago, protection 3 hours
    TAirBlock block = Block(0, 40, abInfo);
    fill.PrepareBlockAdditions(block, "Shape", 0);
    ASSERT_TRUE(block.AddAdv);
    const TAddGroup& main = block.AddAdv->Groups[atMain];
    ASSERT_EQ(main.List.size(), 1u) << "Band's artist protection rejects A; Solo is excluded";
    EXPECT_EQ(main.List[0].Element.Title.str(), "B");
    EXPECT_EQ(main.List[0].Element.Kind, etAddSong);
    EXPECT_EQ(main.List[0].Element.Path.str(), "D:\\MUSIC\\B.WAV");
    EXPECT_GT(main.List[0].Penalty, 0) << "played, so penalised";
    EXPECT_TRUE(fill.FillBlockWithAdditions(block, false, 0, true));
    EXPECT_EQ(Additions(block), std::vector<std::string>{"B"});

    std::vector<std::string> alarms;
    fill.Alarm = [&](const std::string& text) { alarms.push_back(text); };
    // Block() has already given this block fill-up data, so its absence afterwards shows that an
    // unknown template clears it.
    TAirBlock missing = Block(0, 40, abInfo);
    fill.PrepareBlockAdditions(missing, "Nope", 0);
    EXPECT_FALSE(missing.AddAdv);
    ASSERT_EQ(alarms.size(), 2u);
    EXPECT_EQ(alarms[0], "Шаблон добивок Nope не найден");
}

}  // namespace

TEST(BlockFillUp, AtAirTheDataIsUsedUpWhicheverWayTheFillEnds)
{
    struct Case {
        const char* what;
        double own, target;
        bool filledBefore;
        std::vector<std::string> additions;
    };
    const Case cases[] = {
        {"a new gap is filled", 10, 35, false, {"m25"}},
        {"a gap filled before stays as it was", 10, 35, true, {"m25"}},
        {"a gap already closed", 40, 35, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAirBlock block = Block(c.own, c.target);
        block.AddAdv->Groups[atMain] = Group({Candidate("m25", 25)});
        TBlockFillUp fill;
        // An off-air fill keeps the data, so the fill at air finds the same gap again and has
        // nothing to choose. It must still release the data on that early way out.
        if (c.filledBefore)
            fill.FillBlockWithAdditions(block, false, 0, true);
        EXPECT_TRUE(fill.FillBlockWithAdditions(block, true, 0, true));
        EXPECT_FALSE(block.AddAdv);
        EXPECT_EQ(Additions(block), c.additions);
    }
}
