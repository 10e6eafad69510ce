/*
 * Keeps registry keys and values in one ini file per root. The constructor picks the file, an open
 * call sets the current key, and the value calls then work on the section of that name until the
 * key is closed or another is opened. Key paths lose their outer backslashes before use, and
 * whether a key exists is judged from the section names alone.
 */
#include "platform/os/Registry.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"

#include <cstdlib>

namespace {

// Marks a key that exists without values of its own; hidden from the value calls.
constexpr std::string_view kKeyMarker = "(key exists)";

std::string NormaliseKey(std::string_view key)
{
    std::string path = Trim(key);
    while (!path.empty() && path.front() == '\\')
        path.erase(path.begin());
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

} // namespace

// A variable that is set but empty counts as unset, so the next choice is tried.
std::filesystem::path RegistryFolder()
{
    if (const char* dir = std::getenv("ZM_REGISTRY_DIR"); dir && *dir)
        return dir;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::filesystem::path(config) / "zelmora";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".config" / "zelmora";
}

TRegistry::TRegistry(RegistryRoot root)
{
    const auto folder = RegistryFolder();
    // A folder that cannot be created raises no exception here; the constructor goes on.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const char* file = root == RegistryRoot::CurrentUser ? "CurrentUser.ini" : "LocalMachine.ini";
    store_ = std::make_unique<TIniFile>(folder / file);
}

// Defined here because the header only forward-declares TIniFile, and unique_ptr needs the
// complete type to delete it.
TRegistry::~TRegistry() = default;

bool TRegistry::KeyExists(std::string_view key)
{
    const std::string path = NormaliseKey(key);
    if (path.empty())
        return true;
    // The trailing backslash keeps the match to whole path parts: with SOFTWARE\VENDOR\ENGINE
    // stored, SOFTWARE\VENDOR is found but SOFTWARE\VEND is not.
    const std::string prefix = AnsiUpperCase(path) + "\\";
    for (const auto& section : store_->ReadSections()) {
        const std::string upper = AnsiUpperCase(section);
        if (upper == AnsiUpperCase(path) || upper.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate)
{
    const std::string path = NormaliseKey(key);
    if (!KeyExists(path)) {
        if (!canCreate)
            return false;
        // Without an entry the new key would have no section for KeyExists to find.
        store_->WriteString(path, kKeyMarker, "");
    }
    currentPath_ = path;
    open_ = true;
    readOnly_ = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key)
{
    // A failed open returns before the state changes, so the key opened earlier stays current.
    const std::string path = NormaliseKey(key);
    if (!KeyExists(path))
        return false;
    currentPath_ = path;
    open_ = true;
    readOnly_ = true;
    return true;
}

void TRegistry::CloseKey()
{
    currentPath_.clear();
    open_ = false;
    readOnly_ = false;
}

bool TRegistry::ValueExists(std::string_view name)
{
    return open_ && name != kKeyMarker && store_->ValueExists(currentPath_, name);
}

std::string TRegistry::ReadString(std::string_view name)
{
    if (!ValueExists(name))
        return {};
    return store_->ReadString(currentPath_, name, "");
}

void TRegistry::WriteString(std::string_view name, std::string_view value)
{
    if (!open_ || readOnly_)
        throw EInOutError("Registry key is not open for writing: " + currentPath_);
    store_->WriteString(currentPath_, name, value);
}

bool TRegistry::DeleteValue(std::string_view name)
{
    // Where WriteString throws, a closed or read-only key just gives false here.
    if (!open_ || readOnly_ || !ValueExists(name))
        return false;
    store_->DeleteKey(currentPath_, name);
    return true;
}
