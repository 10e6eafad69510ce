#pragma once

// The per-file information side-car: an ini file named after the audio file with "_zmfi"
// appended (song.mp3 → song.mp3_zmfi, same folder) that carries the element's title, artist,
// category, for songs the further attributes, and its mix settings, so that they travel
// with the file.
//
// The folder and the record's path are stored paths: the audio file is the folder without
// its trailing backslash followed by the record's path (the path alone when the folder is
// empty), found on disk without regard to letter case.

#include <filesystem>
#include <string>

#include "shared/media/MediaFileRec.h"
#include "shared/media/SongCard.h"

bool SaveFileInfo(const std::string& folder, const TMediaFileRec& element);
bool SaveSongFileInfo(const std::string& folder, const TSongCard& card);
// False when there is no side-car; texts longer than their fields are cut.
bool LoadFileInfo(const std::string& folder, TMediaFileRec& element);
bool LoadSongFileInfo(const std::string& folder, TSongCard& card);

// The file on disk of a stored folder and a path in it.
std::filesystem::path MediaFileOnDisk(const std::string& folder, const std::string& path);
// The path with its file name as the disk spells it; unchanged when there is no such file.
std::filesystem::path GetExactFileName(const std::filesystem::path& path);
