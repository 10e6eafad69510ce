#pragma once

// Small routines both programs apply to what the station's tables hold: quoting a text for a
// statement's literal and the media file extensions a folder of playable files is scanned for.

#include <string>
#include <string_view>

// Double quotes doubled, for a text inside a double-quoted SQL literal.
std::string QuoteForSql(std::string_view text);
// A leading dot ignored, letter case ignored.
bool IsVideoFileExt(std::string_view extension);
bool IsMediaFileExt(std::string_view extension);
