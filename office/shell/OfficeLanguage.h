#pragma once

// The office program's addition to the language service: a section's text formatted with
// arguments.

#include <string>
#include <string_view>

#include "shared/ZMLanguage.h"

// The text of "section.key" in the list (or the default), formatted with the arguments when
// there are any; a text that does not format is returned as it stands.
std::string GetTextFmt(const TLanguage& language, std::string_view section, std::string_view key,
                       const TLanguageList* list, std::string_view fallback, TFormatArgs args);
