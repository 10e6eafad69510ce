#pragma once

// The remote-control link's settings of the chosen station: section "Remote" of the station
// ini. The password is kept out of the ini: the ini's `Pass` only says that the password
// lies in the user's own password file, a file the user alone may read. An older ini whose
// `Pass` holds the scrambled wire form is still read, and the next save moves it out.

#include <cstdint>
#include <filesystem>
#include <string>

struct TRemoteSettings {
    std::string IP = "127.0.0.1";
    uint16_t Port = 12345;
    std::string User;
    std::string Pass;  // plain text, in memory only
    bool Auto = false;
    uint8_t Panels = 0;  // bit 0 hour, bit 1 on-air, bit 2 relay panel expanded
};

extern TRemoteSettings RemoteSettings;

// The `Pass` value that tells the password is in the user's password file.
inline constexpr std::string_view RemotePassInUserStore = "*";

void LoadRemoteSettings();
void SaveRemoteSettings();
void SaveRemotePanels();

// The user's password file: created with read and write rights for the user alone.
std::filesystem::path RemotePasswordFile();
// The password kept for the station and user; empty when none.
std::string ReadStoredRemotePassword(const std::string& station, const std::string& user);
// Keeps (or, with an empty password, forgets) the password; false when the file could not be
// written.
bool StoreRemotePassword(const std::string& station, const std::string& user,
                         const std::string& password);
