/*
 * Joins the on-air units to the studio's global state. Settings come in as a snapshot of
 * StudioSettings, while StoreRunning and StoreAutoMix write to that same global and save it.
 * Report rows and output blocks leave through free functions; remote state and microphone commands
 * leave through the global Remote and StudioLink, and are dropped while those pointers are null.
 * TPeerRemoteSender stands apart: it judges the handle in Current against the link's peer list, so
 * Current has to be set before a remote command is checked.
 */
#include "studio/onair/StudioOnAirHost.h"

#include <cmath>
#include <iterator>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"
#include "shared/ZMLanguage.h"
#include "studio/shell/StudioExclusion.h"
#include "studio/shell/StudioRemote.h"
#include "studio/shell/StudioReport.h"
#include "studio/shell/StudioSettings.h"
#include "studio/shell/WinMSG.h"

// Copies field by field, so a new studio setting reaches the on-air units only once it is added
// here too.
TOnAirSettings OnAirSettingsOf(const TStudioSettings& settings)
{
    TOnAirSettings values;
    values.Music = settings.Music;
    values.Jingles = settings.Jingles;
    values.PlayBack = settings.PlayBack;
    values.VoiceTracks = settings.VoiceTracks;
    values.MixHour = settings.MixHour;
    values.DeleteJingle = settings.Delete_Jingle;
    values.ExclDrop = settings.Excl_Drop;
    values.ExclDuty = settings.Excl_Duty;
    values.ResortDuty = settings.ResortDuty;
    values.ResortDutyCat = settings.ResortDutyCat;
    values.AddOnBreakTime = settings.AddOnBreakTime;
    // The settings dialog edits the first of each five volumes.
    values.VolumeMusic = settings.Volume_Music[0];
    values.VolumeAdv = settings.Volume_Adv[0];
    values.VolumeMini = settings.Volume_Mini[0];
    values.VolumePlayBack = settings.Volume_PlayBack[0];
    values.VolumeEffect = settings.Volume_Effect[0];
    values.MuteOn = settings.MuteOn;
    values.MuteSpeed = settings.MuteSpeed;
    values.LockAdvPlayer = settings.LockAdvPlayer;
    values.LockPlayer = settings.LockPlayer;
    values.LockPosition = settings.LockPosition;
    values.DisableAutoMix = settings.DisableAutoMix;
    values.HideAutoMix = settings.HideAutoMix;
    values.AdvPositionOnly = settings.AdvPositionOnly;
    values.InfoPositionOnly = settings.InfoPositionOnly;
    values.DelayHoldAdv = settings.DelayHoldAdv;
    values.DelayHoldInfo = settings.DelayHoldInfo;
    return values;
}

const TOnAirSettings& TStudioOnAirHost::Settings() const
{
    // Overwrites the one member that earlier calls also returned by reference: a caller that needs
    // the old values after another call must copy them.
    settings_ = OnAirSettingsOf(StudioSettings);
    return settings_;
}

int TStudioOnAirHost::SpecialMode() const { return ExclusionState.CurrentMode; }

std::string TStudioOnAirHost::SpecialModeName(int mode) const { return ExclusionModeName(mode); }

double TStudioOnAirHost::SpecialModeStart() const
{
    return ExclusionState.CurrentMode != 0 ? ExclusionState.CurrentStart : 0;
}

// While a mode is in force its period's end is the next change of mode.
double TStudioOnAirHost::SpecialModeEnd() const
{
    return ExclusionState.CurrentMode != 0 ? ExclusionState.NextChange : 0;
}

void TStudioOnAirHost::ReportPlayedElement(const TMediaFileRec& element)
{
    // The report function gets a copy, so the caller's element stays as it was. The :: matters:
    // without it the name finds this method, which would call itself without end.
    TMediaFileRec copy = element;
    ::ReportPlayedElement(copy);
}

void TStudioOnAirHost::ReportEvent(int code, const TMediaFileRec& element)
{
    // The code is cut to one byte: 255 still fits, 256 would arrive as 0.
    TMediaFileRec copy = element;
    ::ReportEvent(uint8_t(code), copy);
}

void TStudioOnAirHost::ReportTextEvent(int code, const std::string& text) { ::ReportTextEvent(uint8_t(code), text, ""); }

