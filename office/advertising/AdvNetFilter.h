#pragma once

// The hour and colour filter of the weekly grid and its named filter templates, kept in
// "Mediaplan.ini" of the database folder (shared with the media plan's filters): one
// section a template, "Hours" holding the shown hours (hour 0 in bit 23 down to hour 23 in
// bit 0) and one key a hidden colour, named by the colour's decimal value.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

struct TNetFilter {
    static constexpr uint32_t AllHours = 0xFFFFFF;
    uint32_t Hours = AllHours;
    std::set<int32_t> HiddenColors;

    bool HourShown(int hour) const;
    void SetHour(int hour, bool shown);
    bool ColorShown(int32_t color) const { return !HiddenColors.contains(color); }
    // A block time (ms of the day) of that colour passes the filter.
    bool Shows(int32_t time, int32_t color) const;
};

// "Mediaplan.ini" of the database folder.
std::filesystem::path MediaplanIniPath();

// The template names, sorted.
std::vector<std::string> NetFilterTemplates(const std::filesystem::path& ini);
// The filter a template stands for: its hours (all when the key is missing) and, hidden,
// every colour whose decimal value is a key of the section, whatever the key's value.
TNetFilter ReadNetFilterTemplate(const std::filesystem::path& ini, const std::string& name);
// Replaces the template's section by the filter.
void WriteNetFilterTemplate(const std::filesystem::path& ini, const std::string& name,
                            const TNetFilter& filter);
// A new template: empty when written, else the message (nothing written then). An empty
// name gives no message and writes nothing.
std::string CreateNetFilterTemplate(const std::filesystem::path& ini, const std::string& name,
                                    const TNetFilter& filter);
void DeleteNetFilterTemplate(const std::filesystem::path& ini, const std::string& name);
