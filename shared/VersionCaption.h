#pragma once

// The program's version as its windows show it (About box, splash, settings title), in the
// words of the language file: its [Constants] text "MSG.Version", built in "Версия %d.%d.%d,
// сборка %d", filled with the major, minor, release and build numbers and followed by the
// version's suffix.

#include <string>
#include <string_view>

std::string VersionCaption(int major, int minor, int release, int build, std::string_view suffix);
