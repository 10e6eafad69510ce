#pragma once

// Day templates (Patterns): one music hour for each hour of a day.

#include <array>
#include <string>
#include <vector>

using TDayHours = std::array<std::string, 24>;

// The distinct template names in name order.
std::vector<std::string> ReadPatternNames();
// The template's music hour of each hour; rows outside 0..23 are ignored.
TDayHours ReadPatternHours(const std::string& pattern);
// Puts the music hour (may be empty) into the hour of the template.
bool SetPatternHour(const std::string& pattern, int hour, const std::string& musicHour);
// Puts the music hour into every hour that has none (one change); false when none was empty.
bool FillEmptyHours(const std::string& pattern, const std::string& musicHour);
// The editor's template changes; each tells the user why it refuses and returns false then.
bool NewPattern(const std::string& answer, std::string& created);
bool DeletePattern(const std::string& pattern);
