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
#include <vector>

#include "platform/rtl/DateTime.h"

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
// the station found it). Its entry keeps the rest of the text, what the staff act on, and
// shortens the names in their middle, "…" inside them, as far as the entry's line needs; only a
// text still too long then is cut at its end. The whole text is for the error log.
class TMonitorText {
public:
    TMonitorText() = default;
    // Text of the message's own, kept whole (plain strings convert: every message is one).
    TMonitorText(std::string text) { Add(std::move(text), false); }
    TMonitorText(const char* text) : TMonitorText(std::string(text)) {}

    std::string Whole() const;
    // The entry of the monitor: one line of at most MonitorEntryChars characters.
    std::string Entry() const;

    friend TMonitorText operator+(TMonitorText text, const TMonitorText& more);
    friend TMonitorText MonitorName(std::string name);

private:
    struct TPart {
        std::string Text;
        bool Name = false;
    };
    void Add(std::string text, bool name);
    std::vector<TPart> parts_;
};
// A name in a monitor text, shortened in its middle where the entry needs the room.
TMonitorText MonitorName(std::string name);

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
