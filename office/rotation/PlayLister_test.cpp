/*
 * Checks how the generator fills a day's slots, on songs, rules and history set up in memory. A
 * test adds protections, categories, slots and any history, calls Build once, then reads the
 * outcome from the pattern, the analysis and the list of unfilled slots. Songs and slots live in
 * the data, rules and history in the lister, so a test that loops over cases has to reset both.
 */
#include "office/rotation/PlayLister.h"

#include <gtest/gtest.h>

#include "office/rotation/RotationTestSupport.h"

namespace {

// Whole units are days and fractions the time of day: kDay - 9.5 is noon ten days before, kDay + 1
// / 24.0 is 01:00 on the day itself.
const double kDay = EncodeDate(2026, 3, 16);

// A generator over a working set built in memory.
class Construction : public testing::Test {
protected:
    Construction() : lister(data, draws.Source()) { lister.SetDate(kDay); }

    // The path follows from the title, so songs with one title also share one file for the history
    // rules. Songs left at the default last use tie, and then the one judged first wins. The
    // pointer is good until ResetData.
    TLoadedSong* Song(const std::string& title, const std::string& artist, double lastUse = 40000,
                      int rotation = 0)
    {
        TSongCard card;
        card.Element.Path = "\\" + title + ".MP3";
        card.Element.Title = title;
        card.Element.Artist = artist;
        card.LastUse = lastUse;
        card.Rotation = rotation;
        card.DayPart = "*";
        return NewLoadedSong(data, card);
    }

    // The protection is an index into lister.Protections in the order of adding, with -1 for none.
    // The reference lasts until the next category is added, which may move the list, so fill one
    // category before adding another.
    TLoadedCategory& Category(const std::string& name, int protect = 0, int rotationHours = 0)
    {
        TLoadedCategory& c = data.Categories.emplace_back(
            TLoadedCategory{.Songs = std::pmr::vector<TLoadedSong*>(&data.Pool)});
        c.Name = name;
        c.ProtectIndex = protect;
        c.RotationHours = rotationHours;
        return c;
    }

    TProtection& Protection(const std::string& name, uint16_t cutOff, std::vector<TProtectRule> rules = {})
    {
        TProtection& p = lister.Protections.emplace_back();
        p.Name = name;
        p.CutOff = cutOff;
        p.Rules = std::move(rules);
        return p;
    }

    static TProtectRule Rule(int code, int depth, int penalty, const std::string& p1 = "", const std::string& p2 = "")
    {
        TProtectRule r;
        r.Code = code;
        r.Depth = depth;
        r.Penalty = penalty;
        r.Parm1 = p1;
        r.Parm2 = p2;
        return r;
    }

    // A working set started afresh.
    void ResetData()
    {
        // FreePlayListerData leaves the pattern alone, so its slots are dropped separately;
        // otherwise the next case would append to them. The lister's protections and history have
        // to be cleared by the test.
        FreePlayListerData(data);
        data.Pattern = {};
    }

    TPatternSlot& Slot(int hour, uint8_t kind, const std::string& category)
    {
        // Positions follow the order of the calls within an hour. Set the returned slot up before
        // adding another to the same hour, as the list may move.
        TPatternSlot& s = data.Pattern.Hours[static_cast<size_t>(hour)].Slots.emplace_back();
        s.Kind = kind;
        s.Category = category;
        return s;
    }

    // Meant to run once per working set: a second call without ResetData would list every title
    // twice.
    void Build()
    {
        for (TLoadedCategory& c : data.Categories)
            for (auto& song : c.Songs)
                data.TitleArtists.push_back({song->Title, song->Artist});
        std::sort(data.TitleArtists.begin(), data.TitleArtists.end(),
                  [](const TTitleArtist& a, const TTitleArtist& b) { return CompareTitleArtist(a, b) < 0; });
        // Names are turned into indexes only here, when all categories are in place; a category
        // moved later would leave the slots pointing at the wrong one.
        for (TFormatHour& hour : data.Pattern.Hours)
            for (TPatternSlot& slot : hour.Slots)
                slot.CategoryIndex = static_cast<int16_t>(lister.GetIndexCategory(slot.Category));
        lister.OrderFlowAndSave();
        lister.Construct_Automatic_List();
    }

