/*
 * Keeps which hours and colours of a plan grid are shown, and stores such choices as named
 * sections of an ini file. ColorShown runs parallel to Colors, so a colour is looked up by its
 * position, while a template names colours by value and can therefore be used with another grid's
 * list. LoadColors sets both lists together and has to run before a template is taken or written;
 * TemplateFile must be set by then too. The free functions at the end name the template file and
 * gather colour lists from the database for LoadColors.
 */
#include "office/minilists/GridFilters.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "office/minilists/MinilistModel.h"
#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "shared/Engine.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

// 24 one bits, one for each hour: the value taken for a template without "Hours", so that it hides
// no hour.
constexpr int kAllHours = 0xFFFFFF;

}  // namespace

void TGridFilters::LoadColors(std::vector<int32_t> colors)
{
    // Sorting comes first because std::unique drops only neighbouring repeats.
    std::sort(colors.begin(), colors.end(), std::greater<>());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    Colors = std::move(colors);
    ColorShown.assign(Colors.size(), true);
    HourShown.assign(24, true);
}

bool TGridFilters::CheckShowColor(int32_t color) const
{
    // A colour that is not in the list counts as hidden.
    const auto it = std::find(Colors.begin(), Colors.end(), color);
    return it != Colors.end() && ColorShown[size_t(it - Colors.begin())];
}

bool TGridFilters::CheckShowClock(double time) const
{
    // Whole hours since midnight: 10:30 is 37800000 ms, which gives hour 10. The clamp keeps the
    // index inside the 24 entries of HourShown.
    const auto hour = static_cast<size_t>(std::clamp<int64_t>(TimeMs(time) / 3600000, 0, 23));
    return HourShown[hour];
}

std::string TGridFilters::CheckFullBlock() const
{
    // Hours are tested before colours, so with both fully hidden the hours message is the one
    // returned. none_of is true for an empty list, so without colours applying is refused as well.
    if (std::none_of(HourShown.begin(), HourShown.end(), [](bool b) { return b; }))
        return "Выключено отображение всех часов.";
    if (std::none_of(ColorShown.begin(), ColorShown.end(), [](bool b) { return b; }))
        return "Выключено отображение всех цветов.";
    return {};
}

bool TGridFilters::CheckFilters() const
{
    const auto hidden = [](bool b) { return !b; };
    return std::any_of(HourShown.begin(), HourShown.end(), hidden) ||
           std::any_of(ColorShown.begin(), ColorShown.end(), hidden);
}

bool TGridFilters::ShowAll()
{
    // Taken before the lists are reset, or the answer would always be false.
    const bool filtered = CheckFilters();
    ColorShown.assign(Colors.size(), true);
    HourShown.assign(24, true);
    return filtered;
}

void TGridFilters::SelectTotal(std::vector<bool>& items)
{
    // The flag found here is also the new value: shown, hidden, shown becomes all shown, and a
    // second call then hides all three.
    const bool anyHidden = std::any_of(items.begin(), items.end(), [](bool b) { return !b; });
    items.assign(items.size(), anyHidden);
}

std::vector<std::string> TGridFilters::LoadShapeFilters() const
{
    TIniFile ini(TemplateFile);
    std::vector<std::string> names = ini.ReadSections();
    std::sort(names.begin(), names.end());
    return names;
}

std::string TGridFilters::NewShapeFilter(const std::string& name)
{
    TIniFile ini(TemplateFile);
    // Set inside the locked step by reference and read after it for the answer.
    bool taken = false;
    // Checked and written as one step under the file's lock: a template of that name another
    // office creates meanwhile is told as taken, never overwritten.
    ini.LockedUpdate([&] {
        taken = ini.SectionExists(name);
        if (!taken)
            PutShapeFilter(ini, name);
    });
    return taken ? "Такой шаблон уже существует" : std::string();
}

void TGridFilters::WriteShapeFilters(const std::string& name)
{
    TIniFile ini(TemplateFile);
    // Unlike NewShapeFilter, this replaces a template of the same name without asking.
    ini.BeginUpdate();
    PutShapeFilter(ini, name);
    ini.EndUpdate();
}

void TGridFilters::PutShapeFilter(TIniFile& ini, const std::string& name) const
{
    // Erased first: the key of a colour hidden earlier and shown now would otherwise stay and go
    // on hiding it.
    ini.EraseSection(name);
    int hours = 0;
    // Hour 0 goes in first and is shifted up to bit 23. With hours 6 to 9 shown, bits 17 to 14 are
    // set, which is 245760.
    for (bool shown : HourShown)
        hours = (hours << 1) + (shown ? 1 : 0);
    ini.WriteInteger(name, "Hours", hours);
    for (size_t i = 0; i < Colors.size(); ++i)
        if (!ColorShown[i])
            ini.WriteBool(name, std::to_string(Colors[i]), false);
}

void TGridFilters::DeleteShapeFilter(const std::string& name)
{
    TIniFile(TemplateFile).EraseSection(name);
}

void TGridFilters::UseShapeFilter(const std::string& name)
{
    TIniFile ini(TemplateFile);
    const int hours = ini.ReadInteger(name, "Hours", kAllHours);
    // The reverse of the packing in PutShapeFilter: hour 6 is read from bit 17.
    for (int h = 0; h < 24; ++h)
        HourShown[size_t(h)] = ((hours >> (23 - h)) & 1) != 0;
    // The list also holds "Hours", which matches no colour because colours are looked up as
    // decimal numbers.
    const std::vector<std::string> keys = ini.ReadSection(name);
    const std::set<std::string> hidden(keys.begin(), keys.end());
    // The presence of the key hides a colour, whatever its value. Template colours missing from
    // Colors have no effect.
    for (size_t i = 0; i < Colors.size(); ++i)
        ColorShown[i] = !hidden.count(std::to_string(Colors[i]));
}

std::filesystem::path MinilistFilterFile(bool advertising)
{
    return ResolveStoredPath(IncludeBackslash(OfficeSettings.Bases) +
                             (advertising ? "Mediaplan.ini" : "Minilist.ini"));
}

std::vector<int32_t> BlocksTimeColors()
{
    std::vector<int32_t> colors;
    TQuery q;
    q.SQL.Add("SELECT DISTINCT FColor FROM " + Quoted(BlocksTimeTable()) + " ORDER BY FColor DESC");
    q.Open();
    for (; !q.Eof(); q.Next())
        colors.push_back(q.Fields(0).AsInteger());
    return colors;
}

std::vector<int32_t> AdvertMinilistColors(const std::string& minilist)
{
    // The block template names are collected first; the advertising grid rows are then matched
    // against them in memory.
    std::set<std::string> shapes;
    {
        TQuery q;
        q.SQL.Add("SELECT FName FROM " + Quoted(AdvShapeTable()) +
                  " WHERE FAnn = :name OR FAnn2 = :name");
        q.ParamByName("name").SetAsString(minilist);
        q.Open();
        for (; !q.Eof(); q.Next())
            shapes.insert(q.Fields(0).AsString());
    }
    // Comes in row order and with repeats; LoadColors sorts it and drops them.
    std::vector<int32_t> colors;
    TQuery q;
    q.SQL.Add("SELECT FColor, FAdvShape FROM " + Quoted(GetTablePath(kAdvNetTable)));
    q.Open();
    for (; !q.Eof(); q.Next())
        if (shapes.count(q.Fields(1).AsString()))
            colors.push_back(q.Fields(0).AsInteger());
    return colors;
}
