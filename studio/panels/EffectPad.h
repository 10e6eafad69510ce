#pragma once

// The effects pad's logic apart from its window: ten pages of 50 pads (30 buttons and a list
// of 20) and five fixed pads, assigned in the table DJEffect from the effects base; a pad
// plays its effect over the programme on the on-air player, ducking the programme's effect
// level group and the relay by the duck depth while it sounds. Page captions, pad hot keys and
// the duck depth live in section "Effects" of the station ini.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "shared/media/MediaFileRec.h"
#include "studio/onair/AirBlocks.h"
#include "studio/shell/HotKeys.h"

class TDataSet;
class TZMPlayer;

inline constexpr int EffectPages = 10;
inline constexpr int EffectPagePads = 50;
inline constexpr int EffectButtonPads = 30;
inline constexpr int EffectPadCount = 55;     // the page's 50 and the five fixed ones
inline constexpr int EffectHotKeyCount = 35;  // one per button tag
inline constexpr int EffectFixedFirstNumber = 500;

// The pad of a button tag: tags 0..29 are the page buttons, 30..34 the fixed pads 50..54.
int EffectPadOfTag(int tag);
// The button tag of a pad; -1 for the list pads 30..49.
int EffectTagOfPad(int pad);
// The pad a DJEffect number shows as on the page beginning at `firstPad`; -1 for none (the
// presenter texts' numbers 1024..1029 among them).
int EffectPadOfNumber(int number, int firstPad);
// The DJEffect number of a pad of the page beginning at `firstPad`.
int EffectNumberOfPad(int pad, int firstPad);
// The pad a hot-key slot plays: slots 30..34 play the fixed pads.
int EffectPadOfHotKeySlot(int slot);
// The duck depth by the setting "SetEffectVolume": 0 the spin edit's value, 1 all, 2 none.
int EffectDuckDepth(int mode, double spinValue);
// A pad's element from a row of DJEffect joined with Effects.
TMediaFileRec EffectFromRow(TDataSet& row, const std::string& effectFolder,
                            const std::string& artist);

// Binds the effect of that name from the effects base to a DJEffect number: the element of
// the effect is filled in and the number's row written. False when there is no such effect
// or the table cannot be written.
bool StoreEffectBinding(int number, const std::string& name, const std::string& artist,
                        TMediaFileRec& element);
// Deletes the DJEffect rows of a number; a failure is left unsaid (the binding goes all the same).
void DeleteEffectBinding(int number);

class TEffectPad {
public:
    // The on-air player; the relay's volume (on, percent, fade seconds); whether the studio
    // plays its own programme now; the missing-file message.
    std::function<TZMPlayer*()> Player;
    std::function<void(bool on, int volume, double seconds)> RelayVolume;
    std::function<bool()> LocalBroadcast;
    std::function<void(const std::string& path)> MissingFile;

    int FirstPad = 0;
    int Current = -1;
    int ChannelId = 0;
    bool Started = false;
    int Mode = 0;      // 0 play, 1 assign, 2 delete, 3 hot key
    double Mute = 25;  // the spin edit "Приглушать"
    std::array<TMediaFileRec, EffectPadCount> Pads{};
    std::array<THotKey, EffectHotKeyCount> Keys{};
    std::array<std::string, EffectPages> Captions{};

    // Reads the duck depth (moving the older key once), the hot keys and the page captions.
    void ReadSettings();
    void WriteMute(double value);
    // Loads the page's pads; a table that cannot be read throws.
    void LoadPage(int page);
    // Plays a pad; false when nothing started (a free pad, a missing file, no local broadcast
    // with "PlayBrd_Effect").
    bool PlayEffect_Now(int pad, bool fromHotKey);
    void StopEffect();
    // The effect reached its mix point: unless another effect still sounds the programme and
    // the relay come back over the effect's fade-out.
    void OnMixPoint(const TMediaFileRec& element);
    // Remaining time of the current pad, "-" and minutes, seconds and tenths; empty when none.
    // Notices the end of the effect.
    std::string RemainingText();
    std::string PadHint(int pad) const;
    // Assigns the effect of that name (from the effects base) to the pad and stores it.
    bool Assign(int pad, const std::string& name);
    // Empties the pad and deletes its DJEffect rows.
    void Clear(int pad);
    void SetHotKey(int tag, const THotKey& key);
    void ClearHotKey(int tag);
    // The page caption; captions equal to their page number are not kept.
    void RenamePage(int page, const std::string& caption);
    // The list pad's effect as a block for the hour playlist; none for a free pad.
    TAirBlockPtr BlockOfPad(int pad) const;
    std::string ArtistText() const;
};