    // Position counts from 0 and isn't checked, while the unfilled list counts from 1: At(5, 3) is
    // reported there as position 4.
    const TPatternSlot& At(int hour, int position) const
    {
        return data.Pattern.Hours[static_cast<size_t>(hour)].Slots[static_cast<size_t>(position)];
    }
    std::string Title(int hour, int position) const { return At(hour, position).Element.Element.Title.str(); }

    const TSlotAnalysis* Analysis(int hour, int position) const
    {
        for (const TSlotAnalysis& a : data.Analysis)
            if (a.Hour == hour && a.Position == position)
                return &a;
        return nullptr;
    }
    static std::vector<int> Penalties(const TSlotAnalysis* record, size_t candidate)
    {
        std::vector<int> values;
        // Packs code and weight into one number: rule 7 with weight 6 is 7006, and rule 0 leaves
        // the bare weight. This stays readable for weights under 1000.
        for (const TPenaltyEntry& e : record->PenaltiesOf(record->Candidates[candidate]))
            values.push_back(e.Code * 1000 + e.Value);
        return values;
    }

    // The lister is built from the other two, so it has to be declared after them; it is also
    // destroyed first.
    TPlayListerData data;
    ScriptedDraws draws;
    TFPlayLister lister;
};

TEST_F(Construction, ArtistPenaltiesAreSummedOverNeighboursOnBothSides)
{
    // Hour 5: Fixed, Fixed, Fixed, Pop, Fixed. Fixed goes first (it comes first in the list)
    // and puts Ann everywhere; Pop then weighs Ann at -3, -2, -1 and +1 with depth 3 x 2.
    Protection("Free", 100);
    // A neighbour n places away weighs (depth - n + 1) x penalty. Ann at -3 gives 1 x 2 = 2, at -2
    // gives 4, at -1 and +1 gives 6 each, in all 18; Bob has no neighbour of his own name and
    // stays at 0.
    Protection("Artists", 100, {Rule(0, 3, 2)});
    Category("Fixed", 0).Songs.push_back(Song("F", "Ann"));
    TLoadedCategory& pop = Category("Pop", 1);
    pop.Songs.push_back(Song("a", "Ann"));
    pop.Songs.push_back(Song("b", "Bob"));
    for (const char* c : {"Fixed", "Fixed", "Fixed", "Pop", "Fixed"})
        Slot(5, skCategory, c);
    Build();
    EXPECT_EQ(Title(5, 3), "b");
    const TSlotAnalysis* a = Analysis(5, 3);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->Candidates.size(), 2u);
    EXPECT_EQ(a->Candidates[0].Total, 18);
    EXPECT_EQ(Penalties(a, 0), (std::vector<int>{2, 4, 6, 6}));
    EXPECT_EQ(a->Candidates[1].Total, 0);
    EXPECT_EQ(a->BestTotal, 0);
}

