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
    // Each call moves on: the office draws for minilists and blocks that are only planned, so
    // no play ever retires a file here; keeping the head until its row left the group would
    // give every element "at random from the group" one and the same file for a whole run.
    bool LoadItemByKind(uint8_t kind, const std::string& group, TMediaFileRec& item);
    // The studio's draw: as LoadItemByKind, but the file stays at the head of its queue until
    // the element is played (MarkGroupItemUsed), so a block composed but never aired does not
    // use its files up. An element without an artist gets its kind's name there.
    bool NextItemOfGroup(uint8_t kind, const std::string& group, TMediaFileRec& item);
    // Takes a played element's file out of the first 8 of its group's queue; a queue left empty
    // goes, to be refilled and shuffled anew on its next draw.
    void MarkGroupItemUsed(const TMediaFileRec& item);
    // Drops the queues nobody drew from or marked for 7 days; at most one pass a minute.
    void ExpireGroupQueues();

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
        uint64_t LastUsed = 0;  // tick of the last draw, refill or removal
    };
    bool Draw(uint8_t kind, const std::string& group, TMediaFileRec& item, bool keepHead);
    void Touch(int index);
    // The queue's index, or -1.
    int Find(int kind, const std::string& name) const;
    static std::string QueueName(const std::string& name);

    std::vector<TGroupQueue> queues_;  // sorted by kind, then by name (case-sensitive)
    std::mt19937 random_;
    uint64_t lastExpiry_ = 0;
};

// The program's queues, kept from start to exit.
TGroupQueues& GroupQueues();

// The kind's media folder for a stored file name: empty when the name is already a full path
// (a network path or one with a drive), else the kind's folder.
std::string GetMediaFolderForFile(uint16_t kind, const std::string& fileName);
// Fills the element (zeroed first) from the row of the kind's table whose FName is the name;
// false for an empty name, a kind without a table or no such row.
bool LoadElementByName(const std::string& name, uint16_t kind, TMediaFileRec& item);
// An element without an artist shows its kind's name there.
void FillMissingArtist(TMediaFileRec& item);

// The FName of one of the first 256 rows of the kind's table, chosen at random; empty when the
// table is empty or the kind has none.
std::string GetRndBeats(int kind);
// Fills the item from the row of the kind's table whose FName is the item's title: its path
// becomes the item's path (the caller puts the kind's folder there first) followed by FPath;
// its length the row's FTime, or the file's measured length when that is 0. False for an empty
// title or no such row.
bool GetBeats(TMediaFileRec& item, int kind);
