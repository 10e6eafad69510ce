/*
 * Drives the block scheduler against station tables created for each test, with a clock that moves
 * only when a test moves it. A test writes grid, template, order and spot rows, then calls Tick or
 * a single step and reads the result from the scheduler's state, the on-air queue and the host's
 * recorded events. After Init the first tick searches, the second composes, and a tick at or after
 * the insert time puts the block into the queue, so the number and order of ticks matter. Some
 * tests call the composition functions directly to check the order and choice of elements without
 * the clock.
 */
#include "studio/onair/AdvScheduler.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/testing/LockingChild.h"

#include "shared/station/AdvFollow.h"
#include "shared/station/DemoAdvertising.h"
#include "shared/station/StationTables.h"
#include "shared/station/StationTestRows.h"
#include "shared/station/TheQuery.h"
#include "studio/onair/BlockFillUp.h"
#include "studio/onair/OnAirTestStation.h"
#include "studio/shell/StudioMonitor.h"

namespace {

// Station times count in days, so lengths in seconds are multiplied by this before they are
// stored.
constexpr double kSec = 1.0 / 86400;
// 14.12.2026 is a Monday.
const double kMonday = EncodeDate(2026, 12, 14);

// The day counts from Monday 14.12.2026 and may pass the week: At(7, 10, 0) is 10:00 on the
// following Monday. Dividing by 24.0 and 1440.0 keeps the fractions that integer division would
// lose.
double At(int day, int hour, int minute, double seconds = 0)
{
    return kMonday + day + hour / 24.0 + minute / 1440.0 + seconds * kSec;
}

// Gives each test an empty set of tables and a scheduler initialised at Monday 9:00, with helpers
// that add one row each. The helpers take seconds and convert them to days.
class AdvSchedulerTest : public ::testing::Test {
protected:
    AdvSchedulerTest() : station(At(0, 9, 0))
    {
        for (int table : {kAdvNetTable,     kAdvShapeTable,    kAdvBlockTable,   kAdvRollTable,
                          kAdvOrderTable,   kAdvStartsTable,   kAdvEndsTable,    kAdvFreesTable,
                          kAdvAddsTable,    kAdvAddShapeTable, kAdvAddHardTable, kDefaultFaderTable,
                          kBaseSongTable,   kCatCombyTable,    kBlocksTable,     kBlockParmTable,
                          kBlocksTimeTable, kSetBlockTable,    kJinglesTable,    kInfoRollsTable})
            EXPECT_TRUE(CreateTable(GetTablePath(table), table));
        // Each element kind gets its own folder, so an expected path shows which kind was looked
        // up. The setting is shared by the whole process, and the destructor takes it back.
        SetElementMediaFolders([](uint16_t kind) { return "D:\\K" + std::to_string(kind); });
        scheduler.Init();
    }
    ~AdvSchedulerTest() override { SetElementMediaFolders({}); }

    // The last argument is the template used instead of the main one while special mode 1 is on.
    static void Net(int day, double time, const std::string& shape,
                    const std::string& special1 = "")
    {
        AddStationRow(kAdvNetTable, {{"FDayOfWeek", int64_t{day}},
                                     {"FTime", time},
                                     {"FAdvShape", shape},
                                     {"FAdvShEx1", special1}});
    }
    // The preload and wait are the same for every template made here: a 10:00 block is inserted at
    // 9:59 and may wait until 9:59:30. In denied, bit n bars mode n.
    static void Shape(const std::string& name, double sizeSeconds, int denied = 0)
    {
        AddStationRow(kAdvShapeTable, {{"FName", name},
                                       {"FSize", sizeSeconds * kSec},
                                       {"FPreload", 60 * kSec},
                                       {"FWaitTime", 30 * kSec},
                                       {"FStartG", "In"},
                                       {"FEndG", "Out"},
                                       {"FDenied", int64_t{denied}}});
    }
    // The row holds only the recording. Which order pays for it is decided by the placement, see
    // Place.
    static void Spot(const std::string& name, int type, double seconds, int order = 1)
    {
        AddStationRow(kAdvRollTable, {{"FName", name},
                                      {"FType", int64_t{type}},
                                      {"FClient", "Client"},
                                      {"FPath", "\\" + name + ".WAV"},
                                      {"FSize", seconds * kSec},
                                      {"FStartVol", int64_t{100}},
                                      {"FEndVol", int64_t{100}}});
        (void)order;
    }
    // With exec false the order is not on air, and the spots placed under it are dropped from the
    // block.
    static void Order(int order, bool exec)
    {
        AddStationRow(kAdvOrderTable,
                      {{"FYear", int64_t{2026}}, {"FOrder", int64_t{order}}, {"FExec", exec}});
    }
    // The table keeps the date and the time of day apart, so the moment is split at its whole day.
    // The number is the row's place within the block and the position is the plan position asked
    // for.
    static void Place(double time, int number, const std::string& spot, int position, int order = 1)
    {
        AddStationRow(kAdvBlockTable, {{"FDate", std::floor(time)},
                                       {"FTime", time - std::floor(time)},
                                       {"FNumber", int64_t{number}},
                                       {"FName", spot},
                                       {"FOrder", int64_t{order}},
                                       {"FYearOrder", int64_t{2026}},
                                       {"FPlanPos", int64_t{position}}});
    }
    // Serves several tables of the same columns. The length is fixed at 3 s, which the expected
    // block lengths below count on.
    static void Sting(int table, const std::string& group, const std::string& name)
    {
        AddStationRow(table, {{"FGroup", group},
                              {"FName", name},
                              {"FPath", "\\" + name + ".WAV"},
                              {"FTime", 3 * kSec}});
    }

