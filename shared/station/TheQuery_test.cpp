/*
 * Exercises the group rotation and the look-ups by name against real tables in a temporary folder.
 * Most tests insert rows, draw through a queue object of their own with a fixed seed, and then
 * inspect the items or the waiting paths. Expectations avoid depending on a particular shuffle:
 * they compare sets and counts, or read the order from QueuedPaths first. Table folders and the
 * media folder function are process-wide, so the fixture installs them before each test and clears
 * them afterwards.
 */
#include "shared/station/TheQuery.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/StationTestRows.h"

namespace {

// A station in a temporary folder with the element tables the rotation reads.
class GroupRotationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folders come first, because GetTablePath below builds its result from them. Bases
        // and reports share one temporary folder.
        SetTableFolders({folder.path().string(), folder.path().string()});
        for (int table :
             {kJinglesTable, kBaseSongTable, kAdvStartsTable, kAdvEndsTable, kUnderlaysTable})
            ASSERT_TRUE(CreateTable(GetTablePath(table), table));
        // Jingles get a different folder from the other kinds, so a path built for the wrong kind
        // would show in the comparison.
        SetElementMediaFolders(
            [](uint16_t kind) { return kind == etJingle ? std::string("J:") : std::string("M:"); });
    }
    void TearDown() override
    {
        SetElementMediaFolders({});
        SetTableFolders({});
    }
    // Needs the table created in SetUp. Stored paths start with a backslash, since the media
    // folders here end without one.
    static void AddJingle(const std::string& group, const std::string& name,
                          const std::string& path)
    {
        AddStationRow(kJinglesTable, {{"FGroup", group}, {"FName", name}, {"FPath", path}});
    }
    // The paths of n picks from the group.
    static std::vector<std::string> Picks(TGroupQueues& queues, uint8_t kind,
                                          const std::string& group, int n)
    {
        std::vector<std::string> paths;
        for (int i = 0; i < n; ++i) {
            TMediaFileRec item;
            EXPECT_TRUE(queues.LoadItemByKind(kind, group, item));
            paths.push_back(item.Path.str());
        }
        return paths;
    }

    TempFolder folder;
};

TEST_F(GroupRotationTest, EveryFileComesOnceBeforeAnyComesAgain)
{
    for (int i = 0; i < 5; ++i)
        AddJingle("Ids", "Id " + std::to_string(i), "\\IDS\\ID" + std::to_string(i) + ".WAV");
    // A row of another group in the same table; its path would break the set comparison if the
    // group filter failed.
    AddJingle("Other", "Other", "\\OTHER.WAV");
    TGroupQueues queues(7);
    const std::set<std::string> all{"J:\\IDS\\ID0.WAV", "J:\\IDS\\ID1.WAV", "J:\\IDS\\ID2.WAV",
                                    "J:\\IDS\\ID3.WAV", "J:\\IDS\\ID4.WAV"};
    for (int round = 0; round < 3; ++round) {
        // Each round takes exactly one full queue of 5, so the next round starts with a refill. A
        // repeat inside a round would leave the set one path short.
        const std::vector<std::string> picks = Picks(queues, etJingle, "Ids", 5);
        EXPECT_EQ(std::set<std::string>(picks.begin(), picks.end()), all) << "round " << round;
    }
}

TEST_F(GroupRotationTest, AfterARestartTheRotationStartsAFreshShuffleOfTheWholeGroup)
{
    for (int i = 0; i < 6; ++i)
        AddJingle("Ids", "Id " + std::to_string(i), "\\ID" + std::to_string(i) + ".WAV");
    std::vector<std::string> firstRun;
    {
        // The inner scope ends this object's life with 3 of the 6 files still waiting, as a
        // program exit would.
        TGroupQueues queues(1);
        firstRun = Picks(queues, etJingle, "Ids", 3);  // the run ends half-way through the group
    }
    // The queues live only for one run: the next run hands out every file once again, from
    // its own shuffle.
    TGroupQueues restarted(2);
    const std::vector<std::string> picks = Picks(restarted, etJingle, "Ids", 6);
    // Six different paths in six picks show that the 3 files already used in the first run are
    // back in the rotation.
    EXPECT_EQ(std::set<std::string>(picks.begin(), picks.end()).size(), 6u);
    EXPECT_EQ(std::set<std::string>(firstRun.begin(), firstRun.end()).size(), 3u);
}

