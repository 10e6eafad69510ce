#pragma once

// Element look-ups both programs make: one element of a kind's table by its name, a random
// name of a table, and the group rotation, which hands out the files of a group of an element
// table one after the other in a shuffled order kept per group for the whole run.

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "shared/media/MediaFileRec.h"

class TQuery;

// Each program knows its media folders from its own settings: it hands in the folder of a
// kind (without a trailing backslash; empty for a kind without one).
void SetElementMediaFolders(std::function<std::string(uint16_t kind)> folder);
std::string ElementMediaFolder(uint16_t kind);
// The file of the kind's element table; empty for a kind without a table.
std::string ElementTablePath(uint16_t kind);
// The column that names a kind's groups: FCategory for songs, FClient for advertising spots,
// FGroup for every other kind.
std::string ElementGroupColumn(uint16_t kind);

class TGroupQueues {
public:
    // The shuffles are drawn from a generator seeded once; a program seeds it at random.
    explicit TGroupQueues(uint32_t seed);

    // Fills the item (zeroed first) with the next file of the group of the kind's table (only
    // bits 0 to 5 of the kind count; kind 16 counts as 0). Each file of the group is handed
    // out once before any comes again; the queue is then shuffled afresh. False, with the item
    // zeroed, for a kind without a table or a group without rows.
    bool LoadItemByKind(uint8_t kind, const std::string& group, TMediaFileRec& item);

    void AddGroupQueue(int kind, const std::string& name);
    void RemoveGroupQueue(int kind, const std::string& name);
    // (Re)fills the group's queue with the upper-cased FPath of every row of the open query,
    // shuffled; false (and no queue left) when the query has no rows.
    bool FillGroupQueue(TQuery& query, int kind, const std::string& name);
    // The paths still waiting in a group's queue, in order; empty when it has none.
    std::vector<std::string> QueuedPaths(int kind, const std::string& name) const;
    size_t QueueCount() const { return queues_.size(); }

private:
    struct TGroupQueue {
        std::string Name;  // cut to 64 characters
        int Kind = 0;
        std::vector<std::string> Paths;
    };
    // The queue's index, or -1.
    int Find(int kind, const std::string& name) const;
    static std::string QueueName(const std::string& name);

    std::vector<TGroupQueue> queues_;  // sorted by kind, then by name (case-sensitive)
    std::mt19937 random_;
};

// The program's queues, kept from start to exit.
TGroupQueues& GroupQueues();

// The FName of one of the first 256 rows of the kind's table, chosen at random; empty when the
// table is empty or the kind has none.
std::string GetRndBeats(int kind);
// Fills the item from the row of the kind's table whose FName is the item's title: its path
// becomes the item's path (the caller puts the kind's folder there first) followed by FPath;
// its length the row's FTime, or the file's measured length when that is 0. False for an empty
// title or no such row.
bool GetBeats(TMediaFileRec& item, int kind);
