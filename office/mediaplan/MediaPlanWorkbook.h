#pragma once

// "Медиаплан в файл" as a workbook: the station's template "MediaPlan" or "Air_Certificate"
// filled at its named cells with the order's data, the grid in month segments and the legend
// of the order's spots. A name the template lacks is skipped.

#include <vector>

#include "office/mediaplan/MediaPlanOutput.h"

// Writes the kept grid at the named cells "PlanDOW", "PlanDate", "PlanTotal" (the header rows)
// and "PlanBlock" (the block rows, rows inserted below it), one month segment below the other;
// days and times are kept by colour.
void ExcelMediaGrid(const TMediaSheet& sheet, int empty);
// Writes the legend from "LegendIndex" down (rows inserted for it) and its totals.
void ExcelMediaLegend(const std::vector<TMediaLegendRow>& legend, const TAccount* account,
                      const TMediaPlanOutOptions& options);
// Deletes the template's legend rows, for a grid that does not show spot numbers.
void ExcelDeleteMediaLegend();

// Fills the template of the output kind and writes the workbook; false when the template is
// missing or the workbook was not written.
bool MakeMediaPlanWorkbook(TAdvMediaPlan& plan, const TMediaPlanView& view, int viewMode,
                           const TAccount* account, const TMediaPlanOutOptions& options);
