#pragma once

// Drops into the workbench's hour grid, without the grid: which drag sources the grid takes,
// and what a drop of each writes into the shown hour. The sources are the lists where the
// drag began; the drop takes their selection (see DragSource.h).

#include <functional>
#include <vector>

#include "office/dayedit/Fr_PlistDay.h"
#include "shared/media/SongCard.h"

// Where a drop takes its elements from; each is asked only for its own source code.
struct THourDropSources {
    std::function<std::vector<TSongCard>()> SelectedSongs;       // the music base's selection
    std::function<bool(TMediaFileRec& element)> ExplorerFile;    // the explorer's file; false: none
    std::function<bool(TMediaFileRec& element)> PresetPosition;  // the hour presets' row; false: none
    std::function<bool(const TSongCard& song)> RepeatCheck;      // may the song go in
    // The current element of a library page (jingles, beds, voice tracks, pocket) for the
    // drag's code; false: none.
    std::function<bool(int code, TMediaFileRec& element)> LibraryElement;
};
// The library window, the explorer and the hour presets window (no repeat check).
THourDropSources LibraryDropSources();
// The same with the repeat check of the day.
THourDropSources WorkbenchDropSources(const TPListDay& day);

// The drag sources the grid takes: its own rows, songs of the music base, jingles, beds, voice
// tracks, the pocket, explorer files and rows of the hour presets.
bool HourGridAccepts(int code);

// Carries out a drop at `position` of the shown hour (past the end: appended): the grid's own
// row from `dragStart` moves there; songs go to position, position + 1 ... each after the
// repeat check (a refused song leaves its place to the next one); an explorer file or a preset
// row is written there. Sources with nothing to give write nothing.
void HourGridDrop(TPListDay& day, int code, int position, int dragStart, const THourDropSources& sources);

// An explorer file as the hour stores it: its path below the media folder of its kind (the
// whole path elsewhere), and kinds the hour cannot play as music.
TMediaFileRec ExplorerHourElement(TMediaFileRec element);

// What a drag of the source code brings to the studio's live list: the selected songs as
// music, the panel's element with the panel's kind, an explorer file as a jingle or voice
// track below those folders (else music), an hour preset's or the pocket's element as it is.
std::vector<TMediaFileRec> RemoteDroppedItems(int code, const THourDropSources& sources);

// Pre-listens to an element of a day or the live list with its full file name.
void PreListenElement(TMediaFileRec element);

// Hands the selected element of the shown hour to the pocket (`append`); unless `keep`, it
// then leaves the hour. False without a valid selection.
bool HourToPocket(TPListDay& day, bool keep,
                  const std::function<void(const TMediaFileRec&)>& append);

// The selected element of the shown hour for a drop elsewhere (none without a path); removed
// from the hour when `move`.
bool TakeSelectedPosition(TPListDay& day, TMediaFileRec& element, bool move);
