/*
 * Maps table numbers, button tags and hot-key slots onto one array of pads, and plays, assigns and
 * clears those pads. LoadPage fills the array from the database; PlayEffect_Now starts an element
 * from it over the programme and lowers the relay, and the player's callback OnMixPoint later
 * raises the programme and the relay again. The end of an effect is noticed when RemainingText is
 * called, which then resets Current and Started. FirstPad ties a pad to its table number, so
 * Assign and Clear act on the page loaded last.
 */
#include "studio/panels/EffectPad.h"

#include <algorithm>
#include <cmath>

#include "platform/db/sql/Query.h"
#include "platform/rtl/IniFile.h"
#include "shared/Engine.h"
#include "shared/ZMSetIni.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "studio/panels/PanelElements.h"
#include "studio/shell/StudioSettings.h"

// The 20 list pads 30 to 49 have no button, so tags from 30 on step over them: tag 31 gives pad
// 51. The tag is not range-checked here.
int EffectPadOfTag(int tag)
{
    return tag < EffectButtonPads ? tag : tag + 20;
}

// Inverse of EffectPadOfTag, with range checks: pad 51 gives 31, pad 35 and pad 55 give -1. Test
// for -1 before using the result as an index into Keys.
int EffectTagOfPad(int pad)
{
    if (pad >= 0 && pad < EffectButtonPads)
        return pad;
    if (pad >= EffectPagePads && pad < EffectPadCount)
        return pad - 20;
    return -1;
}

// Numbers 500 to 504 give the same pads on every page: 502 is pad 52 whatever firstPad is. The
// last page ends at 499, so the two ranges do not meet. On the page beginning at 50, number 57 is
// pad 7.
int EffectPadOfNumber(int number, int firstPad)
{
    if (number >= EffectFixedFirstNumber && number < EffectFixedFirstNumber + 5)
        return EffectPagePads + number - EffectFixedFirstNumber;
    if (number >= firstPad && number < firstPad + EffectPagePads)
        return number - firstPad;
    return -1;
}

// Inverse of EffectPadOfNumber: with firstPad 100, pad 7 gives 107 and pad 52 gives 502. It does
// no range check; Assign and Clear check the pad before calling.
int EffectNumberOfPad(int pad, int firstPad)
{
    return pad >= EffectPagePads ? EffectFixedFirstNumber + pad - EffectPagePads : firstPad + pad;
}

int EffectPadOfHotKeySlot(int slot)
{
    return slot > 29 ? slot + 20 : slot;
}

// The depth is the share taken away, so the relay is given 100 minus it. Values of mode other than
// 1 and 2 use the spin value with its fraction dropped: 37.9 gives 37.
int EffectDuckDepth(int mode, double spinValue)
{
    switch (mode) {
        case 1:
            return 100;
        case 2:
            return 0;
        default:
            return int(std::trunc(spinValue));
    }
}

TMediaFileRec EffectFromRow(TDataSet& row, const std::string& effectFolder,
                            const std::string& artist)
{
    TMediaFileRec element;
    element.Path = MediaFilePath(effectFolder, row.FieldByName("FPath").AsString());
    element.Title = row.FieldByName("FName").AsString();
    element.Artist = artist;
    element.Category = artist;
    element.Kind = etEffect;
    ReadMixFromQuery(row, element.Mix);
    // These follow ReadMixFromQuery so that they replace whatever the row held. LinerMute gets its
    // real value in PlayEffect_Now, when the duck depth is known.
    element.Mix.Intro = 0;
    element.Mix.Outro = 0;
    element.Mix.LinerMute = 0;
    // Order matters, as MixOut and Abort build on the raised FadeOut. A stored fade-out of 0.2 s
    // becomes 0.5, a MixOut of 0.3 is then lifted to 0.5, and Abort is 0.5 too.
    element.Mix.FadeOut = std::max(element.Mix.FadeOut, 0.5f);
    element.Mix.MixOut = std::max(element.Mix.MixOut, element.Mix.FadeOut);
    element.Mix.Abort = element.Mix.FadeOut;
    return element;
}

