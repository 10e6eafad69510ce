/*
 * Turns detector modes, source ages and title times into the texts, states and widths that the
 * relay frame shows. The functions keep no state and read no clock: the caller passes times in
 * milliseconds, so they can be called in any order. The states that SourceColumnState picks are
 * what RemoteColumns packs into one number.
 */
#include "studio/relay/RelayDisplays.h"

#include "platform/rtl/Format.h"
#include "shared/Engine.h"

#include <algorithm>
#include "studio/relay/FDetector.h"

int StatusTextIndex(int override, int mode)
{
    // The override is looked at first, so outside roAutomatic the mode no longer matters.
    if (override != roAutomatic)
        return 4;
    switch (mode) {
        case rmWaitBlockStart:
            return 0;
        case rmInBlock:
            return 1;
        case rmWaitReduction:
            return 2;
        case rmEmulation:
            return 3;
        default:
            return 4;
    }
}

TColumnState SourceColumnState(int group, uint64_t dataAgeMs)
{
    // The group outranks the age: -1 is a fault even when the data is fresh.
    if (group == -1)
        return csFault;
    if (group == 1)
        return csSilence;
    return dataAgeMs <= 500 ? csLive : csIdle;
}

int RemoteColumns(const std::array<TColumnState, 4>& states)
{
    int value = 0;
    for (size_t i = 0; i < states.size(); ++i) {
        int code = 0;
        switch (states[i]) {
            case csFault:
                code = 4;
                break;
            case csLive:
                code = 2;
                break;
            case csSilence:
                code = 3;
                break;
            case csIdle:
            case csNew:
                code = 1;
                break;
            default:
                break;
        }
        // Live, idle, silence and none give 2 + 1 * 16 + 3 * 256 + 0 = 786.
        value += code << (4 * i);
    }
    return value;
}

std::string PendingCountdown(uint64_t now, uint64_t due)
{
    // Both times become double before the subtraction, as an unsigned difference would wrap below
    // zero.
    return Format("%5.1f", {(double(now) - double(due)) / 1000});
}

std::string SampleViewText(int loadState, int view)
{
    static const char* const kViews[] = {"Mono", "Antiph", "Left", "Right"};
    switch (loadState) {
        case slLoaded:
            return view >= 0 && view < 4 ? kViews[view] : "";
        case slMissing:
            return ">FILE<!";
        case slError:
            return ">ERROR<";
        default:
            return "";
    }
}

TTitleStrip TitleStrip(const std::string& line, uint64_t arrivedMs, uint64_t lengthMs,
                       uint64_t nowMs)
{
    TTitleStrip strip;
    strip.Line = line;
    strip.HasLength = lengthMs > 0;
    const bool none = arrivedMs == 0 && lengthMs == 0;
    const double elapsed = none ? 0 : double(nowMs) - double(arrivedMs + lengthMs);
    // A title without a length counts as over, which also keeps a zero lengthMs out of the
    // division below.
    strip.Over = elapsed >= 0 || lengthMs == 0;
    strip.Time = DurationToText(6, elapsed / 1000.0);
    if (!strip.Over)
        strip.Progress = std::clamp(double(nowMs - arrivedMs) / double(lengthMs), 0.0, 1.0);
    return strip;
}

int VerticalMeterWidth(bool mono, bool marksShown, int marksTextWidth)
{
    const int bars = mono ? 7 : 14;
    const int marks = marksShown ? std::max(18, marksTextWidth + 3) : 0;
    return std::max(14, bars + marks);
}
