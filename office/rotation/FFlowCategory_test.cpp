/*
 * Checks the group logic against rule tables provided by RuleStation, without the window. The
 * cases cover member positions through insert, move, write and removal, the name rules of groups
 * including their use in hour slots, and the priority order of combined members. GoogleTest builds
 * a new fixture for each test, so each starts with its own station.
 */
#include <gtest/gtest.h>

#include "office/rotation/FFlowCategory.h"
#include "office/rotation/RuleTestSupport.h"

namespace {

class CategoryGroups : public testing::Test {
protected:
    static std::vector<std::string> Names(const std::vector<TMemberRec>& members)
    {
        std::vector<std::string> names;
        for (const TMemberRec& m : members)
            names.push_back(m.Name);
        return names;
    }
    RuleStation station;
};

TEST_F(CategoryGroups, MembersInsertMoveAndRemoveKeepPositionsInOrder)
{
    EXPECT_TRUE(CreateGroup("F", skFloating));
    std::vector<TMemberRec> members;
    InsertMember(members, 0, "A");
    // Index 5 is past the end of a one-element list, so B is appended. The next insert at 1 goes
    // between the two.
    InsertMember(members, 5, "B");
    InsertMember(members, 1, "A");
    EXPECT_EQ(Names(members), (std::vector<std::string>{"A", "A", "B"}));
    EXPECT_FALSE(MoveMember(members, 1, 1));
    EXPECT_TRUE(MoveMember(members, 2, 0));
    EXPECT_TRUE(WriteMembers("F", skFloating, members));
    members = ReadMembers("F", skFloating);
    EXPECT_EQ(Names(members), (std::vector<std::string>{"B", "A", "A"}));
    // members[1] is the first A, at position 1. The second A must move up from 2 to 1, which the
    // FNumber column below confirms.
    EXPECT_TRUE(RemoveMember("F", skFloating, members[1]));
    EXPECT_EQ(Names(ReadMembers("F", skFloating)), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(RuleStation::Column(kCatCombyTable, "FNumber", "FNumber"),
              (std::vector<std::string>{"0", "1"}));
}

TEST_F(CategoryGroups, NamesAreUniquePerKindAndCaseSensitive)
{
    EXPECT_TRUE(CreateGroup("Mix", skFloating));
    EXPECT_TRUE(CreateGroup("mix", skFloating));
    EXPECT_TRUE(CreateGroup("Mix", skCombined));
    EXPECT_FALSE(CreateGroup("Mix", skFloating));
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Категория с таким именем уже существует");
    // Both kinds have a slot named Mix, so the rename must change the floating one and leave the
    // combined one.
    RuleStation::Slot("H", 2, skFloating, "Mix");
    RuleStation::Slot("H", 3, skCombined, "Mix");
    EXPECT_TRUE(RenameGroup("Mix", "Blend", skFloating));
    EXPECT_EQ(RuleStation::Column(kFormatHourTable, "FCategory", "FNumber"),
              (std::vector<std::string>{"Blend", "Mix"}));
    EXPECT_FALSE(DeleteGroup("Blend", skFloating));
    EXPECT_EQ(station.dialogs.asked().back().message.text,
              "Категорию удалить нельзя: используется в шаблоне часа H 3-ая позиция");
}

TEST_F(CategoryGroups, CombinedMembersFollowPriority)
{
    RuleStation::AddRow(
        kUseStyleTable,
        {{"FName", std::string("Low")}, {"FType", int64_t{0}}, {"FPriority", int64_t{1}}});
    RuleStation::AddRow(
        kUseStyleTable,
        {{"FName", std::string("High")}, {"FType", int64_t{0}}, {"FPriority", int64_t{50}}});
    // Gone has no UseStyle row, so it gets no priority and must come last, although it was written
    // between the others.
    EXPECT_TRUE(WriteMembers("U", skCombined, {{0, "Low", -1}, {1, "Gone", -1}, {2, "High", -1}}));
    const auto members = ReadMembers("U", skCombined);
    EXPECT_EQ(Names(members), (std::vector<std::string>{"High", "Low", "Gone"}));
    EXPECT_EQ(members[2].Priority, -1);
}

}  // namespace
