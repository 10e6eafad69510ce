#pragma once

// The import of the outside music scheduler's song base (its Paradox tables, read and never
// written): every song whose file lies under the station's music or jingles folder and is not
// in the base yet becomes a candidate for `BaseSong` or `Jingles`, with its mix points from
// the scheduler's cue, end and intro times and its style, language, sex, mood and category
// from the scheduler's sound codes as the user maps them; the others are listed with their
// reason. Writing adds the candidates and then the new names to `UseStyle`.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "shared/media/MediaFileRec.h"

// The scheduler's tables, in the order they are looked for.
extern const std::array<const char*, 8> kPGTables;
// The first table file the folder lacks; empty when all are there.
std::string MissingPGTable(const std::filesystem::path& folder);

struct TPGFamily {
    int Id = 0;
    std::string Name;
};
std::vector<TPGFamily> LoadPGFamilies(const std::filesystem::path& folder);

// Slots 0..5: style, language, sex, album (no field), mood, category; each a list of family
// positions in the family list.
inline constexpr int kPGSlots = 6;
extern const std::array<const char*, kPGSlots> kPGSlotCaptions;
using TPGMapping = std::array<std::vector<int>, kPGSlots>;
// "ZMImport.Dat" of the scheduler's folder; a missing or unreadable file maps nothing.
TPGMapping ReadPGMapping(const std::filesystem::path& file);
// Written through a temporary file; false when it could not be written.
bool WritePGMapping(const std::filesystem::path& file, const TPGMapping& mapping);

struct TPGCandidate {
    int SongId = 0;
    bool Jingle = false;
    std::string Path;  // relative to its folder, upper case, with a leading backslash
    std::string Title, Artist, Category, Mood, Style, Language, Sex;
    TMixParams Mix;
};

struct TPGRefused {
    std::string Title, Artist, Category, Reason, Path;
};

struct TPGImportInput {
    std::filesystem::path Folder;  // the scheduler's folder on disk
    TPGMapping Mapping;
    std::vector<TPGFamily> Families;
    bool CheckFiles = false;
    std::string Music;  // stored paths of the station's folders
    std::string Jingles;
};

struct TPGImport {
    std::vector<TPGCandidate> Candidates;
    std::vector<TPGRefused> Refused;
};

// Reads the scheduler's songs against the base's song and jingle paths. `progress` gets a
// text and a percentage.
TPGImport ReadPGSongs(const TPGImportInput& input,
                      const std::function<void(const std::string&, int)>& progress);

// Writes the candidates into `BaseSong` and `Jingles`, then adds the new names to
// `UseStyle`. When a row cannot be written the rows written before it are taken out again
// and the error is passed on: the base is left as it was.
void StorePGSongs(const std::vector<TPGCandidate>& candidates,
                  const std::function<void(const std::string&, int)>& progress);
// Adds each name of the song base's categories, styles, moods, languages and sexes that
// `UseStyle` lacks (letter case counts).
void StorePGCategories(const std::function<void(const std::string&, int)>& progress);
