#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Stored paths keep the original's Windows form: backslashes, any letter case, a drive
// letter ("D:\Music\A.MP3") or a leading backslash meaning "relative to the media folder"
// ("\ROCK\SONG.MP3"). This is the one place that turns them into files on disk and back.
//
// The drive table maps a drive letter to a folder on disk. It is configured by the product
// settings: section [Drives] of the product ini with one key per letter, e.g.
//     [Drives]
//     D=/srv/radio/d
// and loaded with LoadDriveTable when the product ini is known. A letter missing from the
// table maps to nothing: the path resolves to "/<letter>/..." which does not exist.

// Replaces the whole table; keys are drive letters (case does not matter).
void SetDriveTable(const std::vector<std::pair<char, std::filesystem::path>>& drives);
// Reads section [Drives] of the given ini file into the table; a letter the section does
// not name takes its folder from `defaults`.
void LoadDriveTable(const std::filesystem::path& productIni,
                    const std::vector<std::pair<char, std::filesystem::path>>& defaults = {});
void ClearStoredPathCache();

// The file on disk for a stored path. Each component is matched without regard to letter
// case against what exists (looked up once and cached); components that do not exist are
// kept as written. Empty text gives an empty path. `mediaFolder` (a folder on disk, with or
// without a trailing separator) anchors paths that begin with a backslash and relative ones.
std::filesystem::path ResolveStoredPath(std::string_view stored, std::string_view mediaFolder = {});

// The stored form of a path on disk: a folder of the drive table becomes its letter
// ("D:\..."), other absolute paths keep their form with backslashes; letter case is kept.
std::string ToStoredPath(const std::filesystem::path& onDisk);

// Whether a file on disk lies inside one of the folders once the file system has had its say:
// every link in the file's path and in the folders' is followed first, so that a link inside a
// folder that leads out of it does not count as inside. A part of the file's path that does
// not exist yet is taken as written. Empty folders are passed over. This is the one check that
// every path from a message, a table row or a watched folder passes before it is opened.
bool RealPathInside(const std::filesystem::path& file,
                    const std::vector<std::filesystem::path>& folders);
