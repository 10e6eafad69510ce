#pragma once

#include <filesystem>
#include <string>

// The folder the original kept its product ini, language files and side files in:
// the folder named by the environment variable ZM_HOME, else the folder of the running
// executable. The result always ends with a separator ("/srv/station/"), like the
// original's ExtractFilePath, so callers may append a file name as text.
std::filesystem::path ProgramFolder();
// The executable's file name without folder ("ZMOffice", "ZMStudio", "Tablefix").
std::string ProgramName();
// The folder of the user's own station data: $XDG_DATA_HOME/zelmora, else
// ~/.local/share/zelmora. Default folders of a new station live below it.
std::filesystem::path UserDataFolder();
