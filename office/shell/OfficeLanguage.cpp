/*
 * Formats a language text with arguments and falls back to the unformatted text, so a translation
 * with a wrong placeholder cannot throw at its caller.
 */
#include "office/shell/OfficeLanguage.h"

#include "platform/rtl/Exceptions.h"

std::string GetTextFmt(const TLanguage& language, std::string_view section, std::string_view key,
                       const TLanguageList* list, std::string_view fallback, TFormatArgs args)
{
    std::string text = language.GetText(section, key, list, fallback);
    if (args.size() == 0)
        return text;
    try {
        return Format(text, args);
    } catch (const Exception&) {
        return text;
    }
}
