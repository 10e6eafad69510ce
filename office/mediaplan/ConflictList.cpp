/*
 * Works directly on a conflict list owned by the caller, so each removal is seen by everyone who
 * holds that list. An entry is removed once the resolver reports its block arranged; a failed one
 * stays.
 */
#include "office/mediaplan/ConflictList.h"

#include "shared/station/AdvFollow.h"

// The index must be valid, since Entry does not check it. The shown number counts from 1.
std::array<std::string, 7> TConflictList::RowTexts(int index) const
{
    const TAdvConflict& entry = Entry(index);
    return {std::to_string(index + 1),
            FormatDateTime("hh:nn", entry.Time),
            FormatDateTime("dd.mm.yyyy", entry.Date),
            std::to_string(entry.Position),
            GetAdvTypeFullName(entry.List),
            entry.Mode,
            entry.Announcer};
}

void TConflictList::DeleteFromSpisok(int index)
{
    if (index >= 0 && index < Count())
        list_.erase(list_.begin() + index);
}

bool TConflictList::ResolveOne(int index, const TConflictResolver& resolve)
{
    if (index < 0 || index >= Count())
        return false;
    // This refers into the list, so it must not be used after the deletion below.
    const TAdvConflict& entry = Entry(index);
    if (!resolve(entry.Day, entry.Row))
        return false;
    DeleteFromSpisok(index);
    return true;
}

void TConflictList::ResolveAll(const TConflictResolver& resolve,
                               const std::function<void(int)>& step)
{
    int index = 0;
    while (index < Count()) {
        // After a removal the next entry slides into the same index, so only a failure moves on.
        // The last step may receive an index equal to Count().
        if (!ResolveOne(index, resolve))
            ++index;
        if (step)
            step(index);
    }
}
