#pragma once

// How a studio page (a presenter page, a block page, the relay's samples) reads its tables on
// the interface thread. No reading waits on another workplace's lock longer than a tick may. A
// reading that fails (the table held by another workplace, damaged) is told once in the work
// monitor with its cause, the page says why in the error report's words instead of its rows,
// and the page is due to read again every second until every part it failed on has been read:
// then the note goes, the end of the run is told, and the page fills.

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "studio/shell/StudioTableWaits.h"

class TPageReading {
public:
    // `page` names the page in the work monitor ("Страница песен").
    explicit TPageReading(std::string page) : step_(std::move(page)) {}

    // Runs the reading of one part of the page (the page numbers its parts); false when it
    // failed. `unread` is what the page says then ("База песен не читается"), the cause after it.
    bool Read(int part, const std::string& unread, const std::function<void()>& read,
              uint64_t nowMs);
    // Whether the part's last reading failed.
    bool Unread(int part) const { return unread_.count(part) > 0; }
    // A part failed and its second has passed: the page reads again.
    bool Due(uint64_t nowMs) const { return step_.Failing() && step_.Due(nowMs); }
    // Why the page shows no rows; empty while it can read.
    const std::string& Note() const { return note_; }

private:
    TRetryStep step_;
    std::set<int> unread_;
    std::string note_;
};
