#pragma once

// The six effects of the presenter texts panel apart from its window: the buttons "1" to "5"
// and "Дальше" bound in DJEffect (numbers 1024 to 1029) to rows of the effects base. An
// effect plays over the programme on the on-air player, ducking it by the setting "MuteOn"
// and fading out over "MuteSpeed" tenths of a second; a right press pre-listens it.

#include <array>
#include <functional>
#include <string>

#include "shared/media/MediaFileRec.h"

class TZMPlayer;

inline constexpr int TextEffectCount = 6;
inline constexpr int TextEffectFirstNumber = 1024;
inline constexpr int TextEffectNext = 5;  // the binding of "Дальше"

// The index of an effect button by its name: the digits after the first two characters, so
// "SB0".."SB4" give 0..4 and "SB5Next" gives 5; -1 for anything else.
int TextEffectIndexOfName(const std::string& name);

// Plays an effect of the texts or the guide over the programme: the channel last started stops,
// the programme ducks by the setting "MuteOn" and the effect fades out over "MuteSpeed" tenths
// of a second. The channel becomes the new one when it started; else it stays.
bool PlayPresenterEffect(TZMPlayer& player, TMediaFileRec& element, int& channelId);

class TTextEffects {
public:
    // The on-air player and the pre-listen player.
    std::function<TZMPlayer*()> Player;
    std::function<TZMPlayer*()> ListenPlayer;

    std::array<TMediaFileRec, TextEffectCount> Bindings{};
    int ChannelId = 0;

    // Reads the six bindings; a table that cannot be read throws, keeping those read before.
    void Read();
    bool Bound(int index) const;
    // The caption of a button: the title for "1".."5"; for "Дальше" `nextBound` when index 5
    // is bound, else `next`.
    std::string Caption(int index, const std::string& next, const std::string& nextBound) const;
    // Plays binding `index` over the programme; false when nothing started (unbound, a
    // missing file, no player), leaving the channel as it was.
    bool Play(int index);
    void Stop();
    // Pre-listens binding `index` when it is bound and pre-listening is on.
    bool Listen(int index);
    // Binds the effect of that name from the effects base and stores the row.
    bool Assign(int index, const std::string& name);
    // Empties the binding and deletes its rows (a failing delete empties it all the same).
    void Clear(int index);
};
