/*
 * Keeps the effects bound to the buttons of the presenter texts and plays, pre-listens, stores and
 * removes them. Read fills Bindings from the binding table joined with the effects base; Caption,
 * Play and Listen then work from that array, while Assign and Clear change the stored rows as
 * well. A binding exists when its path is not empty. ChannelId holds the last effect started, so
 * the next start or Stop can end it.
 */
#include "studio/panels/TextEffects.h"

#include <algorithm>
#include <cctype>

#include "platform/db/sql/Query.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "studio/panels/EffectPad.h"
#include "studio/panels/PanelElements.h"
#include "studio/shell/StudioSettings.h"

int TextEffectIndexOfName(const std::string& name)
{
    // The first two characters are not compared with anything. The cast is needed because isdigit
    // is undefined for negative char values, as in UTF-8 text.
    if (name.size() < 3 || !std::isdigit(static_cast<unsigned char>(name[2])))
        return -1;
    int index = 0;
    for (size_t i = 2; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
        index = index * 10 + (name[i] - '0');
        // Testing after each digit keeps a long number from overflowing: "SB12" gives 1, then 12,
        // and is refused.
        if (index >= TextEffectCount)
            return -1;
    }
    return index;
}

void TTextEffects::Read()
{
    Bindings.fill(TMediaFileRec{});
    TQuery query;
    query.SQL.Add("SELECT D.FNumber, E.* FROM " + Quoted(kDJEffectTable) + " D, " +
                  Quoted(kEffectsTable) +
                  " E WHERE D.FName = E.FName AND D.FNumber BETWEEN :A AND :B");
    query.ParamByName("A").SetAsInteger(TextEffectFirstNumber);
    query.ParamByName("B").SetAsInteger(TextEffectFirstNumber + TextEffectCount);
    query.Open();
    for (; !query.Eof(); query.Next()) {
        // BETWEEN includes both ends, so number 1030 can come back; its index 6 is dropped here
        // before it reaches past the array. If rows share a number, the last one read wins.
        const int index = query.FieldByName("FNumber").AsInteger() - TextEffectFirstNumber;
        if (index >= 0 && index < TextEffectCount)
            Bindings[size_t(index)] = EffectFromRow(query, StudioSettings.Effect, "");
    }
}

bool PlayPresenterEffect(TZMPlayer& player, TMediaFileRec& element, int& channelId)
{
    // Checked before the stop below, so a missing file leaves the current effect sounding.
    if (!ElementFileExists(element))
        return false;
    player.StopEffect(channelId);
    element.Mix.LinerMute = std::clamp(StudioSettings.MuteOn, 0, 100);
    // The setting is held to 0 to 20 tenths: 15 gives 1.5 seconds and 35 gives 2.
    const float fade = float(std::clamp(StudioSettings.MuteSpeed, 0, 20)) / 10.0f;
    element.Mix.FadeOut = fade;
    element.Mix.MixOut = fade;
    element.ChannelId = 0;
    if (!player.PlayOverlay(element, {}))
        return false;
    channelId = element.ChannelId;
    return true;
}

bool TTextEffects::Bound(int index) const
{
    return index >= 0 && index < TextEffectCount && !Bindings[size_t(index)].Path.empty();
}

std::string TTextEffects::Caption(int index, const std::string& next,
                                  const std::string& nextBound) const
{
    if (index == TextEffectNext)
        return Bound(index) ? nextBound : next;
    return Bound(index) ? std::string(Bindings[size_t(index)].Title.view()) : std::string();
}

bool TTextEffects::Play(int index)
{
    if (!Bound(index))
        return false;
    TMediaFileRec& element = Bindings[size_t(index)];
    TZMPlayer* player = Player ? Player() : nullptr;
    return player && PlayPresenterEffect(*player, element, ChannelId);
}

void TTextEffects::Stop()
{
    if (TZMPlayer* player = Player ? Player() : nullptr)
        player->StopEffect(ChannelId);
}

bool TTextEffects::Listen(int index)
{
    if (!Bound(index) || !StudioSettings.Use_Listen)
        return false;
    TZMPlayer* listen = ListenPlayer ? ListenPlayer() : nullptr;
    if (!listen)
        return false;
    // The player gets a copy, so anything it writes to the element stays out of the binding.
    TMediaFileRec element = Bindings[size_t(index)];
    return listen->AddAndPlay(element);
}

bool TTextEffects::Assign(int index, const std::string& name)
{
    if (index < 0 || index >= TextEffectCount || name.empty())
        return false;
    TMediaFileRec element;
    if (!StoreEffectBinding(TextEffectFirstNumber + index, name, "", element))
        return false;
    // Replaced only after the store succeeded, so a refused name keeps the old binding.
    Bindings[size_t(index)] = element;
    return true;
}

void TTextEffects::Clear(int index)
{
    if (!Bound(index))
        return;
    DeleteEffectBinding(TextEffectFirstNumber + index);
    Bindings[size_t(index)] = TMediaFileRec{};
}
