/*
 * Loads the studio's settings from the station ini into the global StudioSettings and writes them
 * back, with tables that pair an ini key with the member it fills, so that one loop serves a whole
 * group of keys. StationIniScope holds the station ini open for a load or save, and helpers such
 * as LoadRelaySources rely on their caller for that. Many numbers are limited while loading, so
 * that odd values in the file do not reach the rest of the studio. The later functions handle the
 * language and timing files, the DSP plug-in list, the autorun entry and the settings password.
 */
#include "studio/shell/StudioSettings.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "platform/audio/LadspaPlugin.h"
#include "platform/os/Registry.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ZMPassword.h"
#include "shared/ZMSetIni.h"

namespace fs = std::filesystem;

TStudioSettings StudioSettings;
std::string StudioLanguage = "Russian.lng";
// This and Size_RunStr live outside TStudioSettings but are loaded and saved along with it, in the
// same ini section.
int8_t ShowModePlaylist = 0;
int32_t Size_RunStr = 600;
// File names without their folder, refilled by each call of ListDspPlugins.
std::vector<std::string> DspFileList;

namespace {

constexpr const char* Section = "Settings";
constexpr const char* IndicatorSection = "Indicators";
constexpr const char* PluginSection = "Plugins";
constexpr const char* RunKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* RunValue = "Zelmora Studio";
constexpr size_t DeviceChars = 64;
constexpr size_t ThemeChars = 64;
constexpr size_t LanguageChars = 32;

// Dereferences StationIni without a check, so it may be called only while the station ini is open.
TIniFile& Ini() { return *ZMIni.StationIni; }

// Values that do not fit their field are clamped into it.
template <typename T>
T ReadClamped(const char* key, T fallback)
{
    // The number is read as an int and limited before the cast, so it cannot wrap: for a uint16_t
    // field a stored 70000 gives 65535 and -5 gives 0.
    const int value = Ini().ReadInteger(Section, key, fallback);
    return static_cast<T>(std::clamp<int>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

std::string ReadFolder(const char* key, const std::string& fallback)
{
    return Ini().ReadString(Section, key, fallback);
}

// The member pointer lets the load and save loops share one table, so a folder added to it is both
// read and written.
struct FolderKey {
    const char* key;
    std::string TStudioSettings::* field;
};

// The order the folders are read and written in.
const std::array<FolderKey, 17> FolderKeys = {{
    {"Bases", &TStudioSettings::Bases},         {"EditDays", &TStudioSettings::EditDays},
    {"Music", &TStudioSettings::Music},         {"Jingles", &TStudioSettings::Jingles},
    {"Advertisting", &TStudioSettings::Advertisting}, {"Effect", &TStudioSettings::Effect},
    {"Samples", &TStudioSettings::Samples},     {"Beats", &TStudioSettings::Beats},
    {"Liner", &TStudioSettings::Liner},         {"Blocks", &TStudioSettings::Blocks},
    {"PlayBack", &TStudioSettings::PlayBack},   {"AdvEmpty", &TStudioSettings::AdvEmpty},
    {"Report", &TStudioSettings::Report},       {"Plugins", &TStudioSettings::Plugins},
    {"TextMsg", &TStudioSettings::TextMsg},     {"VoiceTracks", &TStudioSettings::VoiceTracks},
    {"Emergency", &TStudioSettings::Emergency},
}};

struct BoolKey {
    const char* key;
    bool TStudioSettings::* field;
};

// The stated size has to match the entries, here and in the other tables: too many do not compile,
// while too few leave null pointers at the end that the loops would follow. Status is listed for
// loading only; SaveStudioSettings passes over it.
const std::array<BoolKey, 36> BoolKeys = {{
    {"Must_Ignore_Vlet", &TStudioSettings::Must_Ignore_Vlet}, {"Use_Listen", &TStudioSettings::Use_Listen},
    {"Use_Retrans", &TStudioSettings::Use_Retrans},           {"Delete_Adv_Add", &TStudioSettings::Delete_Adv_Add},
    {"Excl_Drop", &TStudioSettings::Excl_Drop},               {"Excl_Duty", &TStudioSettings::Excl_Duty},
    {"DisableAutoMix", &TStudioSettings::DisableAutoMix},     {"CheckAudioOnly", &TStudioSettings::CheckAudioOnly},
    {"BigBlock", &TStudioSettings::BigBlock},                 {"UseShortAlgo", &TStudioSettings::UseShortAlgo},
    {"AddOnBreakTime", &TStudioSettings::AddOnBreakTime},     {"UseAbortSong", &TStudioSettings::UseAbortSong},
    {"ResortDuty", &TStudioSettings::ResortDuty},             {"ResortDutyCat", &TStudioSettings::ResortDutyCat},
    {"EnableVideo", &TStudioSettings::EnableVideo},           {"HideAutoMix", &TStudioSettings::HideAutoMix},
    {"LogFile", &TStudioSettings::LogFile},                   {"LockAdvPlayer", &TStudioSettings::LockAdvPlayer},
    {"LockPosition", &TStudioSettings::LockPosition},         {"LockPlayer", &TStudioSettings::LockPlayer},
    {"EnableDeleteAdvBlock", &TStudioSettings::EnableDeleteAdvBlock},
    {"EnableDeleteInfoBlock", &TStudioSettings::EnableDeleteInfoBlock},
    {"DisableHotKeys", &TStudioSettings::DisableHotKeys},     {"DisableEffectKeys", &TStudioSettings::DisableEffectKeys},
    {"PlayBrd_Effect", &TStudioSettings::PlayBrd_Effect},     {"PlayBrd_Emergency", &TStudioSettings::PlayBrd_Emergency},
    {"PagesText", &TStudioSettings::PagesText},               {"DebugMode", &TStudioSettings::DebugMode},
    {"PanCDownOnLeft", &TStudioSettings::PanCDownOnLeft},     {"Rec_MetaData", &TStudioSettings::Rec_MetaData},
    {"BreakAdvBlock", &TStudioSettings::BreakAdvBlock},       {"AdvPositionOnly", &TStudioSettings::AdvPositionOnly},
    {"InfoPositionOnly", &TStudioSettings::InfoPositionOnly}, {"QuickOpen", &TStudioSettings::QuickOpen},
    {"UseSongCMDToBlock", &TStudioSettings::UseSongCMDToBlock}, {"Status", &TStudioSettings::Status},
}};

struct IntKey {
    const char* key;
    int32_t TStudioSettings::* field;
};

// These are loaded as plain integers without a range check. LoadStudioSettings limits the two
// bitrates, LevelRecognize and AutoMix_Level afterwards; the others are used as stored.
const std::array<IntKey, 16> IntKeys = {{
    {"A_Bitrate", &TStudioSettings::A_Bitrate},   {"L_Bitrate", &TStudioSettings::L_Bitrate},
    {"Delete_Jingle", &TStudioSettings::Delete_Jingle}, {"AutoMix_Level", &TStudioSettings::AutoMix_Level},
    {"LevelRecognize", &TStudioSettings::LevelRecognize}, {"MuteOn", &TStudioSettings::MuteOn},
    {"MuteSpeed", &TStudioSettings::MuteSpeed},   {"ScreenMode", &TStudioSettings::ScreenMode},
    {"AddCuts", &TStudioSettings::AddCuts},       {"VideoW_X", &TStudioSettings::VideoW_X},
    {"VideoW_Y", &TStudioSettings::VideoW_Y},     {"VideoW_W", &TStudioSettings::VideoW_W},
    {"VideoW_H", &TStudioSettings::VideoW_H},     {"DefaultSource", &TStudioSettings::DefaultSource},
    {"Protocol", &TStudioSettings::Protocol},     {"MuffleLiner", &TStudioSettings::MuffleLiner},
}};

// Each key stands for five ini entries with a digit appended, so Volume_Music covers Volume_Music0
// to Volume_Music4, matching array positions 0 to 4.
struct VolumeKey {
    const char* key;
    std::array<int32_t, 5> TStudioSettings::* field;
};

const std::array<VolumeKey, 5> VolumeKeys = {{
    {"Volume_Music", &TStudioSettings::Volume_Music},
    {"Volume_Adv", &TStudioSettings::Volume_Adv},
    {"Volume_Mini", &TStudioSettings::Volume_Mini},
    {"Volume_PlayBack", &TStudioSettings::Volume_PlayBack},
    {"Volume_Effect", &TStudioSettings::Volume_Effect},
}};

// The rates the devices are opened with; anything else falls back to 44100.
int KnownRate(int rate)
{
    // An unlisted rate is not rounded to its nearest neighbour: 50000 gives 44100, not 48000.
    static constexpr std::array<int, 6> rates{32000, 44100, 48000, 64000, 88200, 96000};
    return std::find(rates.begin(), rates.end(), rate) != rates.end() ? rate : 44100;
}

void DefaultFolders(TStudioSettings& s)
{
    const std::string root = StudioRootFolder;
    // The other folders are joined to the root without a separator, so the root is expected to end
    // with one; only Bases has it removed.
    s.Bases = ExcludeBackslash(root);
    s.Music = root + "Music";
    s.Jingles = root + "Jingles";
    s.Advertisting = root + "Advertising";
    s.Effect = root + "Effects";
    s.Report = root + "Report";
    s.Samples = root + "Samples";
    s.Beats = root + "Beats";
    s.Liner = root + "Liners";
    s.Blocks = root + "Blocks";
    s.AdvEmpty = root + "AdvEmpty";
    s.PlayBack = root + "PlayBack";
    s.Plugins = root;
    s.TextMsg = root + "Texts";
    s.VoiceTracks = root + "VoiceTrack";
}

void LoadRelaySources()
{
    // The ini keys count from 1 and the array from 0, so PID2 belongs to Sources[1].
    for (int n = 1; n <= 4; ++n) {
        TRelaySourceSettings& src = StudioSettings.Sources[static_cast<size_t>(n - 1)];
        const std::string d = std::to_string(n);
        auto readInt = [&](const char* key, int fallback) { return Ini().ReadInteger(Section, key + d, fallback); };
        src.SrcMode = Ini().ReadString(Section, "SrcMode" + d, "");
        src.PID = static_cast<int16_t>(std::clamp(readInt("PID", 1), -32768, 32767));
        src.WaitSrc = readInt("WaitSrc", 10);
        src.SilenceMode = readInt("SilenceMode", 0);
        // The default differs for each source and is its own array position: 0 for SilenceSrc1, 3
        // for SilenceSrc4.
        src.SilenceSrc = readInt("SilenceSrc", n - 1);
        src.SilenceTime = readInt("SilenceTime", 10);
        // As the settings window allows: under 1 s a source in a break would have no sound-back
        // watch, and the break watch would report it and fail over again on every relay tick.
        src.nSilenceTime = std::clamp(readInt("nSilenceTime", 5), 1, 300);
        src.SilenceLev = readInt("SilenceLev", -32);
    }
}

void SaveRelaySources()
{
    // Writes the same numbered keys that LoadRelaySources reads, so a field added to one has to be
    // added to the other. The caller must hold the station ini open.
    for (int n = 1; n <= 4; ++n) {
        const TRelaySourceSettings& src = StudioSettings.Sources[static_cast<size_t>(n - 1)];
        const std::string d = std::to_string(n);
        Ini().WriteString(Section, "SrcMode" + d, src.SrcMode);
        Ini().WriteInteger(Section, "PID" + d, src.PID);
        Ini().WriteInteger(Section, "WaitSrc" + d, src.WaitSrc);
        Ini().WriteInteger(Section, "SilenceMode" + d, src.SilenceMode);
        Ini().WriteInteger(Section, "SilenceSrc" + d, src.SilenceSrc);
        Ini().WriteInteger(Section, "SilenceTime" + d, src.SilenceTime);
        Ini().WriteInteger(Section, "nSilenceTime" + d, src.nSilenceTime);
        Ini().WriteInteger(Section, "SilenceLev" + d, src.SilenceLev);
    }
}

// Opens the station ini for the duration of a load or save, and closes it on every way out.
// Its writes reach the disk together when it closes.
class StationIniScope {
public:
    StationIniScope()
    {
        // Opening has to come first, because StationIni is dereferenced on the next line.
        OpenStationIni();
        ZMIni.StationIni->BeginUpdate();
    }
    ~StationIniScope()
    {
        // Reached without Commit after a load, or when a save throws halfway. Errors are swallowed
        // because an exception that leaves a destructor during unwinding ends the program.
        if (!committed_) {
            try {
                ZMIni.StationIni->EndUpdate();
            } catch (const std::exception&) {
                // Already failing on another way out; that failure is the one reported.
            }
        }
        CloseStationIni();
    }
    // Writes the batch; a failure (a full disk) reaches the caller.
    void Commit()
    {
        // Set before the write: if EndUpdate throws, the destructor then does not call it a second
        // time and only closes the file.
        committed_ = true;
        ZMIni.StationIni->EndUpdate();
    }
    // A copy would end the update and close the ini a second time.
    StationIniScope(const StationIniScope&) = delete;
    StationIniScope& operator=(const StationIniScope&) = delete;

private:
    bool committed_ = false;
};

} // namespace

bool LoadStudioSettings()
{
    TStudioSettings& s = StudioSettings;
    // Has to run before the folder loop, which passes each member's current value as the fallback
    // for its key.
    DefaultFolders(s);
    StationIniScope scope;
    // Becomes the return value, which tells the caller whether the station had stored settings at
    // all; the fields are filled either way, from fallbacks where keys are missing.
    const bool existed = Ini().SectionExists(Section);

    for (const FolderKey& folder : FolderKeys)
        s.*folder.field = ReadFolder(folder.key, s.*folder.field);
    s.DirGuide = Ini().ReadString(Section, "DirGuide", "");
    // Trimmed before the cut, so blanks at the start do not use up the permitted length.
    s.Air_Device = CharLeft(Trim(Ini().ReadString(Section, "Air_Device", "")), DeviceChars);
    s.Listen_Device = CharLeft(Trim(Ini().ReadString(Section, "Listen_Device", "")), DeviceChars);

    const int buffer = Ini().ReadInteger(Section, "Buffer", 6);
    // Two rules apply: a number outside 0 to 255 is replaced by 3, and the rest are limited to 1
    // to 12. So 0 gives 1, 200 gives 12 and 300 gives 3, while a missing key gives 6.
    s.Buffer = buffer < 0 || buffer > 255 ? 3 : static_cast<uint8_t>(std::clamp(buffer, 1, 12));

    // The fallback comes from a fresh TStudioSettings, not from the current value, so a missing
    // key resets the field instead of keeping what an earlier load left there.
    for (const BoolKey& key : BoolKeys)
        s.*key.field = Ini().ReadBool(Section, key.key, TStudioSettings{}.*key.field);
    for (const IntKey& key : IntKeys)
        s.*key.field = Ini().ReadInteger(Section, key.key, TStudioSettings{}.*key.field);
    s.MuffleVoice = Ini().ReadInteger(Section, "MuffleVoice", 20);
    // Has to follow the IntKeys loop, which has just stored the rate as it stands in the ini.
    s.A_Bitrate = KnownRate(s.A_Bitrate);
    s.L_Bitrate = KnownRate(s.L_Bitrate);
    s.DSTMode = Ini().ReadString(Section, "DSTMode", "");
    s.DSTPID = ReadClamped<int16_t>("DSTPID", 1);
    s.RemoteProgram = Ini().ReadString(Section, "RemoteProgram", "");
    s.MicMode = Ini().ReadString(Section, "MicMode", "");
    s.MicPID = ReadClamped<int16_t>("MicPID", 1);
    s.ColorTheme = CharLeft(Ini().ReadString(Section, "ColorTheme", ""), ThemeChars);
    s.MixHour = std::clamp(Ini().ReadFloat(Section, "MixHour", 4.0), 0.1, 10.0);
    s.VideoMode = ReadClamped<uint8_t>("VideoMode", 0);
    s.COMFileOut = Ini().ReadString(Section, "COMFileOut", "");
    s.SetEffectVolume = static_cast<uint8_t>(std::clamp(Ini().ReadInteger(Section, "SetEffectVolume", 0), 0, 2));
    s.DelayHoldAdv = ReadClamped<uint16_t>("DelayHoldAdv", 300);
    s.DelayHoldInfo = ReadClamped<uint16_t>("DelayHoldInfo", 300);
    const int monitor = Ini().ReadInteger(Section, "VideoMonitor", 1);
    // Unlike ReadClamped, this replaces a number that does not fit by the default: 300 gives 1,
    // not 255.
    s.VideoMonitor = monitor < 0 || monitor > 255 ? 1 : static_cast<uint8_t>(monitor);
    const int metaFormat = Ini().ReadInteger(Section, "Rec_MetaFormat", s.Rec_MetaFormat);
    // A number that does not fit a byte is ignored, and the format set before the load stays.
    if (metaFormat >= 0 && metaFormat <= 255)
        s.Rec_MetaFormat = static_cast<uint8_t>(metaFormat);
    s.A_Amlifier = std::clamp(Ini().ReadFloat(Section, "A_Amlifier", 0.0), -24.0, 12.0);
    // Whatever number is stored becomes 0 or 1: -3 gives 0 and 5 gives 1.
    s.Synhron_Card = Ini().ReadInteger(Section, "Synhron_Card", 1) < 1 ? 0 : 1;
    s.Synhron_Mute = static_cast<uint8_t>(std::clamp(Ini().ReadInteger(Section, "Synhron_Mute", 0), 0, 100));
    s.Synhron_Speed = static_cast<uint8_t>(std::clamp(Ini().ReadInteger(Section, "Synhron_Speed", 10), 0, 20));
    // This and the next line limit what the IntKeys loop stored: an AutoMix_Level of 0 becomes -12
    // and one of -50 becomes -36.
    s.LevelRecognize = std::clamp(s.LevelRecognize, 1, 4);
    s.AutoMix_Level = std::clamp(s.AutoMix_Level, -36, -12);
    s.GuideMix = ReadClamped<int8_t>("GuideMix", -1);
    ShowModePlaylist = ReadClamped<int8_t>("ShowModePlaylist", 0);
    Size_RunStr = Ini().ReadInteger(Section, "Size_RunStr", 600);
    // Out of range means the default, not the nearest limit: 5 and 2000 both give 600.
    if (Size_RunStr < 10 || Size_RunStr > 1800)
        Size_RunStr = 600;
    // A missing entry counts as 100, and a stored 0 is raised to 1.
    for (const VolumeKey& key : VolumeKeys)
        for (size_t i = 0; i < 5; ++i)
            (s.*key.field)[i] = std::clamp(
                Ini().ReadInteger(Section, std::string(key.key) + std::to_string(i), 100), 1, 200);
    LoadIndicators("LedS-");
    // The stored form stays as it is: a salted hash, or the older scramble that the
    // password check still accepts.
    s.Access = Trim(Ini().ReadString(Section, "Access", ""));

    // Cleared first, so that a repeated load does not append the same plug-ins again. Reading
    // stops at the first missing or empty entry, so a gap hides what follows: with Plugin1 and
    // Plugin3 stored, only Plugin1 is loaded.
    s.PluginList.clear();
    for (int n = 1;; ++n) {
        const std::string name = Ini().ReadString(PluginSection, "Plugin" + std::to_string(n), "");
        if (name.empty())
            break;
        s.PluginList.push_back(name);
    }
    LoadRelaySources();
    return existed;
}

void SaveStudioSettings()
{
    const TStudioSettings& s = StudioSettings;
    StationIniScope scope;
    for (const FolderKey& folder : FolderKeys)
        Ini().WriteString(Section, folder.key, s.*folder.field);
    Ini().WriteString(Section, "DirGuide", s.DirGuide);
    Ini().WriteString(Section, "Air_Device", s.Air_Device);
    Ini().WriteString(Section, "Listen_Device", s.Listen_Device);
    Ini().WriteInteger(Section, "Buffer", s.Buffer);
    // Status is left to SaveQuickSettings, so a full save does not touch its stored value.
    for (const BoolKey& key : BoolKeys)
        if (std::string_view(key.key) != "Status")
            Ini().WriteBool(Section, key.key, s.*key.field);
    // MuffleLiner is read from the ini but not written here, so a stored value stays as it is.
    for (const IntKey& key : IntKeys)
        if (std::string_view(key.key) != "MuffleLiner")
            Ini().WriteInteger(Section, key.key, s.*key.field);
    Ini().WriteString(Section, "DSTMode", s.DSTMode);
    Ini().WriteInteger(Section, "DSTPID", s.DSTPID);
    Ini().WriteString(Section, "MicMode", s.MicMode);
    Ini().WriteInteger(Section, "MicPID", s.MicPID);
    Ini().WriteString(Section, "ColorTheme", s.ColorTheme);
    Ini().WriteFloat(Section, "MixHour", s.MixHour);
    Ini().WriteInteger(Section, "VideoMode", s.VideoMode);
    Ini().WriteString(Section, "COMFileOut", s.COMFileOut);
    Ini().WriteInteger(Section, "SetEffectVolume", s.SetEffectVolume);
    Ini().WriteInteger(Section, "DelayHoldAdv", s.DelayHoldAdv);
    Ini().WriteInteger(Section, "DelayHoldInfo", s.DelayHoldInfo);
    Ini().WriteInteger(Section, "VideoMonitor", s.VideoMonitor);
    Ini().WriteInteger(Section, "Rec_MetaFormat", s.Rec_MetaFormat);
    Ini().WriteFloat(Section, "A_Amlifier", s.A_Amlifier);
    Ini().WriteInteger(Section, "Synhron_Card", s.Synhron_Card);
    Ini().WriteInteger(Section, "Synhron_Mute", s.Synhron_Mute);
    Ini().WriteInteger(Section, "Synhron_Speed", s.Synhron_Speed);
    Ini().WriteInteger(Section, "ShowModePlaylist", ShowModePlaylist);
    Ini().WriteInteger(Section, "Size_RunStr", Size_RunStr);
    // Uses the same key and digit scheme as the load, so both loops have to change together.
    for (const VolumeKey& key : VolumeKeys)
        for (size_t i = 0; i < 5; ++i)
            Ini().WriteInteger(Section, std::string(key.key) + std::to_string(i), (s.*key.field)[i]);
    // The true says that the ini is already open; otherwise SaveIndicators would close it while
    // this save still needs it.
    SaveIndicators("LedS-", true);
    Ini().WriteString(Section, "Access", s.Access);
    // The old section goes first: after a list shrinks from three plug-ins to two, a leftover
    // Plugin3 would be loaded again next time. Numbering from 1 without gaps is what the load loop
    // depends on.
    Ini().EraseSection(PluginSection);
    for (size_t i = 0; i < s.PluginList.size(); ++i)
        Ini().WriteString(PluginSection, "Plugin" + std::to_string(i + 1), s.PluginList[i]);
    SaveRelaySources();
    // Has to be the last step. If the batch were left to the destructor, a failed write would be
    // swallowed and the save would seem to have worked.
    scope.Commit();
}

void SaveQuickSettings()
{
    // Only these four keys are written, so other settings changed in memory are not stored along
    // with them.
    StationIniScope scope;
    Ini().WriteBool(Section, "Status", StudioSettings.Status);
    Ini().WriteInteger(Section, "GuideMix", StudioSettings.GuideMix);
    Ini().WriteBool(Section, "DisableAutoMix", StudioSettings.DisableAutoMix);
    Ini().WriteInteger(Section, "ShowModePlaylist", ShowModePlaylist);
    scope.Commit();
}

void LoadLanguageSetting()
{
    // The file in ZMIni.IniFileName is used once that name is set, and the product ini until then.
    // SaveLanguageSetting chooses in the same way, so that it writes where this reads.
    TIniFile ini(ZMIni.IniFileName.empty() ? ProductIniPath : ZMIni.IniFileName);
    StudioLanguage = CharLeft(ini.ReadString("Language", "Language", "Russian.lng"), LanguageChars);
}

void SaveLanguageSetting()
{
    TIniFile ini(ZMIni.IniFileName.empty() ? ProductIniPath : ZMIni.IniFileName);
    ini.WriteString("Language", "Language", StudioLanguage);
}

void SaveDelaySelect()
{
    // Kept in the product ini, not in a station's, because the station choice at the start reads
    // it from there.
    TIniFile ini(ProductIniPath);
    ini.WriteInteger("Studio", "DelaySelect", StudioSettings.DelaySelect);
}

void LoadIndicators(const std::string& prefix)
{
    for (size_t i = 0; i < IndicatorLetters.size(); ++i) {
        // One number carries both fields, LedMode in the upper byte and MaskShow in the lower. The
        // default 266 is 1 * 256 + 10, so it means LedMode 1 and MaskShow 10. The station ini must
        // already be open.
        const int value = Ini().ReadInteger(IndicatorSection, prefix + IndicatorLetters[i], 266);
        StudioSettings.Indicators[i].LedMode = static_cast<uint8_t>((value >> 8) & 0xFF);
        StudioSettings.Indicators[i].MaskShow = static_cast<uint8_t>(value & 0xFF);
    }
}

void SaveIndicators(const std::string& prefix, bool iniOpen)
{
    // With iniOpen false the function opens and closes the station ini itself; with true it leaves
    // both to the caller.
    if (!iniOpen)
        OpenStationIni();
    for (size_t i = 0; i < IndicatorLetters.size(); ++i) {
        const TIndicatorSetting& meter = StudioSettings.Indicators[i];
        // The reverse of the split in LoadIndicators: LedMode 1 and MaskShow 10 are stored as 266.
        Ini().WriteInteger(IndicatorSection, prefix + IndicatorLetters[i], meter.LedMode * 256 + meter.MaskShow);
    }
    if (!iniOpen)
        CloseStationIni();
}

void LoadTimingValues()
{
    // The path depends on Bases, so the folder settings have to be loaded before this is called.
    const fs::path file = ResolveStoredPath(IncludeBackslash(StudioSettings.Bases) + "Values.ini");
    TIniFile ini(file);
    if (fs::exists(file)) {
        StudioSettings.MinTimeMS = ini.ReadInteger("DRCP", "MinTimeMS", 1000);
        StudioSettings.DecTimeMS = ini.ReadInteger("DTMF", "DecTimeMS", 0);
        return;
    }
    // Without the file, MinTimeMS is set to 1000 and both values are written out. DecTimeMS keeps
    // its current value here, whereas an existing file that lacks the key gives 0.
    StudioSettings.MinTimeMS = 1000;
    ini.WriteInteger("DRCP", "MinTimeMS", 1000);
    ini.WriteInteger("DTMF", "DecTimeMS", StudioSettings.DecTimeMS);
}

namespace {

bool IsDspPluginName(const std::string& name)
{
    // The plug-ins are LADSPA libraries, which carry no name prefix of their own (the system's
    // plug-in folder holds "amp.so", "delay.so"): every "*.so" is listed, beside the "dsp*.dll"
    // of the stations' existing folders. Whether a file really is a plug-in shows when it is
    // added: the player's check loads it away from the air first.
    const std::string lower = LowerCaseAscii(name);
    // The name has to be longer than the ending, so a bare ".so" does not match; the same test
    // keeps the unsigned subtraction below from wrapping.
    const auto endsWith = [&lower](std::string_view end) {
        return lower.size() > end.size() &&
               lower.compare(lower.size() - end.size(), end.size(), end) == 0;
    };
    // The comparison works on the lower-case name: "Amp.SO" and "DSP_echo.dll" match, "echo.dll"
    // does not.
    return endsWith(".so") || (lower.compare(0, 3, "dsp") == 0 && endsWith(".dll"));
}

}  // namespace

void ListDspPlugins(const std::string& folder)
{
    // Cleared before the early returns, so an empty or refused folder leaves an empty list and not
    // that of the folder before.
    DspFileList.clear();
    if (folder.empty())
        return;
    // Plug-ins are code the studio loads into itself: only a folder the player would load
    // them from (the user's own, not writable by others) is listed.
    const fs::path dir = ResolveStoredPath(IncludeBackslash(folder));
    // A result that tests true means the folder is refused.
    if (CheckPluginFolder(dir))
        return;
    // With an error code passed in, a folder that cannot be opened gives an empty range instead of
    // an exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        // A subfolder could be named like a library and pass the name check, so folders are left
        // out here, together with names that start with a dot.
        if (name.empty() || name[0] == '.' || entry.is_directory(error))
            continue;
        if (IsDspPluginName(name))
            DspFileList.push_back(name);
    }
    // Directory iteration has no fixed order, so sorting keeps the list the same from call to
    // call. The comparison goes by character code, which puts "Zoom.so" before "amp.so".
    std::sort(DspFileList.begin(), DspFileList.end());
}

namespace {

std::string ProgramFile()
{
    return (ProgramFolder() / ProgramName()).string();
}

bool RunKeyNamesProgram(RegistryRoot root)
{
    TRegistry registry(root);
    // The machine-wide key is opened for reading only, because an ordinary account usually has no
    // right to write there.
    const bool opened = root == RegistryRoot::LocalMachine ? registry.OpenKeyReadOnly(RunKey)
                                                           : registry.OpenKey(RunKey, true);
    // The value has to hold the path of this very program, so an entry for a copy in another
    // folder does not count. Letter case is ignored, as it is in Windows paths.
    return opened && registry.ValueExists(RunValue) &&
           AnsiUpperCase(registry.ReadString(RunValue)) == AnsiUpperCase(ProgramFile());
}

} // namespace

bool IsAutorun()
{
    // Either root is enough. SetAutorun changes only the current user's key, so a machine-wide
    // entry still counts here after SetAutorun(false).
    return RunKeyNamesProgram(RegistryRoot::LocalMachine) || RunKeyNamesProgram(RegistryRoot::CurrentUser);
}

void SetAutorun(bool on)
{
    TRegistry registry(RegistryRoot::CurrentUser);
    if (!registry.OpenKey(RunKey, true))
        return;
    // Switching on overwrites whatever the value held. Switching off deletes it only if it names
    // this program, so the entry of another copy stays.
    if (on)
        registry.WriteString(RunValue, ProgramFile());
    else if (AnsiUpperCase(registry.ReadString(RunValue)) == AnsiUpperCase(ProgramFile()))
        registry.DeleteValue(RunValue);
}

bool SettingsPasswordMatches(const std::string& typed)
{
    // Without a password set, whatever was typed is accepted.
    if (!PasswordIsSet(StudioSettings.Access))
        return true;
    const TPasswordCheck check = CheckPassword(typed, StudioSettings.Access);
    // A password stored in the older form is hashed anew on its first match, the moment when the
    // plain text is at hand. Only the value in memory changes; SaveStudioSettings carries it to
    // the ini.
    if (check.matches && check.needsRehash)
        StudioSettings.Access = HashPassword(typed);
    return check.matches;
}

void SetSettingsPassword(const std::string& password)
{
    // An empty password is stored as empty text and not as a hash. This too changes only memory
    // until the settings are saved.
    StudioSettings.Access = password.empty() ? std::string() : HashPassword(CharLeft(password, 16));
}

int InterfaceWaitLimitMs()
{
    // Comes to 125 ms for each unit of Buffer: 6 gives 750 ms, and the loaded range of 1 to 12
    // gives 125 to 1500 ms.
    return StudioSettings.Buffer * 500 / 4;
}
