#pragma once

// Block analysis and automatic arrangement of the media plan: neighbouring spots of a block
// should neither advertise the same thing nor be voiced by the same announcer. The analysis
// lists every such neighbour of the loaded period in AdvConflictList; the arrangement
// reorders the type lists of one block so that no two neighbours of a list conflict, keeping
// spots with planned positions first to last where they stand, and writes the block.

#include <cstddef>

#include "office/mediaplan/AdvConflict.h"
#include "office/mediaplan/ConflictList.h"
#include "office/mediaplan/MediaPlan.h"

// Rebuilds AdvConflictList from every block of the loaded period, row by row and within a row
// day by day; the number of entries.
size_t Analyze(const TAdvMediaPlan& plan);

// Arranges the block of the day and row, type list by type list; every arranged list is kept
// and the block written as one change. False (with the warning "NoFoundDec") when a list has
// no arrangement: the lists before it stay arranged, it and the later ones as they were; false
// also when the block lies in the past or could not be written.
bool IntellectMode(TAdvMediaPlan& plan, int day, int row);

// "Устранить все": the blocks of the listed conflicts arranged as IntellectMode arranges them,
// in list order (an entry leaves the list when its block was arranged), and every changed
// block written at the end as one change. When that write fails nothing is written and the
// list stays as it was. The number of entries resolved.
size_t IntellectModeAll(TAdvMediaPlan& plan, TAdvConflictList& conflicts);
