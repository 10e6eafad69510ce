/*
 * Holds one media item as a working copy and changes its cue points, fades and volumes within
 * limits; the rest plans rendering, measures levels, swaps repeat channels, scrolls the view and
 * stores settings. Open loads the copy, the setters, keys and drags change it in place, and Result
 * hands back a finished copy. Start, Intro and LinerTime count from the file's beginning, MixOut
 * and Outro from its end, MixIn from Start and FadeOut from the mix point, so each edit converts a
 * file time first. A level analysis goes from Start through Rendered and RangeDone to Measure.
 */
#include "office/mixing/FadeEdit.h"

#include <algorithm>
#include <cmath>

#include "office/mixing/DefaultMix.h"
#include "office/mixing/SetMix.h"
#include "shared/ZMSetIni.h"
#include "shared/audio/FAutoAmplif.h"
#include "shared/audio/ZMRender.h"

namespace {

// Callers apply the upper limit first and this floor last, so a limit below zero gives 0: with
// Length 10, MixOut 8 and FadeIn 4 the limit for Start is -2 and Start becomes 0.
float NotNegative(double v)
{
    return float(std::max(v, 0.0));
}

constexpr const char* Section = "Settings";
constexpr int MaxLedMode = 8;
// The whole file is rendered at once up to this length; longer ones by need.
constexpr int WholeFileMs = 20000;
constexpr int UnderSixMinutesMs = 360000;
constexpr int HeadSeconds = 10;
// An RMS target this loud or louder (hundredths of a dB) is taken as the usual one.
constexpr int LoudestRmsTarget = -99;
constexpr int UsualRmsTarget = -800;

}  // namespace

void TFadeEditModel::Open(const TMediaFileRec& source)
{
    item = source;
    RepairMixForEditing(item.Mix, item.Kind);
    // Must be taken before the next line overwrites the flag; Result puts it back.
    AutoMixOff = item.Mix.NoAutoMix;
    item.Mix.NoAutoMix = true;
    MemoryPoint = -1;
    PlayFrom = item.Mix.Start;
}

TMediaFileRec TFadeEditModel::Result() const
{
    TMediaFileRec out = item;
    // A MixOut of 0 leaves the fade-out as it is; with MixOut 3 a FadeOut of 5 is returned as 3.
    if (out.Mix.MixOut > 0 && out.Mix.FadeOut > out.Mix.MixOut)
        out.Mix.FadeOut = out.Mix.MixOut;
    out.Mix.NoAutoMix = AutoMixOff;
    return out;
}

// Start, FadeIn and MixOut together may not exceed Length, so the fade-in ends at the mix point at
// the latest. With Length 200, FadeIn 3 and MixOut 5 the latest Start is 192.
void TFadeEditModel::SetStart(double v)
{
    TMixParams& m = item.Mix;
    m.Start = NotNegative(std::min(v, double(m.Length - m.MixOut - m.FadeIn)));
}

void TFadeEditModel::SetFadeIn(double v)
{
    TMixParams& m = item.Mix;
    m.FadeIn = NotNegative(std::min(v, double(m.Length - m.MixOut - m.Start)));
}

// Intro and Outro are measured from opposite ends, so keeping their sum within Length stops them
// from crossing.
void TFadeEditModel::SetIntro(double v)
{
    item.Mix.Intro = NotNegative(std::min(v, double(item.Mix.Length - item.Mix.Outro)));
}

void TFadeEditModel::SetOutro(double v)
{
    item.Mix.Outro = NotNegative(std::min(v, double(item.Mix.Length - item.Mix.Intro)));
}

void TFadeEditModel::SetFadeOut(double v)
{
    item.Mix.FadeOut = NotNegative(std::min(v, double(item.Mix.MixOut)));
}

// With Length 200, MixOut 10 and FadeOut 4 the fade ends at 194. A MixOut of 8 moves the mix point
// to 192 and cuts FadeOut to 2, still ending at 194. A MixOut of 5 puts the mix point behind that
// end, so FadeOut becomes 0.
void TFadeEditModel::SetMixOut(double v)
{
    TMixParams& m = item.Mix;
    const float before = m.MixOut;
    m.MixOut = NotNegative(std::min(v, double(m.Length - (m.Start + m.FadeIn))));
    // The fade end stays where it was.
    m.FadeOut = NotNegative(m.FadeOut + (m.MixOut - before));
}

