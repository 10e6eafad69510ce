/*
 * Tests the fill orders against permutations worked out independently, and the type colours
 * against a real ini file in a temporary folder. Turns unpacks an order into its four types, which
 * lets the order tests compare whole arrays instead of decimal codes. The colour test works on
 * state shared by the whole process, so it resets that state before and after.
 */
#include "shared/station/AdvFollow.h"

#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "platform/rtl/IniFile.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/TablePaths.h"

namespace {

std::array<int, 4> Turns(int order)
{
    return {GetFollowType(order, 0), GetFollowType(order, 1), GetFollowType(order, 2),
            GetFollowType(order, 3)};
}

TEST(AdvFollow, TypesOfTurns)
{
    struct Case {
        int order, position, type;
    };
    // Orders 24 and -1 fall back to order 0, so turn 1 of -1 is type 1. Turn 4 of order 5 (0321)
    // gives 0 although its last digit is 1, and turn -1 of order 23 gives 0 although its first is
    // 3.
    const Case cases[] = {{0, 0, 0},  {0, 3, 3},  {23, 0, 3}, {9, 3, 0},  {17, 1, 3},
                          {24, 0, 0}, {-1, 1, 1}, {5, 4, 0},  {23, 4, 0}, {23, -1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GetFollowType(c.order, c.position), c.type) << c.order << " " << c.position;
    EXPECT_EQ(FollowCode(24), 123);
    EXPECT_EQ(FollowCode(-1), 123);
    EXPECT_EQ(FollowCode(9), 1230);
}

TEST(AdvFollow, TheOrdersAreThePermutationsInLexicographicOrder)
{
    std::array<int, 4> permutation{0, 1, 2, 3};
    for (int order = 0; order < AdvFollowCount; ++order) {
        EXPECT_EQ(Turns(order), permutation) << order;
        // After the last permutation this wraps round to the first, which is no longer compared.
        std::next_permutation(permutation.begin(), permutation.end());
    }
}

TEST(AdvFollow, MovingATypeTakesItOutAndPutsItInAtTheTarget)
{
    EXPECT_EQ(MoveFollow(0, 0, 3), 9);
    // Runs through all 24 x 4 x 4 = 384 moves, including those with from equal to to.
    for (int order = 0; order < AdvFollowCount; ++order)
        for (int from = 0; from < 4; ++from)
            for (int to = 0; to < 4; ++to) {
                std::array<int, 4> turns = Turns(order);
                const int moved = turns[static_cast<size_t>(from)];
                std::array<int, 3> rest{};
                std::copy_if(turns.begin(), turns.end(), rest.begin(),
                             [&](int type) { return type != moved; });
                std::array<int, 4> expected{};
                // The moved type takes turn "to" and the other three fill the remaining turns in
                // their old sequence; r advances only when one of them is used. Order 0 from 0 to
                // 3 leaves 1, 2, 3 and expects 1, 2, 3, 0.
                for (int i = 0, r = 0; i < 4; ++i)
                    expected[static_cast<size_t>(i)] =
                        i == to ? moved : rest[static_cast<size_t>(r++)];
                EXPECT_EQ(Turns(MoveFollow(order, from, to)), expected)
                    << order << " " << from << "->" << to;
            }
}

TEST(AdvFollow, WithoutLanguageTextsTheFollowTextIsThreeHyphens)
{
    EXPECT_EQ(FollowToText(7, true), "---");
    EXPECT_EQ(GetAdvTypeFullName(2), "");
}

TEST(AdvFollow, ColoursComeFromZmIniOnceWithTheirDefaults)
{
    TempFolder folder;
    SetTableFolders({folder.path().string(), folder.path().string()});
    {
        TIniFile ini(folder.path() / "ZM.ini");
        ini.WriteInteger("AdvBlockColor", "Type2", 0x123456);
    }
    // An earlier test in the same process may already have loaded colours; without this the new
    // file would not be read.
    ForgetAdvTypeColors();
    EXPECT_EQ(GetAdvTypeColor(4), clBtnFace) << "colours are loaded on that first call too";
    EXPECT_EQ(GetAdvTypeColor(0), 0xE0E0FF);
    EXPECT_EQ(GetAdvTypeColor(2), 0x123456);
    EXPECT_EQ(GetAdvTypeColor(-1), clBtnFace);
    TIniFile(folder.path() / "ZM.ini").WriteInteger("AdvBlockColor", "Type2", 0x654321);
    EXPECT_EQ(GetAdvTypeColor(2), 0x123456) << "not read again while the program runs";
    SaveAdvTypeColors();
    // The file was written with Type2 alone, so finding Type3 shows that saving stores the
    // defaults of the other types too.
    EXPECT_EQ(TIniFile(folder.path() / "ZM.ini").ReadInteger("AdvBlockColor", "Type3", 0),
              0xFF8080);
    // Leaves neither the colours nor the path of the temporary folder behind for later tests.
    ForgetAdvTypeColors();
    SetTableFolders({});
}

}  // namespace
