/*
 * Finds where a song should start, fade in, begin to mix out and stop, by comparing the peak
 * levels of its rendered blocks with the levels of a mix shape. Run calls FindStart and then
 * FindEnd, which reads the start, fade-in and length the first has written. Both change the
 * object's own copy of the item and get their blocks through Second, which renders on demand, so
 * the middle of a song need not be decoded. RunAutoGlean hands the copy back only when both
 * searches succeed.
 */
#include "shared/audio/FAutoGlean.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/DateTime.h"
#include "shared/Engine.h"
#include "shared/audio/ZMRender.h"

TAutoGlean::TAutoGlean(TZMRender* renderer, const TMediaFileRec& item, const TMixShape& shape)
    : renderer_(renderer), shape_(shape), item_(item)
{
}

// The louder the block, the lower the volume: -41 dB and below give 100, -36 gives 96, -30 gives
// 72, and from -12 upwards it is 0.
int TAutoGlean::LevelToVolume(double level)
{
    // -36 dB itself takes the upper line (96 %), so the two lines meet without a step.
    double v = level >= -36 ? std::round(96 - 4 * (level + 36)) : std::round(100 - (level + 41));
    return static_cast<int>(std::round(std::clamp(v, 0.0, 100.0)));
}

// Renders the one second if needed and steps the renderer until it is there. Null means there is
// no record for it, and the callers skip such a second.
const tRender_Sec* TAutoGlean::Second(int second)
{
    const int id = item_.ChannelId;
    renderer_->RenderRange(id, second, second);
    while (renderer_->RangesPending(id)) {
        renderer_->Step();
        IdleStep();
    }
    const TRenderData* data = renderer_->GetRenderData(id);
    // Checked before the cast to 16 bits, which would turn 65536 into 0 and fetch the wrong
    // second.
    if (!data || second < 0 || second > 65535)
        return nullptr;
    // The end search renders seconds from the back, so a position in the list is not the second's
    // number and has to be looked up.
    const int index = TZMRender::IndexOfSecond(static_cast<uint16_t>(second), &data->Seconds);
    return index >= 0 ? data->Seconds[size_t(index)].get() : nullptr;
}

// Needs render data for the channel, so it is called only after Second has returned a record.
// Durations count in 1/10000 s: with a duration of 6, block 3 of second 10 lies at 10.0018.
double TAutoGlean::BlockTime(int second, size_t block) const
{
    const TRenderData* data = renderer_->GetRenderData(item_.ChannelId);
    return second + double(block) * data->BlockDuration / 10000.0;
}

bool TAutoGlean::Run()
{
    if (!renderer_)
        return false;
    // An id of 1 or more is taken as a file the renderer already has, and is not added again.
    if (item_.ChannelId < 1) {
        item_.ChannelId = renderer_->AddFile(item_.Path.str());
        if (item_.ChannelId < 1)
            return false;
    }
    if (!FindStart() || !FindEnd())
        return false;
    item_.Mix.NoAutoMix = true;
    return true;
}

bool TAutoGlean::FindStart()
{
    if (!renderer_->GetFileEntry(item_.ChannelId))
        return false;
    TMixParams& mix = item_.Mix;
    mix.Start = 0;
    mix.FadeIn = 0;
    mix.StartVolume = 100;
    mix.MixIn = 0;
    const double length = renderer_->GetLength(item_.ChannelId);
    mix.Length = static_cast<float>(length);
    double cut = shape_.InCutLevel;
    double endLevel = shape_.InEndLevel;
    // The shape counts its lengths in tenths of a second, so 25 is 2.5 s.
    double fadeLength = shape_.InLength / 10.0;
    // With the cut at or above the end level, the first block that passes the cut also ends the
    // fade-in, which leaves none.
    if (cut >= endLevel) {
        endLevel = cut;
        fadeLength = 0;
    }
    // Until a start is found the search may go to the end of the file; afterwards limit and last
    // are pulled in, so that no second beyond the fade-in is rendered.
    double limit = length;
    int last = static_cast<int>(std::trunc(length));
    bool found = false;
    double start = 0;
    double fadeIn = 0;
    for (int s = 0; s <= last; ++s) {
        const tRender_Sec* record = Second(s);
        if (!record)
            continue;
        double t = s;
        for (size_t b = 0; b < record->Blocks.size(); ++b) {
            const double level = TZMRender::BlockPeakDb(record->Blocks[b]);
            t = BlockTime(s, b);
            if (!found && level >= cut) {
                found = true;
                mix.StartVolume = LevelToVolume(level);
                start = t;
                fadeIn = fadeLength;
                // The fade-in may not run past the file: a start at 99 s of 100 with 2.5 s wanted
                // gets 1 s.
                if (start + fadeIn > length)
                    fadeIn = length - t;
                limit = t + fadeIn;
                last = static_cast<int>(std::trunc(limit));
            }
            // Tested on the starting block too, so a song that begins at this level gets a fade-in
            // of 0. With limit set to t, the check after the inner loop ends the outer one as
            // well.
            if (found && level >= endLevel) {
                fadeIn = t - start;
                limit = t;
                break;
            }
        }
        if (t >= limit)
            break;
    }
    if (!found)
        return false;
    mix.Start = static_cast<float>(start);
    mix.FadeIn = static_cast<float>(fadeIn);
    if (shape_.InSetsMixIn)
        mix.MixIn = mix.FadeIn;
    return true;
}

