#pragma once

// The five effect buttons of the file guide apart from its window: any file the presenter
// chose in the guide, kept by path and title in the station ini ("Guide_File"n and
// "Guide_Echo"n of section "Settings"), played over the programme like the texts' effects.

#include <array>
#include <functional>
#include <string>

#include "shared/media/MediaFileRec.h"

class TZMPlayer;

inline constexpr int GuideEffectCount = 5;

class TGuideEffects {
public:
    std::function<TZMPlayer*()> Player;

    std::array<TMediaFileRec, GuideEffectCount> Bindings{};
    int ChannelId = 0;
    int Playing = -1;  // the button shown as on

    // Reads the five bindings' paths and titles.
    void Read();
    // Binds a copy of the element to button n and stores it.
    void Bind(int index, const TMediaFileRec& element);
    void Clear(int index);
    // Plays binding n; false when unbound or it did not start (the playing button then none).
    bool Play(int index);
    void Stop();
    // Binding n as an effect for pre-listening; false when unbound. `missing` is set when the
    // file is not there.
    bool ListenElement(int index, TMediaFileRec& element, bool& missing);

private:
    void Store(int index) const;
};