TEST_F(Construction, CutOffRefusesATotalThatReachesIt)
{
    // The hour is laid out as in the test above, so the song's total is again 18: a cut-off of 18
    // refuses it and 19 lets it through.
    for (uint16_t cutOff : {18, 19}) {
        SCOPED_TRACE(cutOff);
        ResetData();
        lister.Protections.clear();
        Protection("Free", 100);
        Protection("Artists", cutOff, {Rule(0, 3, 2)});
        Category("Fixed", 0).Songs.push_back(Song("F", "Ann"));
        Category("Pop", 1).Songs.push_back(Song("a", "Ann"));
        for (const char* c : {"Fixed", "Fixed", "Fixed", "Pop", "Fixed"})
            Slot(5, skCategory, c);
        Build();
        EXPECT_EQ(At(5, 3).Status, cutOff == 18 ? ssProtectRefuses : ssFilled);
        EXPECT_TRUE(lister.CheckPlayListOnError() == (cutOff == 19));
        if (cutOff == 18) {
            ASSERT_EQ(lister.Unfilled().size(), 1u);
            EXPECT_EQ(lister.Unfilled()[0].Reason, "Защита не позволяет набрать песню");
            EXPECT_EQ(lister.Unfilled()[0].Position, 4);
            // The card of a refused slot isn't blank: it carries a short reason as the artist,
            // beside the category's name. Check Status before taking the card for a song.
            EXPECT_EQ(At(5, 3).Element.Element.Artist, "Запрет защит");
            EXPECT_EQ(At(5, 3).Element.Element.Category, "Pop");
        }
    }
}

TEST_F(Construction, EqualTotalsGoToTheEarliestLastUse)
{
    struct Case {
        bool quick;
        std::vector<double> lastUses;
        std::string winner;
    };
    const Case cases[] = {
        {false, {kDay - 2, kDay - 9.5, kDay - 3}, "s1"},
        {true, {kDay - 2, kDay - 9.5, kDay - 3}, "s0"},  // quick: stops at the first zero total
        // A last use after tomorrow counts as yesterday at its stored hour: 06:00 beats 12:00.
        {false, {kDay - 1 + 0.5, kDay + 5 + 0.25}, "s1"},
        {false, {kDay - 1 + 0.2, kDay + 5 + 0.25}, "s0"},
        // Equal keys: the one judged first.
        {false, {kDay - 4, kDay - 4}, "s0"},
    };
    for (const Case& c : cases) {
        ResetData();
        lister.Protections.clear();
        lister.QuickSelection = c.quick;
        // With no rules every total is 0, so only the last uses decide: in the first case kDay -
        // 9.5 is the earliest and s1 wins.
        Protection("Free", 10);
        TLoadedCategory& pop = Category("Pop", 0);
        for (size_t i = 0; i < c.lastUses.size(); ++i)
            pop.Songs.push_back(Song("s" + std::to_string(i), "A" + std::to_string(i), c.lastUses[i]));
        Slot(10, skCategory, "Pop");
        Build();
        EXPECT_EQ(Title(10, 0), c.winner);
        EXPECT_EQ(Analysis(10, 0)->Candidates.size(), c.quick ? 1u : c.lastUses.size());
    }
}

TEST_F(Construction, HistoryRulesWeighEachMatchingRowByDaysBack)
{
    // Rule 7 (same hour) depth 2 x 3: yesterday's hour 10 weighs 6, the day before 3. Rule 9
    // (hours beside) depth 1 x 5 for a slot in hour 0: yesterday's hour 1 and hour 23 of the
    // day before yesterday. The path compares at its whole stored width.
    const std::string longTitle(170, 'X');
    // History[0] is yesterday, and a row d days further back weighs (depth - d) x penalty. For the
    // slot in hour 10 rule 7 finds 2 x 3 = 6 and 1 x 3 = 3, in all 9, far below the cut-off of
    // 1000. The older day is recorded first.
    Protection("Hist", 1000, {Rule(7, 2, 3), Rule(9, 1, 5)});
    Category("Pop", 0).Songs.push_back(Song(longTitle, "Ann"));
    const std::string path = "\\" + longTitle + ".MP3";
    // The path has 1 + 170 + 4 = 175 characters; its first 160 alone must not match.
    const std::string near = path.substr(0, 160);
    lister.History[0][10].push_back({path});
    lister.History[1][10].push_back({path});
    lister.History[1][10].push_back({near});  // cut shorter: another file
    lister.History[0][1].push_back({path});
    lister.History[1][23].push_back({path});
    lister.History[0][23].push_back({path});  // yesterday 23:00 is no hour beside 00:00 of a day back
    Slot(10, skCategory, "Pop");
    Slot(0, skCategory, "Pop");
    Build();
    EXPECT_EQ(Analysis(10, 0)->Candidates[0].Total, 9);
    EXPECT_EQ(Penalties(Analysis(10, 0), 0), (std::vector<int>{7003, 7006}));
    // Hour 0: rule 9 at day 0 looks at (0, 1) and (1, 23).
    EXPECT_EQ(Penalties(Analysis(0, 0), 0), (std::vector<int>{9005, 9005}));
}