std::string TEffectPad::ArtistText() const
{
    return PanelText("Effects", "Artist", "Эффект");
}

void TEffectPad::ReadSettings()
{
    OpenStationIni();
    TIniFile& ini = *ZMIni.StationIni;
    // The older key moves as one step under the ini's lock: a studio starting meanwhile that
    // moved it already, and a depth set since, are found, not written over.
    if (ini.ValueExists("Settings", "DefaultMuteEffect"))
        ini.LockedUpdate([&] {
            if (!ini.ValueExists("Settings", "DefaultMuteEffect"))
                return;
            ini.WriteInteger("Effects", "Mute",
                             ini.ReadInteger("Settings", "DefaultMuteEffect", 25));
            ini.DeleteKey("Settings", "DefaultMuteEffect");
        });
    // The ini may hold any number; the clamp keeps 100 minus the depth, sent to the relay, within
    // 0 to 100.
    Mute = std::clamp(ini.ReadInteger("Effects", "Mute", 25), 0, 100);
    for (int tag = 0; tag < EffectHotKeyCount; ++tag) {
        // Ini keys count from 1, so tag 0 is "Eff1". A word of 0 and a missing key both mean that
        // no hot key is assigned.
        const int word = ini.ReadInteger("Effects", "Eff" + std::to_string(tag + 1), 0);
        Keys[size_t(tag)] = word ? DecodeHotKey(uint16_t(word)) : THotKey{};
    }
    for (int page = 0; page < EffectPages; ++page)
        Captions[size_t(page)] =
            ini.ReadString("Effects", "Page" + std::to_string(page + 1), std::to_string(page + 1));
    CloseStationIni();
}

// The field keeps the fraction while the ini gets the whole part: 37.9 stays 37.9 in Mute and is
// stored as 37.
void TEffectPad::WriteMute(double value)
{
    Mute = value;
    OpenStationIni();
    ZMIni.StationIni->WriteInteger("Effects", "Mute", int(std::trunc(value)));
    CloseStationIni();
}

void TEffectPad::LoadPage(int page)
{
    // A page out of range is pulled to the nearest one: page 12 becomes page 9, with FirstPad 450.
    FirstPad = std::clamp(page, 0, EffectPages - 1) * EffectPagePads;
    // Current indexes the pads about to be replaced, so it is dropped. ChannelId stays, so an
    // effect started from the former page can still be stopped.
    Current = -1;
    Pads.fill(TMediaFileRec{});
    const std::string artist = ArtistText();
    TQuery query;
    // The join leaves out a binding whose name is no longer in the effects base, so its pad stays
    // free. Rows of all pages are read, and EffectPadOfNumber picks those that belong here.
    query.SQL.Add("SELECT D.FNumber, E.* FROM " + Quoted(kDJEffectTable) + " D, " +
                  Quoted(kEffectsTable) + " E WHERE D.FName = E.FName");
    query.Open();
    for (; !query.Eof(); query.Next()) {
        const int pad = EffectPadOfNumber(query.FieldByName("FNumber").AsInteger(), FirstPad);
        if (pad >= 0)
            Pads[size_t(pad)] = EffectFromRow(query, StudioSettings.Effect, artist);
    }
}

// The pad, the file and the player are checked before the running effect is stopped, so a pad
// refused by these checks leaves that effect sounding.
bool TEffectPad::PlayEffect_Now(int pad, bool fromHotKey)
{
    // When no LocalBroadcast callback is set, the studio counts as playing its own programme.
    if (StudioSettings.PlayBrd_Effect && LocalBroadcast && !LocalBroadcast())
        return false;
    if (fromHotKey && pad > 29)
        pad += 20;
    if (pad < 0 || pad >= EffectPadCount || Pads[size_t(pad)].Path.empty())
        return false;
    TMediaFileRec& element = Pads[size_t(pad)];
    if (!ElementFileExists(element)) {
        if (MissingFile)
            MissingFile(std::string(element.Path.view()));
        return false;
    }
    TZMPlayer* player = Player ? Player() : nullptr;
    if (!player)
        return false;
    // The earlier effect is stopped before the new duck is set; the other way round, the relay
    // level restored for the old effect could undo the duck of the new one.
    player->StopEffect(ChannelId);
    const int depth = EffectDuckDepth(StudioSettings.SetEffectVolume, Mute);
    element.Mix.LinerMute = depth;
    // The element lives in Pads and may carry the channel id of an earlier play; the id of the new
    // channel is read back from it below. The callback captures this object, so the pad must
    // outlive the effect.
    element.ChannelId = 0;
    if (!player->PlayOverlay(element, [this](TMediaFileRec& reached) { OnMixPoint(reached); }))
        return false;
    // A depth of 25 leaves the relay at 75 percent, reached over the effect's fade-in.
    if (RelayVolume)
        RelayVolume(true, 100 - depth, element.Mix.FadeIn);
    ChannelId = element.ChannelId;
    Current = pad;
    Started = true;
    return true;
}

