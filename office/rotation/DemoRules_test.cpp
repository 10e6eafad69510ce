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
    ASSERT_EQ(MakeDemoRules(bases, music, 1.0), "");
    EXPECT_TRUE(std::filesystem::exists(music / "DEMO01.OGG"));
    EXPECT_EQ(RuleStation::Rows(rtBaseSong, "FName").size(), 9u);
    EXPECT_EQ(RuleStation::Rows(rtWeekAir, "FPattern").size(), 7u);
    EXPECT_TRUE(MakeDayPlayList(kDemoDayTemplate, false, false, EncodeDate(2026, 3, 16), nullptr));
    EXPECT_EQ(RuleStation::Rows(rtEditList, "FName").size(), 24u * 8u);

    const auto before = RuleStation::Dump(rtUseStyle);
    ASSERT_EQ(MakeDemoRules(bases, music, 1.0), "");
    EXPECT_EQ(RuleStation::Dump(rtUseStyle), before);
    EXPECT_EQ(RuleStation::Rows(rtBaseSong, "FName").size(), 9u);
}

}  // namespace