TEST_F(Construction, ArtistDayTimeAndWeekdayRulesLookAtTheirPlacesInTheHistory)
{
    // For a slot in hour 10: rule 8 (the artist in the same hour) depth 2 x 3 weighs 3 for the
    // day before yesterday and 6 for yesterday; rule 10 (three hours around, not the hour
    // itself) depth 1 x 5; rule 11 (the same weekday) depth 2 x 2 weighs 2 two weeks back and
    // 4 a week back, at any hour. Each alone, and together in the order of the rules.
    struct Case {
        std::vector<TProtectRule> rules;
        std::vector<int> penalties;
    };
    const Case cases[] = {
        {{Rule(8, 2, 3)}, {8003, 8006}},
        {{Rule(10, 1, 5)}, {10005, 10005}},
        {{Rule(8, 2, 3), Rule(10, 1, 5), Rule(11, 2, 2)}, {8003, 8006, 10005, 10005, 11002, 11004}},
    };
    const std::string path = "\\a.MP3";
    for (const Case& c : cases) {
        ResetData();
        lister.Protections.clear();
        // The history belongs to the lister, so ResetData doesn't reach it and rows would pile up
        // from case to case.
        for (auto& day : lister.History)
            for (auto& hour : day)
                hour.clear();
        Protection("Hist", 1000, c.rules);
        Category("Pop", 0).Songs.push_back(Song("a", "Ann"));
        // Another path keeps these rows to the artist rule, and "Annie" shows that the whole name
        // has to match.
        lister.History[0][10].push_back({.Path = "\\OTHER.MP3", .Artist = "Ann"});
        lister.History[1][10].push_back({.Path = "\\OTHER.MP3", .Artist = "Ann"});
        lister.History[0][10].push_back({.Path = "\\OTHER.MP3", .Artist = "Annie"});
        // These rows have no artist, so rule 8 passes over them. Hours 9 and 13 lie within three
        // hours of 10 and weigh 5 each.
        lister.History[0][9].push_back({path});
        lister.History[0][13].push_back({path});
        lister.History[0][14].push_back({path});  // four hours after
        // The first index is the days back less one: 6 is a week ago and weighs 2 x 2 = 4, 13 is
        // two weeks ago and weighs 1 x 2 = 2.
        lister.History[6][3].push_back({path});
        lister.History[13][20].push_back({path});
        lister.History[7][3].push_back({path});  // eight days back: no weekday
        Slot(10, skCategory, "Pop");
        Build();
        EXPECT_EQ(Penalties(Analysis(10, 0), 0), c.penalties) << c.rules.size() << " rules";
    }
}

TEST_F(Construction, NeighbourBeforeHourZeroComesFromYesterdaysLastItems)
{
    Protection("Artists", 100, {Rule(0, 2, 4)});
    TLoadedCategory& pop = Category("Pop", 0);
    pop.Songs.push_back(Song("a", "Ann"));
    pop.Songs.push_back(Song("b", "Bob"));
    TOldListItem last;
    last.Artist = "Ann";
    TOldListItem before;
    before.Artist = "Bob";
    // Neighbours are counted in items, not hours: hour 23 holds one item, so two places back from
    // 00:00 is the item of hour 22.
    lister.History[0][22].push_back(before);
    lister.History[0][23].push_back(last);
    Slot(0, skCategory, "Pop");
    Build();
    // a: Ann one back weighs 8; b: Bob two back weighs 4.
    EXPECT_EQ(Analysis(0, 0)->Candidates[0].Total, 8);
    EXPECT_EQ(Analysis(0, 0)->Candidates[1].Total, 4);
    EXPECT_EQ(Title(0, 0), "b");
}