// Gives the relay back at once, without a fade and even when there is no player. Current and
// Started stay as they are until RemainingText finds the channel gone.
void TEffectPad::StopEffect()
{
    if (TZMPlayer* player = Player ? Player() : nullptr)
        player->StopEffect(ChannelId);
    if (RelayVolume)
        RelayVolume(false, 100, 0);
}

void TEffectPad::OnMixPoint(const TMediaFileRec& element)
{
    if (element.Kind != etEffect)
        return;
    TZMPlayer* player = Player ? Player() : nullptr;
    if (!player)
        return;
    // Another effect still held over the programme keeps the duck.
    for (size_t i = 0; i < player->ChannelCount(); ++i) {
        // The effect's own channel is left out because it can still sound during its fade-out and
        // would otherwise keep the duck itself.
        const TWPChannel& channel = player->ChannelAt(i);
        if (channel.Id() != element.ChannelId && channel.Held() &&
            channel.Item().Kind == etEffect &&
            (channel.State() == csStarted || channel.State() == csSounding))
            return;
    }
    // The player takes milliseconds and the relay seconds: a fade-out of 0.5 s is passed as 500
    // and 0.5.
    const double seconds = element.Mix.FadeOut;
    player->SetGroupLevel(element.ChannelId, 2, true, int(seconds * 1000), 100);
    if (RelayVolume)
        RelayVolume(false, 100, seconds);
}

std::string TEffectPad::RemainingText()
{
    if (Current < 0 || !Started)
        return {};
    TZMPlayer* player = Player ? Player() : nullptr;
    // The zeros also serve when there is no player: the effect then counts as ended.
    uint8_t state = 0;
    double length = 0, position = 0;
    if (player)
        player->GetChannelState(ChannelId, state, length, position);
    if (state == 0 && length == 0) {
        Started = false;
        Current = -1;
        return {};
    }
    // Before the position moves there is no time to show, but the effect stays current.
    if (position <= 0)
        return {};
    const TMixParams& mix = Pads[size_t(Current)].Mix;
    // Counts down to the end of the fade-out that begins at the mix point. With length 10, MixOut
    // 2 and FadeOut 0.5 that end is at 8.5, so position 4 leaves 4.5 s.
    return "-" + DurationToText(6, length - position - (mix.MixOut - mix.FadeOut));
}

std::string TEffectPad::PadHint(int pad) const
{
    const TMediaFileRec& element = Pads[size_t(pad)];
    if (element.Path.empty())
        return {};
    const TMixParams& mix = element.Mix;
    std::string hint = std::string(element.Title.view()) + "\r" +
                       DurationToText(6, mix.Length - mix.Start - mix.MixOut + mix.FadeOut);
    const int tag = EffectTagOfPad(pad);
    // List pads have tag -1, and testing it first keeps them from indexing Keys.
    if (tag >= 0 && Keys[size_t(tag)].Assigned && !StudioSettings.DisableEffectKeys)
        hint += "\r(" + HotKeyComboText(Keys[size_t(tag)]) + ")";
    return hint;
}