void TFadeEditModel::SetStartVolume(int v)
{
    item.Mix.StartVolume = std::clamp(v, 0, 100);
}

void TFadeEditModel::SetEndVolume(int v)
{
    item.Mix.EndVolume = std::clamp(v, 0, 100);
}

// Values are only held at 0 or above here; the setters' limits between points are not applied.
// Positions for 'O' and the mix-out key turn into distances from the end: 190 in a file of 200
// gives 10.
void TFadeEditModel::SetPointAt(char key, double p)
{
    TMixParams& m = item.Mix;
    switch (key) {
        case 'Q':
            m.Start = NotNegative(p);
            break;
        case 'I':
            m.Intro = NotNegative(p);
            break;
        case 'O':
            m.Outro = NotNegative(m.Length - p);
            break;
        case 'L':
            m.LinerTime = NotNegative(p);
            break;
        case 'A':
            m.MixIn = NotNegative(p - m.Start);
            break;
        case '\'':
            // Unlike SetMixOut, this keeps the fade's length while it fits and shortens it only to
            // the new MixOut.
            m.MixOut = NotNegative(m.Length - p);
            if (m.FadeOut > m.MixOut)
                m.FadeOut = m.MixOut;
            break;
        default:
            break;
    }
}

// The steps go through the setters, so their limits hold: a start volume of 98 raised by 5 stops
// at 100.
void TFadeEditModel::StepKey(char key)
{
    TMixParams& m = item.Mix;
    switch (key) {
        case 'E':
            SetStartVolume(m.StartVolume + 5);
            break;
        case 'W':
            SetStartVolume(m.StartVolume - 5);
            break;
        case '[':
            SetEndVolume(m.EndVolume - 5);
            break;
        case ']':
            SetEndVolume(m.EndVolume + 5);
            break;
        case 'Z':
            SetFadeIn(m.FadeIn - 0.05);
            break;
        case 'X':
            SetFadeIn(m.FadeIn + 0.05);
            break;
        case '/':
            SetFadeOut(m.FadeOut + 0.05);
            break;
        default:
            break;
    }
}

void TFadeEditModel::Drag(int mode, double t, int volume, bool ctrl)
{
    TMixParams& m = item.Mix;
    const double length = m.Length;
    switch (mode) {
        case fhStartVolume:
            m.StartVolume = std::clamp(volume, 0, 100);
            // Dragging the volume corner moves the start as well.
            [[fallthrough]];
        case fhStart:
            // The inner maximum keeps the upper bound from falling below 0, as std::clamp needs
            // ordered bounds.
            m.Start = float(std::clamp(t, 0.0, std::max(0.0, length - m.MixOut - m.FadeIn)));
            break;
        case fhFadeInEnd:
            m.FadeIn =
                float(std::clamp(t - m.Start, 0.0, std::max(0.0, length - m.MixOut - m.Start)));
            break;
        case fhMixOut: {
            const double at = std::max(t, double(m.Start + m.FadeIn));
            const float e = NotNegative(length - at);
            // With Ctrl the fade keeps its length and MixOut cannot shrink below it; without Ctrl
            // the fade's end stays in place. From Length 200, MixOut 10 and FadeOut 4, a drag to
            // 192 ends the fade at 196 with Ctrl and at 194 without.
            if (ctrl) {
                m.MixOut = std::max(e, m.FadeOut);
            } else {
                // Needs the old MixOut, so it must run before the next assignment.
                m.FadeOut = NotNegative(m.FadeOut + (e - m.MixOut));
                m.MixOut = e;
            }
            break;
        }
        case fhEndVolume:
        case fhFadeOutEnd: {
            // The fade length the mouse asks for, measured from the mix point. With Ctrl the
            // length stays and the mix point moves instead: for Length 200, MixOut 10 and FadeOut
            // 4, a drag to 196 gives 6 here, so MixOut becomes 8 and the fade of 4 ends at 196.
            const float f = float(std::clamp(t - (length - m.MixOut), 0.0, double(m.MixOut)));
            if (ctrl)
                m.MixOut = std::max(m.MixOut - (f - m.FadeOut), m.FadeOut);
            else
                m.FadeOut = f;
            if (mode == fhEndVolume)
                m.EndVolume = std::clamp(volume, 0, 100);
            break;
        }
        case fhMixIn:
            m.MixIn = NotNegative(t - m.Start);
            break;
        case fhIntro:
            m.Intro = float(std::clamp(t, 0.0, std::max(0.0, length - m.Outro)));
            break;
        case fhOutro:
            m.Outro = NotNegative(length - std::max(t, double(m.Intro)));
            break;
        case fhMemory:
            MemoryPoint = std::max(t, double(m.Start));
            break;
        case fhLiner:
            m.LinerTime = float(t);
            break;
        case fhCursor:
            // A position before Start or past the end is ignored and PlayFrom keeps its last
            // value.
            if (t >= m.Start && t <= length)
                PlayFrom = t;
            break;
        default:
            break;
    }
}

