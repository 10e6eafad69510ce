#pragma once

// Placement analysis: every candidate the generator judged for a position of the day with
// its penalty total, and every penalty of a candidate with its reason; and the upkeep that
// keeps the records at their positions while the workbench edits the day.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "office/rotation/PlayLister_Types.h"

// The reason text of a penalty code.
std::string UnderStandProtect(int code);

// The chosen total of a position as text; empty when it is 0, when no candidate was accepted
// or when the position has no record.
std::string AnalysisPenaltyText(int hour, int position, const TPlayListerData& data = PlayListerData);
// The item at the position was removed from the day.
void AnalysisDeletePosition(int hour, int position, TPlayListerData& data = PlayListerData);
// An item was placed at the position by hand: inserted there (the later ones moved down) or
// replacing the one there.
void AnalysisSetManual(int hour, int position, bool insert, TPlayListerData& data = PlayListerData);
// An item moved within its hour.
void AnalysisMovePosition(int hour, int from, int to, TPlayListerData& data = PlayListerData);

// What the analysis window shows of one position.
class TAnalyzeView {
public:
    struct Row {
        std::string Number;
        std::string Title;
        std::string Artist;
        std::string Total;
    };
    struct Detail {
        std::string Text;
        std::string Value;
    };

    explicit TAnalyzeView(const TPlayListerData& data = PlayListerData) : data_(data) {}

    // False when the position has no record.
    bool LoadPosition(int hour, int position);
    const std::vector<Row>& Rows() const { return rows_; }
    // The penalties of the candidate in row `row` (0-based), in the order they were found.
    std::vector<Detail> Details(int row) const;
    // The first row from `from` on whose title and artist begin with the texts (trimmed, any
    // letter case; an empty text matches any); -1 when none or when both texts are empty.
    int Find(int from, std::string_view name, std::string_view artist) const;

private:
    const TPlayListerData& data_;
    const TSlotAnalysis* record_ = nullptr;
    std::vector<Row> rows_;
};
