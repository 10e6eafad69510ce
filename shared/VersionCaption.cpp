/*
 * Adds the suffix straight after the filled-in text, so any space between them must come with the
 * suffix.
 */
#include "shared/VersionCaption.h"

#include "shared/ZMLanguage.h"

std::string VersionCaption(int major, int minor, int release, int build, std::string_view suffix)
{
    return LanguageText("Constants", "MSG.Version", "Версия %d.%d.%d, сборка %d",
                        {major, minor, release, build}) +
           std::string(suffix);
}
