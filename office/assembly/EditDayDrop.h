#pragma once

// Drops into the assembly day editor's hour, without the grid: where a dropped element goes,
// which rows take drops, the repeat question for a dropped song, moving and copying the grid's
// own rows, and a drop of each source the library offers.

#include <functional>
#include <string>
#include <vector>

#include "office/assembly/EditDayRows.h"
#include "office/dayedit/Fr_PlistDrop.h"

// The drag source code of the editor's own rows.
inline constexpr int DragEditDayRows = 25;

// A block of the element alone, named after its title with the artist as its text.
TEditDayBlock DroppedBlock(const TMediaFileRec& element);
// The block index a drop on the row inserts at: the row's block; for a marker the next row's
// block, or the end of the hour when no block follows.
size_t DropBlockIndex(const TEditDayHour& hour, const std::vector<TEditDayRow>& rows, int dropRow);
// Whether the row takes a drop: a row of the hour whose time has not passed (`now` in seconds
// from midnight); the own rows are never dropped on a row without a time.
bool EditDayAcceptsDrop(const std::vector<TEditDayRow>& rows, int row, double now, bool ownDrag);
// The question before a song goes into the hour: the first single-song music block of the
// hours around the shown one with the song's artist; empty when there is none.
std::string EditDayRepeatQuestion(const TEditDayHours& hours, int shownHour,
                                  const TMediaFileRec& song);
// Moves (or copies) the block of row `from` to the block of row `to`; a block that started
// before `now` is copied. False when nothing changed.
bool MoveInHour(TEditDayHour& hour, const std::vector<TEditDayRow>& rows, int from, int to,
                bool copy, double now);

// Carries out a drop of the source code on the row of the shown hour. Songs go one after the
// other, each after `ask` answered the repeat question (Yes puts it in, No skips it, Cancel
// stops). True when the hour changed.
bool EditDayDrop(int code, TEditDayHours& hours, int shownHour, int dropRow, int dragStart,
                 bool copy, double now, const THourDropSources& sources,
                 const std::function<int(const std::string& question)>& ask);