TEST_F(GroupRotationTest, ARowThatLeftTheGroupIsSkipped)
{
    for (int i = 0; i < 3; ++i)
        AddJingle("Ids", "Id " + std::to_string(i), "\\ID" + std::to_string(i) + ".WAV");
    TGroupQueues queues(3);
    TMediaFileRec item;
    ASSERT_TRUE(queues.LoadItemByKind(etJingle, "Ids", item));
    // The waiting order is read here because it depends on the shuffle; after one of three picks,
    // two paths remain.
    const std::vector<std::string> waiting = queues.QueuedPaths(etJingle, "Ids");
    ASSERT_EQ(waiting.size(), 2u);
    ExecStationSql("UPDATE \"" + GetTablePath(kJinglesTable) +
                   "\" SET FGroup = 'Moved' WHERE FPath = '" + waiting[0] + "'");
    // The head's row no longer belongs to the group, so this single call drops it and goes on to
    // the second waiting path.
    ASSERT_TRUE(queues.LoadItemByKind(etJingle, "Ids", item));
    EXPECT_EQ(item.Path.str(), "J:" + waiting[1]);
}

TEST_F(GroupRotationTest, QueuesAreKeptPerKindAndExactGroupName)
{
    AddStationRow(kAdvStartsTable, {{"FGroup", "G"}, {"FName", "S"}, {"FPath", "\\S.WAV"}});
    AddStationRow(kAdvEndsTable, {{"FGroup", "G"}, {"FName", "E"}, {"FPath", "\\E.WAV"}});
    AddStationRow(
        kBaseSongTable,
        {{"FCategory", "Rock"}, {"FName", "Song"}, {"FArtist", "Band"}, {"FPath", "\\A.MP3"}});
    // Two groups that differ only in letter case, to show that neither the queue nor the query
    // mixes them.
    AddJingle("ids", "lower", "\\LOWER.WAV");
    AddJingle("IDS", "upper", "\\UPPER.WAV");
    TGroupQueues queues(4);
    TMediaFileRec item;
    ASSERT_TRUE(queues.LoadItemByKind(etBaseMusic, "Rock", item));
    EXPECT_EQ(item.Kind, etMusic);
    EXPECT_EQ(item.Artist.str(), "Band");
    // The first draw emptied the one-file queue, so this one refills it. Had kind 16 a queue of
    // its own, the count below would be 2.
    ASSERT_TRUE(queues.LoadItemByKind(etMusic, "Rock", item));
    EXPECT_EQ(queues.QueueCount(), 1u) << "kind 16 counts as songs";
    ASSERT_TRUE(queues.LoadItemByKind(etBeginBlock, "G", item));
    EXPECT_EQ(item.Title.str(), "S");
    ASSERT_TRUE(queues.LoadItemByKind(etFinishBlock, "G", item));
    EXPECT_EQ(item.Title.str(), "E");
    ASSERT_TRUE(queues.LoadItemByKind(etJingle | 0x40, "ids", item))
        << "the mode bits of an element key";
    EXPECT_EQ(item.Title.str(), "lower");
    ASSERT_TRUE(queues.LoadItemByKind(etJingle, "IDS", item));
    EXPECT_EQ(item.Title.str(), "upper");
    // One queue for the songs, one each for the block start and the block end although both groups
    // are called "G", and one each for "ids" and "IDS".
    EXPECT_EQ(queues.QueueCount(), 5u);
}

TEST_F(GroupRotationTest, NothingToHandOutGivesAZeroItemAndNoQueue)
{
    TGroupQueues queues(5);
    struct Case {
        uint8_t kind;
        std::string group;
    };
    for (const Case& c :
         {Case{etJingle, "Empty"}, Case{etVoiceTrack, "Any"}, Case{etCommand, "Any"}}) {
        TMediaFileRec item;
        // A title left in the item shows that a failed draw still clears it.
        item.Title = "left over";
        EXPECT_FALSE(queues.LoadItemByKind(c.kind, c.group, item)) << c.kind;
        EXPECT_TRUE(item.Title.empty());
    }
    EXPECT_EQ(queues.QueueCount(), 0u);
    // A group whose last row went away loses its queue.
    AddJingle("Once", "One", "\\ONE.WAV");
    TMediaFileRec item;
    // This draw takes the only file and leaves an empty queue behind. After the delete, the next
    // draw tries to refill it, finds no rows and removes it.
    ASSERT_TRUE(queues.LoadItemByKind(etJingle, "Once", item));
    ExecStationSql("DELETE FROM \"" + GetTablePath(kJinglesTable) + "\"");
    EXPECT_FALSE(queues.LoadItemByKind(etJingle, "Once", item));
    EXPECT_EQ(queues.QueueCount(), 0u);
}

