#pragma once

// Every setting of the studio program in one record, filled at start-up from the section
// "Settings" of the chosen station's ini and written back by the settings dialog.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TRelaySourceSettings {
    std::string SrcMode;
    int16_t PID = 1;
    int32_t WaitSrc = 10;
    int32_t SilenceMode = 0;
    int32_t SilenceSrc = 0;
    int32_t SilenceTime = 10;
    int32_t nSilenceTime = 5;
    int32_t SilenceLev = -32;
};

// A level meter's settings: which ranges may be selected and its packed mode.
struct TIndicatorSetting {
    uint8_t MaskShow = 10;
    uint8_t LedMode = 1;
};

// The five meters, in the order of their key letters.
inline constexpr std::array<char, 5> IndicatorLetters = {'A', 'R', 'L', 'S', 'M'};

struct TStudioSettings {
    // Folders.
    std::string Bases, Music, Jingles, Advertisting, Effect, Report, Samples, Beats, Liner, Blocks,
        AdvEmpty, PlayBack, Plugins, TextMsg, VoiceTracks, DirGuide, Emergency, EditDays;

    std::vector<std::string> PluginList;
    bool Must_Ignore_Vlet = false;
    std::string Air_Device;
    std::string Listen_Device;
    int32_t A_Bitrate = 44100;
    int32_t L_Bitrate = 44100;
    std::string DSTMode;
    int16_t DSTPID = 1;
    // The program of the remote-control module the studio takes commands from (key
    // "RemoteProgram"); empty: from none.
    std::string RemoteProgram;
    std::string MicMode;
    int16_t MicPID = 1;
    std::array<TRelaySourceSettings, 4> Sources{};
    bool Use_Listen = true;
    bool Use_Retrans = true;
    bool Delete_Adv_Add = true;
    int32_t Delete_Jingle = 0;
    int32_t AutoMix_Level = -24;
    bool Excl_Drop = false;
    bool Excl_Duty = false;
    bool DisableAutoMix = false;
    // The stored form of the settings password (a salted hash); empty: no password.
    std::string Access;
    bool Status = true;
    bool CheckAudioOnly = false;
    int32_t LevelRecognize = 2;
    bool BigBlock = false;
    int32_t MuteOn = 0;
    int32_t MuteSpeed = 0;
    int32_t ScreenMode = 0;
    std::string ColorTheme;
    int32_t AddCuts = 0;
    double MixHour = 4.0;
    bool UseShortAlgo = false;
    bool AddOnBreakTime = false;
    bool UseAbortSong = false;
    bool ResortDuty = false;
    bool ResortDutyCat = false;
    bool EnableVideo = false;
    bool HideAutoMix = false;
    uint8_t VideoMode = 0;
    int32_t VideoW_X = 0, VideoW_Y = 0, VideoW_W = 400, VideoW_H = 320;
    std::string COMFileOut;
    std::array<int32_t, 5> Volume_Music{100, 100, 100, 100, 100};
    std::array<int32_t, 5> Volume_Adv{100, 100, 100, 100, 100};
    std::array<int32_t, 5> Volume_Mini{100, 100, 100, 100, 100};
    std::array<int32_t, 5> Volume_PlayBack{100, 100, 100, 100, 100};
    std::array<int32_t, 5> Volume_Effect{100, 100, 100, 100, 100};
    int32_t DefaultSource = 0;
    uint8_t SetEffectVolume = 0;
    bool LogFile = false;
    bool LockAdvPlayer = true;
    bool LockPosition = false;
    bool LockPlayer = false;
    uint16_t DelayHoldAdv = 300;
    uint16_t DelayHoldInfo = 300;
    bool EnableDeleteAdvBlock = false;
    bool EnableDeleteInfoBlock = false;
    int32_t Protocol = 1;
    bool DisableHotKeys = false;
    bool DisableEffectKeys = false;
    bool PlayBrd_Effect = false;
    bool PlayBrd_Emergency = false;
    bool PagesText = false;
    uint8_t Buffer = 6;
    uint8_t VideoMonitor = 1;
    bool DebugMode = false;
    bool PanCDownOnLeft = false;
    bool Rec_MetaData = false;
    uint8_t Rec_MetaFormat = 0;
    double A_Amlifier = 0.0;
    int16_t DelaySelect = -1;
    uint8_t Synhron_Card = 1;
    uint8_t Synhron_Mute = 0;
    uint8_t Synhron_Speed = 10;
    bool BreakAdvBlock = false;
    bool AdvPositionOnly = false;
    bool InfoPositionOnly = false;
    bool QuickOpen = false;
    int32_t MuffleLiner = 20;
    int32_t MuffleVoice = 20;
    int32_t MinTimeMS = 1000;
    int32_t DecTimeMS = 0;
    bool UseSongCMDToBlock = false;
    int32_t StationIndex = 0;
    int8_t GuideMix = -1;
    std::array<TIndicatorSetting, 5> Indicators{};
};

extern TStudioSettings StudioSettings;
// Kept outside the record but read and written with it.
extern std::string StudioLanguage;
extern int8_t ShowModePlaylist;
extern int32_t Size_RunStr;
// The plug-in files of the plug-in folder: its LADSPA libraries ("*.so") and "dsp*.dll".
extern std::vector<std::string> DspFileList;

// Folders of a station that never named its own: under this root.
inline constexpr const char* StudioRootFolder = "C:\\Zelmora\\";

// Fills StudioSettings from the station ini; true when its section "Settings" existed.
bool LoadStudioSettings();
void SaveStudioSettings();
// The on-air toggles that are stored the moment they change.
void SaveQuickSettings();
void LoadLanguageSetting();
void SaveLanguageSetting();
void SaveDelaySelect();
void LoadIndicators(const std::string& prefix);
void SaveIndicators(const std::string& prefix, bool iniOpen);
// Re-reads (or creates) Values.ini of the database folder.
void LoadTimingValues();
void ListDspPlugins(const std::string& folder);

// Autorun at log-in: the registry's "Run" keys (an XDG autostart entry stands behind them).
bool IsAutorun();
void SetAutorun(bool on);

// The settings password: true when none is set or the typed text matches it.
bool SettingsPasswordMatches(const std::string& typed);
// Replaces the password (empty: none). The hash is stored at the next save.
void SetSettingsPassword(const std::string& password);

// How long the interface thread may wait for a table or a peer: a good deal shorter than
// the audio queued on the on-air device (Buffer × 500 ms), so that the card never runs dry.
int InterfaceWaitLimitMs();
