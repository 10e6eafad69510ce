#pragma once

// The printout of a minilist's air-time plan, as the plan window shows it (hidden hours and
// colours left out): a workbook from the template "MediaPlanList" or an HTML page of the
// report type "MediaPlanList", through the office's report services.

#include "office/minilists/F_IMediaPlan.h"
#include "office/reports/ReportGrid.h"

// The plan's grid: row 0 weekdays, row 1 days of the month, row 2 the current minilist's
// placements a day, then one row a time with "X" where the current minilist plays; column 0
// holds the times.
TReportGrid MediaPlanGrid(const TMediaPlan& plan);

// The workbook; `full` keeps the times where the current minilist has no cell. False when
// nothing was written.
bool MediaPlanWorkbook(const TMediaPlan& plan, bool full);
// The HTML page: fills the report's variables and opens the report window.
bool MediaPlanHtml(const TMediaPlan& plan);
// "Медиаплан в файл": checks the plan, asks what the workbook should hold, and puts the plan
// out by the office's report output setting.
void MediaplanPrint(const TMediaPlan& plan);
