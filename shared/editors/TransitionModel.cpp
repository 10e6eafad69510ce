/*
 * Computes and edits the overlaps between consecutive tracks. A later track is placed relative to
 * the mix-out instant of the one before it, so a change to one mix block can move the tracks that
 * follow. Open copies and clamps the items, the edits change the mix blocks, ReCalcPositions
 * rebuilds the instants in At that later edits read, and CopyBack hands the blocks back. While a
 * start is dragged, StartOffset holds the track in place until EndDrag turns it into mix-in.
 */
#include "shared/editors/TransitionModel.h"

#include <algorithm>

TMediaFileRec NextFilePlaceholder()
{
    TMediaFileRec marker;
    marker.Kind = etCommand;
    marker.Title = "Следующий файл";
    marker.Mix.Length = 60;
    marker.Mix.NoAutoMix = true;
    return marker;
}

bool TrackTakesMuffle(const TMediaFileRec& item)
{
    return item.Kind == etVoiceTrack || !item.Mix.Liner.empty();
}

namespace {

std::string WithoutTrailingSeparator(std::string folder)
{
    // A folder of "/" alone becomes empty; the separator that begins the name then makes the path
    // absolute again.
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

}  // namespace

std::string LinerPlayerPath(const std::string& name, const std::string& linersFolder)
{
    // Names keep their letter case: file names on this system's disks are case-sensitive.
    // A path this function already produced comes back unchanged.
    if (name.empty() || name.compare(0, linersFolder.size(), linersFolder) == 0)
        return name;
    return WithoutTrailingSeparator(linersFolder) + name;
}

// A stored "a\b.mp3" with the folder "/liners/" gives "/liners/a/b.mp3".
std::string LinerFilePath(const std::string& name, const std::string& linersFolder)
{
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (!relative.empty() && relative.front() != '/')
        relative.insert(relative.begin(), '/');
    return WithoutTrailingSeparator(linersFolder) + relative;
}

void TTransitionModel::VerifyMus(TMixParams& m)
{
    if (m.Start < 0)
        m.Start = 0;
    if (m.Start > m.Length)
        m.Start = m.Length;
    // The fade-out is settled before the mix-out is compared with it: with length 10, fade-out 15
    // and mix-out 3, both become 10.
    if (m.FadeOut > m.Length)
        m.FadeOut = m.Length;
    if (m.FadeOut < 0)
        m.FadeOut = 0;
    if (m.MixOut < m.FadeOut)
        m.MixOut = m.FadeOut;
}

void TTransitionModel::Open(const std::vector<TMediaFileRec>& items)
{
    Tracks.clear();
    for (const TMediaFileRec& item : items) {
        TTransitionTrack track;
        track.Item = item;
        VerifyMus(track.Item.Mix);
        track.Item.ChannelId = 0;
        // The player must never cut a track by level while the transition is played.
        track.Item.Mix.NoAutoMix = true;
        Tracks.push_back(track);
    }
    // Kept apart because VerifyFaders zeroes the first track's mix-in, while CopyBack and
    // FirstForCaller return the caller's value.
    FirstMixIn = items.empty() ? 0 : items.front().Mix.MixIn;
    ReCalcPositions();
}

void TTransitionModel::CopyBack(std::vector<TMediaFileRec>& items) const
{
    for (size_t i = 0; i < items.size() && i < Tracks.size(); ++i) {
        if (!Tracks[i].Active)
            continue;
        items[i].Mix = Tracks[i].Item.Mix;
        items[i].ElementId = Tracks[i].Item.ElementId;
    }
    if (!items.empty())
        items.front().Mix.MixIn = float(FirstMixIn);
}

void TTransitionModel::VerifyFaders()
{
    for (size_t i = 0; i < Tracks.size(); ++i) {
        if (!Tracks[i].Active)
            continue;
        TMixParams& m = Tracks[i].Item.Mix;
        for (float* value : {&m.Start, &m.MixIn, &m.FadeIn, &m.FadeOut, &m.MixOut})
            *value = std::max(*value, 0.0f);
        // g keeps the old mix-out instant through the swap below: with length 10, start 6 and
        // mix-out 7, g is 3, the mix-out becomes 4 (instant 6) and the start becomes 3.
        float g = m.Length - m.MixOut;
        // A mix-out point dragged before the start trades places with it.
        if (g < m.Start)
            m.MixOut = m.Length - m.Start;
        if (m.MixOut < m.FadeOut)
            m.FadeOut = m.MixOut;
        if (g < 0)
            g = 0;
        if (m.Start > g)
            m.Start = g;
        if (m.Start + m.FadeIn > g)
            m.FadeIn = g - m.Start;
        if (m.MixIn < 0 || i == 0)
            m.MixIn = 0;
    }
}

void TTransitionModel::ReCalcPositions()
{
    // The first pass only finds the range, with a second of margin at both ends. v is a track's
    // origin and then its end, u the mix-out of the track before.
    double begin = 0, end = 0, v = 0, u = 0;
    bool first = true;
    for (const TTransitionTrack& track : Tracks) {
        if (!track.Active)
            continue;
        const TMixParams& m = track.Item.Mix;
        if (!first)
            v = v - u - m.Start - m.MixIn;
        first = false;
        begin = std::min(begin, v);
        const double w = v + m.Length;
        end = std::max(end, w);
        v = w;
        u = m.MixOut;
    }
    Beginning = begin - 1;
    End = end + 1;
    Span = End - Beginning;
    double t = 0;
    for (size_t i = 0; i < Tracks.size(); ++i) {
        TTransitionTrack& track = Tracks[i];
        if (!track.Active)
            continue;
        const TMixParams& m = track.Item.Mix;
        // With the previous mix-out at 55, a mix-in of 2 and a start of 1, the origin is 52 and
        // the sound starts at 53, two seconds before that mix-out.
        double z = t - m.MixIn - m.Start + track.StartOffset;
        if (z < 0 && i == 0)
            z = 0;
        TTrackTimes& at = track.At;
        at.Origin = z;
        at.SoundStart = z + m.Start;
        at.FadeInEnd = at.SoundStart + m.FadeIn;
        at.MixOutAt = z + m.Length - m.MixOut;
        at.FadeOutEnd = at.MixOutAt + m.FadeOut;
        at.LinerStart = z + m.LinerTime;
        at.IntroEnd = z + m.Intro;
        at.OutroStart = z + m.Length - m.Outro;
        at.End = z + m.Length;
        t = at.MixOutAt;
    }
}

void TTransitionModel::SetRunTime(int u, double x, bool ctrl)
{
    TTransitionTrack& track = Tracks[size_t(u)];
    TMixParams& m = track.Item.Mix;
    const double s = std::max(x, 0.0);
    const double d = s - m.Start;
    // The start and the offset grow by the same d, so they cancel out in ReCalcPositions and the
    // file stays where it is on the timeline.
    track.StartOffset += d;
    m.Start = float(s);
    if (!ctrl)
        m.FadeIn = float(m.FadeIn - d);
}

bool TTransitionModel::ChangeMixIn1Trk(int i, double x, bool moveOnlyTrack)
{
    if (!moveOnlyTrack || i <= 0 || i >= Count() - 1)
        return true;
    // Raising track i's mix-in by diff moves its mix-out earlier by diff, so the next mix-in must
    // shrink by as much. From 2 to 5, a next mix-in of 4 becomes 1, while one of 3 is refused. The
    // instants in At must be current.
    const double diff = x - Mix(i).MixIn;
    if (Tracks[size_t(i + 1)].At.SoundStart + diff >= Tracks[size_t(i)].At.MixOutAt)
        return false;
    Mix(i + 1).MixIn = float(Mix(i + 1).MixIn - diff);
    return true;
}

void TTransitionModel::Drag(int u, int mode, double f, int volume, double dx, bool ctrl,
                            bool moveOnlyTrack)
{
    if (u < 0 || u >= Count())
        return;
    TMixParams& m = Mix(u);
    switch (mode) {
        case thSoundStart:
            SetRunTime(u, f, ctrl);
            break;
        case thStartVolume:
            m.StartVolume = volume;
            SetRunTime(u, f, ctrl);
            break;
        case thFadeInEnd: {
            const double c = std::max(f - m.Start, 0.0);
            // With Ctrl the whole fade moves and keeps its length: start 2, fade-in 3 and the
            // mouse at 7 give a fade from 4 to 7.
            if (ctrl)
                SetRunTime(u, m.Start + c - m.FadeIn, true);
            else
                m.FadeIn = float(c);
            break;
        }
        case thMixOut: {
            const float w = float(std::max(m.Length - f, 0.0));
            if (ctrl) {
                m.MixOut = std::max(w, m.FadeOut);
            } else {
                // The fade's end stays put: with length 60, mix-out 5 and fade-out 3, dragging to
                // 53 gives mix-out 7 and fade-out 5, still ending at 58.
                m.FadeOut = m.FadeOut + (w - m.MixOut);
                m.MixOut = w;
            }
            break;
        }
        case thEndVolume:
        case thFadeOutEnd: {
            // d is the distance from the mix-out instant to the mouse. With Ctrl the fade moves as
            // a whole. Without it, a mouse before that instant pulls the mix-out along and leaves
            // no fade.
            float d = float(f - (m.Length - m.MixOut));
            if (ctrl) {
                m.MixOut = std::max(m.MixOut - (d - m.FadeOut), m.FadeOut);
            } else {
                if (d < 0) {
                    m.MixOut -= d;
                    d = 0;
                }
                m.FadeOut = d;
            }
            if (mode == thEndVolume)
                m.EndVolume = volume;
            break;
        }
        case thIntro:
            // The inner max keeps the upper bound from falling below zero, as std::clamp needs
            // ordered bounds.
            m.Intro = float(std::clamp(f, 0.0, std::max(0.0, double(m.Length - m.Outro))));
            break;
        case thOutro: {
            const double b = std::max(std::min(f, double(m.Length)), double(m.Intro));
            m.Outro = float(m.Length - b);
            break;
        }
        case thLiner: {
            double lt = m.LinerTime + dx;
            // The liner should finish by the fade-out's end; the start limit is applied last and
            // wins when the liner is too long for that room.
            lt = std::min(lt, m.Length - m.MixOut + m.FadeOut - Tracks[size_t(u)].LinerLength);
            m.LinerTime = float(std::max(lt, double(m.Start)));
            break;
        }
        case thBody: {
            if (u == 0)
                break;
            // A move to the right shortens the mix-in, down to zero. If the next track has to keep
            // its place and cannot, the step leaves both mix-ins as they were.
            const double b = std::max(m.MixIn - dx, 0.0);
            if (u > 0 && u < Count() - 1 && (ctrl || moveOnlyTrack)) {
                const double diff = b - m.MixIn;
                if (Tracks[size_t(u + 1)].At.SoundStart + diff >= Tracks[size_t(u)].At.MixOutAt)
                    break;
                Mix(u + 1).MixIn = float(Mix(u + 1).MixIn - diff);
            }
            m.MixIn = float(b);
            break;
        }
        case thMuffle:
            m.LinerMute = std::clamp(100 - volume, 0, 100);
            break;
        default:
            return;
    }
    // Clamping comes first because the instants are computed from the clamped values.
    VerifyFaders();
    ReCalcPositions();
}

void TTransitionModel::EndDrag()
{
    for (TTransitionTrack& track : Tracks) {
        TMixParams& m = track.Item.Mix;
        // The offset passes into the mix-in, so the track does not jump on release. Where the
        // mix-in would fall below zero it stops there, and the track moves earlier by the
        // remainder.
        m.MixIn = float(std::max(m.MixIn - track.StartOffset, 0.0));
        track.StartOffset = 0;
    }
    ReCalcPositions();
}

void TTransitionModel::SetIntroAt(int i, double pos)
{
    const double d = pos - Tracks[size_t(i)].At.Origin;
    // A position before the file's beginning leaves the old intro.
    if (d >= 0)
        Mix(i).Intro = float(d);
    ReCalcPositions();
}

void TTransitionModel::SetOutroAt(int i, double pos)
{
    const double d = Tracks[size_t(i)].At.End - pos;
    if (d >= 0)
        Mix(i).Outro = float(d);
    ReCalcPositions();
}

void TTransitionModel::SetStartAt(int i, double pos, bool reset)
{
    TMixParams& m = Mix(i);
    if (reset) {
        m.Start = 0;
        m.FadeIn = 0;
    } else {
        // Only the start changes, so a later track's sound keeps its place on the timeline and its
        // file origin moves instead.
        m.Start = float(std::max(pos - Tracks[size_t(i)].At.Origin, 0.0));
    }
    ReCalcPositions();
}

void TTransitionModel::SetMixPointAt(int i, double pos, bool reset)
{
    TMixParams& m = Mix(i);
    if (reset) {
        m.MixOut = 0;
        m.FadeOut = 0;
    } else {
        // With length 60 and origin 52, position 100 is file time 48 and gives a mix-out of 12.
        m.MixOut = float(m.Length - (pos - Tracks[size_t(i)].At.Origin));
    }
    VerifyFaders();
    ReCalcPositions();
}

bool TTransitionModel::MoveToMixPoint(int i, bool moveOnlyTrack)
{
    // ChangeMixIn1Trk runs before the mix-in is written, since it works out the shift from the old
    // value.
    if (i <= 0 || !ChangeMixIn1Trk(i, 0, moveOnlyTrack))
        return false;
    Mix(i).MixIn = 0;
    ReCalcPositions();
    return true;
}

bool TTransitionModel::MoveToCursor(int i, double pos, bool moveOnlyTrack)
{
    if (i <= 0)
        return false;
    // With the previous mix-out at 55, a cursor at 53 gives a mix-in of 2; a cursor after 55 would
    // need a negative one and is refused.
    const double d = Tracks[size_t(i - 1)].At.MixOutAt - pos;
    if (d < 0 || !ChangeMixIn1Trk(i, d, moveOnlyTrack))
        return false;
    Mix(i).MixIn = float(d);
    ReCalcPositions();
    return true;
}

std::vector<double> TTransitionModel::PlayPositions(double x, int& current) const
{
    std::vector<double> seek(Tracks.size(), 0);
    current = -1;
    if (Tracks.empty())
        return seek;
    // Subtracting the first track's values cancels their addition in the loop, so g begins as x
    // itself. At x = 54, with length 60 and mix-out 5, c becomes -1, and a next track with mix-in
    // 2 and start 1 is sought to 2. Where tracks overlap, the later one is current.
    double c = x - (Mix(0).MixIn + Mix(0).Start);
    for (size_t i = 0; i < Tracks.size(); ++i) {
        const TMixParams& m = Tracks[i].Item.Mix;
        const double g = c + m.MixIn + m.Start;
        if (g > m.Length) {
            seek[i] = m.Length;  // the track is over
        } else if (g >= m.Start) {
            seek[i] = g;
            current = int(i);
        } else {
            seek[i] = m.Start;  // it has not begun yet
        }
        c = g - (m.Length - m.MixOut);
    }
    return seek;
}

void TTransitionModel::Shift(const TMediaFileRec& item)
{
    if (Tracks.empty())
        return;
    for (size_t i = 0; i + 1 < Tracks.size(); ++i)
        Tracks[i] = Tracks[i + 1];
    TTransitionTrack& last = Tracks.back();
    last = TTransitionTrack{};
    last.Item = item;
    VerifyMus(last.Item.Mix);
    last.Item.ChannelId = 0;
    last.Item.Mix.NoAutoMix = true;
    // Saved before the zeroing: the new first track has no predecessor to overlap, but its own
    // mix-in must still go back to the caller.
    FirstMixIn = Mix(0).MixIn;
    Mix(0).MixIn = 0;
    ReCalcPositions();
}

TMediaFileRec TTransitionModel::FirstForCaller() const
{
    // Needs at least one track.
    TMediaFileRec item = Tracks.front().Item;
    item.Mix.MixIn = float(FirstMixIn);
    return item;
}
