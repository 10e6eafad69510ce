/*
 * Keeps two bounded journals, control points and system messages, in the global StudioMonitor, and
 * refreshes the monitor window when it is open and not paused. System messages can also go to a
 * monthly log file, and failures to the error report as well.
 */
#include "studio/shell/StudioMonitor.h"

#include <fstream>

#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "studio/shell/StudioSettings.h"

TStudioMonitor StudioMonitor;

namespace {

void Record(std::deque<TMonitorEntry>& journal, std::string entry)
{
    // The newest entry is at the front, so the oldest drops off the back.
    journal.push_front({Now(), std::move(entry)});
    if (journal.size() > MonitorJournalSize)
        journal.pop_back();
}

void RefreshWindow()
{
    if (StudioMonitor.Open && !StudioMonitor.Paused && StudioMonitor.Refresh)
        StudioMonitor.Refresh();
}

} // namespace

std::string MonitorEntry(const TMonitorText& text)
{
    return text.Fitted(MonitorEntryChars);
}

void MonitorControlPoint(const std::string& text)
{
    // Keeps up to 255 characters, while the journal entry is cut at a word to its own limit.
    StudioMonitor.CurrentControlPoint = CharLeft(text, 255);
    Record(StudioMonitor.ControlPoints, CutAtWord(text, MonitorEntryChars));
    RefreshWindow();
}

void MonitorSystemMessage(const TMonitorText& text, bool redraw)
{
    // Set before the refresh, so the window already finds the mark.
    if (redraw)
        StudioMonitor.RedrawMark = true;
    Record(StudioMonitor.SystemMessages, MonitorEntry(text));
    RefreshWindow();
    // The front entry is the one just recorded, so log and journal share its time and its fitted
    // text.
    if (StudioSettings.LogFile)
        WriteMonitorLog(StudioMonitor.SystemMessages.front());
}

void MonitorFailure(const std::string& kind, const TMonitorText& text)
{
    MonitorSystemMessage(kind + ": " + text, true);
    // The report gets the whole text, where the journal's may be shortened.
    if (TErrorReport* report = TErrorReport::Current())
        report->LogOnly(TErrorKind{kind, text.Whole()}, "");
}

std::string MonitorLine(std::string_view text)
{
    return OneLineText(text);
}

std::string NewestSystemMessage()
{
    if (StudioMonitor.SystemMessages.empty())
        return {};
    const TMonitorEntry& entry = StudioMonitor.SystemMessages.front();
    return FormatDateTime("dd.mm.yy hh:nn:ss.zzz", entry.Time) + " : " + entry.Text;
}

std::string MonitorLogName(TDateTime time)
{
    // One file a month: an entry of December 2025 goes to Log_2512.log.
    return IncludeBackslash(StudioSettings.Report) + "Log_" + FormatDateTime("yymm", time) + ".log";
}

void WriteMonitorLog(const TMonitorEntry& entry)
{
    // Opened anew for each entry and named by that entry's time, so a new month starts its own
    // file.
    std::ofstream log(ResolveStoredPath(MonitorLogName(entry.Time)), std::ios::app | std::ios::binary);
    if (!log)
        return;
    log << FormatDateTime("dd.mm.yy hh:nn:ss.zzz", entry.Time) << ' ' << entry.Text << "\r\n";
    log.flush();
}

void ClearStudioMonitor()
{
    // Open, Paused and the refresh callback stay as they are.
    StudioMonitor.ControlPoints.clear();
    StudioMonitor.SystemMessages.clear();
    StudioMonitor.CurrentControlPoint.clear();
    StudioMonitor.RedrawMark = false;
}