TEST_F(GroupRotationTest, TheItemTakesTheRowsValues)
{
    // Times are stored as fractions of a day, so 30.0 / 86400 reads back as 30 seconds. The
    // amplification is stored in hundredths: -350 becomes -3.5.
    AddStationRow(kJinglesTable, {{"FGroup", "Ids"},
                                  {"FName", "Morning"},
                                  {"FPath", "\\Ids\\Morning.wav"},
                                  {"FTime", 30.0 / 86400},
                                  {"FFadeOutLen", 0.5 / 86400},
                                  {"FFadeInLen", 0.25 / 86400},
                                  {"FStartVol", int64_t{80}},
                                  {"FHAmplif", int64_t{-350}},
                                  {"FNoAutoMix", true}});
    TGroupQueues queues(6);
    TMediaFileRec item;
    ASSERT_TRUE(queues.LoadItemByKind(etJingle, "Ids", item));
    // A path stored in another letter case is still found; the item carries it upper-cased.
    EXPECT_EQ(item.Path.str(), "J:\\IDS\\MORNING.WAV");
    // A jingle has no artist column of its own in the item; its group fills both artist and
    // category.
    EXPECT_EQ(item.Artist.str(), "Ids");
    EXPECT_EQ(item.Category.str(), "Ids");
    EXPECT_FLOAT_EQ(item.Mix.Length, 30.0f);
    EXPECT_FLOAT_EQ(item.Mix.FadeOut, 0.5f);
    EXPECT_FLOAT_EQ(item.Mix.Abort, 1.0f) << "the abort fade is at least a second";
    EXPECT_FLOAT_EQ(item.Mix.FadeIn, 0.25f);
    EXPECT_EQ(item.Mix.StartVolume, 80);
    EXPECT_FLOAT_EQ(item.Mix.Amplification, -3.5f);
    EXPECT_TRUE(item.Mix.NoAutoMix);
}

TEST_F(GroupRotationTest, LookUpsByNameAndAtRandom)
{
    // The table exists but is still empty at this point.
    EXPECT_EQ(GetRndBeats(etJingle), "");
    AddStationRow(kJinglesTable, {{"FGroup", "Ids"},
                                  {"FName", "Morning"},
                                  {"FPath", "\\MORNING.WAV"},
                                  {"FTime", 12.0 / 86400},
                                  {"FFadeOutLen", 2.0 / 86400}});
    // With a single row the random choice has one possible outcome.
    EXPECT_EQ(GetRndBeats(etJingle), "Morning");
    EXPECT_EQ(GetRndBeats(etVoiceTrack), "");

    TMediaFileRec item;
    // GetBeats appends the stored path to this, so the folder is put in beforehand as a caller has
    // to.
    item.Path = "J:";
    item.Title = "Morning";
    item.Artist = "cleared";
    ASSERT_TRUE(GetBeats(item, etJingle));
    EXPECT_EQ(item.Path.str(), "J:\\MORNING.WAV");
    EXPECT_TRUE(item.Artist.empty());
    EXPECT_FLOAT_EQ(item.Mix.Length, 12.0f);
    // The fade-out of 2 seconds is above the one-second minimum, so the abort fade takes it
    // unchanged.
    EXPECT_FLOAT_EQ(item.Mix.Abort, 2.0f);
    // A name that is not in the table, and an empty one.
    item.Title = "Evening";
    EXPECT_FALSE(GetBeats(item, etJingle));
    item.Title = "";
    EXPECT_FALSE(GetBeats(item, etJingle));
}

}  // namespace

TEST_F(GroupRotationTest, AStudioDrawKeepsTheFileQueuedUntilItIsPlayed)
{
    for (int i = 0; i < 3; ++i)
        AddJingle("Ids", "Id " + std::to_string(i), "\\ID" + std::to_string(i) + ".WAV");
    TGroupQueues queues(8);
    TMediaFileRec first;
    ASSERT_TRUE(queues.NextItemOfGroup(etJingle, "Ids", first));
    TMediaFileRec again;
    // Nothing was marked in between, so the head is unchanged and the same file comes again.
    ASSERT_TRUE(queues.NextItemOfGroup(etJingle, "Ids", again));
    EXPECT_EQ(again.Path.str(), first.Path.str())
        << "a composed block that never aired uses nothing up";
    EXPECT_EQ(queues.QueuedPaths(etJingle, "Ids").size(), 3u);

    // The draw filled Category with "Ids" and Path with the folder and stored path; the mark needs
    // both to find the queue and the file.
    queues.MarkGroupItemUsed(first);
    EXPECT_EQ(queues.QueuedPaths(etJingle, "Ids").size(), 2u);
    TMediaFileRec next;
    ASSERT_TRUE(queues.NextItemOfGroup(etJingle, "Ids", next));
    EXPECT_NE(next.Path.str(), first.Path.str());

    // The last file played leaves no queue behind: the next draw shuffles the whole group anew.
    queues.MarkGroupItemUsed(next);
    // Third and last file of the group. Marking it empties the queue, which then disappears.
    TMediaFileRec last;
    ASSERT_TRUE(queues.NextItemOfGroup(etJingle, "Ids", last));
    queues.MarkGroupItemUsed(last);
    EXPECT_EQ(queues.QueueCount(), 0u);
}

