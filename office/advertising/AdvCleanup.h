#pragma once

// The advertising manager's clean-ups, without their windows: the daily one run when the
// manager is first opened on a day (past placements to the archive, archived placements of
// today and later back, spots whose after-play action is due archived or moved to a backup
// folder, old hard fillers deleted), and the statistics and deletion of old archive rows.

#include <functional>
#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"

// FAfterPlay of a spot: what the daily clean-up does once its last placement has passed.
enum TAfterPlay : int { apKeep = 0, apArchive = 1, apBackup = 2 };

// Progress of a clean-up: a text (empty keeps the current one) and a percentage; a negative
// percentage closes the progress window.
using TCleanupProgress = std::function<void(const std::string& text, int percent)>;

enum class TDailyCleanup {
    Skipped,       // already run today
    Done,          // ran (a failed candidate reading ends it quietly, as done)
    MovingFailed,  // moving the placements failed; the caller tells the user why
};
struct TDailyCleanupResult {
    TDailyCleanup Outcome = TDailyCleanup::Skipped;
    std::string MovingFailure;  // why the placements were not moved, in the program's words
};
// The text of a progress step by its key in the window's language section, else the built-in
// text; without one the built-in texts are shown.
using TCleanupTexts = std::function<std::string(std::string_view key, std::string_view builtIn)>;
// Runs the daily clean-up unless the station ini's "Settings"/"ClearADVList" holds today; the
// date is checked and written first, as one step under the ini's lock, so a failing clean-up is
// not repeated that day and of offices starting at once only one runs it.
TDailyCleanupResult ClearOldBlocks(const std::string& advFolder, TDateTime today,
                                   const TCleanupProgress& progress,
                                   const TCleanupTexts& texts = {});
// Moves a spot file into "Backup" beside it, named with "-yymmdd" before its extension and
// replacing a file of that name. False when it could not (a missing file included).
bool MoveAdvFile(const std::string& file, TDateTime today);

// Statistics of AdvStore before a chosen date.
struct TAdvStoreStats {
    int Total = 0;
    int Before = 0;
    TDateTime First = 0;
    TDateTime Last = 0;
};
TAdvStoreStats AdvStoreStatistics(TDateTime chosen, const TCleanupProgress& progress);
// The question asked before deleting archive rows before the chosen date.
enum class TStoreQuestion { Month, Year, None };
TStoreQuestion StoreDeleteQuestion(TDateTime chosen, TDateTime today);
// Deletes the AdvStore rows dated before the chosen date; the number deleted.
int DeleteAdvStoreBefore(TDateTime chosen);
