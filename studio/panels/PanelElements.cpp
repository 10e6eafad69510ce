/*
 * Turns a panel's element into what the playlist and the player need: a full path, a check of the
 * file, and an air block with a clamped copy.
 */
#include "studio/panels/PanelElements.h"

#include <filesystem>
#include <system_error>

#include "platform/rtl/StoredPath.h"
#include "shared/Engine.h"
#include "shared/ZMLanguage.h"

std::string MediaFilePath(const std::string& folder, std::string_view stored)
{
    // "D:\Music\" and "\Alpha.WAV" give "D:\Music\Alpha.WAV"; the stored path brings the separator
    // itself.
    return ExcludeBackslash(folder) + std::string(stored);
}

bool ElementFileExists(const TMediaFileRec& element)
{
    if (element.Path.empty())
        return false;
    // With an error code, an unreachable disk counts as no file instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(ResolveStoredPath(element.Path.view()), error);
}

TAirBlockPtr PanelElementBlock(uint16_t kind, const TMediaFileRec& element)
{
    TAirBlockPtr block = NewAirBlock(kind, element.Title.view(), element.Artist.view());
    if (!block)
        return block;
    TMediaFileRec copy = element;
    ClampElementMix(copy);
    block->Elements.push_back(copy);
    return block;
}

std::string PanelText(std::string_view section, std::string_view key, std::string_view fallback)
{
    return Lang ? Lang->GetSectionText(section, key, fallback) : std::string(fallback);
}
