#pragma once

// The element routines that need the office's settings: where each element kind keeps its
// table and its files, library paths made whole, and command elements.

#include <string>
#include <string_view>

#include "shared/media/MediaFileRec.h"
#include "shared/station/ZMCommands.h"

// Sets the path to the full path of the kind's element table (from the table paths built
// at start-up); a kind without a table leaves the path as it was.
void GetTablePathByType(uint16_t kind, std::string& path);
// The kind's media folder from the settings without a trailing backslash; empty for a kind
// without a folder.
void GetMediaFolderByType(uint16_t kind, std::string& folder);
// Empty for a text shorter than 3 characters; an absolute path (second character ":")
// unchanged; else the music folder followed by the library path.
std::string ExpandMusicPath(std::string_view libraryPath);
