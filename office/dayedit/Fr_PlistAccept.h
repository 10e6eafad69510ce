#pragma once

// Accepting the working day: the day's rows of PlayList, its History rows, the songs' play
// memory (and for a new day the songs' and jingles' rotation) and the emptied working day
// change together or not at all. Every table is changed by one statement of the table
// engine, all of them under their writer locks; before the first one is written, the whole
// change goes into a journal in the program folder, so that a process that dies half-way
// leaves a journal that the next start (or the next acceptance) carries out to the end.
// Readers (the studio) see a day's PlayList rows either as they were or as accepted.
//
// Also here: the checks before acceptance, the purges of old days and history, and the
// deletion of an accepted day.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "office/rotation/PlayLister_Slipping.h"
#include "platform/rtl/DateTime.h"

namespace paradox {
class FileLayer;
}

struct TAcceptOptions {
    TDateTime Date = 0;
    // A day started new stores the rotation; an opened one only the play memory.
    bool NewDay = false;
    // History rows older than this many days before today are purged with the acceptance.
    int StoreHistoryDays = 30;
    // The accepted rows of the day as they were when the workbench opened it; when another
    // workplace accepted the day meanwhile, nothing is written unless `Overwrite` is set.
    std::optional<uint64_t> ExpectedFingerprint;
    bool Overwrite = false;
    // Where file changes go (tests pass a crashing layer); nullptr: the file system.
    paradox::FileLayer* Files = nullptr;
    std::function<void(const std::string&, int)> OnProgress;
};

enum class TAcceptResult { Accepted, ChangedElsewhere };

struct TAcceptOutcome {
    TAcceptResult Result = TAcceptResult::Accepted;
    std::vector<TSlipInfoRec> Moved;  // songs that changed category (new day)
};

// Accepts the rows of EditList dated `Date` (rows of other hours than 0..23 are left out).
// Throws EDatabaseError or EParadoxError when a table cannot be written; a journal then left
// behind is carried out by RecoverAcceptance.
TAcceptOutcome AcceptWorkingDay(const TAcceptOptions& options);

// Carries out an acceptance a dead process left in its journal; true when there was one.
bool RecoverAcceptance(paradox::FileLayer* files = nullptr);
std::filesystem::path AcceptJournalPath();

// The first unfilled position of the day (hour, number), if any.
std::optional<std::pair<int, int>> FindUnfilledPosition(TDateTime date);
// The hours of the day that hold rows but less than an hour: "3, 7"; empty when none.
std::string ShortHoursText(TDateTime date);
// Moves the working day's rows to another date (the target's own rows go first).
void MoveWorkingDay(TDateTime from, TDateTime to);

// Deletes the History rows older than `days` days before today.
void ClearStory(int days);
// Once a calendar day (the station ini remembers it, checked and set as one step under its
// lock): deletes the accepted days before yesterday and the dated week rows before the day
// before yesterday. True when it did, false when it had been done that day.
bool ClrOldList();
// Forgets the play memory of the songs of an accepted day whose last play was that day (or
// for an ordinary day any later day).
void DropUsedSongs(TDateTime date);
// Deletes an accepted day: the songs' play memory, its PlayList rows and its History rows.
void DeleteAcceptedDay(TDateTime date, const std::function<void(const std::string&, int)>& progress = {});
