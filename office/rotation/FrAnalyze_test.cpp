/*
 * Checks the placement records of a generated day: the penalty text of a position, the renumbering
 * of records when positions are deleted, moved or set by hand, the view of judged candidates, and
 * the texts of penalty codes. The data is built in memory, and the upkeep test gives each record
 * its own best total, so a record can be followed while its position changes.
 */
#include "office/rotation/FrAnalyze.h"

#include <gtest/gtest.h>

namespace {

// A judged candidate: its title/artist index, total and penalties.
struct Judged {
    int32_t titleArtist = -1;
    int32_t total = 0;
    std::vector<TPenaltyEntry> penalties;
};

TSlotAnalysis Record(int hour, int position, int32_t best,
                     const std::vector<Judged>& candidates = {})
{
    TSlotAnalysis r;
    r.Hour = static_cast<uint8_t>(hour);
    r.Position = static_cast<int16_t>(position);
    r.BestTotal = best;
    for (const Judged& c : candidates) {
        // AddPenalty names no candidate, so a candidate's penalties go in right after it and
        // before the next one.
        r.AddCandidate(c.titleArtist).Total = c.total;
        for (const TPenaltyEntry& e : c.penalties)
            r.AddPenalty(e.Code, e.Value);
    }
    return r;
}

// The positions of hour 10's records, by their best totals (which name them here).
std::vector<std::pair<int, int>> Hour10(const TPlayListerData& data)
{
    std::vector<std::pair<int, int>> out;
    for (const TSlotAnalysis& r : data.Analysis)
        if (r.Hour == 10)
            out.emplace_back(r.BestTotal, r.Position);
    // Sorted by total, so the comparisons do not depend on the order in which the records are
    // stored.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PlacementAnalysis, PenaltyTextShowsOnlyAPositiveChosenTotal)
{
    TPlayListerData data;
    data.Analysis = {Record(1, 0, 12), Record(1, 1, 0), Record(1, 2, -1)};
    EXPECT_EQ(AnalysisPenaltyText(1, 0, data), "12");
    EXPECT_EQ(AnalysisPenaltyText(1, 1, data), "");
    EXPECT_EQ(AnalysisPenaltyText(1, 2, data), "");
    EXPECT_EQ(AnalysisPenaltyText(1, 3, data), "");
}

TEST(PlacementAnalysis, UpkeepFollowsDeletesInsertsAndMoves)
{
    TPlayListerData data;
    for (int p = 0; p < 5; ++p)
        data.Analysis.push_back(Record(10, p, 100 + p));
    data.Analysis.push_back(Record(11, 3, 7));
    // Record 103 goes with its position and 104 closes up from 4 to 3.
    AnalysisDeletePosition(10, 3, data);
    EXPECT_EQ(Hour10(data), (std::vector<std::pair<int, int>>{{100, 0}, {101, 1}, {102, 2}, {104, 3}}));
    AnalysisMovePosition(10, 0, 2, data);
    EXPECT_EQ(Hour10(data), (std::vector<std::pair<int, int>>{{100, 2}, {101, 0}, {102, 1}, {104, 3}}));
    // The other direction: 104 goes from 3 to 0 and the records at 0, 1 and 2 each move down by
    // one.
    AnalysisMovePosition(10, 3, 0, data);
    EXPECT_EQ(Hour10(data), (std::vector<std::pair<int, int>>{{100, 3}, {101, 1}, {102, 2}, {104, 0}}));
    // With true a new record of total 0 is inserted, so 104 moves from 0 to 1 and the rest follow.
    AnalysisSetManual(10, 0, true, data);
    EXPECT_EQ(Hour10(data), (std::vector<std::pair<int, int>>{{0, 0}, {100, 4}, {101, 2}, {102, 3}, {104, 1}}));
    // With false the record at the position is replaced: 101 at 2 gives way to a total of 0 and no
    // other record moves.
    AnalysisSetManual(10, 2, false, data);
    EXPECT_EQ(Hour10(data), (std::vector<std::pair<int, int>>{{0, 0}, {0, 2}, {100, 4}, {102, 3}, {104, 1}}));
    // Other hours are untouched.
    EXPECT_EQ(std::find_if(data.Analysis.begin(), data.Analysis.end(), [](const TSlotAnalysis& r) { return r.Hour == 11; })
                  ->Position,
              3);
    TAnalyzeView view(data);
    ASSERT_TRUE(view.LoadPosition(10, 0));
    ASSERT_EQ(view.Rows().size(), 1u);
    EXPECT_EQ(view.Rows()[0].Total, "Вручную");
    EXPECT_TRUE(view.Details(0).empty());
}

TEST(PlacementAnalysis, ViewListsCandidatesAndTheirPenalties)
{
    TPlayListerData data;
    data.TitleArtists = {{"Ветер", "Ann"}, {"Вечер", "Bob"}, {"Sun", "Cid"}};
    const Judged refused{0, 7, {{kPenaltyDayPart, 7}}};
    const Judged clean{1, 0, {}};
    // The total is the sum of the penalties, 6 + 3 = 9.
    const Judged other{2, 9, {{0, 6}, {11, 3}}};
    data.Analysis = {Record(5, 1, 0, {refused, clean, other})};
    TAnalyzeView view(data);
    EXPECT_FALSE(view.LoadPosition(5, 0));
    ASSERT_TRUE(view.LoadPosition(5, 1));
    ASSERT_EQ(view.Rows().size(), 3u);
    EXPECT_EQ(view.Rows()[0].Title, "Ветер");
    EXPECT_EQ(view.Rows()[2].Total, "9");
    ASSERT_EQ(view.Details(0).size(), 1u);
    EXPECT_EQ(view.Details(0)[0].Text, "Выход не разрешен");
    EXPECT_EQ(view.Details(0)[0].Value, "7");
    EXPECT_TRUE(view.Details(1).empty());
    EXPECT_EQ(view.Details(2)[1].Text, "Песня в этот день недели");
    // Two letters in any case find the first title that begins with them; "Дальше" the next.
    EXPECT_EQ(view.Find(0, " ве", ""), 0);
    // The search includes its starting row and does not wrap: from row 2 no title with these
    // letters is left.
    EXPECT_EQ(view.Find(1, "ве", ""), 1);
    EXPECT_EQ(view.Find(2, "ве", ""), -1);
    EXPECT_EQ(view.Find(0, "", "ci"), 2);
    EXPECT_EQ(view.Find(0, "", ""), -1);
}

TEST(PlacementAnalysis, EveryCodeHasItsText)
{
    EXPECT_EQ(UnderStandProtect(9), "Песня в соседние часы");
    EXPECT_EQ(UnderStandProtect(25), "Разные темпы");
    EXPECT_EQ(UnderStandProtect(kPenaltyRotationHours), "Коэффициент ротации");
    EXPECT_EQ(UnderStandProtect(15), "Поставлен вручную");
}

}  // namespace