bool StoreEffectBinding(int number, const std::string& name, const std::string& artist,
                        TMediaFileRec& element)
{
    try {
        TQuery query;
        query.SQL.Add("SELECT * FROM " + Quoted(kEffectsTable) + " WHERE FName = :N");
        query.ParamByName("N").SetAsString(name);
        query.Open();
        // An unknown name returns before the delete, so the number keeps its former binding.
        if (query.Eof())
            return false;
        element = EffectFromRow(query, StudioSettings.Effect, artist);
        TQuery remove;
        remove.SQL.Add("DELETE FROM " + Quoted(kDJEffectTable) + " WHERE FNumber = :N");
        remove.ParamByName("N").SetAsInteger(number);
        remove.ExecSQL();
        TQuery insert;
        insert.SQL.Add("INSERT INTO " + Quoted(kDJEffectTable) +
                       " (FNumber, FName) VALUES (:N, :F)");
        insert.ParamByName("N").SetAsInteger(number);
        // The name is taken from the row found, as LoadPage joins the two tables on FName.
        insert.ParamByName("F").SetAsString(std::string(element.Title.view()));
        insert.ExecSQL();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void DeleteEffectBinding(int number)
{
    try {
        TQuery remove;
        remove.SQL.Add("DELETE FROM " + Quoted(kDJEffectTable) + " WHERE FNumber = :N");
        remove.ParamByName("N").SetAsInteger(number);
        remove.ExecSQL();
    } catch (const std::exception&) {
        // The binding is emptied on the screen all the same.
    }
}

bool TEffectPad::Assign(int pad, const std::string& name)
{
    if (pad < 0 || pad >= EffectPadCount || name.empty())
        return false;
    TMediaFileRec element;
    // The element is filled in before the table is written, so a local one is used: if storing
    // fails, the pad keeps its former effect.
    if (!StoreEffectBinding(EffectNumberOfPad(pad, FirstPad), name, ArtistText(), element))
        return false;
    Pads[size_t(pad)] = element;
    return true;
}

void TEffectPad::Clear(int pad)
{
    if (pad < 0 || pad >= EffectPadCount || Pads[size_t(pad)].Path.empty())
        return;
    DeleteEffectBinding(EffectNumberOfPad(pad, FirstPad));
    Pads[size_t(pad)] = TMediaFileRec{};
    // A cleared pad that is playing is not stopped; dropping Current keeps RemainingText from
    // reckoning with the emptied mix values.
    if (Current == pad)
        Current = -1;
}

void TEffectPad::SetHotKey(int tag, const THotKey& key)
{
    if (tag < 0 || tag >= EffectHotKeyCount)
        return;
    THotKey stored = key;
    // Assigned is forced on whatever the caller passed, since PadHint shows a key only when it is
    // set.
    stored.Assigned = true;
    Keys[size_t(tag)] = stored;
    OpenStationIni();
    ZMIni.StationIni->WriteInteger("Effects", "Eff" + std::to_string(tag + 1),
                                   EncodeHotKey(stored));
    CloseStationIni();
}

void TEffectPad::ClearHotKey(int tag)
{
    if (tag < 0 || tag >= EffectHotKeyCount)
        return;
    Keys[size_t(tag)] = THotKey{};
    OpenStationIni();
    ZMIni.StationIni->DeleteKey("Effects", "Eff" + std::to_string(tag + 1));
    CloseStationIni();
}

void TEffectPad::RenamePage(int page, const std::string& caption)
{
    if (page < 0 || page >= EffectPages || caption.empty())
        return;
    Captions[size_t(page)] = caption;
    // This page's key alone: another studio may have named the others since they were read.
    const std::string key = "Page" + std::to_string(page + 1);
    OpenStationIni();
    // ReadSettings falls back to the page number when the key is missing, so deleting it restores
    // the plain caption: page 2 renamed to "3" removes "Page3".
    if (caption != std::to_string(page + 1))
        ZMIni.StationIni->WriteString("Effects", key, caption);
    else
        ZMIni.StationIni->DeleteKey("Effects", key);
    CloseStationIni();
}

TAirBlockPtr TEffectPad::BlockOfPad(int pad) const
{
    if (pad < 0 || pad >= EffectPadCount || Pads[size_t(pad)].Path.empty())
        return nullptr;
    return PanelElementBlock(abEffect, Pads[size_t(pad)]);
}