std::vector<TReportRecord> TStudioOnAirHost::ReportedSince(double from) const
{
    // The report is read a day at a time: a span from before midnight takes the rest of that
    // day and every day after it up to today.
    std::vector<TReportRecord> rows = ReadReportRows(from);
    // Taken once, so a midnight that passes during the reading does not lengthen the loop.
    const double today = std::floor(CurrentClock().NowDateTime());
    // Starts at the day after `from`, whose rows are already read. From 46000.9 with today 46002
    // it reads 46001 and 46002; with `from` today it reads nothing more.
    for (double day = std::floor(from) + 1; day <= today; ++day) {
        std::vector<TReportRecord> more = ReadReportRows(day);
        rows.insert(rows.end(), std::make_move_iterator(more.begin()),
                    std::make_move_iterator(more.end()));
    }
    return rows;
}

void TStudioOnAirHost::OutputNowPlaying(int blockKind, int elementKind, const std::string& text, double playLength)
{
    OutputSend(ocNowPlaying, NowPlayingBlock(uint8_t(blockKind), uint8_t(elementKind), text, playLength));
}

void TStudioOnAirHost::OutputBlockInfo(int blockKind, double blockLength, const std::string& text)
{
    // BlockInfoBlock takes the text before the length, the reverse of this method's order.
    OutputSend(ocBlockInfo, BlockInfoBlock(uint8_t(blockKind), text, blockLength));
}

void TStudioOnAirHost::OutputDrcp(const TDrcpRecord& record)
{
    OutputSend(ocDrcp, DrcpBlock(record));
}

void TStudioOnAirHost::OutputDateTime(double now) { OutputSend(ocDateTime, DateTimeBlock(now)); }

void TStudioOnAirHost::OutputClockNames(const std::vector<TOutputClockEntry>& entries)
{
    OutputSend(ocClocks, ClocksBlock(entries));
}

void TStudioOnAirHost::OutputPlayedList(const std::vector<TOutputPlayedEntry>& entries)
{
    OutputSend(ocPlayedList, PlayedListBlock(entries));
}

void TStudioOnAirHost::SetRemoteValue(std::string_view key, const std::string& value)
{
    if (Remote)
        Remote->SetValue(std::string(key), value);
}

void TStudioOnAirHost::SetRemoteStatusBits(uint16_t bits, bool on)
{
    if (Remote)
        Remote->SetStatusBits(bits, on);
}

void TStudioOnAirHost::SendRemotePlaylist(const std::vector<std::string>& blocks)
{
    if (!Remote)
        return;
    // The count goes first, then lines numbered from 1, then the end mark; an empty list still
    // sends its begin and end.
    Remote->BeginPlaylist(int(blocks.size()));
    for (size_t i = 0; i < blocks.size(); ++i)
        Remote->AddPlaylistLine(int(i) + 1, 'F', blocks[i]);
    Remote->EndPlaylist();
}

void TStudioOnAirHost::SetRemotePlaylistField(int number, char letter, const std::string& value)
{
    // Uses the same 'F' as the lines of SendRemotePlaylist; here the value goes before the letter.
    if (Remote)
        Remote->SetPlaylistField(number, 'F', value, letter);
}

void TStudioOnAirHost::ShowAirMessage(const std::string& text)
{
    // Calling an empty std::function throws, so without a window the text is dropped.
    if (OnAirMessage)
        OnAirMessage(text);
}

void TStudioOnAirHost::SendMicrophone(int command)
{
    if (StudioLink)
        StudioLink->SendToPeersByKey(MicrophoneKey, command, false, 0);
}

void TStudioOnAirHost::StoreRunning(bool running)
{
    // An unchanged state costs no save.
    if (StudioSettings.Status == running)
        return;
    StudioSettings.Status = running;
    SaveQuickSettings();
}

void TStudioOnAirHost::StoreAutoMix(bool on)
{
    // The setting is stored inverted: on = true clears DisableAutoMix. It is set before the save,
    // which takes no value of its own.
    StudioSettings.DisableAutoMix = !on;
    SaveQuickSettings();
}

std::string TStudioOnAirHost::Text(std::string_view section, std::string_view key, std::string_view fallback) const
{
    return Lang ? Lang->GetSectionText(section, key, fallback) : std::string(fallback);
}

bool TPeerRemoteSender::IsAuthenticatedRemoteControl() const
{
    // Current starts at 0, so a sender nobody has named is refused, as is any without a link.
    if (!link_ || Current == 0)
        return false;
    // Looked up on each call, so a handle no longer in the peer list is refused.
    const TPeerRecord* peer = link_->FindPeer(Current);
    return peer && VouchedRemoteControl(*peer);
}
