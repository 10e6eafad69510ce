#pragma once

// The strip under the pages that shows how much of the intro of the element on air is left:
// it grows as the intro plays, turns from green through lime and yellow to red and blinks
// faster as the end of the intro nears. After the intro it counts the last ten seconds down
// to the element's mix point.

#include <cstdint>
#include <functional>

struct TIntroBar {
    bool Shown = false;
    int Right = 0;       // right edge of the bar, 1..width - 1
    uint32_t Color = 0;  // $00BBGGRR, already halved in the dim blink phase
};

// The colour of t whole seconds left: red, yellow, lime or green.
uint32_t IntroColor(int secondsLeft);
// The blink frequency in Hz for t whole seconds left; 0 for steady.
int IntroBlinkFrequency(int secondsLeft);

// The bar for a strip `width` pixels wide. `intro` is the element's intro (seconds from the
// file's start), `mixPoint` its mix point counted from the start, `position` the play
// position; `blinkOn` tells the blink phase of a frequency.
TIntroBar IntroBarState(double position, double intro, double mixPoint, int width,
                        const std::function<bool(int frequency)>& blinkOn);
