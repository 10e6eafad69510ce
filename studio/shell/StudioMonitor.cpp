#include "studio/shell/StudioMonitor.h"

#include <fstream>
#include <optional>

#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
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

// A name keeps its first and last character about the "…" at the least.
constexpr size_t NameLeastChars = 3;

// The text of `length` characters shortened to `chars` in its middle: its start and its end
// about a "…".
std::string MiddleShortened(const std::string& text, size_t length, size_t chars)
{
    const size_t kept = chars - 1;
    const size_t tail = kept / 2;
    return CharLeft(text, kept - tail) + "…" + CharCopy(text, length - tail + 1, tail);
}

void Record(std::deque<TMonitorEntry>& journal, std::string entry)
{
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

void TMonitorText::Add(std::string text, bool name)
{
    if (text.empty())
        return;
    if (!name && !parts_.empty() && !parts_.back().Name)
        parts_.back().Text += text;
    else
        parts_.push_back({std::move(text), name});
}

TMonitorText operator+(TMonitorText text, const TMonitorText& more)
{
    for (const TMonitorText::TPart& part : more.parts_)
        text.Add(part.Text, part.Name);
    return text;
}

TMonitorText MonitorName(std::string name)
{
    TMonitorText text;
    text.Add(std::move(name), true);
    return text;
}

std::string TMonitorText::Whole() const
{
    std::string whole;
    for (const TPart& part : parts_)
        whole += part.Text;
    return whole;
}

std::string TMonitorText::Entry() const
{
    // A message may carry an error's own text, or a name, which can hold line breaks; messages
    // are rare, so the check costs the tick nothing, and the log keeps one line an entry.
    // A line break between two parts is a blank, as inside one (MonitorLine).
    const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    std::vector<std::string> texts;
    std::vector<size_t> chars;
    size_t total = 0;
    bool breaking = false;
    bool endsInWord = false;
    for (const TPart& part : parts_) {
        std::string text = part.Text.find_first_of("\r\n") == std::string::npos
                               ? part.Text
                               : MonitorLine(part.Text);
        breaking = breaking || (!part.Text.empty() && isBreak(part.Text.front()));
        if (breaking && endsInWord && !text.empty() && text.front() != ' ')
            text.insert(0, " ");
        if (!text.empty()) {
            breaking = false;
            endsInWord = text.back() != ' ';
        }
        breaking = breaking || (!part.Text.empty() && isBreak(part.Text.back()));
        chars.push_back(CharCount(text));
        total += chars.back();
        texts.push_back(std::move(text));
    }
    // The names give up characters, the longest first, as far as the entry needs.
    std::vector<size_t> kept = chars;
    while (total > MonitorEntryChars) {
        std::optional<size_t> longest;
        for (size_t i = 0; i < parts_.size(); ++i)
            if (parts_[i].Name && kept[i] > NameLeastChars &&
                (!longest || kept[i] > kept[*longest]))
                longest = i;
        if (!longest)
            break;
        --kept[*longest];
        --total;
    }
    std::string line;
    for (size_t i = 0; i < texts.size(); ++i)
        line += kept[i] < chars[i] ? MiddleShortened(texts[i], chars[i], kept[i]) : texts[i];
    return EntryText(line);
}

void MonitorControlPoint(const std::string& text)
{
    StudioMonitor.CurrentControlPoint = CharLeft(text, 255);
    Record(StudioMonitor.ControlPoints, EntryText(text));
    RefreshWindow();
}

void MonitorSystemMessage(const TMonitorText& text, bool redraw)
{
    if (redraw)
        StudioMonitor.RedrawMark = true;
    Record(StudioMonitor.SystemMessages, text.Entry());
    RefreshWindow();
    if (StudioSettings.LogFile)
        WriteMonitorLog(StudioMonitor.SystemMessages.front());
}

void MonitorFailure(const std::string& kind, const TMonitorText& text)
{
    MonitorSystemMessage(kind + ": " + text, true);
    if (TErrorReport* report = TErrorReport::Current())
        report->LogOnly(TErrorKind{kind, text.Whole()}, "");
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
