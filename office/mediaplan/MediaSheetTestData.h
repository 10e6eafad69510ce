#pragma once

// Test helper of the media plan outputs: a grid as shown, of `days` days from `start`, with
// one block row per cell list (times 10:00, 11:00 ...); a cell holds its text and colour and
// has a block unless its text is "-".

#include <string>
#include <vector>

#include <QDate>

#include "office/mediaplan/MediaPlanOutput.h"
#include "office/shell/OfficeTDate.h"

struct TSheetCellSpec {
    std::string text;
    TColor color = PlanColors::White;
};

inline TMediaSheet TestMediaSheet(QDate start, int days,
                                  const std::vector<std::vector<TSheetCellSpec>>& rows)
{
    TMediaSheet sheet;
    sheet.Start = FromQDate(start);
    sheet.DayTotals.assign(static_cast<size_t>(days), 0);
    for (size_t r = 0; r < rows.size(); ++r) {
        sheet.Times.push_back("1" + std::to_string(r) + ":00");
        sheet.TimeColors.push_back(PlanColors::White);
        auto& cells = sheet.Cells.emplace_back(static_cast<size_t>(days));
        for (size_t d = 0; d < rows[r].size(); ++d)
            if (rows[r][d].text != "-")
                cells[d] = {rows[r][d].text, rows[r][d].color, true};
    }
    return sheet;
}
