/*
 * Keeps one process-wide switch for the fast decoder and decides by a path's extension whether a
 * file goes to it. Nothing is loaded or released, and the file itself is not opened.
 */
#include "shared/audio/Bass_Library.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace {

// The fast decoder is linked into the program, so it is there from start-up.
bool bassLoaded = true;

}  // namespace

bool LoadBass()
{
    bassLoaded = true;
    return bassLoaded;
}

void FreeBass()
{
    bassLoaded = false;
}

bool IsBassLoaded()
{
    return bassLoaded;
}

bool IsBassExtension(std::string_view path)
{
    if (!bassLoaded)
        return false;
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder, so /a.b/song has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return false;
    std::string ext(path.substr(dot));
    // toupper is undefined for negative values, hence the unsigned char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
    static const std::array<const char*, 8> list = {".MP3", ".WAV", ".MP1", ".MP2", ".OGG", ".AIFF", ".MP4", ".AVI"};
    return std::find(list.begin(), list.end(), ext) != list.end();
}
