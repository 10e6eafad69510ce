#pragma once

// Adding a client's new spot files, without the dialog: the playable files below a folder of
// the advertising folder that no spot uses yet (listed by the music library's add-files
// path, with the same folder rules), each a candidate with its name, length, mix values (the
// file's side-car, else the spot defaults) and arrival date, and the saving of candidates as
// AdvRoll rows and spot records.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "office/advertising/AdvLists.h"
#include "shared/ZM_Grids.h"
#include "shared/media/MediaFileRec.h"

struct TRollCandidate {
    std::string RelPath;  // below the subfolder, upper-cased, without a leading "\"
    std::string Name;     // the file name without its extension, 64 characters
    int Type = 0;
    std::string Mode;       // 64
    std::string Announcer;  // 48
    std::string Author;     // 48
    std::string Producer;   // 32
    double Length = 0;      // seconds; 0 until measured
    double CalcLength = 0;  // seconds; 0 until set
    TMixParams Mix;
    int16_t Denied = 0;
    TDateTime Date = 0;
    bool Saved = false;
};

// The subfolder a client's adding starts in: "\" + short name + "\" when that folder exists
// below the advertising folder, else "\".
std::string ClientSubfolder(const std::string& advFolder, const std::string& shortName);
// The subfolder of a folder chosen on disk ("\" ... "\"); none when it lies outside the
// advertising folder.
std::optional<std::string> SubfolderOfFolder(const std::string& advFolder,
                                             const std::string& folder);
// The folder on disk of a subfolder.
std::string SubfolderOnDisk(const std::string& advFolder, const std::string& subfolder);

// The candidates below the subfolder, sorted by path; `progress` gets a text and a
// percentage. A file is dated today when its date lies before 01.01.2000.
std::vector<TRollCandidate> ListRollCandidates(
    const TAdvCatalogue& lists, const std::string& advFolder, const std::string& subfolder,
    TDateTime today, const std::function<void(const std::string&, int)>& progress = {});
void SortCandidates(std::vector<TRollCandidate>& candidates, const TGridSortState& sort);

// The stored path of a candidate ("\" ... upper-cased) and its file on disk.
std::string CandidatePath(const std::string& subfolder, const TRollCandidate& candidate);
std::string CandidateFile(const std::string& advFolder, const std::string& subfolder,
                          const TRollCandidate& candidate);
// Measures a candidate not measured yet; its calculated length becomes the length rounded to
// half a second. A file that cannot be read keeps 0.
void MeasureCandidate(const std::string& advFolder, const std::string& subfolder,
                      TRollCandidate& candidate);

// Saves the candidates as spots of the client: a row each in AdvRoll and a record in the
// list. A candidate without a name is skipped; one whose name a spot has (in any case) stays
// unsaved with the message "Ролик <name> уже есть у клиента <client>". Returns the messages.
std::vector<std::string> SaveRollCandidates(TAdvCatalogue& lists, TAdvClientRec& client,
                                            const std::string& advFolder,
                                            const std::string& subfolder,
                                            const std::vector<TRollCandidate*>& selected);

// The default denied set of new spots: station ini, section "Rolls", key "Denied".
int16_t ReadDefaultDenied();
void WriteDefaultDenied(int16_t denied);
