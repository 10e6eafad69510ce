/*
 * Moves the remote link's settings between the global RemoteSettings and the station ini, with the
 * password in a separate file in the registry folder. A load reads the ini first and then finds
 * the password by what Pass holds: the marker leads to the password file, hexadecimal digits go
 * through the unscrambler, anything else leaves it empty. A save writes the password file first,
 * because its result decides what Pass may say. Entries are found by station and user together,
 * and a change rewrites the whole file.
 */
#include "office/remote/RemoteSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <vector>

#include "office/shell/OfficeEngine.h"
#include "platform/os/Registry.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/UniqueFd.h"
#include "shared/Engine.h"
#include "shared/ZMSetIni.h"

TRemoteSettings RemoteSettings;

namespace {

constexpr std::string_view Section = "Remote";

struct TStoredPassword {
    std::string Station, User, Password;
};

// One entry a line: station, user and password as hexadecimal digits, TAB-separated, so that
// no character of a name or password can break the file's lines.
std::vector<TStoredPassword> ReadPasswordFile()
{
    std::vector<TStoredPassword> entries;
    std::ifstream in(RemotePasswordFile());
    std::string line;
    while (std::getline(in, line)) {
        // A line with fewer than two tabs is skipped. A missing file yields no lines, so the list
        // is simply empty.
        const size_t a = line.find('\t');
        const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos)
            continue;
        entries.push_back({HexToText(line.substr(0, a)), HexToText(line.substr(a + 1, b - a - 1)),
                           HexToText(line.substr(b + 1))});
    }
    return entries;
}

// Replaces the whole file by way of a temporary one beside it, so the old passwords stay untouched
// until the new text is complete.
bool WritePasswordFile(const std::vector<TStoredPassword>& entries)
{
    const std::filesystem::path file = RemotePasswordFile();
    std::error_code error;
    // A failure here is not tested: it shows up as the failed open below.
    std::filesystem::create_directories(file.parent_path(), error);
    const std::filesystem::path temporary = file.string() + ".tmp";
    std::string text;
    for (const TStoredPassword& entry : entries)
        text += TextToHex(entry.Station) + '\t' + TextToHex(entry.User) + '\t' +
                TextToHex(entry.Password) + '\n';
    {
        ::unlink(temporary.c_str());
        // O_EXCL refuses an existing name, so a leftover temporary has to be unlinked first; the
        // file is then a new one with the mode given here.
        UniqueFd fd(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
        if (!fd.valid())
            return false;
        // The mode given at creation is narrowed by the umask only, never widened; say it again
        // in case the file system ignores it.
        ::fchmod(fd.get(), S_IRUSR | S_IWUSR);
        // A short write counts as failure. The sync comes before the rename, so that the final
        // name does not point at data still unwritten after a crash.
        if (::write(fd.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
            ::fsync(fd.get()) != 0)
            return false;
    }
    std::filesystem::rename(temporary, file, error);
    return !error;
}

std::string StationKey()
{
    return ZMIni.IniFileName;
}

// An empty or odd-length text is refused: "4F2A" passes, "4F2" does not. The cast matters because
// isxdigit is undefined for negative char values.
bool IsHexDigits(std::string_view text)
{
    return !text.empty() && text.size() % 2 == 0 &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

std::filesystem::path RemotePasswordFile()
{
    return RegistryFolder() / "remote-passwords";
}

std::string ReadStoredRemotePassword(const std::string& station, const std::string& user)
{
    for (const TStoredPassword& entry : ReadPasswordFile())
        if (entry.Station == station && entry.User == user)
            return entry.Password;
    return {};
}

bool StoreRemotePassword(const std::string& station, const std::string& user,
                         const std::string& password)
{
    std::vector<TStoredPassword> entries = ReadPasswordFile();
    // Erasing before adding keeps one entry for a station and user; an empty password stops at the
    // erasing.
    std::erase_if(entries,
                  [&](const TStoredPassword& e) { return e.Station == station && e.User == user; });
    if (!password.empty())
        entries.push_back({station, user, password});
    return WritePasswordFile(entries);
}

void LoadRemoteSettings()
{
    OpenStationIni();
    TIniFile& ini = *ZMIni.StationIni;
    // Filled aside and assigned whole at the end, so no value of the station loaded before
    // survives.
    TRemoteSettings loaded;
    loaded.IP = ini.ReadString(Section, "IP", loaded.IP);
    loaded.Port = static_cast<uint16_t>(ini.ReadInteger(Section, "Port", loaded.Port));
    loaded.User = ini.ReadString(Section, "User", "");
    const std::string pass = ini.ReadString(Section, "Pass", "");
    loaded.Auto = ini.ReadBool(Section, "Auto", false);
    loaded.Panels = static_cast<uint8_t>(ini.ReadInteger(Section, "Panels", 0));
    CloseStationIni();
    // The user must be read by now, being half of the key.
    if (pass == RemotePassInUserStore)
        loaded.Pass = ReadStoredRemotePassword(StationKey(), loaded.User);
    else if (IsHexDigits(pass))
        loaded.Pass = UnscrambleRemotePassword(pass, RemoteKeyWord());
    RemoteSettings = loaded;
}

void SaveRemoteSettings()
{
    const bool stored = StoreRemotePassword(StationKey(), RemoteSettings.User, RemoteSettings.Pass);
    OpenStationIni();
    TIniFile& ini = *ZMIni.StationIni;
    ini.WriteString(Section, "IP", RemoteSettings.IP);
    ini.WriteInteger(Section, "Port", RemoteSettings.Port);
    ini.WriteString(Section, "User", RemoteSettings.User);
    // Without a password file the password is not kept at all: it is asked at the next login.
    ini.WriteString(Section, "Pass",
                    stored && !RemoteSettings.Pass.empty() ? RemotePassInUserStore : "");
    ini.WriteBool(Section, "Auto", RemoteSettings.Auto);
    CloseStationIni();
}

void SaveRemotePanels()
{
    // Writes this one value, so folding a panel does not save other changed settings;
    // SaveRemoteSettings in turn leaves Panels out.
    OpenStationIni();
    ZMIni.StationIni->WriteInteger(Section, "Panels", RemoteSettings.Panels);
    CloseStationIni();
}
