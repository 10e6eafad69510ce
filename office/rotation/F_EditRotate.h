#pragma once

// Rotation order and song memory: one category's songs in rotation order, reordered by hand,
// shuffled, their memory of plays cleared, or the memory rebuilt from the accepted playlists'
// history. Each change of a category's rows is one statement: all rows or none.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

struct TRotateCategory {
    std::string Name;
    std::string Target;  // the slip category of a normal category, else its own name
};

struct TRotateSongRec {
    std::string Title;
    std::string Artist;
    std::string Path;  // the whole stored path
    int32_t Rank = 0;
    TDateTime SlipDate = 0;
    int32_t Slipping = 0;
    TDateTime DateUsed = 0;
};

// Every category the songs name, in name order, with its slip target.
std::vector<TRotateCategory> ShowCategories();
// The category's songs by FRotate descending (equal ranks in the table's order), ranked n-i.
std::vector<TRotateSongRec> LoadRotateSongs(const std::string& category);
// Writes each song's rank into FRotate of the category's rows (the first entry of a path
// counts).
void WriteCategory(const std::string& category, const std::vector<TRotateSongRec>& songs);
// The dragged row `from` takes the rank of row `to` and the rows between shift by one rank;
// false (nothing changed) for a row outside the list or a drop on itself.
bool DragRotateSong(std::vector<TRotateSongRec>& songs, int from, int to);
// Swaps every entry with a drawn one, then ranks them n-1-i.
void ShuffleRotateSongs(std::vector<TRotateSongRec>& songs, const std::function<int(int)>& random);
// Forgets every play of the category's songs (zero date, hour 0).
void ClearCategoryMemory(const std::string& category);
// "-", a special list's name, or "dd.mm.yy".
std::string LastUseText(TDateTime dateUsed);

// The choices of the memory rebuild dialog.
struct TSetMemoryOptions {
    std::string Category;          // empty: all songs
    int Days = 0;                  // 0 before today, 1 up to today, 2 every accepted list
    int SpecialLists = 0;          // 0 all, 1 only the standby list, 2 none
    bool ClearNotFound = false;    // songs without history forget their plays
};

// Sets each song's last use to its latest play in the history (music rows only).
void ExecuteSetMemory(const TSetMemoryOptions& options,
                      const std::function<void(const std::string&, int)>& progress = {});
