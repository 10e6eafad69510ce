#pragma once

// The report writer: every element the studio starts and every notable event becomes a row
// of the month's report table "Rep_YYMM.db" in the reports folder, which the office's
// reports read. Rows are queued at once and written by the main tick, so playout never
// waits for the database; a row that cannot be written goes to a text file beside the
// table ("Rep_YYMM.TXT"), so no row is lost.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "shared/media/MediaFileRec.h"
#include "shared/station/ReportCodes.h"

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

void ReportEvent(uint8_t code, TMediaFileRec& element);
void ReportPlayedElement(TMediaFileRec& element);
void ReportTextEvent(uint8_t code, const std::string& title, const std::string& artist);
// Writes the queue; with `skip`, nothing happens while a flush is already running.
void FlushReports(bool skip);
// The writing itself: false when a row had to go to the fall-back file (or was lost).
bool WriteReportQueue();
// One line of the fall-back file beside the table; false when the file cannot be written.
bool WriteReportFallback(const std::string& tableName, const TReportRecord& record);
// The fall-back file of a table: its name with ".TXT" in place of ".db".
std::string ReportFallbackName(const std::string& tableName);

// The rows of the report table from the moment `from` to the end of its day, in time order:
// date, time, code, title and artist. Empty when there is no table or it cannot be read (the
// monitor is told why).
std::vector<TReportRecord> ReadReportRows(TDateTime from);

bool EnsureReportTable(int number, bool create, TDateTime date);

// The rows waiting to be written (tests and the monitor look at them).
const std::deque<TReportRecord>& ReportQueue();
// Where the writer shows "Error_Record" (the studio's message window); unset: nowhere.
extern std::function<void(const std::string& text)> ReportErrorSink;
