#include "office/advertising/AdvNetFilter.h"

#include <algorithm>
#include <charconv>

#include "office/shell/OfficeSettings.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"

namespace {

constexpr char kHours[] = "Hours";

uint32_t HourBit(int hour)
{
    return 1u << (23 - hour);
}

bool IsColorKey(const std::string& key, int32_t& color)
{
    const char* end = key.data() + key.size();
    const auto [ptr, ec] = std::from_chars(key.data(), end, color);
    return ec == std::errc() && ptr == end;
}

// Replaces the template's section by the filter.
void PutNetFilter(TIniFile& file, const std::string& name, const TNetFilter& filter)
{
    file.EraseSection(name);
    file.WriteInteger(name, kHours, static_cast<int>(filter.Hours & TNetFilter::AllHours));
    for (int32_t color : filter.HiddenColors)
        file.WriteBool(name, std::to_string(color), false);
}

}  // namespace

bool TNetFilter::HourShown(int hour) const
{
    return hour >= 0 && hour < 24 && (Hours & HourBit(hour)) != 0;
}

void TNetFilter::SetHour(int hour, bool shown)
{
    if (hour < 0 || hour >= 24)
        return;
    Hours = shown ? (Hours | HourBit(hour)) : (Hours & ~HourBit(hour));
}

bool TNetFilter::Shows(int32_t time, int32_t color) const
{
    return HourShown(time / 3600000) && ColorShown(color);
}

std::filesystem::path MediaplanIniPath()
{
    return ResolveStoredPath(IncludeBackslash(OfficeSettings.Bases) + "Mediaplan.ini");
}

std::vector<std::string> NetFilterTemplates(const std::filesystem::path& ini)
{
    TIniFile file(ini);
    std::vector<std::string> names = file.ReadSections();
    std::sort(names.begin(), names.end());
    return names;
}

TNetFilter ReadNetFilterTemplate(const std::filesystem::path& ini, const std::string& name)
{
    TIniFile file(ini);
    TNetFilter filter;
    filter.Hours = static_cast<uint32_t>(
                       file.ReadInteger(name, kHours, static_cast<int>(TNetFilter::AllHours))) &
                   TNetFilter::AllHours;
    for (const std::string& key : file.ReadSection(name)) {
        int32_t color = 0;
        if (IsColorKey(key, color))
            filter.HiddenColors.insert(color);
    }
    return filter;
}

void WriteNetFilterTemplate(const std::filesystem::path& ini, const std::string& name,
                            const TNetFilter& filter)
{
    TIniFile file(ini);
    // One file replacement for the whole section, so a failed write leaves the old one.
    file.BeginUpdate();
    PutNetFilter(file, name, filter);
    file.EndUpdate();
}

std::string CreateNetFilterTemplate(const std::filesystem::path& ini, const std::string& name,
                                    const TNetFilter& filter)
{
    if (name.empty())
        return {};
    // A section name ends at "]" and lives on one line: such a name could not be read back.
    if (name.find_first_of("[]\r\n") != std::string::npos || name != Trim(name))
        return "Имя шаблона не может содержать скобки [ ], переводы строк и пробелы по краям";
    TIniFile file(ini);
    bool taken = false;
    // Checked and written as one step under the file's lock: a template of that name another
    // office creates meanwhile is told as taken, never overwritten.
    file.LockedUpdate([&] {
        taken = file.SectionExists(name);
        if (!taken)
            PutNetFilter(file, name, filter);
    });
    return taken ? "Такой шаблон уже существует" : std::string();
}

void DeleteNetFilterTemplate(const std::filesystem::path& ini, const std::string& name)
{
    TIniFile(ini).EraseSection(name);
}
