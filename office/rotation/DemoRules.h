#pragma once

// The demo station's rotation rules: a few categories with songs made of generated tones, one
// music hour, a day template and an air week that uses it, so that a new user can look at the
// rules and generate a day at once.

#include <filesystem>
#include <functional>
#include <string>

#include "platform/audio/ToneFiles.h"

// Writes one song's tone file; empty on success, else why not.
using TToneWriter = std::function<std::string(const std::filesystem::path&, const ToneParams&)>;

// Writes the tones into the music folder and the rules and songs into the station's tables
// (created from the catalogue where missing). Rules are added only to a station without
// songs and music hours: an existing station keeps its own. The rules carry the station
// through weeks of generated and accepted days, every slot filled and every hour whole.
// Empty on success, else why not.
std::string MakeDemoRules(const std::filesystem::path& bases, const std::filesystem::path& music,
                          const TToneWriter& writeTone = WriteToneFile);

// The demo's day template.
inline constexpr const char* kDemoDayTemplate = "Демо сутки";
