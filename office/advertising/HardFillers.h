#pragma once

// Hard fillers (AdvAddHard): the song a block of the weekly grid gets as its fill-up on one
// day, by title and artist (chosen among the base's songs at air time) or, with its path, that
// very file. One row a block and day.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "office/advertising/AdvShapes.h"

struct THardSongRec {
    std::string Title;
    std::string Artist;
    double Length = 0;  // air length in seconds, to the millisecond
    std::string Path;
};

struct THardBlockRec {
    int32_t Color = 0;
    int32_t Time = 0;    // ms of the day
    int32_t Length = 0;  // ms, the length of the block's template
    std::string Title;
    std::string Artist;
    std::string Path;
    int Count = 0;
};

inline constexpr size_t HardPathLength = 160;

// The songs of the base sorted by artist, title and length.
std::vector<THardSongRec> LoadHardSongs();
// The blocks of the day's weekday with the day's assignments; rows at times without a block
// are left out.
std::vector<THardBlockRec> ReadHardBlocks(int64_t day, const TAdvShapeList& shapes,
                                          const std::vector<THardSongRec>& songs);
// 0 without an artist or when the base lacks it; with a path 1 when a song of the artist has
// it; else the number of the artist's songs of that title.
int MatchCount(const THardBlockRec& block, const std::vector<THardSongRec>& songs);
// The block takes the song: its title and artist, and its path (cut to 160 characters) with
// `exact`.
void AssignHardSong(THardBlockRec& block, const THardSongRec& song, bool exact,
                    const std::vector<THardSongRec>& songs);
// Stores the block's assignment of the day: edited, appended, or deleted when it has none.
void SaveHardBlock(int64_t day, const THardBlockRec& block);
// Whether the block carries the song on its day.
bool CarriesSong(const THardBlockRec& block, const THardSongRec& song);
// The lines that describe a song: its path, title, artist and the time of the day's block that
// carries it, or "не используется".
std::array<std::string, 4> HardSongInfo(const THardSongRec& song,
                                        const std::vector<THardBlockRec>& blocks);

// The text of a file for the text panel, which only shows it: UTF-8 or code page 1251 read
// to UTF-8. Empty `problem` on success, else the message naming the file.
std::string ReadShownText(const std::filesystem::path& file, std::string& problem);
