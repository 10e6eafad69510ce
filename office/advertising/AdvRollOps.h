#pragma once

// What the spots page does to the spot table and the lists, without its window: the client's
// spots by view mode and sort column, the pick lists, the refusals of archiving, deleting and
// a type change, writing the edited properties, renaming with the placements, and the
// markup values of a spot's file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "office/advertising/AdvLists.h"
#include "office/shell/RowMerge.h"
#include "shared/ZM_Grids.h"
#include "shared/media/MediaFileRec.h"

// View modes of the spot list (Rolls_Show of the station ini).
enum TRollView : int { rvAll = 0, rvActive = 1, rvArchive = 2 };
// The client's spots that pass the view mode, sorted by the grid's sort state (columns 0..7).
std::vector<TAdvRollRec*> ClientRolls(const TAdvCatalogue& lists, const TAdvClientRec* client,
                                      int view, const TGridSortState& sort);
void SortRollView(std::vector<TAdvRollRec*>& rolls, const TGridSortState& sort);

// The distinct non-empty values of a text property over all spots, sorted without regard to
// case (equal texts once).
std::vector<std::string> RollValues(const TAdvCatalogue& lists, std::string TAdvRollRec::*field);

// The client's orders for the production-order box: years descending, numbers descending.
std::vector<const TAdvOrderRec*> MakeOrderChoices(const TAdvClientRec* client);

// The client's orders that place the spot today or later: archiving is refused for each.
std::vector<TOrderKey> OrdersRefusingArchive(const TAdvClientRec& client, const TAdvRollRec& roll,
                                             TDateTime today);
// The client's orders that place the spot at all: deleting is refused for each.
std::vector<TOrderKey> OrdersRefusingDelete(const TAdvClientRec& client, const TAdvRollRec& roll);
// The order of the spot's first placement in AdvBlock ("number/year"); none when the spot
// has no current placement and its type may change.
std::optional<std::string> TypeChangeRefusal(const std::string& rollName);

// Archives or restores the spot (its row located by the exact name). False when the row is
// gone; the record is then left as it was.
bool SetRollRecycle(TAdvRollRec& roll, bool recycle);
// Deletes the spot's row and its record. False when the row is gone (nothing changes).
bool DeleteRollRow(TAdvCatalogue& lists, const TAdvRollRec& roll);

// The values of the property controls.
struct TRollEdit {
    std::string Path;  // as typed, quotes allowed
    int Type = 0;
    double CalcSeconds = 0;
    int AfterPlay = 0;
    std::string Mode;
    std::string Announcer;
    std::string Author;
    std::string Producer;
    TDateTime Date = 0;
    std::optional<TOrderKey> MakeOrder;  // none: the box's first item
    TMoney MakeCost;
    int16_t Denied = 0;
};
struct TRollApplyResult {
    bool saved = false;  // false: the spot's row is gone (no conflicts), nothing written
    bool normalModeNewlyDenied = false;  // tell the user: the spot no longer airs normally
    // Another workplace changed, since the spot was read, properties the user changed too:
    // nothing was written (RowMerge.h). `stored` is the spot as its row is now, `merged` that
    // row with the user's other changes.
    std::vector<TRowConflict> conflicts;
    TAdvRollRec stored;
    TAdvRollRec merged;
};
// Writes the edited properties into the spot's row (located by name without regard to case)
// and the record: the path without quotes, a calculated length of at least 1 s, texts trimmed
// and cut, an arrival date of at least 01.01.2000, no production order as -1/-1 with cost 0.
// `roll` is the spot as the page read it: only the properties the user changed from it are
// written, and the record takes the row as it is then stored (RowMerge.h).
TRollApplyResult ApplyRollEdit(TAdvRollRec& roll, const TRollEdit& edit,
                               TRowWrite mode = TRowWrite::Check);
// The earliest arrival date a spot keeps: 01.01.2000.
TDateTime EarliestRollDate();

enum class TRenameResult { Unchanged, Renamed, Duplicate, Missing };
// Renames the spot to the typed name (trimmed, 48 characters, double quotes as apostrophes):
// its row, then every placement of the old name in AdvBlock and AdvStore; the list is sorted
// again. An empty or unchanged name does nothing; a name another spot has, in any letter case,
// is refused. A table another workplace holds throws (EDatabaseError naming it) before anything
// is written.
TRenameResult RenameRoll(TAdvCatalogue& lists, TAdvRollRec& roll, const std::string& typed);
// The name a rename would store, or empty.
std::string RenameTarget(const std::string& typed);

// The play item of the spot's row for the markup editor: its full path, title and mix values.
// False when the row is gone.
bool LoadRollItem(const std::string& advFolder, const std::string& rollName, TMediaFileRec& item);
struct TRollMixSave {
    bool saved = false;  // false without conflicts: the row is gone, nothing written
    std::vector<TRowConflict> conflicts;
    TMixParams stored;  // the row's mix values as they are then stored
};
// Writes the mix values the user changed from `read` (as LoadRollItem gave them) into the
// spot's row (located without regard to case), as RowMerge.h says.
TRollMixSave SaveRollItem(const std::string& rollName, const TMixParams& read,
                          const TMixParams& mix, TRowWrite mode = TRowWrite::Check);
// The air length of mix values: length less start, mix-out and mix-in, at least 0, to a tenth.
double AirLength(const TMixParams& mix);

// A file chosen for a spot: its stored path (upper-cased, relative to the advertising folder,
// beginning with "\") when it exists inside the folder; none otherwise.
std::optional<std::string> SpotPathOfFile(const std::string& advFolder, const std::string& file);

// One order that places a spot, for the window "Назначенные выходы ролика".
struct TRollOrderEntry {
    int32_t Order = 0;
    int32_t Year = 0;
    int32_t Outputs = 0;
    bool Exec = false;
    TDateTime First = 0;
    TDateTime Last = 0;
    // Accepted to air with its last placement today or later.
    bool Running(TDateTime today) const;
};
// The orders of the spot's client that place it; sorted by column 0 (year and number, newest
// first), 1 (outputs, most first) or 2 (last date, latest first), reversed on request.
std::vector<TRollOrderEntry> RollOrderEntries(const TAdvRollRec& roll, const TGridSortState& sort);

// All spots for the search window: column 1 by type, 2 by client, others by name.
std::vector<TAdvRollRec*> AllRolls(const TAdvCatalogue& lists, const TGridSortState& sort);

// One problem of the placed spots.
struct TAdvCheckItem {
    std::string Name;
    std::string Client;
    std::string Path;
    int32_t Type = 0;
    bool Missing = false;  // no AdvRoll row of that name
};
// The spots placed in AdvBlock that have no row or whose file is missing, by name.
std::vector<TAdvCheckItem> CheckPlacedRolls(const std::string& advFolder);
// Whether AdvBlock holds any placement.
bool AnyPlacement();
