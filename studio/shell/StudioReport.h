#pragma once

// The report writer: every element the studio starts and every notable event becomes a row
// of the month's report table "Rep_YYMM.db" in the reports folder, which the office's
// reports read. Rows are queued at once and written by the main tick, so playout never
// waits for the database.
//
// A row leaves the queue only once it is written: into the table, or, when the table cannot
// be written (locked by another workplace, no access, disk full, damaged), into the text file
// beside it ("Rep_YYMM.TXT"). Rows that can go nowhere stay queued (up to ReportQueueLimit)
// and the tick tries again every ReportRetryMs; those still queued when the writer goes (the
// program's end) are kept in ReportKeptFolder and the end tells how many. The ticks bring the
// rows of every month's text file and of the kept files into the tables, each row into the
// table of its own month and each once, a batch a tick, so the office's reports see them; a
// text file is shared with the station's other studios, which may append to it meanwhile (see
// StudioReportText.h). A
// month's table that the studio had and that is gone (moved or deleted) is not made again
// empty while the studio runs: its rows go to the text file until it is back. Every failure
// is told once through ReportErrorSink, with what became of the rows and why.

#include <cstdint>
#include <deque>
#include <filesystem>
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

// Makes the writer and finds the text files whose rows the ticks bring into the tables.
void CreateReportWriter();
// Writes the rows still queued; those that can go nowhere are kept in ReportKeptFolder for
// the next start, and how many is told (or how many were lost when even that failed).
void FreeReportWriter();
bool ReportWriterExists();
// The program's version as the start row gives it, in the words of its windows
// ("Версия 1.0.0, сборка 0").
void SetReportVersionText(const std::string& text);

// Rows kept while they can be written nowhere (weeks of air); rows beyond are lost and told.
inline constexpr size_t ReportQueueLimit = 20000;
// Rows one tick writes at most, the queue's and the text files' together, so that a long
// queue or a long text file is written over several ticks: fewer where they would hold the table
// longer than the tick may (TickWriteHoldMs, a slow disk).
inline constexpr size_t ReportRowsPerFlush = 500;
// After a failed write the tick tries again this much later (program clock, ms).
inline constexpr uint64_t ReportRetryMs = 10000;

void ReportEvent(uint8_t code, TMediaFileRec& element);
void ReportPlayedElement(TMediaFileRec& element);
void ReportTextEvent(uint8_t code, const std::string& title, const std::string& artist);
// Writes the queue and tells a failure. With `skip` (the main tick) one batch of rows is
// written and the rest of the tick's rows are brought in from the text files; nothing happens
// while a flush is already running, and neither is tried again before a failure's retry is
// due. Without it (the program's end) the whole queue that can be written is, batch after
// batch. Every batch holds its table no longer than a tick's writes may.
void FlushReports(bool skip);
// One line of the fall-back file beside the table; false when the file cannot be written.
bool WriteReportFallback(const std::string& tableName, const TReportRecord& record);
// A line of the fall-back file read back; nullopt for a line that is not one.
std::optional<TReportRecord> ParseReportFallbackLine(std::string_view line);
// The fall-back file of a table: its name with ".TXT" in place of ".db".
std::string ReportFallbackName(const std::string& tableName);
// Where the rows that could go nowhere at the program's end are kept, a text file a month as
// beside the tables: in the user's own data folder, which a full or unwritable reports folder
// does not take with it, below the reports folder's own path, so that the rows go back to the
// tables of the station they came from.
std::filesystem::path ReportKeptFolder();

// The rows of the report table from the moment `from` to the end of its day, in time order:
// date, time, code, title and artist. Empty when there is no table or it cannot be read (the
// monitor is told why).
std::vector<TReportRecord> ReadReportRows(TDateTime from);

bool EnsureReportTable(int number, bool create, TDateTime date);

// The rows waiting to be written (tests and the monitor look at them).
const std::deque<TReportRecord>& ReportQueue();
// The longest a statement of the writer held a month's table in this run (ms of the program's
// clock), to set beside the office's wait for a table.
uint64_t ReportLongestHoldMs();
// How many rows of the month tables the writer read in this run to learn the moments their days
// take and the rows they hold, to set beside the rows it wrote.
uint64_t ReportTableRowsRead();

// Where the writer tells a failure (the text names the table, the cause and what became of
// the rows); unset: only the work monitor hears of it.
extern std::function<void(const std::string& text)> ReportErrorSink;
// Tells the writer's failures to the program's error report (shown and logged as every other
// error); nullptr: to nobody.
void SendReportErrorsTo(TErrorReport* report);
