/*
 * Finds where an element kind keeps its table and its files, and makes library paths whole. Both
 * lookups by kind start at ElementKindInfo: its table name is matched to a table number that
 * indexes the table paths, its folder key to a field of the settings. The global settings are read
 * at each call, so a changed folder takes effect at once.
 */
#include "office/shell/MediaElements.h"

#include "office/shell/OfficeSettings.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/station/DataBase.h"
#include "shared/station/ZMCommands.h"

namespace {

// The settings field behind a folder key of the element kinds.
const std::string* FolderOfKey(std::string_view key)
{
    const TOfficeSettings& s = OfficeSettings;
    struct Entry {
        std::string_view key;
        const std::string* folder;
    };
    // The entries point into the global settings, so the returned pointer outlives this local
    // array.
    const Entry entries[] = {
        {"Music", &s.Music},         {"Beats", &s.Beats},       {"VoiceTracks", &s.VoiceTracks},
        {"Blocks", &s.Blocks},       {"Jingles", &s.Jingles},   {"Effect", &s.Effect},
        {"PlayBack", &s.PlayBack},   {"AdvEmpty", &s.AdvEmpty}, {"Advertisting", &s.Advertisting},
        {"Liner", &s.Liner},
    };
    for (const Entry& entry : entries)
        if (entry.key == key)
            return entry.folder;
    return nullptr;
}

int TableNumberOf(std::string_view name)
{
    for (int number = 0; number < kTableCount; ++number)
        if (auto descriptor = GetTableDescriptor(number); descriptor && SameText(descriptor->name, name))
            return number;
    return -1;
}

} // namespace

void GetTablePathByType(uint16_t kind, std::string& path)
{
    const std::string_view table = ElementKindInfo(kind).Table;
    if (table.empty())
        return;
    if (const int number = TableNumberOf(table); number >= 0)
        path = OfficeSettings.TablePaths[static_cast<size_t>(number)];
}

void GetMediaFolderByType(uint16_t kind, std::string& folder)
{
    const std::string* setting = FolderOfKey(ElementKindInfo(kind).FolderKey);
    folder = setting ? ExcludeBackslash(*setting) : std::string();
}

std::string ExpandMusicPath(std::string_view libraryPath)
{
    // Three characters are at least three bytes, so index 1 below exists.
    if (CharCount(libraryPath) < 3)
        return {};
    if (libraryPath[1] == ':')
        return std::string(libraryPath);
    // A library path brings its own leading backslash, so the folder's trailing one is cut to
    // avoid a double.
    return ExcludeBackslash(OfficeSettings.Music) + std::string(libraryPath);
}