TEST_F(Construction, DayPartAndRotationHoursRefuseWithTheCutOff)
{
    TDayPartMask night;
    night.Name = "Night";
    // One bit an hour: clearing bit 6 forbids 06:00. All masks get the same value, so it doesn't
    // matter which of them applies to kDay.
    for (int32_t& m : night.Masks)
        m = 0xFFFFFF & ~(1 << 6);
    DayPartMasksToFlags(night);
    lister.DayParts.push_back(night);
    Protection("Free", 7);
    // The song plays at 5. Hour 7 is only two hours later, short of the three asked for, and is
    // refused; hour 8 is exactly three later and passes.
    TLoadedCategory& pop = Category("Pop", 0, 3);
    pop.Songs.push_back(Song("a", "Ann"));
    pop.Songs.back()->DayPart = "Night";
    for (int h : {5, 6, 7, 8})
        Slot(h, skCategory, "Pop");
    Build();
    EXPECT_EQ(Title(5, 0), "a");
    EXPECT_EQ(At(6, 0).Status, ssProtectRefuses);
    // The penalty equals the cut-off of 7, so it refuses by itself. Hour 6 is also too close to
    // hour 5, yet only the day part is recorded.
    EXPECT_EQ(Penalties(Analysis(6, 0), 0), (std::vector<int>{254007}));
    EXPECT_EQ(Penalties(Analysis(7, 0), 0), (std::vector<int>{255007}));
    EXPECT_EQ(Title(8, 0), "a");
}

TEST_F(Construction, IncompleteAnalysisAbandonsACandidateOnceItPassesTheBest)
{
    lister.IncompleteAnalysis = true;
    Protection("Free", 100);
    // The order of the rules matters: the artist rule gives 5, already above the best total of 0,
    // so the title rule, which would add 6001 to the list, is not reached.
    Protection("Rules", 100, {Rule(0, 1, 5), Rule(6, 1, 1)});
    Category("Fixed", 0).Songs.push_back(Song("x", "Ann"));
    TLoadedCategory& pop = Category("Pop", 1);
    pop.Songs.push_back(Song("b", "Bob"));
    pop.Songs.push_back(Song("x", "Ann"));
    Slot(3, skCategory, "Fixed");
    Slot(3, skCategory, "Pop");
    Build();
    // b: total 0 is the best; the second candidate passes it with the artist rule and is
    // dropped before its title rule is looked at.
    EXPECT_EQ(Title(3, 1), "b");
    EXPECT_EQ(Penalties(Analysis(3, 1), 1), (std::vector<int>{5}));
}

TEST_F(Construction, UsedSongEndsLastOrSecondToLastFromTenSongs)
{
    for (int count : {9, 10}) {
        ResetData();
        lister.Protections.clear();
        draws.draws = {1};
        Protection("Free", 10);
        TLoadedCategory& pop = Category("Pop", 0);
        // Last uses rise with i, so s0 is the oldest and takes the slot.
        for (int i = 0; i < count; ++i)
            pop.Songs.push_back(Song("s" + std::to_string(i), "A", 40000 + i));
        Slot(1, skCategory, "Pop");
        Build();
        const auto& songs = data.Categories[0].Songs;
        // Nine songs: always last (index 8); ten: the drawn 1 puts it second to last (index 8).
        EXPECT_EQ(songs[8]->Title, "s0") << count;
        // A placed song's last use becomes the hour of its slot, replacing the stored 40000.
        EXPECT_DOUBLE_EQ(songs[8]->LastUse, kDay + 1 / 24.0);
    }
}

