#pragma once

// The media plan of the presenter texts: what the schedule page shows (the period, the
// weekday, date and total rows, one row per shown time), with the current text's cells
// marked and, when every text is counted, a legend of the shown folder's texts with how
// often each is read. Written as an HTML page or an Excel workbook, both of the report
// "MediaPlanTxt".

#include <string>
#include <vector>

class TTextSchedule;

struct TTextLegendRow {
    std::string Name;
    int Count = 0;
};
// One row per text of the list, counted as the position view counts a text.
std::vector<TTextLegendRow> TextLegend(const TTextSchedule& schedule,
                                       const std::vector<std::string>& names);

// Fills the HTML report's variables of the media plan.
void SetMediaPlanVariables(const TTextSchedule& schedule, const std::vector<std::string>& names);
// Fills the Excel template "MediaPlanTxt" (already open); `full` keeps the times without any
// text, else they are left out.
void FillMediaPlanWorkbook(const TTextSchedule& schedule, const std::vector<std::string>& names,
                           bool full);

// The button "Вывести назначения": "Медиаплан пуст." without a time, else the media plan
// in the office's output form (the workbook after asking whether it is to be full).
void OutMediaPlan(const TTextSchedule& schedule, const std::vector<std::string>& names);
