#include "studio/shell/StudioMonitor.h"

#include <fstream>

#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "studio/shell/StudioSettings.h"

TStudioMonitor StudioMonitor;

namespace {

// An entry's text: one longer than MonitorEntryChars characters is cut at a word, "…" ending it.
std::string EntryText(const std::string& text)
{
    // Every character takes a byte at the least: a text of no more bytes fits.
    if (text.size() <= MonitorEntryChars || CharCount(text) <= MonitorEntryChars)
        return text;
    std::string kept = CharLeft(text, MonitorEntryChars - 1);
    if (text[kept.size()] != ' ') {
        const size_t blank = kept.rfind(' ');
        if (blank != std::string::npos && blank > 0)
            kept.erase(blank);
    }
    return TrimRight(kept) + "…";
}

void Record(std::deque<TMonitorEntry>& journal, const std::string& text)
{
    journal.push_front({Now(), EntryText(text)});
    if (journal.size() > MonitorJournalSize)
        journal.pop_back();
}

void RefreshWindow()
{
    if (StudioMonitor.Open && !StudioMonitor.Paused && StudioMonitor.Refresh)
        StudioMonitor.Refresh();
}

} // namespace

void MonitorControlPoint(const std::string& text)
{
    StudioMonitor.CurrentControlPoint = CharLeft(text, 255);
    Record(StudioMonitor.ControlPoints, text);
    RefreshWindow();
}

void MonitorSystemMessage(const std::string& text, bool redraw)
{
    if (redraw)
        StudioMonitor.RedrawMark = true;
    // A message may carry an error's own text, which can hold line breaks; messages are rare,
    // so the check costs the tick nothing, and the log keeps one line an entry.
    Record(StudioMonitor.SystemMessages,
           text.find_first_of("\r\n") == std::string::npos ? text : MonitorLine(text));
    RefreshWindow();
    if (StudioSettings.LogFile)
        WriteMonitorLog(StudioMonitor.SystemMessages.front());
}

std::string MonitorLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    bool breaking = false;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            breaking = true;
            continue;
        }
        if (breaking && !line.empty() && line.back() != ' ' && c != ' ')
            line += ' ';
        breaking = false;
        line += c;
    }
    return line;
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
    return IncludeBackslash(StudioSettings.Report) + "Log_" + FormatDateTime("yymm", time) + ".log";
}

void WriteMonitorLog(const TMonitorEntry& entry)
{
    std::ofstream log(ResolveStoredPath(MonitorLogName(entry.Time)), std::ios::app | std::ios::binary);
    if (!log)
        return;
    log << FormatDateTime("dd.mm.yy hh:nn:ss.zzz", entry.Time) << ' ' << entry.Text << "\r\n";
    log.flush();
}

void ClearStudioMonitor()
{
    StudioMonitor.ControlPoints.clear();
    StudioMonitor.SystemMessages.clear();
    StudioMonitor.CurrentControlPoint.clear();
    StudioMonitor.RedrawMark = false;
}