    // Monday 10:00: a 60 s block of one 30 s spot after its start sting.
    static void OneSpotBlockAtTen()
    {
        Shape("Std", 60);
        // Only the start group gets a sting. The template's end group "Out" has no rows, so the
        // block comes to 3 + 30 = 33 s.
        Sting(kAdvStartsTable, "In", "Start");
        Order(1, true);
        Spot("Spot", artCommercial, 30);
        Net(0, 10.0 / 24, "Std");
        Place(At(0, 10, 0), 0, "Spot", 0);
    }

    // Stands before the scheduler because the scheduler is built on its host; members are built in
    // this order and destroyed in reverse.
    TOnAirTestStation station;
    TAirBlockQueue queue;
    TBlockFillUp fill;
    TGroupQueues groups{1};
    TAdvScheduler scheduler{station.host, queue, fill, groups};
};

// Each row gives a moment to search from, a grid, and the block time that must come out. A row at
// exactly the base counts as ahead; one already passed moves to the next week.
TEST_F(AdvSchedulerTest, TheNextBlockTimeOfTheGrid)
{
    struct Case {
        const char* what;
        double base;
        std::vector<std::pair<int, double>> rows;  // weekday, time of day
        double expected;
    };
    const double ten = 10.0 / 24;
    const Case cases[] = {
        {"today ahead", At(0, 9, 59), {{0, ten}}, At(0, 10, 0)},
        {"at the very moment", At(0, 10, 0), {{0, ten}}, At(0, 10, 0)},
        {"half a second after: a week later", At(0, 10, 0, 0.5), {{0, ten}}, At(7, 10, 0)},
        {"the earliest of several",
         At(0, 10, 30),
         {{0, ten}, {0, 11.0 / 24}, {2, ten}},
         At(0, 11, 0)},
        {"Sunday of this week", At(0, 12, 0), {{6, ten}}, At(6, 10, 0)},
        {"rows outside the week are skipped", At(0, 9, 0), {{7, ten}, {-1, ten}}, kNoBlockTime},
    };
    Shape("Std", 60);
    for (const Case& c : cases) {
        // The grid of the previous case has to go, or its rows would compete with this one's.
        ExecStationSql("DELETE FROM \"" + GetTablePath(kAdvNetTable) + "\"");
        for (const auto& [day, time] : c.rows)
            Net(day, time, "Std");
        // Base takes the place of the clock here, which stays at 9:00 for all the cases.
        scheduler.Adv.Base = c.base;
        scheduler.GetNextAdvBlock();
        // The tolerance of 1e-7 days is about 9 ms, enough for rounding yet far below the half
        // second that one case tests.
        EXPECT_NEAR(scheduler.Adv.BlockTime, c.expected, 1e-7) << c.what;
        // Without a block ahead there is no insert time to compare; otherwise it is the block time
        // less the 60 s preload.
        if (c.expected < kNoBlockTime) {
            EXPECT_NEAR(scheduler.Adv.InsertTime, c.expected - 60 * kSec, 1e-7) << c.what;
        }
    }
}

TEST_F(AdvSchedulerTest, SpecialModeTemplatesAndDeniedBlocks)
{
    Shape("Std", 60);
    // 1 << 1 bars mode 1, the very mode under which the grid row names this template.
    Shape("Quiet", 30, 1 << 1);
    Net(0, 10.0 / 24, "Std", "Quiet");
    station.host.Mode = 1;
    scheduler.GetNextAdvBlock();
    EXPECT_EQ(scheduler.Adv.Template.Name, "Quiet");
    // A denied block is still found, with its template known, but Prepare stays off and so nothing
    // is composed.
    EXPECT_TRUE(scheduler.Adv.Denied);
    EXPECT_FALSE(scheduler.Adv.Prepare);
    station.host.Mode = 0;
    // The grid rows were read under mode 1; after the change the same row has to give its main
    // template, which bars nothing.
    scheduler.ChangeExclusion();
    scheduler.GetNextAdvBlock();
    EXPECT_EQ(scheduler.Adv.Template.Name, "Std");
    EXPECT_FALSE(scheduler.Adv.Denied);
    // A template that does not exist: the block stays without content and the wait is 5 minutes.
    ExecStationSql("DELETE FROM \"" + GetTablePath(kAdvNetTable) + "\"");
    // The row names a template that has no row in the template table.
    Net(0, 10.0 / 24, "Gone");
    std::vector<std::string> alarms;
    scheduler.Alarm = [&](const std::string& text) { alarms.push_back(text); };
    scheduler.GetNextAdvBlock();
    EXPECT_FALSE(scheduler.Adv.Found);
    // The missing template is told exactly once, and by its name.
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_NE(alarms[0].find("Gone"), std::string::npos);
}

// Position 5 stands before the start sting, 1 first after it, 0 anywhere in the middle, 4 last
// before the end sting and 6 after it. The spots are placed in another order, so the result can
// only come from the positions.
TEST_F(AdvSchedulerTest, SpotsFollowTheirPlanPositionsBetweenTheStings)
{
    Shape("Std", 0);
    Sting(kAdvStartsTable, "In", "Start");
    Sting(kAdvEndsTable, "Out", "End");
    Order(1, true);
    Order(2, false);
    const double block = At(0, 10, 0);
    int number = 0;
    for (const auto& [name, position] : std::vector<std::pair<std::string, int>>{
             {"P5", 5}, {"P0", 0}, {"P1", 1}, {"P4", 4}, {"P6", 6}}) {
        Spot(name, artCommercial, 20);
        Place(block, number++, name, position);
    }
    Spot("NotPaid", artCommercial, 20);
    // Order 2 is not executed, so this spot is left out even though its recording exists.
    Place(block, number++, "NotPaid", 0, 2);
    // No recording has this name; the placement is skipped and noted in the dropped list.
    Place(block, number++, "Missing", 0);
    TAdvTemplate shape;
    ASSERT_TRUE(ReadAdvTemplate("Std", shape));
    std::vector<std::string> dropped;
    // Mode 0 is normal air. The list collects a line for each placement left out.
    TCompositionContext context{groups, 0, &dropped};
    TAirBlock composed;
    bool commercial = false;
    ASSERT_TRUE(GetListAds(shape, block, context, composed, commercial));
    EXPECT_TRUE(commercial);
    std::vector<std::string> titles;
    for (const TMediaFileRec& e : composed.Elements)
        titles.push_back(e.Title.str());
    EXPECT_EQ(titles, (std::vector<std::string>{"P5", "Start", "P1", "P0", "P4", "End", "P6"}));
    // Element 2 is P1. P5 before it took number 1 and the start sting between them is not counted,
    // so P1 is number 2.
    EXPECT_EQ(composed.Elements[2].Language.str(), "2") << "spots are numbered in air order";
    EXPECT_EQ(composed.Elements[2].Album.str(), "1/2026");
    EXPECT_EQ(composed.Elements[2].Artist.str(), "Ролик Client");
    // The marks are element indices: P5 is 0, the start sting 1, the first spot after it 2, the
    // end sting 5 and P6 behind it 6.
    EXPECT_EQ(composed.Marks[bmStartSting], 1);
    EXPECT_EQ(composed.Marks[bmAfterStart], 2);
    EXPECT_EQ(composed.Marks[bmEndSting], 5);
    EXPECT_EQ(composed.Marks[bmAfterEnd], 6);
    ASSERT_EQ(dropped.size(), 2u) << "the spot of an order not on air and the missing spot";
}

// Runs the same grid row with two templates that differ only in FAlways, first composing directly
// and then through the whole path to the queue.
TEST_F(AdvSchedulerTest, ABlockWithoutSpotsStaysEmptyUnlessItMustAlwaysAir)
{
    Sting(kAdvStartsTable, "In", "Start");
    Sting(kAdvEndsTable, "Out", "End");
    Sting(kAdvFreesTable, "Free", "Filler");
    Net(0, 10.0 / 24, "Std");
    for (const bool always : {false, true}) {
        SCOPED_TRACE(always ? "always on air" : "only with spots");
        // Both passes use the name "Std", so the previous template is removed before the new one
        // is added.
        ExecStationSql("DELETE FROM \"" + GetTablePath(kAdvShapeTable) + "\"");
        AddStationRow(kAdvShapeTable, {{"FName", "Std"},
                                       {"FSize", 60 * kSec},
                                       {"FPreload", 60 * kSec},
                                       {"FWaitTime", 30 * kSec},
                                       {"FStartG", "In"},
                                       {"FEndG", "Out"},
                                       {"FFreeG", "Free"},
                                       {"FAlways", always}});
        TAdvTemplate shape;
        ASSERT_TRUE(ReadAdvTemplate("Std", shape));
        TCompositionContext context{groups, 0, nullptr};
        TAirBlock composed;
        // Starts as true so that the check below proves the composition sets it to false when no
        // commercial is in the block.
        bool commercial = true;
        ComposeAdvBlock(shape, At(0, 10, 0), context, fill, composed, commercial);
        std::vector<std::string> titles;
        for (const TMediaFileRec& e : composed.Elements)
            titles.push_back(e.Title.str());
        // With FAlways set, a filler from the free group takes the place of the spots between the
        // stings.
        const std::vector<std::string> expected =
            always ? std::vector<std::string>{"Start", "Filler", "End"}
                   : std::vector<std::string>{};
        EXPECT_EQ(titles, expected);
        EXPECT_FALSE(commercial);

        // On air: the empty block never reaches the queue, and the song before it plays on.
        queue.Queue.clear();
        station.host.TextEvents.clear();
        // The second pass begins with the clock at 9:59 from the first, so it is put back and Init
        // makes the scheduler search afresh.
        station.clock.SetNow(At(0, 9, 0));
        scheduler.Init();
        scheduler.Tick();
        scheduler.Tick();
        // Ten seconds before the insert time of 9:59, so this tick must not insert yet.
        station.clock.SetNow(At(0, 9, 58, 50));
        scheduler.Tick();
        station.clock.SetNow(At(0, 9, 59));
        scheduler.Tick();
        EXPECT_EQ(queue.Queue.size(), always ? 1u : 0u);
        EXPECT_EQ(station.host.TextEvents.size(), always ? 0u : 1u) << "an empty block is reported";
    }
}

// The same bit mask is tried on a spot and then on a template, and both must follow the same rule.
// For example 1 | 32 bars modes 0 and 5, so mode 3 still airs.
TEST_F(AdvSchedulerTest, DenialBitsOfSpotsAndTemplatesAgainstTheModes)
{
    struct Case {
        int denied;
        int mode;
        bool airs;
    };
    // Bit n denies mode n; bit 0 is normal air.
    const Case cases[] = {
        {0, 0, true},
        {1 << 0, 0, false},
        {1 << 0, 1, true},
        {1 << 1, 1, false},
        {1 << 1, 0, true},
        {1 << 3, 3, false},
        {1 << 3, 5, true},
        {1 << 5, 5, false},
        {(1 << 0) | (1 << 5), 3, true},
        {(1 << 0) | (1 << 5), 0, false},
    };
    Order(1, true);
    Net(0, 10.0 / 24, "Std");
    Place(At(0, 10, 0), 0, "Spot", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE("denied " + std::to_string(c.denied) + ", mode " + std::to_string(c.mode));
        ExecStationSql("DELETE FROM \"" + GetTablePath(kAdvRollTable) + "\"");
        AddStationRow(kAdvRollTable, {{"FName", "Spot"},
                                      {"FType", int64_t{artCommercial}},
                                      {"FClient", "Client"},
                                      {"FPath", "\\Spot.WAV"},
                                      {"FSize", 30 * kSec},
                                      {"FDenied", int64_t{c.denied}}});
        ExecStationSql("DELETE FROM \"" + GetTablePath(kAdvShapeTable) + "\"");
        // A template that bars nothing, so that only the spot's own mask decides in the first
        // half.
        Shape("Std", 60);
        TAdvTemplate shape;
        ASSERT_TRUE(ReadAdvTemplate("Std", shape));
        TCompositionContext context{groups, c.mode, nullptr};
        TAirBlock composed;
        bool commercial = false;
        // The block has this single spot, so the result is false exactly when the spot is denied.
        EXPECT_EQ(GetListAds(shape, At(0, 10, 0), context, composed, commercial), c.airs)
            << "the spot";

        ExecStationSql("DELETE FROM \"" + GetTablePath(kAdvShapeTable) + "\"");
        // Now the template carries the mask instead, and the search alone has to notice it.
        Shape("Std", 60, c.denied);
        station.host.Mode = c.mode;
        // Each case searches from the same moment, whatever the previous search left behind.
        scheduler.Adv.Base = At(0, 9, 0);
        scheduler.GetNextAdvBlock();
        EXPECT_EQ(scheduler.Adv.Denied, !c.airs) << "the template";
        EXPECT_EQ(scheduler.Adv.Prepare, c.airs) << "the template";
    }
}

// The minilist has one fixed element barred in normal air and one that names only a group, whose
// roll comes from the schedule for that moment.
TEST_F(AdvSchedulerTest, MinilistElementsDeniedInNormalAirStayOutAndScheduledOnesResolve)
{
    const double at = At(0, 15, 0);
    AddStationRow(kBlockParmTable, {{"FName", "News"},
                                    {"FTypeBlock", int64_t{1}},
                                    {"FSize", 30 * kSec},
                                    {"FStartDate", kMonday - 10}});
    for (const char* roll : {"Plain", "Roll A", "Roll B"})
        AddStationRow(kInfoRollsTable, {{"FGroup", "G"},
                                        {"FName", roll},
                                        {"FPath", std::string("\\") + roll + ".WAV"},
                                        {"FTime", 10 * kSec}});
    // Bit 0 is normal air, so "Plain" appears in mode 1 but not in mode 0.
    AddStationRow(kSetBlockTable, {{"FName", "News"},
                                   {"FNumber", int64_t{0}},
                                   {"FRoll", "Plain"},
                                   {"FKey", int64_t{etInfoRoll}},
                                   {"FDenied", int64_t{1 << 0}}});
    // Adding 128 to the kind marks an element resolved from the schedule, and FRoll then holds the
    // group "G" instead of a roll's name.
    AddStationRow(kSetBlockTable, {{"FName", "News"},
                                   {"FNumber", int64_t{1}},
                                   {"FRoll", "G"},
                                   {"FKey", int64_t{128 + etInfoRoll}}});
    // The fixture does not create this table, so the test makes it before adding its row.
    EXPECT_TRUE(CreateTable(GetTablePath(kBlockShedTable), kBlockShedTable));
    // The row matches by date, time and minilist name. It picks "Roll B" although the group holds
    // three rolls.
    AddStationRow(kBlockShedTable, {{"FDate", std::floor(at)},
                                    {"FTime", at - std::floor(at)},
                                    {"FName", "News"},
                                    {"FRoll", "Roll B"},
                                    {"FKey", int64_t{etInfoRoll}}});
    for (const int mode : {0, 1}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        TMinilistRequest request;
        request.Name = "News";
        request.BlockTime = at;
        TCompositionContext context{groups, mode, nullptr};
        // The request needs only a name and a time; its Block is filled by the call.
        ASSERT_TRUE(LoadMinilist(request, false, at, context, &fill));
        std::vector<std::string> titles;
        for (const TMediaFileRec& e : request.Block->Elements)
            titles.push_back(e.Title.str());
        const std::vector<std::string> expected = mode == 0
                                                      ? std::vector<std::string>{"Roll B"}
                                                      : std::vector<std::string>{"Plain", "Roll B"};
        EXPECT_EQ(titles, expected);
    }
}

// A command element of a minilist (a relay command, say) is the command itself, found by its
// key: the minilist's block carries it to the air.
TEST_F(AdvSchedulerTest, AMinilistsCommandElementComesWithItsBlock)
{
    const double at = At(0, 15, 0);
    AddStationRow(kBlockParmTable, {{"FName", "Relay start"},
                                    {"FTypeBlock", int64_t{2}},  // a manual minilist
                                    {"FSize", 30 * kSec},
                                    {"FStartDate", kMonday - 10}});
    // The kind is a command and FRoll holds the command's key. No roll row exists for it, so the
    // element cannot come from a recordings table.
    AddStationRow(kSetBlockTable, {{"FName", "Relay start"},
                                   {"FNumber", int64_t{0}},
                                   {"FRoll", ":RunSrc1"},
                                   {"FKey", int64_t{etCommand}}});
    TMinilistRequest request;
    request.Name = "Relay start";
    request.BlockTime = at;
    TCompositionContext context{groups, 0, nullptr};
    ASSERT_TRUE(LoadMinilist(request, false, at, context, &fill));
    // Stops the test here if the element was left out, since the next line reads index 0.
    ASSERT_EQ(request.Block->Elements.size(), 1u);
    const TMediaFileRec& command = request.Block->Elements[0];
    EXPECT_EQ(command.Kind, etCommand);
    EXPECT_EQ(command.Path.str(), ":RunSrc1");
}

// Spots of position 0 go ahead of those of position 2, and the two of equal position keep the
// order they came in.
TEST_F(AdvSchedulerTest, PlanPositionOrderAroundSpotsOfAnyPosition)
{
    auto spot = [](const std::string& title, int position) {
        TMediaFileRec e;
        e.Title = title;
        // The ordering reads the plan position from this field of the spot.
        e.Mix.LinerTime = float(position);
        return e;
    };
    std::vector<TMediaFileRec> list{spot("a2", 2), spot("any", 0), spot("b2", 2)};
    AdvOrderList(list);
    std::vector<std::string> titles;
    for (const TMediaFileRec& e : list)
        titles.push_back(e.Title.str());
    EXPECT_EQ(titles, (std::vector<std::string>{"any", "a2", "b2"}));
}

TEST_F(AdvSchedulerTest, TheBlockIsFilledAndInsertedAtItsInsertTime)
{
    Shape("Std", 60);
    // The Shape helper sets no fill template, so it is added to the finished row.
    ExecStationSql("UPDATE \"" + GetTablePath(kAdvShapeTable) + "\" SET FAddShape = 'Fill'");
    AddStationRow(kAdvAddShapeTable,
                  {{"FName", "Fill"}, {"FMainT", int64_t{0}}, {"FMainC", "Adds"}});
    // The stings and the spot take 36 s of the 60. Adding 15 and 10 gives 61 s, the closest to 60
    // that these three lengths can reach; 20 alone gives 56 and 20 with 10 gives 66.
    for (int s : {10, 15, 20})
        AddStationRow(kAdvAddsTable, {{"FGroup", "Adds"},
                                      {"FName", "Add" + std::to_string(s)},
                                      {"FPath", "\\ADD" + std::to_string(s) + ".WAV"},
                                      {"FTime", s * kSec}});
    Sting(kAdvStartsTable, "In", "Start");
    Sting(kAdvEndsTable, "Out", "End");
    Order(1, true);
    Spot("Spot", artCommercial, 30);
    Net(0, 10.0 / 24, "Std");
    Place(At(0, 10, 0), 0, "Spot", 0);
    scheduler.Tick();
    EXPECT_NEAR(scheduler.Adv.BlockTime, At(0, 10, 0), 1e-7);
    scheduler.Tick();  // composed
    ASSERT_TRUE(scheduler.Adv.Block);
    EXPECT_NEAR(BlockLength(scheduler.Adv.Block.get()), 61, 0.01)
        << "3 + 30 + 3 and additions of 15 and 10 s";
    // A tenth of a second before the insert time, one tick's length.
    station.clock.SetNow(At(0, 9, 58, 59.9));
    scheduler.Tick();
    EXPECT_TRUE(queue.Queue.empty()) << "not before the insert time";
    station.clock.SetNow(At(0, 9, 59));
    scheduler.Tick();
    ASSERT_EQ(queue.Queue.size(), 1u);
    const TAirBlock& inserted = *queue.Queue.front();
    EXPECT_EQ(inserted.KindByte(), abAdvert);
    EXPECT_EQ(inserted.Name.str(), "10:00 14.12.26");
    // The queue's target length is in milliseconds, while the template holds the 60 s as a part of
    // a day.
    EXPECT_EQ(inserted.TargetLength, 60000);
    // The wait of 30 s counts from the insertion at 9:59, not from the block's own time.
    EXPECT_NEAR(inserted.WaitUntil, At(0, 9, 59, 30), 1e-7);
    // The search also accepts a block at exactly its base, so the base has to move past 10:00 or
    // the same block would be found again.
    EXPECT_NEAR(scheduler.Adv.Base, At(0, 10, 0, 1), 1e-7)
        << "the next search starts after the block";
}

// The grid and then the placements are held by another workplace when the scheduler wants
// them, and its ticks do not wait: the search and the composition are each made again a second
// later, once the table is free, and the block is composed whole. A run of failures is told once
// in the work monitor, and so is its end.
TEST_F(AdvSchedulerTest, ASearchOrCompositionMeetingALockedTableIsMadeAgainASecondLater)
{
    OneSpotBlockAtTen();
    // The monitor is shared by the whole process, and messages from earlier tests would be counted
    // below.
    ClearStudioMonitor();
    // Moves the clock and then ticks with a zero lock budget, so a held table fails at once
    // instead of waiting.
    auto tick = [this](int ms) {
        station.clock.Advance(ms);
        const paradox::LockWaitBudget noWait(0);
        scheduler.Tick();
    };
    // A write lock set through fcntl does not stop the process that holds it, so the lock has to
    // be held by another one. Resetting the pointer frees the table.
    auto locked = [](int table) {
        return std::make_unique<LockingChild>(ResolveTablePath(GetTablePath(table)), F_WRLCK);
    };
    auto grid = locked(kAdvNetTable);
    // Without the lock the search would simply succeed and the test would show nothing.
    ASSERT_TRUE(grid->locked());
    tick(100);
    // Only 100 ms after the failure, so the retry is not due and no second message may appear.
    tick(100);
    EXPECT_EQ(scheduler.Adv.BlockTime, kNoBlockTime);
    grid.reset();
    // A full second has passed and the grid is free; the found block is left for the next tick to
    // compose.
    tick(1000);
    EXPECT_NEAR(scheduler.Adv.BlockTime, At(0, 10, 0), 1e-7) << "searched again";

    auto placements = locked(kAdvBlockTable);
    ASSERT_TRUE(placements->locked());
    tick(100);  // the composition fails
    tick(100);
    placements.reset();
    tick(1000);
    ASSERT_TRUE(scheduler.Adv.Block);
    EXPECT_NEAR(BlockLength(scheduler.Adv.Block.get()), 33, 0.01) << "the sting and the spot";
    // The monitor's messages stand newest first.
    std::vector<std::string> told;
    // Walking backwards puts the messages in the order they happened. A text with "выполнено"
    // tells the end of a run of failures.
    for (auto entry = StudioMonitor.SystemMessages.rbegin();
         entry != StudioMonitor.SystemMessages.rend(); ++entry)
        if (entry->Text.rfind("Рекламный блок:", 0) == 0)
            told.push_back(entry->Text.find("выполнено") == std::string::npos ? "failed" : "done");
    // The first pair belongs to the search and the second to the composition.
    EXPECT_EQ(told, (std::vector<std::string>{"failed", "done", "failed", "done"}));
}

TEST_F(AdvSchedulerTest, APositionOnlyBlockWithoutAMarkIsDroppedAndReported)
{
    // In this mode a block may enter the queue only at a mark, and the queue here holds none.
    station.host.Values.AdvPositionOnly = true;
    OneSpotBlockAtTen();
    scheduler.Tick();
    scheduler.Tick();
    // Past the insert time of 9:59 but before the end of the wait at 9:59:30, so the block is kept
    // and nothing is reported.
    station.clock.SetNow(At(0, 9, 59, 10));
    scheduler.Tick();
    EXPECT_TRUE(queue.Queue.empty()) << "waits for a mark within the wait";
    EXPECT_TRUE(station.host.TextEvents.empty());
    // One second past the wait: the block is given up and the report names the missing mark.
    station.clock.SetNow(At(0, 9, 59, 31));
    scheduler.Tick();
    EXPECT_TRUE(queue.Queue.empty());
    ASSERT_EQ(station.host.TextEvents.size(), 1u);
    EXPECT_NE(station.host.TextEvents[0].second.find("метки"), std::string::npos);
    // A dropped block moves the base on just as an inserted one does, so it is not searched out
    // again.
    EXPECT_NEAR(scheduler.Adv.Base, At(0, 10, 0, 1), 1e-7);
}

TEST_F(AdvSchedulerTest, AHeldBlockWaitsForThePresenterAndTheCountDownGoesToTheRemote)
{
    THandButtons hands;
    scheduler.Hands = &hands;
    station.host.Values.DelayHoldAdv = 120;
    // Puts the advertising button into automatic holding, so a block that comes due needs the
    // presenter's release.
    hands.ToggleAuto(hbAdvert, 120);
    OneSpotBlockAtTen();
    scheduler.Tick();
    scheduler.Tick();
    // From 9:00 to the insertion at 9:59 there are 59 minutes, or 3540 s. The remote gets the same
    // number as text.
    EXPECT_EQ(hands[hbAdvert].Number, 59 * 60) << "the insert moment is one minute before 10:00";
    EXPECT_EQ(station.host.RemoteValue("SA"), std::to_string(59 * 60));
    // Five seconds past the insert time the block would already be queued if the button did not
    // hold it.
    station.clock.SetNow(At(0, 9, 59, 5));
    scheduler.Tick();
    EXPECT_TRUE(queue.Queue.empty()) << "held while the button says so";
    EXPECT_TRUE(hands[hbAdvert].Ready);
    // The release lets this one block through on the next tick, after which the button returns to
    // holding.
    EXPECT_TRUE(hands.Release(hbAdvert));
    scheduler.Tick();
    ASSERT_EQ(queue.Queue.size(), 1u);
    EXPECT_EQ(hands[hbAdvert].State, hsHold) << "the next block is held again";
}

TEST_F(AdvSchedulerTest, PreparedElementsAreMeasuredOnceAndChangedLengthsWrittenBack)
{
    // The spot is stored as 30 s and measured as 32, so it is rewritten. The sting is stored as 3
    // s and measured as 3.05; a difference of 0.05 s is within the 0.1 s allowed.
    scheduler.FileDuration = [](const std::string& path) {
        return path.find("Spot") != std::string::npos ? 32.0 : 3.05;
    };
    fill.Folder = [](uint16_t kind) { return "D:\\K" + std::to_string(kind); };
    OneSpotBlockAtTen();
    scheduler.Tick();
    scheduler.Tick();
    // Measuring starts once the block is composed, and later ticks work through its elements.
    ASSERT_TRUE(scheduler.Adv.Measuring);
    THandButtons hands;
    scheduler.Hands = &hands;
    // Called directly so that the button's text is seen before any further tick measures an
    // element.
    scheduler.CountDown(At(0, 9, 0));
    EXPECT_EQ(hands[hbAdvert].Text, "<...>") << "no count-down while measuring";
    // The limit of five ticks ends the loop even if measuring never finished; the check after it
    // then fails. The clock stands still, so the block does not come due meanwhile.
    for (int i = 0; i < 5 && scheduler.Adv.Measuring; ++i)
        scheduler.Tick();
    EXPECT_FALSE(scheduler.Adv.Measuring);
    TQuery q;
    q.SQL.Add("SELECT FSize FROM \"" + GetTablePath(kAdvRollTable) + "\"");
    q.Open();
    EXPECT_NEAR(q.Fields(0).AsDateTime() * 86400, 32, 1e-3) << "the spot's length is written back";
    TQuery sting;
    sting.SQL.Add("SELECT FTime FROM \"" + GetTablePath(kAdvStartsTable) + "\"");
    sting.Open();
    EXPECT_NEAR(sting.Fields(0).AsDateTime() * 86400, 3, 1e-3)
        << "within 0.1 s the stored length stays";
}

// The first tick finds today's 10:00 block. The clock then jumps to noon, and the search has to
// begin from there and reach the following Monday.
TEST_F(AdvSchedulerTest, AClockJumpRestartsBothSearchesFromNow)
{
    Shape("Std", 60);
    Net(0, 10.0 / 24, "Std");
    scheduler.Tick();
    station.clock.SetNow(At(0, 12, 0));
    scheduler.TimeChange();
    scheduler.Tick();
    EXPECT_NEAR(scheduler.Adv.BlockTime, At(7, 10, 0), 1e-7)
        << "the passed block is not played late";
}

// The end date is stored as Monday's midnight, yet a minilist at 15:00 that day is still due.
TEST_F(AdvSchedulerTest, MinilistsAreDueUntilTheEndOfTheirLastDay)
{
    AddStationRow(kBlockParmTable, {{"FName", "News"},
                                    {"FTypeBlock", int64_t{1}},
                                    {"FSize", 30 * kSec},
                                    {"FStartDate", kMonday - 10},
                                    {"FEndDate", kMonday}});
    // The minilist has a row for each weekday and time it airs; this one is Monday at 15:00.
    AddStationRow(kBlocksTable,
                  {{"FDayOfWeek", int64_t{0}}, {"FTime", 15.0 / 24}, {"FName", "News"}});
    AddStationRow(
        kInfoRollsTable,
        {{"FGroup", "G"}, {"FName", "Roll"}, {"FPath", "\\ROLL.WAV"}, {"FTime", 25 * kSec}});
    AddStationRow(kSetBlockTable, {{"FName", "News"},
                                   {"FNumber", int64_t{0}},
                                   {"FRoll", "Roll"},
                                   {"FKey", int64_t{etInfoRoll}}});
    scheduler.GetNextInfoBlock();
    EXPECT_EQ(scheduler.Info.Request.Name, "News") << "the end date is a whole day";
    EXPECT_NEAR(scheduler.Info.Request.BlockTime, At(0, 15, 0), 1e-7);
    // Works on the request the search has just filled, so it has to follow GetNextInfoBlock.
    scheduler.PrepareInfoBlock();
    ASSERT_EQ(scheduler.Info.Request.Block->Elements.size(), 1u);
    // The path joins the folder set for the element's kind with the path stored in the roll's row.
    EXPECT_EQ(scheduler.Info.Request.Block->Elements[0].Path.str(), "D:\\K4\\ROLL.WAV");

    // The next Monday is past the end date.
    scheduler.Info.Base = At(0, 15, 0, 1);
    scheduler.GetNextInfoBlock();
    EXPECT_TRUE(scheduler.Info.Request.Name.empty());
}

// Walks the generated demo station through search, composition and insertion, so the demo tables
// and the scheduler are checked against each other.
TEST_F(AdvSchedulerTest, TheDemoStationsNextBlockIsComposedAndInsertedOnTime)
{
    const std::filesystem::path media = station.folder.path() / "d";
    ASSERT_EQ(MakeDemoAdvertising({media / "ADV", media / "BEATS", media / "ADVEMPTY"}, kMonday),
              "");
    scheduler.Tick();
    EXPECT_NEAR(scheduler.Adv.BlockTime, At(0, 9, 5), 1e-7) << "the next quarter-hour block";
    scheduler.Tick();  // composed
    ASSERT_TRUE(scheduler.Adv.Block);
    const std::vector<TMediaFileRec>& elements = scheduler.Adv.Block->Elements;
    // The loop below reads the first four elements, so a shorter block has to stop the test here.
    ASSERT_GE(elements.size(), 4u);
    std::vector<uint16_t> kinds;
    // The mask keeps the low six bits, the kind itself, and leaves out the flags above them.
    for (size_t i = 0; i < 4; ++i)
        kinds.push_back(elements[i].Kind & 0x3F);
    EXPECT_EQ(kinds, (std::vector<uint16_t>{etBeginBlock, etAdvRoll, etAdvRoll, etFinishBlock}))
        << "two spots of the order between the stings";
    EXPECT_EQ(elements[1].Album.str(), "1/2026");
    // Behind the end sting only additions may stand; a spot there would mean the order of the
    // block is wrong.
    for (size_t i = 4; i < elements.size(); ++i)
        EXPECT_EQ(elements[i].Kind & 0x3F, etAddition) << "the rest fills the block up";
    EXPECT_GT(elements.size(), 4u) << "the spots and stings alone are shorter than the block";
    // Additions come in whole recordings, so the length can only be near the target; 3 s either
    // way is accepted.
    EXPECT_NEAR(BlockLength(scheduler.Adv.Block.get()), kDemoAdvBlockSeconds, 3);
    EXPECT_TRUE(station.host.TextEvents.empty()) << "nothing was dropped";

    // The block time less the demo template's own preload is the exact insert moment.
    station.clock.SetNow(At(0, 9, 5) - kDemoAdvPreloadSeconds * kSec);
    scheduler.Tick();
    ASSERT_EQ(queue.Queue.size(), 1u);
    EXPECT_EQ(queue.Queue.front()->Name.str(), "09:05 14.12.26");
    EXPECT_NEAR(queue.Queue.front()->WaitUntil, At(0, 9, 5), 1e-7)
        << "the block breaks in at its time at the latest";
}

}  // namespace
