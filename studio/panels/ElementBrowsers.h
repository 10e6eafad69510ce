#pragma once

// What the browser pages read, apart from their windows: the jingles by group, the beds by
// group, an element of a kind's table by name, and the playable files of a folder. They only
// read; every user-given value travels as a statement parameter. A table that cannot be read
// throws, for the page to say why.

#include <string>
#include <vector>

#include "shared/media/MediaFileRec.h"
#include "studio/onair/AirBlocks.h"

// A value of a filter column with its count of entries.
struct TFilterValue {
    std::string Name;  // up to 64 characters
    int Count = 0;
};

// The element of the kind's table whose FName is the name, its path under the kind's media
// folder, the group as artist and category; false (and an empty element) when there is none.
bool LoadItemByKind(const std::string& name, uint16_t kind, const std::string& folder,
                    TMediaFileRec& element);

// The names of the folder's playable files (no folders), sorted without regard to case; a
// filter (upper case) keeps the names that contain it, and `filtered` tells one was left out.
std::vector<std::string> ListMediaFiles(const std::string& folder, const std::string& filter,
                                        bool& filtered);

class TJingleList {
public:
    std::vector<TFilterValue> Groups;    // sorted without regard to case
    std::vector<TMediaFileRec> Jingles;  // stored paths
    bool ByTime = false;
    std::string Filter;         // upper case
    bool Filtered = false;      // the filter left a jingle out
    std::string ArtistCaption;  // the language's "Artist"; empty: the group

    // The distinct groups.
    void LoadGroups();
    // The jingles of a group (empty: all), every row counted for its group.
    void LoadJingles(const std::string& group);
    // The jingle with its path under the jingles folder.
    TMediaFileRec Element(int index) const;
    TAirBlockPtr Block(int index) const;
};

class TBedList {
public:
    std::vector<std::string> Groups;
    std::vector<std::string> Names;

    void LoadGroups();
    // The beds of a group (empty: all), in name order.
    void LoadBeds(const std::string& group);
    // The bed's block; none when the name is no longer in the table.
    static TAirBlockPtr Block(const std::string& name, const std::string& artistCaption);
};

// The voice-track element of a file: title the name without extension, fixed fades and
// volumes, no auto-mix, the music under it lowered by `muffle` percent; `length` in seconds.
TMediaFileRec VoiceElement(const std::string& folder, const std::string& name,
                           const std::string& artist, int muffle, double length);
