/*
 * Checks both reports by their numbers and by the exact cell texts, first on an hour built in
 * memory and then on a day stored in a test station.
 */
#include "office/dayedit/fPlayList_Sumarry.h"

#include <gtest/gtest.h>

#include "office/dayedit/DayEditTestStation.h"

namespace {

const TDateTime kDay = EncodeDate(2026, 3, 16);

TEST(HourSummary, MusicOnlyMergedByExactText)
{
    auto song = [](const char* style, double length) {
        TMediaFileRec e = DayEditStation::Element({"\\S.MP3", "A", length});
        e.Style = style;
        e.Category = "Hits";
        return e;
    };
    std::vector<TMediaFileRec> hour = {song("rock", 100), song("Pop", 200), song("Rock", 60), song("rock", 40),
                                       DayEditStation::Element({"\\J.WAV", "", 500, etJingle})};
    const auto dims = CalculateHourSummary(hour);
    EXPECT_EQ(dims[0].Name, "Категория");
    ASSERT_EQ(dims[0].Entries.size(), 1u);
    EXPECT_EQ(dims[0].Count, 4) << "the jingle is not counted";
    EXPECT_DOUBLE_EQ(dims[0].Seconds, 400);
    const auto& styles = dims[1].Entries;
    ASSERT_EQ(styles.size(), 3u) << "two styles differing in case stay two rows";
    EXPECT_EQ(styles[0].Text, "Pop");
    EXPECT_EQ(styles[1].Text, "Rock");
    EXPECT_EQ(styles[2].Text, "rock");
    EXPECT_EQ(styles[2].Count, 2);
    const auto rows = HourSummaryRows(dims[1]);
    ASSERT_EQ(rows.size(), 4u);
    // "Pop" is 1 of 4 songs but 200 of 400 seconds, so its two shares differ.
    EXPECT_EQ(rows[0][3], "25.00%");
    EXPECT_EQ(rows[0][4], "50.00%");
    // The two "rock" songs play 100 + 40 = 140 seconds.
    EXPECT_EQ(rows[2][2], "00:02:20.0");
    EXPECT_EQ(rows.back()[1], "4");
    EXPECT_EQ(rows.back()[3], "");
}

TEST(LanguageQuota, WindowsAndTheNinetySecondLimit)
{
    DayEditStation station;
    auto add = [&](int hour, const char* language, double length, double mixOut = 0) {
        TMediaFileRec e = DayEditStation::Element({"\\S.MP3", "A", length, etMusic, 0, mixOut});
        e.Language = language;
        TPListDay::RecordHour(hour, {e}, kDay);
    };
    // A day without rows gives one blank row, not a totals row of zeros.
    EXPECT_EQ(LanguageQuotaRows(CalculateLanguageQuota(kDay)), (std::vector<std::array<std::string, 4>>{{"", "", "", ""}}));
    add(8, "UKR", 180);
    add(14, "UKR", 180);
    add(16, "ENG", 95, 5);   // exactly 90 s counts
    add(17, "ENG", 95.1, 5.2);  // 89.9 s does not
    add(22, "ENG", 200);
    // Four of the five songs count, so each is worth 25%. Hours 14 and 22 lie in neither window,
    // which is why each language has 50% for the day but 25% in one window.
    const auto rows = LanguageQuotaRows(CalculateLanguageQuota(kDay));
    ASSERT_EQ(rows.size(), 3u);
    // ENG comes first because the rows are sorted by language, though UKR was added before it.
    EXPECT_EQ(rows[0], (std::array<std::string, 4>{"ENG", "50.0%  |  2", " 0.0%  |  0", "25.0%  |  1"}));
    EXPECT_EQ(rows[1], (std::array<std::string, 4>{"UKR", "50.0%  |  2", "25.0%  |  1", " 0.0%  |  0"}));
    EXPECT_EQ(rows[2], (std::array<std::string, 4>{"* Всього *", "100%  |  4", "25.0%  | 1", "25.0%  | 1"}));
}

}  // namespace
