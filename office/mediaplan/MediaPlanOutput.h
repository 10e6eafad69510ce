#pragma once

// "Медиаплан в файл": the media plan grid as shown (loaded period, loaded rows, the numbers and
// colours of the current view) with the order's data, written as a page through the report
// services, optionally without empty days or times, and with the legend of the order's spots.

#include <string>
#include <vector>

#include "office/mediaplan/MediaPlan.h"
#include "office/mediaplan/MediaPlanView.h"
#include "platform/ui/Graphics.h"

class TAccount;

// Empty removal ("Вид выводимого медиаплана").
enum TMediaPlanEmpty : int { meNone, meDays, meTimes, meBoth };
// Time format of spot lengths ("Формат времени роликов в медиаплане").
enum TMediaPlanTimeFormat : int { mtfHours, mtfMinutes, mtfSeconds };
// Output kind ("Вывод медиаплана"): the report type used.
enum TMediaPlanKind : int { mkMediaPlan, mkAirCertificate };

// The choices kept in the station's settings (section "MediaPlan").
struct TMediaPlanOutSettings {
    int ModeOutPlan = meNone;
    int FormatOut = mtfHours;
    bool CalcSize = false;
    bool ShowCash = false;
    bool operator==(const TMediaPlanOutSettings&) const = default;
};
// Stored integers outside the items select the first item.
TMediaPlanOutSettings ReadMediaPlanOutSettings();
void WriteMediaPlanOutSettings(const TMediaPlanOutSettings& settings);

// What one output is made with.
struct TMediaPlanOutOptions {
    int Empty = meNone;
    int TimeFormat = mtfHours;
    int Kind = mkMediaPlan;
    bool CalcSize = false;
    bool WithCosts = false;
    bool operator==(const TMediaPlanOutOptions&) const = default;
};

// The grid as the window shows it, without the window.
struct TMediaSheetCell {
    std::string Text;
    TColor Color = PlanColors::White;
    bool Exists = false;
};
struct TMediaSheet {
    TDateTime Start = 0;
    std::vector<std::string> Times;                   // per row, "hh:mm"
    std::vector<TColor> TimeColors;                   // per row
    std::vector<int> DayTotals;                       // per day
    std::vector<std::vector<TMediaSheetCell>> Cells;  // [row][day]
    int Days() const { return static_cast<int>(DayTotals.size()); }
    int Rows() const { return static_cast<int>(Times.size()); }
};
TMediaSheet BuildMediaSheet(const TAdvMediaPlan& plan, const TMediaPlanView& view, int viewMode);

// The day columns and time rows kept: empty ones (no text in any block cell) removed by the
// option.
struct TMediaKept {
    std::vector<int> Days;
    std::vector<int> Rows;
};
TMediaKept KeptByText(const TMediaSheet& sheet, int empty);

// A run of kept day columns written as one table: `Width` day columns, the ones past `Count`
// left blank.
struct TMediaSegment {
    int First = 0;  // index into the kept days
    int Count = 0;
    int Width = 0;
    bool operator==(const TMediaSegment&) const = default;
};
// A segment is as wide as the month of its first day has days; the last one is padded to
// that width; a single segment is as wide as the kept grid.
std::vector<TMediaSegment> MediaSegments(const TMediaSheet& sheet, const std::vector<int>& days);

// Lengths as the options print them.
std::string MediaSpotLengthText(double seconds, int timeFormat);
std::string MediaSpotTotalText(double seconds, int timeFormat);  // count × length in the legend
std::string MediaTotalTimeText(double seconds, int timeFormat);  // the legend's total

// One line of the legend: a spot of the order with its outputs over the loaded period.
struct TMediaLegendRow {
    std::string Name;
    std::string Mode;
    double Length = 0;  // seconds, to a tenth
    int Count = 0;
    std::string Cash;  // with costs only
};
// The current spot is restored afterwards.
std::vector<TMediaLegendRow> MediaLegend(TAdvMediaPlan& plan, const TMediaPlanView& view,
                                         const TAccount* account,
                                         const TMediaPlanOutOptions& options);

// The page variables of the grid ("Table", "Table_Border") and of the legend.
void HtmlMediaGrid(const TMediaSheet& sheet, int empty);
void HtmlMediaLegend(const std::vector<TMediaLegendRow>& legend, const TAccount* account,
                     const TMediaPlanOutOptions& options);

// What the view shows, as the page's "Type" says it.
std::string MediaPlanTypeText(int viewMode, const TAdvRollRec* current);

// Writes the page (report type "MediaPlan" or "Air_Certificate") of the grid in the view mode
// and the view's number mode, and opens its window; false when it was not made.
bool MakeMediaPlanOutput(TAdvMediaPlan& plan, const TMediaPlanView& view, int viewMode,
                         const TAccount* account, const TMediaPlanOutOptions& options);
