#pragma once

// What an accepted day used, written back: each played song's last use and its place at the
// end of its category's rotation, each played jingle's place in its group's rotation, and the
// category slipping (a song's counter counts down by its plays; when it runs out, or its slip
// date has come, the song moves to its category's slip category). All of it is one change:
// when any table cannot be written, the songs and jingles stay as they were.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/rtl/DateTime.h"

// A song that changed its category.
struct TSlipInfoRec {
    std::string Path;
    std::string Artist;
    std::string Title;
    std::string FromCategory;
    std::string ToCategory;
    int32_t NewSlipping = 0;
};

struct TRotationStoreOptions {
    // Progress display (text, per cent); optional.
    std::function<void(const std::string&, int)> OnProgress;
    // Called before each table's write (tests stop the change there).
    std::function<void(size_t)> BeforeCommit;
};

// Stores the rotation of the accepted date's songs and jingles (from EditList) and the
// slipping; returns the songs that moved to another category.
std::vector<TSlipInfoRec> StoreRotationAndSlipping(TDateTime date, const TRotationStoreOptions& options = {});

// The same change computed on snapshots of BaseSong and Jingles (the caller holds the tables'
// writer locks), not written: every record of the two tables in table order, changed where the
// day changes it; for a caller that writes them together with tables of its own.
struct TRotationChange {
    std::vector<paradox::Record> Songs;
    std::vector<paradox::Record> Jingles;
    std::vector<TSlipInfoRec> Moved;
};
TRotationChange ComputeRotationAndSlipping(TDateTime date, const paradox::TableSnapshot& songs,
                                           const paradox::TableSnapshot& jingles);
