#pragma once

// The queries both programs use to turn a minilist's element reference (a roll name and its
// key: the element type in bits 0 to 5, the mode in bits 6 and 7) into a playable element:
// the strict mode (the roll name is the element's own name in its kind's table) and the
// by-schedule mode (the roll name is a group, and BlockShed says which of its elements plays
// at a moment). The random mode goes through the group rotation (TGroupQueues). Nothing here
// is random: of several qualifying rows the first the table returns is taken.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "shared/media/MediaFileRec.h"

class TQuery;

struct TMinilistRollRef {
    std::string Roll;  // at most 64 characters
    int32_t Key = 0;   // as stored in FKey
};

using TMinilistRollRefs = std::vector<TMinilistRollRef>;

// Strict mode. The element is zeroed first; a command (kind 9) is built from the roll name;
// kinds with a table (block start and end stings, information rolls, jingles, beds, advert
// rolls) take the first row whose FName is the roll name. False for no row and for every
// other kind.
bool LoadMinilistElementItem(const TMinilistRollRef& ref, TMediaFileRec& element);
// The schedule of the minilist at the moment (date and time of day to the second): its
// references, sorted by roll name without regard to case when there are several. A failure
// while reading ends the list with what was read.
void ReadMinilistSchedule(const std::string& minilist, TMinilistRollRefs& list, TDateTime moment);
// By-schedule mode. The reference's key is cut to its type bits (the caller's record
// changes); the element is zeroed; a command is built from the roll name; for kinds with a
// table the first row of the group (the roll name) whose FName is in the schedule (without
// regard to case) fills the element. False when none is scheduled and for other kinds.
bool ResolveMinilistElementItem(TMinilistRollRef& ref, const TMinilistRollRefs& schedule,
                                TMediaFileRec& element);
// Fills the element from the query's current row; the group column gives artist and
// category, the length column the length; abort, intro, outro and liner stay empty.
bool ReadElementFromRow(TQuery& query, const std::string& lengthColumn,
                        const std::string& groupColumn, TMediaFileRec& element, uint16_t kind);
