#pragma once

// "Медиаплан в файл": the media plan grid as shown (loaded period, loaded rows, the numbers and
// colours of the current view) with the order's data, written as a page or a workbook through
// the report services, optionally without empty days or times, and with the legend of the
// order's spots.

#include <string>
#include <vector>

#include "office/mediaplan/MediaPlan.h"
#include "office/mediaplan/MediaPlanView.h"
#include "office/reports/ReportGrid.h"
#include "platform/ui/Graphics.h"

class TAccount;
class TAdvTexts;

// The media plan window's messages the outputs use.
const TAdvTexts& MediaPlanOutputTexts();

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

// The grid's header rows: weekdays, dates, totals.
inline constexpr int MediaHeaderRows = 3;
// The three header texts of a day column: weekday, day of the month, the day's total (empty
// when none).
std::vector<std::string> MediaDayHeader(const TMediaSheet& sheet, int day);
// The view's spot total of the grid.
int MediaSheetTotal(const TMediaSheet& sheet);

// The day columns and time rows kept: empty ones removed by the option. The page takes a
// column or row for empty when no block cell of it has text, the workbook when every block
// cell of it is white or has no block.
struct TMediaKept {
    std::vector<int> Days;
    std::vector<int> Rows;
};
TMediaKept KeptByText(const TMediaSheet& sheet, int empty);
TMediaKept KeptByColour(const TMediaSheet& sheet, int empty);

// A run of kept day columns written as one table: `Count` of them; the page's table is
// `Width` day columns wide, the ones past `Count` left blank.
struct TMediaSegment {
    int First = 0;  // index into the kept days
    int Count = 0;
    int Width = 0;
    bool operator==(const TMediaSegment&) const = default;
};
// Whose month sets a segment's width: its first kept day's (the page), or that of the day it
// begins in the period (the workbook): the period's first day for the first segment, the day
// after the previous segment's last column for the others.
enum TMediaSegmentMonth : int { smFirstKeptDay, smPeriodDay };
// A segment is as wide as that month has days; the last one is padded to that width; a single
// segment is as wide as the kept grid.
std::vector<TMediaSegment> MediaSegments(const TMediaSheet& sheet, const std::vector<int>& days,
                                         TMediaSegmentMonth by = smFirstKeptDay);

// The segment as a grid `width` day columns wide: the caption in the corner, the three day
// header rows above, the kept times left, the block cells' texts; columns past the segment's
// days stay blank.
TReportGrid MediaSegmentGrid(const TMediaSheet& sheet, const TMediaKept& kept,
                             const TMediaSegment& segment, int width, const std::string& caption);

// An amount of the legend's cost column and total ("%9.2f").
std::string MediaMoneyText(TMoney amount);
// Lengths as the options print them.
std::string MediaSpotLengthText(double seconds, int timeFormat);
std::string MediaSpotTotalText(double seconds, int timeFormat);  // count × length in the legend
std::string MediaTotalTimeText(double seconds, int timeFormat);  // the legend's total
// The workbook's legend prints count × length and its total to tenths of a second.
std::string MediaBookSpotTotalText(double seconds, int timeFormat);
std::string MediaBookTotalTimeText(double seconds, int timeFormat);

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
// The legend's totals: outputs, and their time in seconds (count × length summed).
struct TMediaLegendTotals {
    int Count = 0;
    double Seconds = 0;
};
TMediaLegendTotals MediaLegendTotals(const std::vector<TMediaLegendRow>& legend);

// The page variables of the grid ("Table", "Table_Border") and of the legend.
void HtmlMediaGrid(const TMediaSheet& sheet, int empty);
void HtmlMediaLegend(const std::vector<TMediaLegendRow>& legend, const TAccount* account,
                     const TMediaPlanOutOptions& options);

// What the view shows, as the page's "Type" says it.
std::string MediaPlanTypeText(int viewMode, const TAdvRollRec* current);
// The report type, and the workbook template, of the output kind.
std::string MediaPlanReportType(int kind);
// What the grid's numbers are, as the legend's caption says it.
std::string MediaPlanLegendText(const TMediaPlanView& view);
// The loaded period, as the output's date line says it.
std::string MediaPlanPeriodText(const TAdvMediaPlan& plan);

// The days of the order's first and last placement, in the planned blocks and in the
// archive of aired ones, read from the tables as they stand now (the catalogue's may be
// older than the media plan's last change); 0 and 0 without any placement.
struct TPlacementPeriod {
    TDateTime First = 0;
    TDateTime Last = 0;
};
TPlacementPeriod OrderPlacementPeriod(const TAdvOrderRec& order);
// The page's line about the order: client, agent, date and placement period, without what
// is empty.
std::string MediaPlanOrderInfo(const TAdvOrderRec& order);

// Writes the grid in the view mode and the view's number mode, as a page (report type
// "MediaPlan" or "Air_Certificate") opened in its window or, when the office writes its
// reports as workbooks, as a workbook from the template of that name; false when it was not
// made.
bool MakeMediaPlanOutput(TAdvMediaPlan& plan, const TMediaPlanView& view, int viewMode,
                         const TAccount* account, const TMediaPlanOutOptions& options);
