/*
 * Runs MakeDemoRules twice on one station: the first run must give rules from which a full day can
 * be generated, the second must change nothing.
 */
#include <gtest/gtest.h>

#include "office/rotation/DemoRules.h"
#include "office/rotation/RuleTestSupport.h"

namespace {

TEST(DemoRules, ANewStationGetsRulesThatGenerateADayAndAnExistingOneKeepsItsOwn)
{
    RuleStation station;
    // Fresh tables of the catalogue, with its starting rows.
    const auto bases = station.home.path() / "Bases";
    std::filesystem::create_directories(bases);
    const auto music = station.home.path() / "Music";
    // Stands in for the real tone writer and records the length of each tone, in writing order,
    // for the comparison below.
    ShortTones tones;
    ASSERT_EQ(MakeDemoRules(bases, music, tones.Writer()), "");
    EXPECT_TRUE(std::filesystem::exists(music / "DEMO01.OGG"));
    // Three categories of five songs give fifteen files, numbered from 01.
    EXPECT_TRUE(std::filesystem::exists(music / "DEMO15.OGG"));
    // Every song's stored length is the length of its tone.
    const auto songs = RuleStation::Rows(kBaseSongTable, "FTime");
    ASSERT_EQ(songs.size(), tones.seconds.size());
    for (size_t i = 0; i < songs.size(); ++i)
        EXPECT_EQ(songs[i][0], SqlValue(static_cast<int64_t>(tones.seconds[i] * 1000))) << i;
    EXPECT_EQ(RuleStation::Rows(kWeekAirTable, "FPattern").size(), 7u);
    EXPECT_TRUE(MakeDayPlayList(kDemoDayTemplate, false, false, EncodeDate(2026, 3, 16), nullptr));
    // Each of the 24 hours has 15 slots, so 360 rows are expected.
    EXPECT_EQ(RuleStation::Rows(kEditListTable, "FName").size(), 24u * 15u);

    const auto before = RuleStation::Dump(kUseStyleTable);
    // Songs now exist, so this call succeeds without adding rules.
    ASSERT_EQ(MakeDemoRules(bases, music, tones.Writer()), "");
    EXPECT_EQ(RuleStation::Dump(kUseStyleTable), before);
    EXPECT_EQ(RuleStation::Rows(kBaseSongTable, "FName").size(), 15u);
}

}  // namespace
