#pragma once

#include <filesystem>

// The checkout the tests were built from, for tests that read the files the system ships
// (the demo station's language files, report templates).
std::filesystem::path SourceTreeFolder();
