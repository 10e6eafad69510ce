#pragma once

// The demo station's sound files are generated tones. The file goes where its stored path (as
// the tables keep it: relative to its folder, with a leading "\" and "\" between folders)
// points under the folder; an empty string when written, else why not.

#include <filesystem>
#include <string>

std::string WriteDemoTone(const std::filesystem::path& folder, const std::string& storedPath,
                          double seconds, double frequency);
