/*
 * Runs the reading of one part and records the outcome: a failure marks the part and sets the
 * note, a success unmarks it.
 */
#include "studio/shell/PageReading.h"

#include "platform/rtl/Exceptions.h"
#include "shared/ErrorReport.h"

bool TPageReading::Read(int part, const std::string& unread, const std::function<void()>& read,
                        uint64_t nowMs)
{
    try {
        const TTickTableWaits tableWaits;
        read();
    } catch (const std::exception& error) {
        step_.Failed(error, nowMs);
        unread_.insert(part);
        const std::string cause = FailureCauseText(FailureCauseOf(error), FailureSubjectOf(error),
                                                   true, FailureFindingOf(error));
        note_ = unread + (cause.empty() ? std::string() : ": " + cause);
        return false;
    }
    unread_.erase(part);
    // One part read again does not end the failing run while another is unread; until then the
    // latest failure's note stays.
    if (unread_.empty() && step_.Failing()) {
        step_.Succeeded();
        note_.clear();
    }
    return true;
}
