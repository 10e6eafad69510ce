#include "platform/rtl/StoredPath.h"

#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"

#include <sys/stat.h>

#include <ctime>

#include <map>
#include <mutex>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

// What is known of one folder on disk: its entries by upper-cased name, and the folder's
// modification time when they were listed, so that a change on disk lists it again.
struct Listing {
    int64_t mtimeNs = 0;
    // A folder changed within the file system's timestamp granularity may change again
    // without its time moving; such a listing is taken again at the next look-up.
    bool settled = false;
    std::unordered_map<std::string, std::string> byUpperName;
};

// Folders listed at most; beyond it the cache starts over (a station has a few thousand).
constexpr size_t kMaxCachedFolders = 20000;

struct State {
    std::mutex mutex;
    // Drive letters, upper case. Z: is the root of the file system unless the table says
    // otherwise, so that every absolute path on disk has a stored form with a drive letter.
    std::map<char, fs::path> drives{{'Z', fs::path("/")}};
    std::unordered_map<std::string, Listing> listings;
};

State& TheState()
{
    static State state;
    return state;
}

char UpperLetter(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int64_t MtimeNs(const struct stat& st)
{
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The entry of `folder` whose name equals `name` without regard to letter case; empty when
// there is none. Caller holds the mutex.
std::string FindEntry(State& state, const fs::path& folder, const std::string& name)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    const std::string key = folder.string();
    auto it = state.listings.find(key);
    if (it == state.listings.end() || !it->second.settled || it->second.mtimeNs != MtimeNs(st)) {
        if (state.listings.size() >= kMaxCachedFolders)
            state.listings.clear();
        Listing listing;
        listing.mtimeNs = MtimeNs(st);
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const int64_t nowNs = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
        listing.settled = nowNs - listing.mtimeNs > 2'000'000'000;
        std::error_code ec;
        for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
            const std::string entryName = entry->path().filename().string();
            // Of names that differ only in case, the first listed wins.
            listing.byUpperName.emplace(AnsiUpperCase(entryName), entryName);
        }
        it = state.listings.insert_or_assign(key, std::move(listing)).first;
    }
    const auto found = it->second.byUpperName.find(AnsiUpperCase(name));
    return found == it->second.byUpperName.end() ? std::string() : found->second;
}

} // namespace

void SetDriveTable(const std::vector<std::pair<char, fs::path>>& drives)
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.drives = {{'Z', fs::path("/")}};
    for (const auto& [letter, folder] : drives)
        if (IsLetter(letter))
            state.drives[UpperLetter(letter)] = folder;
}

void LoadDriveTable(const fs::path& productIni, const std::vector<std::pair<char, fs::path>>& defaults)
{
    TIniFile ini(productIni);
    // SetDriveTable keeps the last entry of a letter: the ini's come after the defaults.
    std::vector<std::pair<char, fs::path>> drives = defaults;
    for (const std::string& key : ini.ReadSection("Drives")) {
        // "D" or "D:" name a drive; anything else is not a drive letter.
        const std::string letter = key.size() == 2 && key[1] == ':' ? key.substr(0, 1) : key;
        const std::string folder = ini.ReadString("Drives", key, "");
        if (letter.size() != 1 || !IsLetter(letter[0]) || folder.empty())
            continue;
        fs::path path(folder);
        if (path.is_relative())
            path = productIni.parent_path() / path;
        drives.emplace_back(letter[0], path.lexically_normal());
    }
    SetDriveTable(drives);
}

void ClearStoredPathCache()
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.listings.clear();
}

fs::path ResolveStoredPath(std::string_view stored, std::string_view mediaFolder)
{
    if (stored.empty())
        return {};
    State& state = TheState();
    std::lock_guard lock(state.mutex);

    fs::path base;
    std::string_view rest = stored;
    if (stored.size() >= 2 && stored[1] == ':' && IsLetter(stored[0])) {
        const auto drive = state.drives.find(UpperLetter(stored[0]));
        base = drive != state.drives.end() ? drive->second
                                           : fs::path("/") / std::string(1, UpperLetter(stored[0]));
        rest = stored.substr(2);
    } else if (stored.front() == '\\' && !mediaFolder.empty()) {
        base = fs::path(mediaFolder);
    } else if (stored.front() == '\\' || stored.front() == '/') {
        base = fs::path("/");
    } else if (!mediaFolder.empty()) {
        base = fs::path(mediaFolder);
    }

    std::vector<std::string> components;
    for (size_t pos = 0; pos <= rest.size();) {
        size_t end = rest.find_first_of("\\/", pos);
        if (end == std::string_view::npos)
            end = rest.size();
        if (end > pos)
            components.emplace_back(rest.substr(pos, end - pos));
        pos = end + 1;
    }
    // A path that exists as written is the answer the walk below would give (every part of
    // it exists as written), found with one look instead of one per component.
    fs::path literal = base;
    for (const std::string& component : components)
        literal /= component;
    struct stat st {};
    if (!literal.empty() && ::lstat(literal.c_str(), &st) == 0)
        return literal;

    fs::path result = base;
    bool matching = true;  // false once a component is missing: the rest cannot exist
    for (const std::string& component : components) {
        if (matching && component != "." && component != "..") {
            const fs::path exact = result / component;
            if (::lstat(exact.c_str(), &st) != 0) {
                const std::string found = FindEntry(state, result.empty() ? fs::path(".") : result, component);
                if (!found.empty()) {
                    result /= found;
                    continue;
                }
                matching = false;
            }
        }
        result /= component;
    }
    return result;
}

std::string ToStoredPath(const fs::path& onDisk)
{
    if (onDisk.empty())
        return {};
    std::error_code ec;
    fs::path absolute = fs::absolute(onDisk, ec);
    if (ec)
        absolute = onDisk;
    absolute = absolute.lexically_normal();

    State& state = TheState();
    std::lock_guard lock(state.mutex);
    char bestLetter = 0;
    size_t bestLength = 0;
    fs::path bestRest;
    for (const auto& [letter, folder] : state.drives) {
        const fs::path normalFolder = folder.lexically_normal();
        const fs::path rest = absolute.lexically_relative(normalFolder);
        if (rest.empty() || *rest.begin() == "..")
            continue;
        const size_t length = normalFolder.string().size();
        if (!bestLetter || length > bestLength) {
            bestLetter = letter;
            bestLength = length;
            bestRest = rest;
        }
    }
    if (!bestLetter)
        return StringReplaceAll(absolute.string(), "/", "\\");
    std::string text = std::string(1, bestLetter) + ":\\";
    if (bestRest != ".")
        text += StringReplaceAll(bestRest.generic_string(), "/", "\\");
    return text;
}

bool RealPathInside(const fs::path& file, const std::vector<fs::path>& folders)
{
    if (file.empty())
        return false;
    std::error_code error;
    const fs::path real = fs::weakly_canonical(file, error);
    if (error)
        return false;
    for (const fs::path& folder : folders) {
        if (folder.empty())
            continue;
        const fs::path realFolder = fs::weakly_canonical(folder, error);
        if (error)
            continue;
        // Component by component: "/music-old" is not inside "/music".
        const fs::path rest = real.lexically_relative(realFolder);
        if (!rest.empty() && rest != "." && *rest.begin() != "..")
            return true;
    }
    return false;
}
