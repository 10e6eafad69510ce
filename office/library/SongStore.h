#pragma once

// Storing a song card the library read earlier (the card editor, the browser's fade editor and
// its commands over the selected songs), while another workplace may have changed the song's
// row since: only what changed from the card as read is written (office/shell/RowMerge.h).

#include <string>
#include <vector>

#include "office/shell/RowMerge.h"
#include "shared/media/SongCard.h"

enum class TSongStore : uint8_t {
    Added,     // the song was not in BaseSong: its row was added
    Saved,     // the changes were written
    Conflict,  // another workplace changed what the user changed too: nothing written
    Gone,      // the song read from BaseSong is no longer there: nothing written
};

struct TSongStoreResult {
    TSongStore state = TSongStore::Saved;
    std::vector<TRowConflict> conflicts;
    TSongCard stored;  // the song's row as it is then stored (not for a conflict: as it is now)
    TSongCard merged;  // in conflict: that row with the user's other changes
};

// Where the card the library stores came from.
enum class TSongOrigin : uint8_t {
    Base,  // read from BaseSong: a row gone since was deleted by another workplace
    New,   // made for a file: the row is added when BaseSong lacks it
};
// Stores `card` over the song as `read` gave it. Of a song BaseSong has, only the fields that
// differ from `read` are written (`resetLastUse` clears its last use as well); a new song
// BaseSong lacks is added whole, as WriteSongRecord adds it. The song is found by the card's
// path in any letter case.
TSongStoreResult StoreSongCard(const TSongCard& read, const TSongCard& card, TSongOrigin origin,
                               bool resetLastUse, TRowWrite mode);

// How a message names the song: «artist - title».
std::string SongRecordText(const TSongCard& card);
// The sound's fields of a song, which the markup editor sets, for the message of a conflict
// (the song card names its other fields itself).
extern const std::vector<TRowFieldCaption> SongSoundCaptions;
