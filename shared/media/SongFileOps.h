#pragma once

// What the song card editor does with the names and files of songs: title and artist read
// from a file name, exchanged, and the file renamed or moved with the stored path changed in
// every table that refers to it. Paths here are stored paths (backslashes), upper-cased as
// the music base keeps them.

#include <string>
#include <string_view>
#include <vector>

// Case modes of the editor: 0 capitalise each word, 1 upper case, 2 as typed.
std::string ApplyCaseMode(std::string_view text, int mode);

// Title and artist from a file name (folder and extension dropped): a leading track number
// with its separator, then a "." and a "-", are removed; the first of " - ", " = ", "=", "-"
// splits artist from title; "_" becomes a blank. Without a separator the artist keeps its
// value (with "_" replaced). Modes are the case modes of artist and title.
void ReadNameFromFile(std::string_view fullPath, int artistMode, int titleMode, std::string& artist,
                      std::string& title);

// The path without ', ", |, ?, / and * (backslashes and colons stay).
std::string StripPathChars(std::string_view path);

// Renames (moves) a song file. Both stored paths are upper-cased in place; equal paths give
// false with no message. Otherwise false with the reason in `error` when the target exists,
// its folder cannot be made, the rename fails or the source is missing.
bool RenameSongFile(std::string& oldPath, std::string& newPath, std::string& error);

// Sets FPath from the old stored path to the new one in every row of each table (the
// station's BaseSong, PlayList and EditList files, in that order); paths travel as parameters.
void ReplacePathInTables(const std::string& oldPath, const std::string& newPath,
                         const std::vector<std::string>& tablePaths);