// Scales with short files: 1.5 s gives -0.1, 7.8 s gives -7 / 20 = -0.35, and 10 s or more gives
// -0.5.
double TFadeEditModel::LeadIn() const
{
    const double length = item.Mix.Length;
    if (length < 2)
        return -0.1;
    if (length < 10)
        return -std::trunc(length) / 20;
    return -0.5;
}

// Each read passes the field's present value as the default, so a missing key keeps the one set in
// the struct.
TFadeEditSettings ReadFadeEditSettings()
{
    TFadeEditSettings s;
    s.RmsBlock = ReadRmsBlockSize();
    OpenStationIni();
    TIniFile& ini = *ZMIni.StationIni;
    s.ScrollMode = ini.ReadBool(Section, "ScroolMode", s.ScrollMode);
    s.OriginalSound = ini.ReadBool(Section, "OriginalSound", s.OriginalSound);
    s.Led = ini.ReadInteger(Section, "SM.Led", s.Led);
    if (s.Led < 0 || s.Led > MaxLedMode)
        s.Led = 1;
    s.Place.Left = ini.ReadInteger(Section, "SM.Left", s.Place.Left);
    s.Place.Top = ini.ReadInteger(Section, "SM.Top", s.Place.Top);
    s.Place.Width = ini.ReadInteger(Section, "SM.Width", s.Place.Width);
    s.Place.Height = ini.ReadInteger(Section, "SM.Height", s.Place.Height);
    s.RenderMode = ini.ReadInteger(Section, "RenderMode", s.RenderMode);
    // Keeps FadeRenderRanges and NextRenderMode to the known modes.
    if (s.RenderMode < 0 || s.RenderMode >= frmCount)
        s.RenderMode = frmNormal;
    s.RepeatMode = ini.ReadBool(Section, "RepeatMode", s.RepeatMode);
    CloseStationIni();
    return s;
}

// The comparison is with the corrected values: a stored SM.Led of 9 was read as 1 and stays in the
// ini until another mode is chosen.
void WriteFadeEditSettings(const TFadeEditSettings& now, const TFadeEditSettings& read)
{
    if (now == read)
        return;
    if (now.RmsBlock != read.RmsBlock)
        WriteRmsBlockSize(now.RmsBlock);
    OpenStationIni();
    TIniFile& ini = *ZMIni.StationIni;
    const auto flag = [&](const char* key, bool value, bool was) {
        if (value != was)
            ini.WriteBool(Section, key, value);
    };
    const auto number = [&](const char* key, int value, int was) {
        if (value != was)
            ini.WriteInteger(Section, key, value);
    };
    flag("ScroolMode", now.ScrollMode, read.ScrollMode);
    flag("OriginalSound", now.OriginalSound, read.OriginalSound);
    number("SM.Led", now.Led, read.Led);
    number("SM.Left", now.Place.Left, read.Place.Left);
    number("SM.Top", now.Place.Top, read.Place.Top);
    number("SM.Width", now.Place.Width, read.Place.Width);
    number("SM.Height", now.Place.Height, read.Place.Height);
    number("RenderMode", now.RenderMode, read.RenderMode);
    flag("RepeatMode", now.RepeatMode, read.RepeatMode);
    CloseStationIni();
}

