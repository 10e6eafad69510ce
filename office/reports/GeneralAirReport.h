#pragma once

// The general air report: day by day, what the studio logged in a period (starts and exits,
// hours, songs, jingles, minilists, advertising, detector events, beds and effects, liners
// and voice tracks, other events, playback errors), narrowed by a day window and by ten
// groups of row kinds. One table a day, as an HTML page or a workbook.

#include <array>
#include <functional>
#include <string>

#include "office/reports/RepRows.h"
#include "office/reports/ReportGrid.h"

class TGeneralAirReport {
public:
    static constexpr int GroupCount = 10;
    // The group of a row kind: 0 starts and exits, 1 songs, 2 jingles, 3 minilists,
    // 4 advertising blocks, 5 detector samples, 6 beds and effects, 7 liners and voice
    // tracks, 8 other events, 9 playback errors.
    static int GroupOfKind(int kind);
    // The built-in caption of a kind 0..34 (empty for the kinds the studio does not write).
    static std::string DefaultCaption(int kind);

    TGeneralAirReport();

    // Ticked groups; all but the playback errors at first.
    std::array<bool, GroupCount> Groups{};
    // The range and its day window (the times as entered, not reordered).
    TRepRange Range;

    // Captions of the kinds from the language texts.
    void LoadCaptions();
    bool CheckType(int kind) const;
    // The kind text of a row; a kind without a caption shows its number.
    std::string KindText(int kind) const;

    // Reads the rows and hands each day that has rows of ticked kinds to `day` with its
    // grid: rows 0 and 1 free for the day's title and headers, then one row a report row
    // (times with tenths for the workbook). Engine errors reach the caller.
    void Read(bool workbookTimes,
              const std::function<void(TDateTime day, TReportGrid& grid)>& day) const;

    // The variables of the page: Title, the period and one table a day in Table and
    // Table_Border.
    void BuildHtml() const;
    // The day blocks from the named cell "Table" of the open workbook on; the workbook's
    // "Title" and "OutDate" cells filled.
    void BuildWorkbook() const;

    // The report as the user asks for it: the page through the output window or the
    // workbook written and opened. A failure while reading is shown and nothing half-made is
    // handed over; false then.
    bool HTML_GenFileByType() const;
    bool Excel_GenFileByType() const;

private:
    void DayHeader(TReportGrid& grid, TDateTime day) const;
    void DayProgress(TDateTime day) const;

    std::array<std::string, kLastCaptionedReportCode + 1> captions_;
    std::string errorCaption_;
};