TEST_F(GroupRotationTest, AMarkLooksOnlyAtTheFirstEightFiles)
{
    for (int i = 0; i < 10; ++i)
        AddJingle("Ids", "Id " + std::to_string(i), "\\ID" + std::to_string(i) + ".WAV");
    TGroupQueues queues(9);
    TMediaFileRec item;
    ASSERT_TRUE(queues.NextItemOfGroup(etJingle, "Ids", item));
    // A studio draw removes nothing, so all ten paths are still here and waiting[0] is the file
    // just drawn.
    const std::vector<std::string> waiting = queues.QueuedPaths(etJingle, "Ids");
    // Copied from a drawn item to keep its kind and category, so just the path decides whether the
    // mark finds something.
    TMediaFileRec ninth = item;
    ninth.Path = "j:" + waiting[8];  // letter case does not count
    queues.MarkGroupItemUsed(ninth);
    EXPECT_EQ(queues.QueuedPaths(etJingle, "Ids").size(), 10u);
    TMediaFileRec eighth = item;
    // Index 7 is the eighth place, the last one a mark looks at, so this path goes and 9 remain.
    eighth.Path = "J:" + waiting[7];
    queues.MarkGroupItemUsed(eighth);
    EXPECT_EQ(queues.QueuedPaths(etJingle, "Ids").size(), 9u);
}

TEST_F(GroupRotationTest, QueuesUnusedForAWeekExpire)
{
    // A clock moved by hand stands in for the current one while the scope lives, so a week passes
    // at once.
    ManualClock clock(EncodeDate(2026, 12, 14));
    ScopedClock scope(clock);
    AddJingle("Old", "Old", "\\OLD.WAV");
    AddJingle("New", "New", "\\NEW.WAV");
    TGroupQueues queues(10);
    TMediaFileRec item;
    ASSERT_TRUE(queues.NextItemOfGroup(etJingle, "Old", item));
    // One second short of seven days. The "Old" queue was last touched at the start, the "New" one
    // is touched now.
    clock.Advance(7.0 * 86400 * 1000 - 1000);
    ASSERT_TRUE(queues.NextItemOfGroup(etJingle, "New", item));
    queues.ExpireGroupQueues();
    EXPECT_EQ(queues.QueueCount(), 2u) << "seven days are not yet past";
    // "Old" is now one second past seven days, but the previous pass was 2 seconds ago, so this
    // call does nothing.
    clock.Advance(2000);
    queues.ExpireGroupQueues();
    EXPECT_EQ(queues.QueueCount(), 2u) << "one pass a minute";
    // 62 seconds after the first pass the next one may run. "Old" goes, while "New" is 62 seconds
    // old and stays.
    clock.Advance(60000);
    queues.ExpireGroupQueues();
    EXPECT_EQ(queues.QueueCount(), 1u);
    EXPECT_EQ(queues.QueuedPaths(etJingle, "New").size(), 1u);
}

TEST_F(GroupRotationTest, AnElementByNameAndTheFolderOfAFile)
{
    AddStationRow(kJinglesTable, {{"FGroup", "Ids"},
                                  {"FName", "Morning"},
                                  {"FPath", "\\MORNING.WAV"},
                                  {"FTime", 12.0 / 86400}});
    TMediaFileRec item;
    ASSERT_TRUE(LoadElementByName("Morning", etJingle, item));
    EXPECT_EQ(item.Path.str(), "J:\\MORNING.WAV");
    EXPECT_EQ(item.Artist.str(), "Ids");
    EXPECT_EQ(item.Kind, etJingle);
    EXPECT_FLOAT_EQ(item.Mix.Length, 12.0f);
    // The quote and semicolon reach the query as plain data, so the look-up simply finds no row.
    EXPECT_FALSE(LoadElementByName("O'Brien; DROP", etJingle, item)) << "the name is a parameter";
    EXPECT_FALSE(LoadElementByName("", etJingle, item));
    EXPECT_FALSE(LoadElementByName("Morning", etCommand, item));

    struct Case {
        std::string file;
        std::string folder;
    };
    // Two leading backslashes, or a colon in first or second place, mark a full path and give no
    // folder. "ab" and the empty name are shorter than three characters and get the kind's folder.
    for (const Case& c : {Case{"\\\\SERVER\\A.WAV", ""}, Case{"C:\\A.WAV", ""}, Case{":\\A", ""},
                          Case{"\\A.WAV", "J:"}, Case{"ab", "J:"}, Case{"", "J:"}})
        EXPECT_EQ(GetMediaFolderForFile(etJingle, c.file), c.folder) << c.file;
}
