#pragma once

// The authors' rights reports: the works used on air (music and fill-up plays) with their
// authors from the catalogue, grouped per work for the Russian society (sorted by title, with
// totals) and the Ukrainian agency (numbered, catalogue order), or every play in air order
// by day and hour. The source is written whole (older reports cut it to 32 characters).

#include <string>

#include "office/reports/RepRows.h"
#include "office/reports/ReportGrid.h"
#include "office/reports/SongCatalogue.h"

enum TRightsReport : int { rrGroupRao, rrGroupDaasp, rrDetail };

class TRightsReports {
public:
    TRepRange Range;

    // The filling steps; the catalogue must be loaded first (Load).
    void Load();
    void Common_GenFileRAO();
    void Common_GenFileRAOGroup(int mode);

    bool GenFileRAO(int report);

    const TReportGrid& Grid() const { return grid_; }
    int TotalCount() const { return totalCount_; }
    double TotalTime() const { return totalTime_; }

private:
    void ReadPlays(const std::function<void(const TRepRow&)>& row) const;
    void BuildWorkbook(int report);
    void BuildHtml(int report);
    void Fill(int report);

    TSongCatalogue catalogue_;
    TReportGrid grid_;
    int totalCount_ = 0;
    double totalTime_ = 0;
};