bool TAutoGlean::FindEnd()
{
    TMixParams& mix = item_.Mix;
    const double length = mix.Length;
    const double mixLevel = shape_.OutMixLevel;
    // A shape whose stop level lies above its mix level (the editor never writes one) would
    // leave the stop point undefined: the stop point is then the mix point.
    const double stopLevel = std::min<double>(shape_.OutStopLevel, mixLevel);
    const double fadeLength = shape_.OutLength / 10.0;
    // The end is not looked for before the end of the fade-in, or before the start when the
    // fade-in would pass the length.
    const int low = static_cast<int>(std::trunc(mix.Start + mix.FadeIn > length ? mix.Start : mix.Start + mix.FadeIn));
    const int high = static_cast<int>(std::trunc(length));
    bool found = false;
    bool stopFound = false;
    double tA = 0;
    double tB = 0;
    double levelA = -90.0;
    int endVolume = 100;
    // Searching from the back, the first block at the stop level is the last audible one and the
    // first at the mix level the last loud one. With stop -40 and mix -25, levels of -60, -38, -20
    // read backwards put tB at -38 and tA at -20. As the stop level is never above the mix level,
    // tB is set whenever tA is.
    for (int s = high; s >= low && !found; --s) {
        const tRender_Sec* record = Second(s);
        if (!record)
            continue;
        // Counts an unsigned index down to 0 without wrapping, and passes over a record with no
        // blocks.
        for (size_t b = record->Blocks.size(); b-- > 0;) {
            const double level = TZMRender::BlockPeakDb(record->Blocks[b]);
            const double t = BlockTime(s, b);
            if (!stopFound && level >= stopLevel) {
                stopFound = true;
                tB = t;
                endVolume = LevelToVolume(level);
            }
            if (level >= mixLevel) {
                tA = t;
                levelA = level;
                found = true;
                break;
            }
        }
    }
    if (!found)
        return false;
    if (!shape_.OutVolumeOnly) {
        // The mix point goes to the loudest block of the last 0.2 s before the level fell.
        const double windowStart = tA - 0.2;
        double loudest = levelA;
        // tA moves during the scan, so the upper edge of the window is kept apart from it.
        const double mixPoint = tA;
        bool before = false;
        // The window may reach into the second before: a mix point at 10.1 starts it at 9.9, so
        // seconds 10 and 9 are read.
        for (int s = static_cast<int>(std::trunc(mixPoint)); s >= static_cast<int>(std::trunc(windowStart)) && !before; --s) {
            const tRender_Sec* record = Second(s);
            if (!record)
                continue;
            for (size_t b = record->Blocks.size(); b-- > 0;) {
                const double t = BlockTime(s, b);
                if (t > mixPoint)
                    continue;
                if (t < windowStart) {
                    before = true;
                    break;
                }
                const double level = TZMRender::BlockPeakDb(record->Blocks[b]);
                // Only a strictly louder block moves the point, so among equals the latest one
                // stays.
                if (level > loudest) {
                    loudest = level;
                    tA = t;
                }
            }
        }
    }
    // A longer fade is cut to the shape's length: mix at 170, stop at 180 and 5 s allowed bring
    // the stop to 175. The end volume then follows the loudest block between 175 and 180.
    if (tB - tA > fadeLength) {
        const double oldStop = tB;
        tB = tA + fadeLength;
        double level = stopLevel;
        for (int s = static_cast<int>(std::trunc(oldStop)); s >= static_cast<int>(std::trunc(tB)); --s) {
            const tRender_Sec* record = Second(s);
            if (!record)
                continue;
            for (size_t b = 0; b < record->Blocks.size(); ++b) {
                const double t = BlockTime(s, b);
                if (t >= tB && t <= oldStop)
                    level = std::max(level, TZMRender::BlockPeakDb(record->Blocks[b]));
            }
        }
        endVolume = LevelToVolume(level);
    }
    if (tB < tA)
        tB = tA;
    // The mix point is stored as its distance from the end of the file, the fade as a duration:
    // 180 s with a mix point at 170 and a stop at 175 give 10 and 5.
    mix.MixOut = static_cast<float>(length - tA);
    mix.FadeOut = static_cast<float>(tB - tA);
    mix.EndVolume = endVolume;
    return true;
}

void RunAutoGlean(TZMRender& renderer, TMediaFileRec& item, const TMixShape& shape)
{
    TAutoGlean glean(&renderer, item, shape);
    if (glean.Run())
        item = glean.Item();
}

bool AutoMixFile(TMediaFileRec& item, const TMixShape& shape)
{
    // Stepped from the wait loop rather than by its own timer: a timer renders one second per
    // pass of the message loop, which the wait loop lets through only every 100 ms.
    TZMRender renderer(false);
    // An exception while the file is read gives the same false as a file that cannot be added.
    try {
        item.ChannelId = renderer.AddFile(item.Path.str());
        if (item.ChannelId == 0)
            return false;
        RunAutoGlean(renderer, item, shape);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool AutoMixSong(TSongCard& song, const TMixShape& shape)
{
    TMediaFileRec item;
    item.Path = song.Element.Path;
    item.Title = song.Element.Title;
    item.Artist = song.Element.Artist;
    item.Mix = song.Element.Mix;
    if (!AutoMixFile(item, shape))
        return false;
    // Only the mix is taken back; the channel id in item belonged to a renderer that no longer
    // exists.
    song.Element.Mix = item.Mix;
    song.DateMark = Date();
    return true;
}