TFadeEditPlace LimitFadeEditPlace(TFadeEditPlace place, int screenWidth, int screenHeight)
{
    // The floor at 0 comes last, so it wins on a screen narrower than 800. On one 1280 wide a Left
    // of 900 becomes 480.
    place.Left = std::max(std::min(place.Left, screenWidth - 800), 0);
    place.Top = std::max(std::min(place.Top, screenHeight - 400), 0);
    place.Width = std::min(place.Width, screenWidth);
    place.Height = std::min(place.Height, screenHeight);
    return place;
}

std::vector<std::pair<int, int>> FadeRenderRanges(int lengthMs, double mixOut, int renderMode)
{
    if (lengthMs <= 0)
        return {};
    // A file of exactly 20000 ms still counts as short and gives the single range 0 to 20.
    if (lengthMs - 1 < WholeFileMs)
        return {{0, lengthMs / 1000}};
    // Starts about 5 s before the mix point: 200000 ms with mixOut 8.5 gives 186500 / 1000 = 186,
    // so the range 186 to 196 surrounds the mix point at 191.5.
    const int e = (lengthMs - int(std::trunc((mixOut + 5) * 1000))) / 1000;
    std::vector<std::pair<int, int>> ranges = {{0, HeadSeconds}, {e, e + HeadSeconds}};
    // The stretch between the two ranges goes last in the list, behind the head and the mix point.
    // Exactly six minutes no longer counts as under six.
    if (renderMode == frmAlways || (renderMode == frmUnderSixMin && lengthMs < UnderSixMinutesMs))
        ranges.emplace_back(HeadSeconds, e);
    return ranges;
}

int NextRenderMode(int renderMode)
{
    return (renderMode + 1) % frmCount;
}

TFadeLevelTargets ReadFadeLevelTargets(int type)
{
    TFadeLevelTargets targets{false, 0, 0};
    if (const std::optional<TLevelDefaults> stored = ReadLevelDefaults(type)) {
        targets.RmsMode = stored->RmsMode;
        targets.PeakTarget = stored->PeakLevel;
        targets.RmsTarget = stored->RmsLevel;
    }
    // Also catches a missing row, whose RMS target is still 0 here. A target of -99 is replaced,
    // -100 is kept.
    if (targets.RmsTarget >= LoudestRmsTarget)
        targets.RmsTarget = UsualRmsTarget;
    return targets;
}

namespace {

// Both structs are filled by position and their orders differ: here the mode comes last, in
// TFadeLevelTargets first.
TLevelDefaults Levels(const TFadeLevelTargets& targets)
{
    return {targets.PeakTarget, targets.RmsTarget, targets.RmsMode};
}

}  // namespace

TFadeLevelTargets FadeLevelTargets(const TLevelDefaults& levels)
{
    return {levels.RmsMode, levels.PeakLevel, levels.RmsLevel};
}

TLevelDefaultsSave WriteFadeLevelTargets(int type, const TFadeLevelTargets& read,
                                         const TFadeLevelTargets& targets, TRowWrite mode)
{
    return WriteLevelDefaults(type, Levels(read), Levels(targets), true, mode);
}

bool TFadeRepeat::CanStart(int id, int playState) const
{
    if (playState != 2)
        return false;
    return On || id == PlayId;
}

// Without a spare (SpareId 0 or less) nothing is swapped. After a swap the reported channel is the
// spare, so a second report of the same id returns false.
bool TFadeRepeat::Mixed(int id)
{
    if (!On || id != PlayId || SpareId <= 0)
        return false;
    std::swap(PlayId, SpareId);
    return true;
}

bool AllSecondsRendered(const TRenderData* data, double length)
{
    if (!data)
        return false;
    // The second in which the file ends is needed too: a length of 3.7 asks for seconds 0 to 3, a
    // length of 4.0 for 0 to 4. Null or empty data and the first gap give false; records past the
    // last are not looked at.
    const int last = int(std::trunc(length));
    // The seconds are kept ascending, one record each.
    int expected = 0;
    for (const auto& second : data->Seconds) {
        if (second->Second != expected)
            return false;
        if (++expected > last)
            return true;
    }
    return false;
}

