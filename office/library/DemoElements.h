#pragma once

// The demo station's jingles and bed: short generated tones in its jingles and beds folders,
// with their rows, so that the library's pages have something to show from the first start.

#include <filesystem>
#include <string>

// Writes them when the station has no jingles and no beds yet; empty on success, else what
// failed.
std::string MakeDemoElements(const std::filesystem::path& bases,
                             const std::filesystem::path& jingles,
                             const std::filesystem::path& beds);
