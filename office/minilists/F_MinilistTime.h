#pragma once

// The in-memory catalogue of every group and every single element of the element tables
// that minilists draw on, built in one pass: play lengths, group sizes and whether an
// element exists, without further queries. Built when the minilist main window opens and
// freed when it closes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/media/FixedString.h"
#include "shared/media/MediaFileRec.h"

struct TGroupCatalogueEntry {
    FixedString<192> Path;       // FPath of an element; empty for a group
    FixedString<64> Name;        // FName, or the group's name
    FixedString<64> Group;       // the owning group
    FixedString<48> ShortGroup;  // the same cut to 48 characters
    int16_t Key = 0;             // element type; type + 64 for a group
    int32_t Count = 0;           // 1 for an element; the group's element count
    double Length = 0;           // day fraction: the element's play length, a group's sum
    TMixParams Mix;              // the element's mix block; zero for groups
};

// Sorted by key, then name (case-sensitive, locale order).
class TGroupCatalogue {
public:
    // Reads the element tables and the songs' timing anew. Database errors pass to the caller.
    void Build();
    const std::vector<TGroupCatalogueEntry>& Entries() const { return entries_; }
    // Index of the entry of the key and name (the name cut to 64 characters), −1 when none.
    // Keys of 128 and more fold to their group key first.
    int Find(int key, std::string_view name) const;
    // Mean length of the entry (its length / count), a day fraction; 0 when absent.
    double MeanLength(int key, std::string_view name) const;
    // Copies path, name as title, short group as category and artist, and the mix block of
    // the entry of exactly that key into the item; false and no change when absent.
    bool FillItem(int key, std::string_view name, TMediaFileRec& item) const;

private:
    int FindExact(int key, std::string_view name) const;
    std::vector<TGroupCatalogueEntry> entries_;
};

// The catalogue the minilist windows share while the main window is open (null when not built).
extern std::unique_ptr<TGroupCatalogue> GroupCatalogue;
void BuildGroupCatalogue();
void FreeGroupCatalogue();
int FindGroupEntry(int key, std::string_view name);
double GetGroupMeanLength(int key, std::string_view name);
bool FillItemFromCatalogue(int key, std::string_view name, TMediaFileRec& item);
