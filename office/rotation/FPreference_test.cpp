/*
 * Exercises the rules behind the preference and protection templates without any window. Each test
 * seeds rows through RuleStation, calls the functions that read and write those tables, then
 * checks what is read back or which rows are left. Refusals are checked by their false result, and
 * for deletions in use also by the last message the station's dialogs were asked to show.
 */
#include <gtest/gtest.h>

#include "office/rotation/FPreference.h"
#include "office/rotation/FProtect.h"
#include "office/rotation/RuleTestSupport.h"

namespace {

class RuleTemplates : public testing::Test {
protected:
    RuleStation station;
};

TEST_F(RuleTemplates, GroupRewriteRenumbersAndDropsRowsWithoutTemplate)
{
    RuleStation::AddRow(kPreferencesTable,
                        {{"FName", std::string("")}, {"FGroup", std::string("x")}});
    RuleStation::AddRow(
        kPreferencesTable,
        {{"FName", std::string("T")}, {"FGroup", std::string("Other")}, {"FNumber", int64_t{0}}});
    std::vector<TPrefRecord> group = {{0, 0, true, "A"}, {0, 1, true, "B"}, {0, 2, false, "C"}};
    EXPECT_TRUE(WritePref("T", "G", group));
    // Moving index 2 to 0 turns A, B, C into C, A, B; the next write must give B, now last, the
    // number 2.
    EXPECT_TRUE(MovePrefCondition(group, 2, 0));
    EXPECT_TRUE(WritePref("T", "G", group));
    const auto read = ReadPrefConditions("T", "G");
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].Value, "C");
    EXPECT_EQ(read[1].Value, "A");
    EXPECT_EQ(read[2].Number, 2);
    group.pop_back();
    EXPECT_TRUE(WritePref("T", "G", group));
    EXPECT_EQ(ReadPrefConditions("T", "G").size(), 2u);
    // One row of Other and two of G make 3, so the row with the empty template name has gone too.
    EXPECT_EQ(RuleStation::Rows(kPreferencesTable, "FName").size(), 3u);
    EXPECT_TRUE(RenamePrefGroup("T", "G", "H"));
    EXPECT_FALSE(RenamePrefGroup("T", "H", "Other"));
    EXPECT_EQ(ReadPrefGroups("T"), (std::vector<std::string>{"H", "Other"}));
}

TEST_F(RuleTemplates, ConflictsUsesAndRefusedNames)
{
    // Two must-equal conditions clash when their second members agree and their values differ; a
    // not-equal flag or another second member lifts the clash.
    EXPECT_TRUE(PrefConflict({{0, 0, true, "X"}, {1, 0, true, "Y"}}));
    EXPECT_FALSE(PrefConflict({{0, 0, true, "X"}, {1, 0, false, "Y"}}));
    EXPECT_FALSE(PrefConflict({{0, 0, true, "X"}, {1, 1, true, "Y"}}));
    EXPECT_EQ(PrefFieldCaption(9), "???");
    RuleStation::AddRow(kPreferencesTable,
                        {{"FName", std::string("T")}, {"FGroup", std::string("G")}});
    RuleStation::AddRow(kFormatHourTable, {{"FName", std::string("H")},
                                           {"FNumber", int64_t{3}},
                                           {"FPrefMain", std::string("M")},
                                           {"FPrefAlt", std::string("T")}});
    const auto uses = ReadPrefUses("T");
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].Which, 2);
    // Positions count from one, so the stored FNumber 3 is reported as 4.
    EXPECT_EQ(uses[0].Position, 4);
    EXPECT_FALSE(DeletePrefTemplate("T"));
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Фильтр используется в часах. Удаление невозможно");
    EXPECT_FALSE(CheckNewPrefTemplate("T"));
    EXPECT_FALSE(CheckNewPrefTemplate("отсутствует"));
    // Only the case differs from the existing T, so names are compared case-sensitively.
    EXPECT_TRUE(CheckNewPrefTemplate("t"));
}

TEST_F(RuleTemplates, ProtectionsKeepTheCommonSetAndStoreTheirParts)
{
    RuleStation::AddRow(
        kProtectTable, {{"FName", std::string("")}, {"FType", int64_t{1}}, {"FValue", int64_t{4}}});
    RenameUnnamedProtect();
    EXPECT_EQ(ViewNameProtect(), (std::vector<std::string>{kCommonProtect, kDefaultProtect}));
    TProtect common = ReadProtect(kCommonProtect);
    EXPECT_EQ(common.Values[0], 10);
    EXPECT_EQ(common.Penalties[0], 1);

    common.Values[0] = 0;
    common.Values[3] = 7;
    common.Penalties[3] = 2;
    common.Values[kCutOffIndex] = 32767;
    EXPECT_TRUE(StoreProtect(common, 0));
    const TProtect stored = ReadProtect(kCommonProtect);
    EXPECT_EQ(stored.Values, common.Values);
    EXPECT_EQ(stored.Penalties[3], 2);
    // The cut-off row carries its type as its number as well.
    EXPECT_EQ(RuleStation::Column(kProtectTable, "FNumber", "FType").back(), "255");

    common.Pairs = {{"b", "x"}, {"B", "y"}, {"a", ""}, {"", ""}};
    CleanProtectPairs(common.Pairs);
    EXPECT_TRUE(StoreProtect(common, 2));
    const TProtect read = ReadProtect(kCommonProtect);
    ASSERT_EQ(read.Pairs.size(), 3u);
    // Byte order puts capitals before small letters: B, a, b.
    EXPECT_EQ(read.Pairs[0].First, "B");
    EXPECT_EQ(read.Pairs[1].First, "a");

    common.Others = {{20, 5, 1, "A", "B"}, {0, 5, 1, "C", "D"}, {21, 5, 1, "E", "F"}};
    CleanProtectOthers(common.Others);
    EXPECT_TRUE(StoreProtect(common, 1));
    // The numbers come in type order: the unnumbered Default row, repeat rule 3, two not-after
    // rules, three pairs and the cut-off. The rule of kind 0 was dropped, so the others are 0 and
    // 1.
    EXPECT_EQ(RuleStation::Column(kProtectTable, "FNumber", "FType"),
              (std::vector<std::string>{"", "3", "0", "1", "0", "1", "2", "255"}));

    std::string created;
    EXPECT_FALSE(AddProtectTemplate("--[common]--", created));
    EXPECT_TRUE(AddProtectTemplate("default", created));
    RuleStation::Category("Pop", "", "default");
    EXPECT_FALSE(DeleteProtectTemplate("default"));
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Удалить шаблон нельзя! Используется категорией Pop");
}

}  // namespace
