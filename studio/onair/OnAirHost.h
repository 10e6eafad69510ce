#pragma once

// What the on-air logic needs of the studio around it: its settings, the report writer, the
// output modules, the remote state lines and the status line. The studio shell implements
// it; tests pass a double that records what was asked.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/media/MediaFileRec.h"
#include "studio/shell/StudioOutput.h"
#include "studio/shell/StudioReport.h"

// The settings the on-air units read. Folders are stored the system's way (backslashes, a
// drive letter); an empty folder means the kind has none.
struct TOnAirSettings {
    std::string Music;
    std::string Jingles;
    std::string PlayBack;
    std::string VoiceTracks;
    double MixHour = 4.0;       // fade of the element on air at a drop-in, seconds
    int DeleteJingle = 0;       // 2: automatic insertion passes over jingle blocks
    bool ExclDrop = false;
    bool ExclDuty = false;
    bool ResortDuty = false;
    bool ResortDutyCat = false;
    bool AddOnBreakTime = false;
    int VolumeMusic = 100;
    int VolumeAdv = 100;
    int VolumeMini = 100;
    int VolumePlayBack = 100;
    int VolumeEffect = 100;
    int MuteOn = 0;             // mute depth, per cent
    int MuteSpeed = 0;          // mute ramp, tenths of a second
    bool LockAdvPlayer = true;
    bool LockPlayer = false;
    bool LockPosition = false;
    bool DisableAutoMix = false;
    bool HideAutoMix = false;
    bool AdvPositionOnly = false;
    bool InfoPositionOnly = false;
    int DelayHoldAdv = 300;  // seconds a due block waits for the presenter; 0 never
    int DelayHoldInfo = 300;
};

class TOnAirHost {
public:
    virtual ~TOnAirHost() = default;

    virtual const TOnAirSettings& Settings() const = 0;
    // The special broadcast mode in force, 0 for normal air.
    virtual int SpecialMode() const { return 0; }
    // The caption of a special mode, and the period of the mode in force (date-times; 0 none).
    virtual std::string SpecialModeName(int mode) const { return std::to_string(mode); }
    virtual double SpecialModeStart() const { return 0; }
    virtual double SpecialModeEnd() const { return 0; }

    // Report table rows: a played element, an event with its element, a text event.
    virtual void ReportPlayedElement(const TMediaFileRec& element) = 0;
    virtual void ReportEvent(int code, const TMediaFileRec& element) = 0;
    virtual void ReportTextEvent(int code, const std::string& text) = 0;
    // The rows the report table holds from the date-time `from` on, oldest first; none where
    // no report is kept.
    virtual std::vector<TReportRecord> ReportedSince(double from) const
    {
        (void)from;
        return {};
    }

    // Output module messages: now playing (code 0) and a block summary (code 2).
    virtual void OutputNowPlaying(int blockKind, int elementKind, const std::string& text, double playLength) = 0;
    virtual void OutputBlockInfo(int blockKind, double blockLength, const std::string& text) = 0;
    // Code 4: the current date and time; code 15: the current and the next clock (type,
    // milliseconds left or long, name).
    virtual void OutputDateTime(double now) = 0;
    virtual void OutputClockNames(const std::vector<TOutputClockEntry>& entries) = 0;
    // Code 1: the DRCP record of a block starting on air.
    virtual void OutputDrcp(const TDrcpRecord& record) { (void)record; }
    // Code 17: the newest played entries.
    virtual void OutputPlayedList(const std::vector<TOutputPlayedEntry>& entries) { (void)entries; }

    // A remote state line (two letters) and the status line of the air.
    virtual void SetRemoteValue(std::string_view key, const std::string& value) = 0;
    virtual void ShowAirMessage(const std::string& text) = 0;
    // The playlist lines (one field text per queued block, numbered from 1), and one field of
    // a line (letter and value; none empties it).
    virtual void SendRemotePlaylist(const std::vector<std::string>& blocks) { (void)blocks; }
    virtual void SetRemotePlaylistField(int number, char letter, const std::string& value)
    {
        (void)number;
        (void)letter;
        (void)value;
    }
    // Bits of the remote status word.
    virtual void SetRemoteStatusBits(uint16_t bits, bool on)
    {
        (void)bits;
        (void)on;
    }
    // A command to the microphone modules (2 the air is muted, 3 it is back).
    virtual void SendMicrophone(int command) { (void)command; }
    // The list's running state is kept for the next start.
    virtual void StoreRunning(bool running) { (void)running; }
    // The auto-mix button's state is kept for the next start.
    virtual void StoreAutoMix(bool on) { (void)on; }

    // A text of the language file, or the fallback.
    virtual std::string Text(std::string_view section, std::string_view key, std::string_view fallback) const
    {
        (void)section;
        (void)key;
        return std::string(fallback);
    }
};
