#pragma once

// The lists of the song catalogue: every song with its card, the songs played in the
// range with their play count and last play, and the songs not played in the range.

#include <string>
#include <vector>

#include "office/reports/RepRows.h"
#include "office/reports/ReportGrid.h"
#include "office/reports/SongCatalogue.h"

enum TSongListKind : int { slAll, slPlayed, slNotPlayed };

class TSongLists {
public:
    TRepRange Range;

    // Reads the catalogue and, for the played and not played lists, counts the plays.
    void Load(int kind);
    // The grid of the list, its title and the column weights.
    void Fill(int kind);
    static std::string Title(int kind);
    // Weights as per-cent widths of the page: weight × 100 / sum, fraction dropped.
    static std::vector<std::string> Widths(const std::vector<int>& weights);

    bool GenFileAllSongs(int kind);

    const TReportGrid& Grid() const { return grid_; }
    const std::vector<int>& Weights() const { return weights_; }
    const TSongCatalogue& Catalogue() const { return catalogue_; }

private:
    void BuildWorkbook(int kind) const;
    void BuildHtml(int kind) const;

    TSongCatalogue catalogue_;
    TReportGrid grid_;
    std::vector<int> weights_;
};
