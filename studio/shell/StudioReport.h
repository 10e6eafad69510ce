#pragma once

// The report writer: every element the studio starts and every notable event becomes a row
// of the month's report table "Rep_YYMM.db" in the reports folder, which the office's
// reports read. Rows are queued at once and written by the main tick, so playout never
// waits for the database.
//
// A row leaves the queue only once it is written: into the table, or, when the table cannot
// be written (locked by another workplace, no access, disk full, damaged), into the text file
// beside it ("Rep_YYMM.TXT"). Rows that can go nowhere stay queued (up to ReportQueueLimit)
// and the tick tries again every ReportRetryMs. The text file's rows are brought into the
// table by the first write that reaches it again, so the office's reports see them. A month's
// table that the studio had and that is gone (moved or deleted) is not made again empty while
// the studio runs: its rows go to the text file until it is back. Every failure is told once
// through ReportErrorSink, with what became of the rows and why.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "shared/media/MediaFileRec.h"
#include "shared/station/ReportCodes.h"

class TErrorReport;

struct TReportRecord {
    TDateTime Date = 0;
    TDateTime Time = 0;
    uint8_t Code = 0;
    std::string Title, Artist, Album, Category, Style, Mood, Sex, Language;
    double Size = 0;  // playable length, seconds
};

// The code a played element of that kind is reported under; -1 for kinds that are not.
int ReportCodeOfKind(uint16_t kind);

void CreateReportWriter();
void FreeReportWriter();
bool ReportWriterExists();
// The program's version text for the start row ("1.0.0.0").
void SetReportVersionText(const std::string& text);

// Rows kept while they can be written nowhere (weeks of air); rows beyond are lost and told.
inline constexpr size_t ReportQueueLimit = 20000;
// Rows one flush writes at most, so that a long queue is written over several ticks.
inline constexpr size_t ReportRowsPerFlush = 500;
// After a failed write the tick tries again this much later (program clock, ms).
inline constexpr uint64_t ReportRetryMs = 10000;

void ReportEvent(uint8_t code, TMediaFileRec& element);
void ReportPlayedElement(TMediaFileRec& element);
void ReportTextEvent(uint8_t code, const std::string& title, const std::string& artist);
// Writes the queue and tells a failure. With `skip` (the main tick) one batch of rows is
// written, and nothing happens while a flush is already running or before a failed write's
// retry is due; without it (the program's end) the whole queue that can be written is.
void FlushReports(bool skip);
// One line of the fall-back file beside the table; false when the file cannot be written.
bool WriteReportFallback(const std::string& tableName, const TReportRecord& record);
// A line of the fall-back file read back; nullopt for a line that is not one.
std::optional<TReportRecord> ParseReportFallbackLine(std::string_view line);
// The fall-back file of a table: its name with ".TXT" in place of ".db".
std::string ReportFallbackName(const std::string& tableName);

// The rows of the report table from the moment `from` to the end of its day, in time order:
// date, time, code, title and artist. Empty when there is no table or it cannot be read (the
// monitor is told why).
std::vector<TReportRecord> ReadReportRows(TDateTime from);

bool EnsureReportTable(int number, bool create, TDateTime date);

// The rows waiting to be written (tests and the monitor look at them).
const std::deque<TReportRecord>& ReportQueue();

// Where the writer tells a failure (the text names the table, the cause and what became of
// the rows); unset: only the work monitor hears of it.
extern std::function<void(const std::string& text)> ReportErrorSink;
// Tells the writer's failures to the program's error report (shown and logged as every other
// error); nullptr: to nobody.
void SendReportErrorsTo(TErrorReport* report);
