/*
 * Holds the sound bites and lets at most one of them play at a time. Fill stores an adjusted copy
 * of an element, Click starts a second copy carrying the current settings, Tick polls the player
 * until the bite ends, and StopPlaying resets the state for both. Playing is -1 and ChannelId 0
 * while nothing plays. On the listen player the shared ListenOwner says who holds it, and a bite
 * claims it once it has started.
 */
#include "studio/panels/SynhroSlots.h"

#include "shared/Engine.h"
#include "shared/audio/ZMPlayer.h"
#include "studio/panels/PreListen.h"
#include "studio/shell/StudioSettings.h"

TMediaFileRec SynhroPlayElement(const TMediaFileRec& slot, int mutePercent, int speedTenths)
{
    // The slot itself keeps its mix values, so each click applies the settings of that moment.
    TMediaFileRec element = slot;
    element.Mix.LinerMute = mutePercent;
    element.Mix.MixOut = float(speedTenths / 10.0);
    element.Mix.FadeOut = float(speedTenths / 10.0);
    element.Mix.StartVolume = 99;
    element.Mix.FadeIn = 0.1f;
    element.ChannelId = 0;
    return element;
}

bool TSynhroSlots::Fill(int slot, const TMediaFileRec& element)
{
    if (slot < 0 || slot >= SynhroSlotCount || element.Path.empty())
        return false;
    TMediaFileRec& target = Slots[size_t(slot)];
    target = element;
    target.Kind = etSynhron;
    target.Mix.NoAutoMix = true;
    target.Mix.MixIn = 0;
    target.ChannelId = 0;
    return true;
}

bool TSynhroSlots::Clear(int slot)
{
    // Emptying the playing slot would leave TimeText blank while the bite still sounds.
    if (slot < 0 || slot >= SynhroSlotCount || slot == Playing)
        return false;
    Slots[size_t(slot)] = TMediaFileRec{};
    return true;
}

void TSynhroSlots::Click(int slot)
{
    if (slot < 0 || slot >= SynhroSlotCount)
        return;
    // The owner is read before StopPlaying, which turns loSynhro into loPanel; in the other order
    // a click during a bite would also call ClosePreListen.
    if (OnListenPlayer) {
        if (ListenOwner == loPanel && ClosePreListen)
            ClosePreListen();
        else if (ListenOwner == loEditor && CloseTransitionEditor)
            CloseTransitionEditor();
    }
    // StopPlaying resets Playing, so the old index is kept to tell a second click on the same
    // slot, which only stops it.
    const int was = Playing;
    if (was >= 0)
        StopPlaying();
    if (was == slot || Slots[size_t(slot)].Path.empty())
        return;
    TZMPlayer* player = Player ? Player() : nullptr;
    if (!player)
        return;
    TMediaFileRec element = SynhroPlayElement(Slots[size_t(slot)], StudioSettings.Synhron_Mute,
                                              StudioSettings.Synhron_Speed);
    if (!player->PlayOverlay(element, nullptr))
        return;
    Playing = slot;
    ChannelId = element.ChannelId;
    Length = element.Mix.Length;
    Position = 0;
    ShownPosition = 0;
    if (OnListenPlayer)
        ListenOwner = loSynhro;
}

void TSynhroSlots::StopPlaying()
{
    if (TZMPlayer* player = Player ? Player() : nullptr)
        player->StopSynhron(ChannelId);
    Playing = -1;
    ChannelId = 0;
    Dragging = false;
    if (ListenOwner == loSynhro)
        ListenOwner = loPanel;
}

void TSynhroSlots::Tick(double& left, double& right)
{
    left = right = -90.3;
    if (Playing < 0)
        return;
    TZMPlayer* player = Player ? Player() : nullptr;
    if (!player) {
        StopPlaying();
        return;
    }
    player->GetChannelLevels(ChannelId, left, right);
    // Ending states include 0, so a channel state left unwritten also stops the bite.
    uint8_t state = 0;
    player->GetChannelState(ChannelId, state, Length, Position);
    if (state == 0 || state == 4) {
        StopPlaying();
        return;
    }
    // During a drag ShownPosition holds the place chosen on the bar, which SeekShown then seeks
    // to.
    if (!Dragging)
        ShownPosition = Position;
}

void TSynhroSlots::SeekShown()
{
    Dragging = false;
    if (TZMPlayer* player = Player ? Player() : nullptr; player && Playing >= 0)
        player->SeekSeconds(ChannelId, ShownPosition);
}

std::string TSynhroSlots::TimeText(int slot) const
{
    if (slot < 0 || slot >= SynhroSlotCount || Slots[size_t(slot)].Path.empty())
        return {};
    if (slot == Playing)
        return DurationToText(3, Length - ShownPosition);
    return DurationToText(3, GetPlayLength(Slots[size_t(slot)]));
}
