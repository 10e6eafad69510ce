#pragma once

// Texts between TagLib and the system (UTF-8), for the tag units.

#include <string>
#include <string_view>

#include <taglib/tstring.h>

std::string TagTextToUtf8(const TagLib::String& text);
// A text TagLib read as Latin-1 by itself: its bytes read as UTF-8 when valid, else 1251.
std::string LegacyTagTextToUtf8(const TagLib::String& text);
// A text for a frame of the encoding: for a single-byte frame the code page 1251 bytes of
// the text (TagLib writes them as they are), else the text itself.
TagLib::String Utf8ToTagText(std::string_view utf8, TagLib::String::Type encoding);
// True when code page 1251 holds every character of the text.
bool FitsCp1251(std::string_view utf8);
