#pragma once

// The neighbouring spots of the loaded media plan that repeat what they advertise or their
// announcer, as the block analysis finds them; the conflict list window reads the list,
// resolves entries by the automatic arrangement and removes them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

struct TAdvConflict {
    int32_t Row = 0;       // block-time row of the loaded period, 0-based
    int32_t Day = 0;       // day of the loaded period, 0 = its first day
    int32_t List = 0;      // type list 0..3 of the repeating output
    int32_t Position = 0;  // 0-based index of the repeating output in that list
    TDateTime Time = 0;    // time of day of the row
    TDateTime Date = 0;    // date of the block
    std::string Announcer;
    std::string Mode;  // what the spot advertises
    int32_t Kind = 0;  // 0 repeat of what it advertises, 1 repeat of the announcer
    bool operator==(const TAdvConflict&) const = default;
};

inline constexpr int32_t ckMode = 0;
inline constexpr int32_t ckAnnouncer = 1;

// The process-wide list; each analysis replaces its content.
inline std::vector<TAdvConflict> AdvConflictList;
