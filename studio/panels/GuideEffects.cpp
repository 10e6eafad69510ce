/*
 * Holds the guide's effect bindings in memory, mirrors their path and title to the station ini and
 * plays them on one effect channel. Read fills the bindings, Bind and Clear change one and write
 * it back at once, while Play, Stop and ListenElement work from memory alone. An empty path marks
 * a button as unbound throughout.
 */
#include "studio/panels/GuideEffects.h"

#include "platform/rtl/IniFile.h"
#include "shared/ZMSetIni.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/panels/PanelElements.h"
#include "studio/panels/TextEffects.h"

namespace {

constexpr const char* Section = "Settings";

std::string Key(const char* prefix, int index)
{
    return prefix + std::to_string(index);
}

}  // namespace

void TGuideEffects::Read()
{
    OpenStationIni();
    for (int i = 0; i < GuideEffectCount; ++i) {
        // A fresh record each turn, so a reread also drops the volumes and length that an earlier
        // Bind left in memory.
        TMediaFileRec binding;
        binding.Path = ZMIni.StationIni->ReadString(Section, Key("Guide_File", i), "");
        binding.Title = ZMIni.StationIni->ReadString(Section, Key("Guide_Echo", i), "");
        Bindings[size_t(i)] = binding;
    }
    CloseStationIni();
}

void TGuideEffects::Store(int index) const
{
    const TMediaFileRec& binding = Bindings[size_t(index)];
    OpenStationIni();
    ZMIni.StationIni->WriteString(Section, Key("Guide_File", index), binding.Path.str());
    ZMIni.StationIni->WriteString(Section, Key("Guide_Echo", index), binding.Title.str());
    CloseStationIni();
}

void TGuideEffects::Bind(int index, const TMediaFileRec& element)
{
    if (index < 0 || index >= GuideEffectCount)
        return;
    Bindings[size_t(index)] = element;
    Store(index);
}

void TGuideEffects::Clear(int index)
{
    if (index < 0 || index >= GuideEffectCount)
        return;
    // The blank record is stored as two empty strings, so the next Read finds the button unbound
    // as well.
    Bindings[size_t(index)] = TMediaFileRec{};
    if (Playing == index)
        Playing = -1;
    Store(index);
}

bool TGuideEffects::Play(int index)
{
    if (index < 0 || index >= GuideEffectCount || Bindings[size_t(index)].Path.empty())
        return false;
    TZMPlayer* player = Player ? Player() : nullptr;
    if (!player)
        return false;
    // The channel is silenced and the mark dropped before the start, so a failed start leaves -1
    // and not the former button.
    player->StopEffect(ChannelId);
    Playing = -1;
    if (!PlayPresenterEffect(*player, Bindings[size_t(index)], ChannelId))
        return false;
    Playing = index;
    return true;
}

void TGuideEffects::Stop()
{
    if (TZMPlayer* player = Player ? Player() : nullptr)
        player->StopEffect(ChannelId);
    Playing = -1;
}

bool TGuideEffects::ListenElement(int index, TMediaFileRec& element, bool& missing)
{
    missing = false;
    if (index < 0 || index >= GuideEffectCount || Bindings[size_t(index)].Path.empty())
        return false;
    // Unbound and missing both return false; only a bound path without its file sets the flag.
    if (!ElementFileExists(Bindings[size_t(index)])) {
        missing = true;
        return false;
    }
    Playing = index;
    element = Bindings[size_t(index)];
    element.Kind = etEffect;
    return true;
}
