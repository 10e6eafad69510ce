#pragma once

// The block plan of the loaded media plan: day by day and block by block what each
// advertising block will hold (its minilists, stings, spots in playing order, filler, fill-up,
// and optionally the spots' total and the time left or exceeded), with a summary of the spots,
// written as a page or a workbook from the template "PlanBlocks".

#include <cstdint>
#include <string>
#include <vector>

#include "office/mediaplan/MediaPlan.h"
#include "office/reports/ReportGrid.h"
#include "platform/ui/Graphics.h"

// Options of the report, kept in the station's settings (section "PlanBlocks").
struct TPlanBlocksOptions {
    bool ShowBeats = false;  // stings
    bool ShowRolls = true;   // spots and fillers
    bool Mode = false;       // the calculated length of a spot instead of its air length
    bool ShowMinilist = false;
    bool ShowFree = false;   // the time left or exceeded
    bool ShowTotal = false;  // the spots' total
    bool ShowFreeBlocks = false;
    bool operator==(const TPlanBlocksOptions&) const = default;
};
TPlanBlocksOptions ReadPlanBlocksOptions();
void WritePlanBlocksOptions(const TPlanBlocksOptions& options);

enum TPlanRowKind : uint8_t {
    prDay,
    prEmpty,
    prBlock,
    prMinilist,
    prSpot,
    prStart,
    prEnd,
    prFree,
    prAddShape,
    prTotal,
    prRemain,
    prOver
};

struct TPlanRow {
    TPlanRowKind Kind = prEmpty;
    std::string Caption;
    std::string Main;
    std::string Extra;
    std::string Length;
    TColor Color = clWhite;
};

// One spot of the summary: its length (that of its first row), the summed length, the count.
// The last entry is the total.
struct TPlanSummary {
    std::string Name;
    double Length = 0;
    double Sum = 0;
    int32_t Count = 0;
};

struct TPlanBlocks {
    std::vector<TPlanRow> Rows;
    std::vector<TPlanSummary> Summary;
};

// The rows of the days from..to (within the loaded period) and the summary.
TPlanBlocks BuildPlanBlocks(TAdvMediaPlan& plan, TDateTime from, TDateTime to,
                            const TPlanBlocksOptions& options);
// The plan table and the summary table with their header rows.
TReportGrid PlanBlocksGrid(const TPlanBlocks& blocks);
TReportGrid PlanSummaryGrid(const TPlanBlocks& blocks);

// Checks the period against the loaded one ("ErrDate", "ErrDateW"), then writes the page or
// the workbook by the office's output setting. False when refused or not made.
bool CheckPlanBlocksPeriod(const TAdvMediaPlan& plan, TDateTime from, TDateTime to);
bool MakePlanBlocksReport(TAdvMediaPlan& plan, TDateTime from, TDateTime to,
                          const TPlanBlocksOptions& options);