TEST_F(Construction, FloatingSlotsTakeTheMembersInTurn)
{
    Protection("Free", 10);
    for (const char* name : {"A", "B", "C"})
        Category(name, 0).Songs.push_back(Song(std::string("s") + name, name));
    TLoadedFlowUnion& flow = lister.Flows.emplace_back();
    flow.Name = "F";
    flow.Members = {"A", "B", "C"};
    flow.RowNumbers = {0, 1, 2};
    for (int h = 0; h < 4; ++h)
        Slot(h, skFloating, "F");
    Slot(4, skFloating, "Nothing");
    Build();
    EXPECT_EQ(Title(0, 0), "sA");
    EXPECT_EQ(Title(1, 0), "sB");
    EXPECT_EQ(Title(2, 0), "sC");
    EXPECT_EQ(Title(3, 0), "sA");
    // Four slots turn three members by 4 mod 3 = 1 place, so B now stands first.
    EXPECT_EQ(lister.Flows[0].Members, (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(At(4, 0).Status, ssNoCategory);
    EXPECT_EQ(At(4, 0).Kind, skFloating);
}

TEST_F(Construction, CombinedSlotGoesToTheNextMemberWhenTheFirstRefuses)
{
    Protection("Free", 10);
    Protection("Never", 0);  // a cut-off of 0 refuses every song
    Category("A", 1).Songs.push_back(Song("sA", "A"));
    Category("B", 0).Songs.push_back(Song("sB", "B"));
    Category("Empty", 0);
    TLoadedFlowUnion& u = lister.Unions.emplace_back();
    u.Name = "U";
    u.Members = {"a", "B"};  // members compare without regard to letter case
    TLoadedFlowUnion& e = lister.Unions.emplace_back();
    e.Name = "E";
    // A member without songs ends the search, unlike one whose songs are refused: B could fill the
    // slot but doesn't get it.
    e.Members = {"Empty", "B"};
    // Done before Build, which fixes the category indexes in the slots.
    std::swap(data.Categories[1], data.Categories[2]);  // order: A, Empty, B
    Slot(2, skCombined, "U");
    Slot(3, skCombined, "E");
    Build();
    EXPECT_EQ(Title(2, 0), "sB");
    EXPECT_EQ(At(2, 0).Category, "B");
    // The first member without songs keeps the slot.
    EXPECT_EQ(At(3, 0).Status, ssNoSongs);
    EXPECT_EQ(At(3, 0).Category, "Empty");
}

TEST_F(Construction, JinglesAndBlocksAreFilledLastAndAreNoNeighboursForSongs)
{
    // A title neighbour would weigh 20, over the cut-off of 10. The song J0 gets in beside a
    // jingle of the same title only because jingles are placed later.
    Protection("Titles", 10, {Rule(6, 1, 20)});
    Category("Pop", 0).Songs.push_back(Song("J0", "A"));
    TLoadedJingles& group = lister.JingleGroups.emplace_back();
    group.Group = "Ids";
    for (int i = 0; i < 9; ++i) {
        TMediaFileRec& j = group.Jingles.emplace_back();
        j.Path = "\\J" + std::to_string(i);
        j.Title = "J" + std::to_string(i);
    }
    // The draw of 1 moves the used jingle to the second to last place, index 7 of nine; a
    // category's songs need ten for that.
    draws.draws = {1};
    Slot(7, skJingle, "Ids");
    Slot(7, skCategory, "Pop");
    TPatternSlot& block = Slot(7, skBlock, "Реклама");
    // A block takes its length from PrefMain, so "120" ends up as a mix length of 120, and
    // TypeParm 1 becomes the path "1".
    block.PrefMain = "120";
    block.TypeParm = 1;
    Slot(7, skJingle, "Missing");
    Build();
    EXPECT_EQ(Title(7, 1), "J0");  // the jingle titled J0 was not placed yet
    EXPECT_EQ(Title(7, 0), "J0");
    EXPECT_EQ(group.Jingles[7].Title, "J0");  // second to last of nine
    EXPECT_EQ(At(7, 2).Element.Element.Path, "1");
    EXPECT_FLOAT_EQ(At(7, 2).Element.Element.Mix.Length, 120);
    EXPECT_EQ(At(7, 2).Status, ssFilled);
    EXPECT_EQ(At(7, 3).Status, ssNoCategory);
}

TEST_F(Construction, UnfilledSlotsSayWhy)
{
    Protection("Free", 10);
    Category("NoProtect", -1).Songs.push_back(Song("x", "X"));
    Category("Pop", 0).Songs.push_back(Song("p", "P"));
    Category("Empty", 0);
    Slot(0, skCategory, "Unknown");
    Slot(0, skCategory, "NoProtect");
    // The slot's own protection goes before the category's: Pop has a valid one, but it doesn't
    // stand in for the missing name.
    Slot(0, skCategory, "Pop").Protect = "Gone";
    Slot(0, skCategory, "Empty");
    // A slot of kind 7 is reported as a missing category, although Pop exists.
    Slot(0, 7, "Pop");
    Build();
    EXPECT_FALSE(lister.CheckPlayListOnError());
    std::vector<std::string> reasons;
    for (const TUnfilledSlot& u : lister.Unfilled())
        reasons.push_back(std::to_string(u.Number) + " " + std::to_string(u.Hour) + " " + std::to_string(u.Position) +
                          " " + u.Reason);
    EXPECT_EQ(reasons, (std::vector<std::string>{
                           "1 0 1 Категория не найдена", "2 0 2 Нет защиты у категории NoProtect",
                           "3 0 3 Не найдена защита Gone", "4 0 4 В категории нет песен",
                           "5 0 5 Категория не найдена"}));
    EXPECT_EQ(At(0, 1).Element.Element.Artist, "Нет защиты");
    EXPECT_EQ(At(0, 3).Element.Element.Artist, "Нет песен в");
    EXPECT_EQ(At(0, 3).Element.Element.Category, "Empty");  // the workbench shows it beside
}

TEST_F(Construction, PreferencePassesFallBackAndRecordTheReason)
{
    Protection("Free", 10);
    TLoadedCategory& pop = Category("Pop", 0);
    pop.Songs.push_back(Song("a", "Ann"));
    // The view points at a literal, which lasts as long as the program, so the text needs no place
    // in the pool.
    pop.Songs.back()->Style = "Rock";
    pop.Songs.push_back(Song("b", "Bob"));
    pop.Songs.back()->Style = "Jazz";
    TLoadedPreference jazz;
    jazz.Name = "JazzOnly";
    jazz.Groups.push_back({FixedString<64>("g"), {{1, true, FixedString<64>("Jazz")}}});
    TLoadedPreference none;
    none.Name = "Disco";
    none.Groups.push_back({FixedString<64>("g"), {{1, true, FixedString<64>("Disco")}}});
    lister.Preferences = {none, jazz};
    TPatternSlot& s = Slot(4, skCategory, "Pop");
    // No song is Disco, so the main template passes none and the alternative one decides. It
    // leaves only b; without it a, judged first with the same last use, would win.
    s.PrefMain = "Disco";
    s.PrefAlt = "JazzOnly";
    TPatternSlot& missing = Slot(5, skCategory, "Pop");
    missing.PrefMain = "Deleted";
    Build();
    EXPECT_EQ(Title(4, 0), "b");
    EXPECT_EQ(Analysis(4, 0)->Reason, arMainPrefEmpty);
    // A preference template that does not exist passes no song: the whole category follows.
    EXPECT_EQ(At(5, 0).Status, ssFilled);
    // With no alternative template named, the reason stays that of the main one and doesn't become
    // arAltPrefEmpty.
    EXPECT_EQ(Analysis(5, 0)->Reason, arMainPrefEmpty);
}

}  // namespace
