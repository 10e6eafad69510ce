#pragma once

// Presenter text names as the schedule stores them, for the office's text manager and the
// studio's texts panel alike.

#include <filesystem>
#include <string>

// A stored name completed as the texts are found: without an extension it gets ".RTF" when
// that file exists in the texts folder, else ".TXT" when that one does, else it stays.
std::string CompleteTextName(const std::filesystem::path& textsFolder, const std::string& name);
