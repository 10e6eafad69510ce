/*
 * Checks that a change of the rotation rules either reaches all its tables or leaves them as they
 * were. The fixture fills a station whose rows refer to one another by name, and DumpAll takes a
 * picture of the tables before and after a change. Changes are stopped in two ways: by
 * RuleChangeFault throwing at a chosen step, and by a child process that holds a lock on one
 * table. After the stopped attempts the same change is run unhindered, which shows that it was the
 * obstacle that refused it. The last test covers the check of typed names and needs no station.
 */
#include <gtest/gtest.h>

#include <fcntl.h>

#include <functional>
#include <map>

#include "office/rotation/FFlowCategory.h"
#include "office/rotation/FPreference.h"
#include "office/rotation/Fr_ADJ.h"
#include "office/rotation/Fr_Day.h"
#include "office/rotation/Fr_Pattern.h"
#include "office/rotation/RuleTestSupport.h"
#include "office/shell/OfficeLockWaitInForce.h"
#include "platform/db/sql/DB.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/testing/LockingChild.h"

namespace {

// A rule station with a little of everything that names category "Pop".
class RuleChanges : public testing::Test {
protected:
    // "Pop" is its own slip target and also Gold's, so renaming it has to reach a second
    // category's row as well as its own. The name also stands in a floating group's member, a
    // song, two slots of hour H and a playlist.
    RuleChanges()
    {
        RuleStation::Category("Pop");
        RuleStation::Category("Gold", "Pop");
        // The member row and the group row below belong together by sharing the name "Mix" and
        // FType 12.
        RuleStation::AddRow(kCatCombyTable, {{"FName", std::string("Mix")},
                                             {"FType", int64_t{12}},
                                             {"FCategory", std::string("Pop")},
                                             {"FNumber", int64_t{0}}});
        RuleStation::AddRow(kUseStyleTable,
                            {{"FName", std::string("Mix")}, {"FType", int64_t{12}}});
        RuleStation::AddRow(kBaseSongTable,
                            {{"FName", std::string("a")}, {"FCategory", std::string("Pop")}});
        RuleStation::AddRow(kHourTable, {{"FName", std::string("H")}, {"FType", int64_t{1}}});
        RuleStation::Slot("H", 0, skCategory, "Pop");
        RuleStation::Slot("H", 1, skJingle, "Pop");
        RuleStation::Slot("H", 2, skFloating, "Mix");
        RuleStation::AddRow(kPlayListTable, {{"FDate", int64_t{46000}}, {"FType", int64_t{0}}, {"FCategory", std::string("Pop")}});
    }
    // Rows come sorted from Dump, so two pictures differ when the contents differ, not when the
    // rows merely change places.
    std::map<int, std::vector<std::string>> DumpAll() const
    {
        std::map<int, std::vector<std::string>> all;
        for (int t :
             {int(kUseStyleTable), int(kCatCombyTable), int(kBaseSongTable), int(kFormatHourTable),
              int(kHourTable), int(kPatternsTable), int(kWeekAirTable), int(kPlayListTable)})
            all[t] = RuleStation::Dump(t);
        return all;
    }
    // Declared ahead of the station because members are built in order: the lock wait must be in
    // force before the station's constructor opens its tables.
    OfficeLockWaitInForce wait;
    RuleStation station;
};

struct FaultCase {
    const char* name;
    // Must match the change exactly. Too high a number leaves the last fault unmet and the change
    // succeeds where failure is expected; too low a number leaves the last tables untried.
    size_t steps;  // tables the change writes
    std::function<bool()> change;
};

// Each change is stopped before each of its tables' statements: every table stays as it was,
// the user is told; without a fault the change goes through.
TEST_F(RuleChanges, ChangeOfSeveralTablesIsWholeOrNothing)
{
    const std::vector<FaultCase> cases = {
        {"rename category", 5, [] { return RenameCategory("Pop", "Rock"); }},
        {"rename floating", 3, [] { return RenameGroup("Mix", "Blend", skFloating); }},
        {"copy hour", 2,
         [] {
             std::string created;
             THourParams params;
             ReadHourParams("H", params);
             return CopyHour("H2", params, ReadSlots("H", ReadHourNameLists()), created);
         }},
    };
    // The cases share one station and each ends with a successful run, so a later case may rely
    // only on names the earlier ones keep: "Mix" and "H" outlive the renaming of "Pop".
    for (const FaultCase& c : cases) {
        const auto before = DumpAll();
        // For the category rename failAt runs from 0 to 4. A stopped attempt leaves nothing
        // behind, so the next one starts from the same rows with "Rock" still unused.
        for (size_t failAt = 0; failAt < c.steps; ++failAt) {
            station.dialogs.clear();
            RuleChangeFault = [failAt](size_t step) {
                if (step == failAt)
                    throw EDatabaseError("disk full");
            };
            EXPECT_FALSE(c.change()) << c.name << " " << failAt;
            EXPECT_EQ(DumpAll(), before) << c.name << " " << failAt;
            ASSERT_FALSE(station.dialogs.asked().empty()) << c.name;
            EXPECT_NE(station.dialogs.asked().back().message.text.find("disk full"), std::string::npos);
        }
        // Without this the last fault would still be set and would stop the successful run too.
        RuleChangeFault = nullptr;
        EXPECT_TRUE(c.change()) << c.name;
        EXPECT_NE(DumpAll(), before) << c.name;
    }
}

// Each change met by another workplace holding one of its tables (a reader's lock: the change
// reads the table and cannot write it) writes no table at all, not even for a moment, and the
// user is told in words which table is held; once it is free the change goes through.
TEST_F(RuleChanges, AHeldTableStopsTheChangeBeforeAnyTableIsWritten)
{
    struct HeldCase {
        const char* name;
        std::vector<int> tables;  // what the change writes
        std::function<bool()> change;
    };
    const std::vector<HeldCase> cases = {
        {"rename category",
         {kUseStyleTable, kCatCombyTable, kBaseSongTable, kFormatHourTable, kPlayListTable},
         [] { return RenameCategory("Pop", "Rock"); }},
        {"rename floating",
         {kUseStyleTable, kCatCombyTable, kFormatHourTable},
         [] { return RenameGroup("Mix", "Blend", skFloating); }},
        {"copy hour",
         {kHourTable, kFormatHourTable},
         [] {
             std::string created;
             THourParams params;
             ReadHourParams("H", params);
             return CopyHour("H2", params, ReadSlots("H", ReadHourNameLists()), created);
         }},
    };
    // Shared by all the cases and not reset, since it has to stay 0 throughout the loop.
    int committed = 0;
    for (const HeldCase& c : cases)
        for (const int table : c.tables) {
            const std::string file = ResolveTablePath(GetTablePath(table)).filename().string();
            SCOPED_TRACE(std::string(c.name) + ", " + file + " held");
            const auto before = DumpAll();
            station.dialogs.clear();
            // The hook only counts and does not throw, so the refusal can come from the held lock
            // alone.
            RuleChangeFault = [&committed](size_t) { ++committed; };
            {
                // The child lives only in this block. Its lock is gone before the tables are
                // dumped, and before the next table's turn.
                LockingChild otherWorkplace(GetTablePath(table), F_RDLCK);
                ASSERT_TRUE(otherWorkplace.locked());
                EXPECT_FALSE(c.change());
            }
            EXPECT_EQ(committed, 0) << "a table was written before the held one was met";
            EXPECT_EQ(DumpAll(), before);
            ASSERT_FALSE(station.dialogs.asked().empty());
            const std::string told = station.dialogs.asked().back().message.text;
            EXPECT_NE(told.find("«" + file + "» занята другим рабочим местом"), std::string::npos)
                << told;
        }
    // The hook refers to the local counter, and the runs below do commit.
    RuleChangeFault = nullptr;
    for (const HeldCase& c : cases)
        EXPECT_TRUE(c.change()) << c.name;
}

TEST_F(RuleChanges, DeletingAnHourIsUndoneWhenItsSecondTableFails)
{
    // With the day templates emptied, no template row names hour H when it is deleted.
    RuleStation::Exec("DELETE FROM \"" + GetTablePath(kPatternsTable) + "\"");
    const auto before = DumpAll();
    RuleChangeFault = [](size_t step) {
        // Steps count from 0, so the first table has already passed the hook when the second one
        // fails, and its deletion has to be undone.
        if (step == 1)
            throw EDatabaseError("locked");
    };
    station.dialogs.Answer(mrYes);
    EXPECT_FALSE(DeleteHour("H"));
    EXPECT_EQ(DumpAll(), before);
    RuleChangeFault = nullptr;
    // The deletion asks for confirmation again, so the second attempt needs an answer of its own.
    station.dialogs.Answer(mrYes);
    EXPECT_TRUE(DeleteHour("H"));
    EXPECT_TRUE(RuleStation::Column(kFormatHourTable, "FName").empty());
    EXPECT_TRUE(RuleStation::Column(kHourTable, "FName").empty());
}

TEST_F(RuleChanges, ChangesOfOneTableLeaveItAsItWasWhenStopped)
{
    const std::vector<std::pair<const char*, std::function<bool()>>> cases = {
        {"insert slot", [] { return InsertSlot("H", 1, TSlotRec{0, skCategory, -1, "Gold", "", "", "", 0}); }},
        {"delete slot", [] { return DeleteSlot("H", 0); }},
        {"move slot", [] { return MoveSlot("H", 0, 2); }},
        {"members", [] { return WriteMembers("Mix", skFloating, {{0, "Gold", -1}, {1, "Pop", -1}}); }},
        {"day template", [] { return FillEmptyHours("Day", "H"); }},
        {"air week", [] { return ReplaceWeekAir(2, "Day"); }},
    };
    // Day has a row for hour 3 only, which leaves the template with hours to fill and gives the
    // air week a template to name.
    RuleStation::AddRow(
        kPatternsTable,
        {{"FName", std::string("Day")}, {"FHour", int64_t{3}}, {"FNameHour", std::string("H")}});
    // The cases run in order on one station, each seeing what the earlier ones stored.
    for (const auto& [name, change] : cases) {
        const auto before = DumpAll();
        // Throws at whatever step comes first, which is enough for a change of one table.
        RuleChangeFault = [](size_t) { throw EDatabaseError("stopped"); };
        EXPECT_FALSE(change()) << name;
        EXPECT_EQ(DumpAll(), before) << name;
        RuleChangeFault = nullptr;
        EXPECT_TRUE(change()) << name;
    }
}

// Builds names of an exact length. Letters(40, "я") is 41 characters but 42 bytes, one character
// over a limit of 40.
std::string Letters(size_t n, const char* tail)
{
    std::string text(n, 'a');
    text.append(tail);
    return text;
}

TEST(RuleNames, NamesTheTablesCannotHoldOrReservedAreRefused)
{
    struct Case {
        std::string name;
        size_t max;
        bool fine;
    } cases[] = {
        {"Поп-музыка", 40, true},
        {Letters(40, ""), 40, true},
        {Letters(41, ""), 40, false},
        {Letters(40, "я"), 40, false},
        {"Music ♪", 40, false},
        {"Что?", 40, true},
        {"--[common]--", 40, false},
    };
    // The reserved word is given in capitals while the case types it in small letters, so the
    // refusal depends on a comparison that ignores case.
    for (const Case& c : cases)
        EXPECT_EQ(RuleNameProblem(c.name, c.max, {"--[COMMON]--"}).empty(), c.fine) << c.name;
}

}  // namespace
