/*
 * Works out the right edge and colour of the intro bar from the play position, with no state kept
 * between calls. The bar grows during the intro and shrinks over the last ten seconds before the
 * mix point.
 */
#include "studio/panels/IntroBar.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t Halved(uint32_t color)
{
    // Each colour part is halved by itself so that no bit spills into its neighbour: 0x00FFFF
    // becomes 0x007F7F.
    return ((color & 0xFF) / 2) | ((((color >> 8) & 0xFF) / 2) << 8) |
           ((((color >> 16) & 0xFF) / 2) << 16);
}

}  // namespace

uint32_t IntroColor(int secondsLeft)
{
    if (secondsLeft <= 0)
        return 0x0000FF;
    if (secondsLeft <= 4)
        return 0x00FFFF;
    if (secondsLeft <= 9)
        return 0x00FF00;
    return 0x008000;
}

int IntroBlinkFrequency(int secondsLeft)
{
    if (secondsLeft <= 0)
        return 5;
    if (secondsLeft <= 3)
        return 2;
    if (secondsLeft <= 8)
        return 1;
    return 0;
}

TIntroBar IntroBarState(double position, double intro, double mixPoint, int width,
                        const std::function<bool(int frequency)>& blinkOn)
{
    TIntroBar bar;
    if (width < 3 || intro < 0.1)
        return bar;
    if (position <= intro) {
        const double left = intro - position;
        // Whole seconds, cut down: with 0.9 left this is 0, so the last second already has the
        // final colour and fastest blink.
        const int t = int(std::trunc(left));
        bar.Shown = true;
        // At width 101, position 5 of a 10-second intro gives 50 + 1 = 51.
        bar.Right = std::clamp(int(std::trunc((width - 1) * position / intro)) + 1, 1, width - 1);
        bar.Color = IntroColor(t);
        const int frequency = IntroBlinkFrequency(t);
        if (frequency > 0 && blinkOn && !blinkOn(frequency))
            bar.Color = Halved(bar.Color);
        return bar;
    }
    // After the intro: the last ten seconds before the mix point, steady.
    const double left = mixPoint - position;
    if (mixPoint <= 0 || left < 0 || left > 10)
        return bar;
    bar.Shown = true;
    bar.Right = std::clamp(int(std::trunc((width - 1) * left / 10.0)) + 1, 1, width - 1);
    bar.Color = IntroColor(int(std::trunc(left)));
    return bar;
}
