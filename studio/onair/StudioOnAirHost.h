#pragma once

// The studio's side of the on-air logic: its settings, the report writer, the output modules,
// the remote state lines, the microphone modules and the language texts, as the on-air units
// ask for them; and who sent a remote command line, as the peer list knows it.

#include <functional>
#include <string>

#include "platform/ipc/IpcEndpoint.h"
#include "studio/onair/OnAirHost.h"
#include "studio/onair/OnAirRemote.h"

class TWinMSG;

// The on-air settings of the station's studio settings.
TOnAirSettings OnAirSettingsOf(const struct TStudioSettings& settings);

class TStudioOnAirHost : public TOnAirHost {
public:
    // Where the air's status line shows (the on-air panel's window sets it).
    std::function<void(const std::string& text)> OnAirMessage;

    // Read anew on every call: the settings dialog may have changed them.
    const TOnAirSettings& Settings() const override;
    int SpecialMode() const override;
    std::string SpecialModeName(int mode) const override;
    // The period of the mode in force; 0 when none is.
    double SpecialModeStart() const override;
    double SpecialModeEnd() const override;

    void ReportPlayedElement(const TMediaFileRec& element) override;
    void ReportEvent(int code, const TMediaFileRec& element) override;
    void ReportTextEvent(int code, const std::string& text) override;
    std::vector<TReportRecord> ReportedSince(double from) const override;

    void OutputNowPlaying(int blockKind, int elementKind, const std::string& text, double playLength) override;
    void OutputBlockInfo(int blockKind, double blockLength, const std::string& text) override;
    void OutputDateTime(double now) override;
    void OutputClockNames(const std::vector<TOutputClockEntry>& entries) override;
    void OutputDrcp(const TDrcpRecord& record) override;
    void OutputPlayedList(const std::vector<TOutputPlayedEntry>& entries) override;

    void SetRemoteValue(std::string_view key, const std::string& value) override;
    void SetRemoteStatusBits(uint16_t bits, bool on) override;
    void SendRemotePlaylist(const std::vector<std::string>& blocks) override;
    void SetRemotePlaylistField(int number, char letter, const std::string& value) override;
    void ShowAirMessage(const std::string& text) override;
    void SendMicrophone(int command) override;
    void StoreRunning(bool running) override;
    void StoreAutoMix(bool on) override;

    std::string Text(std::string_view section, std::string_view key, std::string_view fallback) const override;

private:
    mutable TOnAirSettings settings_;
};

// The sender of the copy-data block being handled (the module its connection is bound to): only
// the remote-control module the station vouches for (VouchedRemoteControl) may steer the air.
class TPeerRemoteSender : public TRemoteSender {
public:
    explicit TPeerRemoteSender(const TWinMSG* link) : link_(link) {}
    TIpcHandle Current = 0;
    bool IsAuthenticatedRemoteControl() const override;

private:
    const TWinMSG* link_;
};
