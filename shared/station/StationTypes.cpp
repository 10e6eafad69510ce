/*
 * Both extension tests bring the text to capitals without its leading dot, then look it up in a
 * fixed list, so list entries must be written that way too.
 */
#include "shared/station/StationTypes.h"

#include <algorithm>
#include <initializer_list>

#include "platform/rtl/Text.h"

namespace {

std::string WithoutDot(std::string_view extension)
{
    // One dot goes at most: ".mp3" becomes "MP3", but "..mp3" keeps a dot and matches nothing.
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    return UpperCaseAscii(extension);
}

bool InList(std::string_view extension, std::initializer_list<std::string_view> list)
{
    const std::string ext = WithoutDot(extension);
    // An empty text or a lone "." ends here as no extension.
    return !ext.empty() && std::find(list.begin(), list.end(), ext) != list.end();
}

}  // namespace

std::string QuoteForSql(std::string_view text)
{
    return StringReplaceAll(text, "\"", "\"\"");
}

bool IsVideoFileExt(std::string_view extension)
{
    return InList(extension, {"MPEG", "MPG", "AVI", "MP4", "WMV"});
}

bool IsMediaFileExt(std::string_view extension)
{
    return InList(extension,
                  {"AIF", "AIFF", "M4A", "VOX", "IVC", "SND", "MPEG", "MPG",  "MP1", "MP2", "MP3",
                   "MP4", "M1A",  "AU",  "OGG", "MOV", "WAV", "SFA",  "PCA",  "W64", "DIG", "SD",
                   "AVI", "WM",   "WMA", "WMV", "SPC", "QT",  "AAC",  "FLAC", "APE"});
}
