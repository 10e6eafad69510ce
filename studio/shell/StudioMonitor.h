#pragma once

// The work monitor's two journals: the control points the main loops pass (where the studio
// is, or where it failed) and the system messages (starts, exits, peers, alarms, errors).
// While the log-files option is on every system message is also appended to the month's
// monitor log in the reports folder.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"
#include "shared/NamedText.h"

struct TMonitorEntry {
    TDateTime Time = 0;
    std::string Text;
};

inline constexpr size_t MonitorJournalSize = 128;
inline constexpr size_t MonitorEntryChars = 160;

struct TStudioMonitor {
    std::deque<TMonitorEntry> ControlPoints;   // newest first
    std::deque<TMonitorEntry> SystemMessages;  // newest first
    std::string CurrentControlPoint;
    bool RedrawMark = false;
    bool Paused = false;
    bool Open = false;
    // Called to refresh an open, unpaused monitor window.
    std::function<void()> Refresh;
};

extern TStudioMonitor StudioMonitor;

// A system message's text that may carry names of unbounded length (a file's or a table's, as
// the station found it) and causes: its entry keeps the message's own words, what the staff act
// on, and shortens the names and causes as far as the entry's line needs (TNamedText). The whole
// text is for the error log.
using TMonitorText = TNamedText;
// A name in a monitor text, shortened in its middle where the entry needs the room.
inline TMonitorText MonitorName(std::string name)
{
    return NamedPart(std::move(name));
}
// The entry of the monitor: one line of at most MonitorEntryChars characters.
std::string MonitorEntry(const TMonitorText& text);

// An entry is one line of the monitor's grid and of its log, made so where its text is made
// (MonitorLine); a text longer than MonitorEntryChars characters is cut at a word, "…" ending it.
void MonitorControlPoint(const std::string& text);
void MonitorSystemMessage(const TMonitorText& text, bool redraw);
// A failure the staff must be able to trace: "kind: text" as a system message, and the whole
// text, names unshortened, in the error log.
void MonitorFailure(const std::string& kind, const TMonitorText& text);
// A text of several lines (a message also shown in a window, each sentence on its own line) as
// one line of the monitor: its lines joined by a blank.
std::string MonitorLine(std::string_view text);
// "dd.mm.yy hh:nn:ss.zzz : text" of the newest system message; empty when there is none.
std::string NewestSystemMessage();
// The month's log file of a moment: <reports>/Log_yymm.log.
std::string MonitorLogName(TDateTime time);
void WriteMonitorLog(const TMonitorEntry& entry);
// Forgets both journals (a new run, or a test).
void ClearStudioMonitor();
