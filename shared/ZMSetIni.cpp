#include "shared/ZMSetIni.h"

#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/ProgramKind.h"

TZMIni ZMIni;
std::string ProductIniPath;

namespace {

constexpr const char* ProductIniName = "Zelmora.ini";
// The studio held the station name and the section in short strings. Paths are not cut:
// a cut path would name another file.
constexpr size_t StudioNameChars = 64;

std::string ProductIni()
{
    return ProductIniPath.empty() ? (ProgramFolder() / ProductIniName).string() : ProductIniPath;
}

std::string HeldName(std::string_view text)
{
    return IsOfficeProgram() ? std::string(text) : CharLeft(text, StudioNameChars);
}

} // namespace

void InitProductIniPath()
{
    ProductIniPath = (ProgramFolder() / ProductIniName).string();
    ZMIni.IniFileName = ProductIniPath;
    // Stored paths with a drive letter resolve through the product ini's drive table. "C:",
    // where a new station's default folders lie, is the user's own data folder unless the
    // table says otherwise: never a folder at the root of the file system.
    LoadDriveTable(ProductIniPath, {{'C', UserDataFolder()}});
}

void ReadStationNames(std::unique_ptr<std::vector<std::string>>& names)
{
    if (!names)
        names = std::make_unique<std::vector<std::string>>();
    names->clear();
    TIniFile ini(ProductIni());
    *names = ini.ReadSection("RadioNames");
}

void SelectStation(std::string_view stationName)
{
    const std::string name(stationName);
    TIniFile ini(ProductIni());
    std::string file = ini.ReadString("RadioNames", name, name + ".ini");
    // "Name=" with nothing after it names no file either: the default applies, else the
    // program folder itself would become the ini file.
    if (file.empty())
        file = name + ".ini";
    // The value is a stored path relative to the program folder, matched without regard
    // to letter case as the original's file system did.
    ZMIni.IniFileName = ResolveStoredPath(file, ProgramFolder().string()).string();
    ZMIni.StationName = HeldName(name);
    ZMIni.SettingsSection = "Settings";
}

void OpenStationIni()
{
    if (ZMIni.Opened)
        return;
    ZMIni.StationIni = std::make_unique<TIniFile>(ZMIni.IniFileName);
    ZMIni.Opened = true;
}

void CloseStationIni()
{
    if (!ZMIni.Opened)
        return;
    ZMIni.StationIni.reset();
    ZMIni.Opened = false;
}