bool TFadeLevelAnalysis::Start(TZMRender& render, int id, double length)
{
    length_ = length;
    Percent = 0;
    if (AllSecondsRendered(render.GetRenderData(id), length)) {
        State = lasNone;
        return true;
    }
    // Set before queueing, so that a report arriving at once is already counted.
    State = lasRunning;
    render.RenderRange(id, 0, int(std::trunc(length)));
    return false;
}

// Goes by the second's position, not by a count, so it can fall when seconds arrive out of order.
// For 199.6 s the divisor is 200 and second 50 gives 25 %; the added 1 also keeps it above zero
// for files under a second.
void TFadeLevelAnalysis::Rendered(int second)
{
    if (State == lasRunning)
        Percent = std::min(second * 100.0 / (std::trunc(length_) + 1), 100.0);
}

// Only marks the end; measuring is left to a call of Measure. After Cancel the reports of ranges
// still queued change nothing.
void TFadeLevelAnalysis::RangeDone(const TRenderData* data)
{
    // Other ranges queued before the whole file may end first.
    if (State == lasRunning && AllSecondsRendered(data, length_))
        State = lasFinished;
}

// targetDb is passed on unscaled, while TFadeLevelTargets holds hundredths of a dB. The block and
// format arguments count only in RMS mode.
float TFadeLevelAnalysis::Measure(const TRenderData& data, bool rmsMode, double targetDb,
                                  int rmsBlockMs, int sampleRate, int blockBytes)
{
    State = lasNone;
    const int amplitude = rmsMode ? RenderedRmsAmplitude(data, rmsBlockMs, sampleRate, blockBytes)
                                  : RenderedPeakAmplitude(data);
    return AmplificationToTarget(float(targetDb), amplitude);
}

// A cursor outside the view makes it jump, one past 90 % of the view starts the following, and
// otherwise the view stays put.
double TFadeFollow::Step(double cursor, double viewStart, double visible, double pps, double first,
                         double last)
{
    const auto limited = [&](double start) {
        // The lower bound is applied last, so a file shorter than the view starts at first.
        return std::max(std::min(start, last - visible), first);
    };
    if (cursor < viewStart) {
        following_ = false;
        return limited(cursor);
    }
    if (cursor >= viewStart + visible) {
        following_ = false;
        // Shows the cursor at 90 % of the view: with 20 s visible and the cursor at 50 the view
        // starts at 32.
        return limited(cursor - 0.9 * visible);
    }
    if (!following_ && cursor > viewStart + 0.9 * visible) {
        following_ = true;
        // Makes the first advance 0 instead of the distance from an old position.
        lastCursor_ = cursor;
    }
    if (!following_)
        return viewStart;
    const double advance = cursor - lastCursor_;
    lastCursor_ = cursor;
    // A step back or of more than 9 s is a jump in playback, not its normal progress, and ends the
    // following.
    if (advance < 0 || advance > 9) {
        following_ = false;
        return viewStart;
    }
    const double distance = cursor - viewStart;
    const double half = visible / 2;
    // Takes off the cursor's advance and a little more, so the cursor drifts towards the middle
    // but not past it. With 20 s visible the extra is 10 / 50 = 0.2 s from 90 % on and 10 / 200 =
    // 0.05 s before that.
    const double target =
        std::max(distance - (advance + half / (distance < 0.9 * visible ? 200 : 50)), half);
    // Rounded down to whole pixels: 0.2 s at 48 pixels per second is 9.6, so 9. The rest is not
    // lost, as the next step measures the distance anew from the view start.
    const double pixels = std::floor((distance - target) * pps);
    // At the end of the file the view stands still and the cursor runs on to the right; a cursor
    // still left of the middle moves nothing either.
    if (pixels <= 0 || viewStart + pixels / pps + visible > last)
        return viewStart;
    return viewStart + pixels / pps;
}
