#pragma once

// The presenter texts of the hours around now without a window: the moments the office
// scheduled in `TextSet` with the names of their text files, the moment due next, the
// countdown cue of the due texts and the loading of one text file into a document.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "shared/RichText.h"

class QTextDocument;

// One scheduled moment and its text files in reading order (only files that exist).
struct TTextTime {
    TDateTime Moment = 0;
    std::vector<std::string> Names;
};

// Reads the moments from now - 4 hours to now + 8 hours, both included. A table that cannot
// be opened throws and leaves `times` untouched; a failure while walking the rows throws and
// keeps the moments read before it.
void ReadTextTimes(const std::string& textSet, const std::filesystem::path& folder, TDateTime now,
                   std::vector<TTextTime>& times);

// The first moment strictly after the reference moment; 0 for none.
TDateTime FirstDueMoment(const std::vector<TTextTime>& times, TDateTime reference);

// What the texts countdown shows: its caption and warning level 0..3.
struct TTextsCue {
    std::string Caption;
    int Warning = 0;
};
TTextsCue TextsCue(bool anyTimes, TDateTime due, TDateTime now);

// A moment as the time grid shows it: "hh:nn", the due one between "> " and " <".
std::string TimeRowText(TDateTime moment, bool due);

// Reads a presenter text: ".TXT" (any letter case) as plain text in code page 1251 or UTF-8,
// unless its first line begins with "{\rtf1"; any other extension as rich text. `Error` is
// empty on success, else why the text cannot be shown (missing, unreadable, beyond the
// limits of a text, or in a code page the studio does not read, such as UTF-16), and there
// are no runs. Needs no document: the panel reads off the window's thread.
struct TPresenterText {
    TTextRuns Runs;
    std::string Error;
};
TPresenterText ReadPresenterText(const std::filesystem::path& file, int defaultHalfPoints);

// Saves the document back: ".TXT" as plain lines, anything else as rich text. Empty on
// success, else the reason.
std::string SavePresenterText(const std::filesystem::path& file, const QTextDocument& document);

// The editor's font size stepped by the zoom buttons: up by 2 unless 26 or more, down by 2
// unless 8 or less.
int EditorZoomedSize(int size, bool up);
// A size typed or chosen for the selection; 0 when it is not a number of 6 or more.
int FormatSizeOfText(const std::string& text);

// The whole window of the schedule the texts panel keeps: the moments read, the reference
// moment (texts at or before it are done), the due moment and when to read again.
class TTextTimes {
public:
    explicit TTextTimes(TDateTime started) : reference_(started) {}

    // Reads again when `now` reached the next reread; the next one comes 18 to 21 minutes
    // later (`jitterSeconds` 0..179 spreads the studios of a station). True when read; a
    // table that cannot be read throws (the list as ReadTextTimes leaves it).
    bool RereadDue(TDateTime now) const { return now >= nextReread_; }
    bool TickReread(const std::string& textSet, const std::filesystem::path& folder, TDateTime now,
                    int jitterSeconds);
    // The next tick reads again.
    void RereadSoon() { nextReread_ = 0; }
    // Works the due moment out again from the reference moment.
    TDateTime UpdateDue(TDateTime now);
    // The due texts were started: the reference moves to them and the next moment is due.
    void Advance(TDateTime now);

    const std::vector<TTextTime>& Times() const { return times_; }
    TDateTime Due() const { return due_; }
    TDateTime Reference() const { return reference_; }
    int IndexOf(TDateTime moment) const;

private:
    std::vector<TTextTime> times_;
    TDateTime reference_;
    TDateTime due_ = 0;
    TDateTime nextReread_ = 0;
};
