/*
 * Derives artist and title from song file names, and renames song files together with the paths
 * stored in tables. ReadNameFromFile drops folder and extension, strips a track number and splits
 * the rest at a separator. RenameSongFile moves the file on disk and touches no table;
 * ReplacePathInTables changes the rows and touches no file. A caller that needs both runs the
 * rename first and passes on the paths it upper-cased in place, since the tables are matched on
 * exactly that text.
 */
#include "shared/media/SongFileOps.h"

#include <filesystem>

#include "platform/db/sql/Query.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/media/MediaConversions.h"

namespace fs = std::filesystem;

namespace {

std::string Underscores(std::string_view text)
{
    return StringReplaceAll(text, "_", " ");
}

// The folder goes first, so that a dot in a folder name is not taken for the start of an
// extension. Only the last dot counts: "a.b.mp3" gives "a.b".
std::string StemOf(std::string_view fullPath)
{
    std::string name(fullPath);
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// The digits of a leading track number and the character after them go, when that leaves
// more than two characters.
void StripTrackNumber(std::string& name)
{
    size_t p = 0;
    while (p < name.size() && name[p] == ' ')
        ++p;
    const size_t digits = p;
    long value = 0;
    while (p < name.size() && name[p] >= '0' && name[p] <= '9') {
        // The cap keeps a long run of digits from overflowing; only whether the number is above 0
        // matters afterwards. A name such as "0 - Кино" therefore keeps its 0.
        value = std::min(value * 10 + (name[p] - '0'), 1000000L);
        ++p;
    }
    if (p == digits || value <= 0 || p >= name.size())
        return;
    const size_t position = p + 1;  // of the character after the digits, counting from 1
    // "12 abc" has position 3 and 6 characters, 3 < 4, and becomes "abc"; "12 ab" has 3 < 3 and
    // stays whole. At least one character follows the digits here, so the count is 2 or more and
    // the subtraction cannot go below zero.
    if (position < CharCount(name) - 2) {
        name.erase(0, position);
        if (!name.empty() && name.front() == '.')
            name.erase(0, 1);
        if (!name.empty() && name.front() == '-')
            name.erase(0, 1);
    }
}

} // namespace

std::string ApplyCaseMode(std::string_view text, int mode)
{
    switch (mode) {
    case 0: return CapitalizeWords(text);
    case 1: return UpperText(text);
    default: return std::string(text);
    }
}

void ReadNameFromFile(std::string_view fullPath, int artistMode, int titleMode, std::string& artist,
                      std::string& title)
{
    std::string name = StemOf(fullPath);
    StripTrackNumber(name);
    name = Trim(name);
    // The order sets the priority, not the place in the name: "a-b - c" splits at " - " into "a-b"
    // and "c", although a plain hyphen comes earlier.
    for (std::string_view separator : {" - ", " = ", "=", "-"}) {
        const size_t at = name.find(separator);
        if (at == std::string::npos)
            continue;
        artist = ApplyCaseMode(Trim(name.substr(0, at)), artistMode);
        name.erase(0, at + separator.size());
        break;
    }
    title = Underscores(ApplyCaseMode(Trim(name), titleMode));
    artist = Underscores(artist);
}

std::string StripPathChars(std::string_view path)
{
    std::string result;
    // Going byte by byte is fine for UTF-8, as the dropped characters are ASCII and never occur
    // inside a multi-byte character.
    for (char c : path)
        if (std::string_view("'\"|?/*").find(c) == std::string_view::npos)
            result += c;
    return result;
}

bool RenameSongFile(std::string& oldPath, std::string& newPath, std::string& error)
{
    oldPath = UpperCaseText(oldPath);
    newPath = UpperCaseText(newPath);
    error.clear();
    // Upper-casing comes first, so a change of letter case alone counts as no change; the empty
    // error tells this apart from a failure.
    if (oldPath == newPath)
        return false;
    const fs::path target = ResolveStoredPath(newPath);
    const fs::path source = ResolveStoredPath(oldPath);
    std::error_code ec;
    // Checked before the move because a rename can silently replace an existing file.
    if (fs::exists(target, ec)) {
        error = "Файл с именем " + newPath + " уже существует";
        return false;
    }
    if (!fs::is_regular_file(source, ec)) {
        error = "Файл " + oldPath + " не существует";
        return false;
    }
    fs::create_directories(target.parent_path(), ec);
    // create_directories also returns false when the folder is already there, so the folder itself
    // is tested instead of that result.
    if (!fs::is_directory(target.parent_path(), ec)) {
        error = "Невозможно создать каталог " + newPath.substr(0, newPath.rfind('\\') + 1);
        return false;
    }
    fs::rename(source, target, ec);
    // Paths resolved before the move may no longer be right, so the cache is dropped before the
    // outcome is looked at.
    ClearStoredPathCache();
    if (ec) {
        error = "Невозможно переименовать файл в " + newPath;
        return false;
    }
    return true;
}

void ReplacePathInTables(const std::string& oldPath, const std::string& newPath,
                         const std::vector<std::string>& tablePaths)
{
    for (const std::string& table : tablePaths) {
        if (table.empty())
            continue;
        TQuery query;
        query.SQL.Add("UPDATE \"" + table + "\" SET FPath = :NewPath WHERE FPath = :OldPath");
        query.ParamByName("NewPath").SetAsString(newPath);
        query.ParamByName("OldPath").SetAsString(oldPath);
        query.ExecSQL();
    }
}
