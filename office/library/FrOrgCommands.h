#pragma once

// The library browser's commands that change songs, files or tables, kept apart from the
// window so that they run and are tested without it: rewriting a field of many songs,
// resetting their last use, the group sound set-up, completing missing date marks,
// exporting side-cars and removing songs with or without their files.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shared/audio/MixShapes.h"
#include "shared/media/SongCard.h"

// What the group sound settings did to one file: its fades, cues or length, its level.
struct TGroupSoundChange {
    bool Mix = false;
    bool Level = false;
};

// The mix and level tools live in the mixing folder, which sits above the library: the
// office program hands them in. A tool left unset makes its command unavailable.
struct TLibraryMixTools {
    // The group sound window for an element kind (0 songs); true when confirmed, the tools
    // then hold the settings.
    std::function<bool(int kind)> ShowGroupSetMix;
    // Applies the confirmed settings to one item (its path naming the file on disk).
    std::function<TGroupSoundChange(TMediaFileRec& item)> ApplyGroupSetMix;
    // The fade and cue editor on the item (full path), modal; true on OK with the item edited.
    std::function<bool(TMediaFileRec& item, bool waveform, bool autoMixPanel)> EditMixModal;
    // The mix-shape choice for an element kind (0 songs) before automatic fades; true when
    // confirmed, the shape then holds the choice.
    std::function<bool(int kind, TMixShape& shape)> ChooseAutoMixShape;
};
void SetLibraryMixTools(TLibraryMixTools tools);
const TLibraryMixTools& LibraryMixTools();

// The accepted-playlist history of a song, from the rotation folder above the library.
using TSongHistoryViewer = std::function<void(const std::string& storedPath)>;
void SetSongHistoryViewer(TSongHistoryViewer viewer);
const TSongHistoryViewer& SongHistoryViewer();

// Sets one field of the card from a text: texts are cut to the field's width, dates are read
// as short dates, the release year as a number. False (the card unchanged) for a code outside
// 0..13 or a text that is no date or number.
bool SetSongField(TSongCard& card, int code, const std::string& text);
// The same for entry `index` of the browser's list; nothing for an index outside it.
bool SetListSongField(int index, int code, const std::string& text);
// Sets the field of every listed entry and stores it at once, that field only, over whatever
// another workplace stored (SongStore.h); the entry takes the song's row as then stored. A
// song no longer in BaseSong is neither stored nor added again. The number of cards stored.
int RewriteSongsField(const std::vector<int>& indexes, int code, const std::string& text);

// Clears the cards' last use in their rows, nothing else, showing progress against
// `listSize`.
void ResetLastUse(const std::vector<TSongCard>& cards, size_t listSize);

// Applies the confirmed group sound settings to the cards' files and stores every changed
// card (a changed mix also marks it today): the sound only, over whatever another workplace
// stored; each card takes its row as then stored. The number stored.
int ApplyGroupSound(std::vector<TSongCard>& cards, const TLibraryMixTools& tools);

// Fills missing date marks and release years of BaseSong from the date added (today
// without one); the number of rows changed.
int CorrectDateMark();

// Writes the side-car of every card next to its file; the number written.
int ExportSongSideCars(const std::vector<TSongCard>& cards);

// Whether the song may leave the base: not in an accepted day list from today on and not in
// the edited day list; the reason is shown as an error otherwise.
bool CheckDelRecord(const std::string& storedPath);
// The other BaseSong rows whose file on disk is this one (its path in another letter case,
// or an absolute path to it); `except` is left out.
std::vector<std::string> OtherSongsOfFile(const std::string& fileOnDisk, const std::string& except);
// Deletes, keeps or moves the file by the delete dialog's mode (0 delete, 1 keep, 2 move into
// the target folder's root, 3 move keeping the path below the music folder), then the song's
// rows. A file other rows of the base still use is touched only after the user agreed (else
// only the row goes). Whatever fails is reported, and the file and the rows are left as they
// were. True when the rows went.
bool DelRecord(const std::string& storedPath, int mode, const std::string& targetFolder);
