#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class TIniFile;

// The two registry roots the programs read or write.
enum class RegistryRoot { CurrentUser, LocalMachine };

// Stand-in for the registry: each root is an ini file in the registry folder, a key path
// ("SOFTWARE\Vendor\Product") is a section and a value a key of it. Key paths match without
// regard to letter case, as the registry's do. Only the calls the programs make are here.
class TRegistry {
public:
    explicit TRegistry(RegistryRoot root = RegistryRoot::CurrentUser);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // A key exists when it holds a value or was created, or when a key below it does.
    bool KeyExists(std::string_view key);
    // Opens a key for reading and writing; creates it when asked, else fails on a missing key.
    bool OpenKey(std::string_view key, bool canCreate);
    bool OpenKeyReadOnly(std::string_view key);
    void CloseKey();
    const std::string& CurrentPath() const { return currentPath_; }

    // Value operations on the open key. Reading a missing value gives an empty text.
    bool ValueExists(std::string_view name);
    std::string ReadString(std::string_view name);
    // Throws EInOutError without an open key or when the key was opened read-only.
    void WriteString(std::string_view name, std::string_view value);
    bool DeleteValue(std::string_view name);

private:
    std::unique_ptr<TIniFile> store_;
    std::string currentPath_;
    bool open_ = false;
    bool readOnly_ = false;
};

// The folder holding the registry files: $ZM_REGISTRY_DIR, else $XDG_CONFIG_HOME/zelmora,
// else ~/.config/zelmora. Tests point ZM_REGISTRY_DIR at a temporary folder.
std::filesystem::path RegistryFolder();
