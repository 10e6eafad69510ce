/*
 * Checks the model of a chain of tracks on one timeline: opening and clamping, drags, play
 * positions, button actions, shifting and liner paths. Most tests start from Three(), change one
 * track through the model, and read the result either as mix parameters (Mix) or as timeline
 * positions (Tracks[i].At). One rule ties the two: a later track's sound starts its MixIn seconds
 * before the previous track's mix-out point, so a change to one track can move the ones after it.
 */
#include "shared/editors/TransitionModel.h"

#include <gtest/gtest.h>

namespace {

// Start counts from the beginning of the file, MixOut back from its end. All arguments are floats,
// so a swapped pair still compiles; note that mixOut comes before fadeOut here but after it in
// TMixParams.
TMediaFileRec Song(float length, float start, float fadeIn, float mixIn, float mixOut,
                   float fadeOut)
{
    TMediaFileRec item;
    item.Path = "/music/a.wav";
    item.Mix.Length = length;
    item.Mix.Start = start;
    item.Mix.FadeIn = fadeIn;
    item.Mix.MixIn = mixIn;
    item.Mix.MixOut = mixOut;
    item.Mix.FadeOut = fadeOut;
    item.Mix.StartVolume = 0;
    item.Mix.EndVolume = 0;
    return item;
}

// On the timeline the first file runs 0..100 with its mix-out at 90, the second 84..144 with its
// mix-out at 136, and the third begins at 133.5. The expected numbers in the tests below derive
// from these.
TTransitionModel Three()
{
    TTransitionModel model;
    model.Open({Song(100, 2, 1, 3, 10, 4), Song(60, 1, 2, 5, 8, 3), Song(30, 0.5, 0, 2, 4, 1)});
    return model;
}

}  // namespace

TEST(TransitionModel, IncomingItemsAreClamped)
{
    struct Case {
        TMixParams in;
        float start, fadeOut, mixOut;
    };
    // Start and FadeOut are held within 0..Length, and MixOut is then raised to at least FadeOut:
    // a fade of 15 in a 10 s file becomes 10 and pulls the mix-out from 3 up to 10.
    const Case cases[] = {
        {{.Length = 10, .Start = -1, .FadeOut = 2, .MixOut = 3}, 0, 2, 3},
        {{.Length = 10, .Start = 12, .FadeOut = 2, .MixOut = 3}, 10, 2, 3},
        {{.Length = 10, .Start = 1, .FadeOut = 15, .MixOut = 3}, 1, 10, 10},
        {{.Length = 10, .Start = 1, .FadeOut = -2, .MixOut = 3}, 1, 0, 3},
        {{.Length = 10, .Start = 1, .FadeOut = 5, .MixOut = 3}, 1, 5, 5},
    };
    for (const Case& c : cases) {
        TMixParams m = c.in;
        TTransitionModel::VerifyMus(m);
        EXPECT_EQ(m.Start, c.start);
        EXPECT_EQ(m.FadeOut, c.fadeOut);
        EXPECT_EQ(m.MixOut, c.mixOut);
    }
}

TEST(TransitionModel, EachLaterTrackStartsItsMixInBeforeThePreviousMixOut)
{
    TTransitionModel model = Three();
    const auto& t = model.Tracks;
    EXPECT_DOUBLE_EQ(t[0].At.Origin, 0);
    EXPECT_DOUBLE_EQ(t[0].At.MixOutAt, 90);
    // The mix-out at 90 less the mix-in of 5 gives the sound start; the file itself begins its
    // Start of 1 s earlier, at 84.
    EXPECT_DOUBLE_EQ(t[1].At.SoundStart, 85);
    EXPECT_DOUBLE_EQ(t[1].At.Origin, 84);
    EXPECT_DOUBLE_EQ(t[1].At.MixOutAt, 84 + 52);
    EXPECT_DOUBLE_EQ(t[2].At.SoundStart, 136 - 2);
    // The timeline keeps one second of margin before the first origin and after the last track's
    // end.
    EXPECT_DOUBLE_EQ(model.Beginning, -1);
    EXPECT_DOUBLE_EQ(model.End, t[2].At.End + 1);
}

TEST(TransitionModel, OkStoresEveryBlockWithTheCallersFirstMixIn)
{
    std::vector<TMediaFileRec> items = {Song(100, 2, 1, 3, 10, 4), Song(60, 1, 2, 5, 8, 3)};
    items[1].ElementId = 17;
    TTransitionModel model;
    model.Open(items);
    model.Drag(0, thSoundStart, 4, 0, 0, false, false);  // the first track's mix-in becomes 0
    model.EndDrag();
    model.Mix(1).MixOut = 9;
    model.CopyBack(items);
    EXPECT_FLOAT_EQ(items[0].Mix.Start, 4);
    // Nothing precedes the first track, so the model works with a mix-in of 0 there; CopyBack must
    // hand back the caller's own 3, not that working value.
    EXPECT_FLOAT_EQ(items[0].Mix.MixIn, 3);
    EXPECT_TRUE(items[0].Mix.NoAutoMix);
    EXPECT_FLOAT_EQ(items[1].Mix.MixOut, 9);
    EXPECT_EQ(items[1].ElementId, 17);
}

TEST(TransitionModel, DragStepsKeepTheirLimits)
{
    // Here f is a position in seconds from the beginning of the file, so the mix point lies at 60
    // - 8 = 52 and the fade-out ends at 55. Without Ctrl the other end of the fade stays: the mix
    // point at 50 gives a fade-out of 55 - 50 = 5. With Ctrl the fade keeps its length: its end at
    // 56 puts the mix point at 53, a mix-out of 7. In the last row the start of 1 and the mix
    // point of 0 are exchanged, so the mix-out is 60 - 1 = 59.
    struct Case {
        const char* what;
        int track, mode;
        double f;
        bool ctrl;
        float start, fadeIn, mixOut, fadeOut;
    };
    // Track 1: length 60, start 1, fade-in 2, mix-out 8, fade-out 3.
    const Case cases[] = {
        {"start right keeps the fade-in end", 1, thSoundStart, 2, false, 2, 1, 8, 3},
        {"start before the file stays at 0", 1, thStartVolume, -5, false, 0, 3, 8, 3},
        {"fade-in end sets the length", 1, thFadeInEnd, 6, false, 1, 5, 8, 3},
        {"Ctrl fade-in end moves the fade", 1, thFadeInEnd, 6, true, 4, 2, 8, 3},
        {"fade-in past the mix point stops there", 1, thFadeInEnd, 59, false, 1, 51, 8, 3},
        {"mix point keeps the fade end", 1, thMixOut, 50, false, 1, 2, 10, 5},
        {"Ctrl mix point moves the fade", 1, thMixOut, 50, true, 1, 2, 10, 3},
        {"Ctrl mix point keeps at least the fade", 1, thMixOut, 59, true, 1, 2, 3, 3},
        {"fade end sets its length", 1, thFadeOutEnd, 54, false, 1, 2, 8, 2},
        {"Ctrl fade end moves the mix point", 1, thFadeOutEnd, 56, true, 1, 2, 7, 3},
        {"fade end before the mix point moves it back", 1, thFadeOutEnd, 50, false, 1, 2, 10, 0},
        {"mix point before the start trades places", 1, thMixOut, 0, true, 0, 0, 59, 3},
    };
    for (const Case& c : cases) {
        // A drag changes the model, so each row needs a fresh one.
        TTransitionModel model = Three();
        model.Drag(c.track, c.mode, c.f, 50, 0, c.ctrl, false);
        const TMixParams& m = model.Mix(c.track);
        EXPECT_FLOAT_EQ(m.Start, c.start) << c.what;
        EXPECT_FLOAT_EQ(m.FadeIn, c.fadeIn) << c.what;
        EXPECT_FLOAT_EQ(m.MixOut, c.mixOut) << c.what;
        EXPECT_FLOAT_EQ(m.FadeOut, c.fadeOut) << c.what;
    }
}

TEST(TransitionModel, ReleasingAStartDragKeepsTheTrackInPlace)
{
    TTransitionModel model = Three();
    const double origin = model.Tracks[1].At.Origin;
    model.Drag(1, thSoundStart, 3, 0, 0, false, false);
    EXPECT_DOUBLE_EQ(model.Tracks[1].At.Origin, origin);
    model.EndDrag();
    EXPECT_DOUBLE_EQ(model.Tracks[1].At.Origin, origin);
    // With the origin held at 84 and Start now 3, the sound begins at 87, which is 3 s before the
    // mix-out at 90.
    EXPECT_FLOAT_EQ(model.Mix(1).MixIn, 3);
}

TEST(TransitionModel, BodyDragsMoveTheTrackAloneOnlyWhenAsked)
{
    TTransitionModel model = Three();
    const double third = model.Tracks[2].At.SoundStart;
    model.Drag(0, thBody, 0, 0, 5, false, false);  // the first track never moves
    EXPECT_DOUBLE_EQ(model.Tracks[0].At.Origin, 0);
    model.Drag(1, thBody, 0, 0, 2, false, false);  // with the next one
    // Two seconds to the right cut the overlap with the previous track from 5 to 3.
    EXPECT_FLOAT_EQ(model.Mix(1).MixIn, 3);
    EXPECT_DOUBLE_EQ(model.Tracks[2].At.SoundStart, third + 2);
    model.Drag(1, thBody, 0, 0, 1, true, false);  // alone
    EXPECT_FLOAT_EQ(model.Mix(1).MixIn, 2);
    // The track's mix-out moved on by one second while the next track stayed, so only the overlap
    // between them changed.
    EXPECT_DOUBLE_EQ(model.Tracks[2].At.SoundStart, third + 2);
    const TMixParams before = model.Mix(1);
    model.Drag(1, thBody, 0, 0, -200, false, true);  // would put the next track before the mix-out
    // The refused step leaves the mix-in as it was; it is not cut to the nearest possible value.
    EXPECT_FLOAT_EQ(model.Mix(1).MixIn, before.MixIn);
}

TEST(TransitionModel, TheLinerStaysBetweenTheSoundStartAndTheFadeOutEnd)
{
    TTransitionModel model = Three();
    model.Tracks[1].LinerLength = 5;
    model.Mix(1).LinerTime = 10;
    model.Drag(1, thLiner, 0, 0, 100, false, false);
    // The liner has to end by the end of the fade-out, at 60 - 8 + 3 = 55, so with a length of 5
    // it can start at 50 at the latest.
    EXPECT_FLOAT_EQ(model.Mix(1).LinerTime, 60 - 8 + 3 - 5);
    model.Drag(1, thLiner, 0, 0, -100, false, false);
    EXPECT_FLOAT_EQ(model.Mix(1).LinerTime, 1);
    model.Tracks[1].LinerLength = 100;  // does not fit: at the sound start
    model.Drag(1, thLiner, 0, 0, 1, false, false);
    EXPECT_FLOAT_EQ(model.Mix(1).LinerTime, 1);
}

TEST(TransitionModel, PlayPositionsSeekEveryTrack)
{
    TTransitionModel model = Three();
    int current = -1;
    // Before the second track's sound: it waits at its start.
    std::vector<double> seek = model.PlayPositions(50, current);
    EXPECT_EQ(current, 0);
    EXPECT_DOUBLE_EQ(seek[0], 50);
    // Seek values are positions inside each file, so a waiting track reports its Start, not 0.
    EXPECT_DOUBLE_EQ(seek[1], 1);
    // After the first track's end it is over.
    seek = model.PlayPositions(120, current);
    EXPECT_EQ(current, 1);
    // A finished track is parked at its full length of 100.
    EXPECT_DOUBLE_EQ(seek[0], 100);
    EXPECT_DOUBLE_EQ(seek[1], 120 - model.Tracks[1].At.Origin);
}

TEST(TransitionModel, ButtonsActAtTheCurrentPosition)
{
    TTransitionModel model = Three();
    const double origin = model.Tracks[1].At.Origin;
    model.SetIntroAt(1, origin + 12);
    EXPECT_FLOAT_EQ(model.Mix(1).Intro, 12);
    model.SetIntroAt(1, origin - 1);  // before the file: nothing
    EXPECT_FLOAT_EQ(model.Mix(1).Intro, 12);
    model.SetMixPointAt(1, origin + 50, false);
    // The button takes a timeline position; 50 s into a 60 s file leaves a mix-out of 10.
    EXPECT_FLOAT_EQ(model.Mix(1).MixOut, 10);
    model.SetStartAt(1, 0, true);
    EXPECT_FLOAT_EQ(model.Mix(1).Start, 0);
    EXPECT_FLOAT_EQ(model.Mix(1).FadeIn, 0);
    EXPECT_TRUE(model.MoveToMixPoint(1, false));
    EXPECT_DOUBLE_EQ(model.Tracks[1].At.SoundStart, model.Tracks[0].At.MixOutAt);
    EXPECT_TRUE(model.MoveToCursor(2, model.Tracks[1].At.MixOutAt - 4, false));
    EXPECT_FLOAT_EQ(model.Mix(2).MixIn, 4);
    // A start after the previous mix-out would need a negative mix-in, so the move is refused.
    EXPECT_FALSE(model.MoveToCursor(2, model.Tracks[1].At.MixOutAt + 1, false));
}

TEST(TransitionModel, ShiftingHandsTheNextFirstItsMixIn)
{
    TTransitionModel model = Three();
    model.Mix(0).Start = 7;
    const TMediaFileRec first = model.FirstForCaller();
    EXPECT_FLOAT_EQ(first.Mix.MixIn, 3);
    EXPECT_FLOAT_EQ(first.Mix.Start, 7);
    model.Shift(Song(40, 0, 0, 1, 2, 1));
    EXPECT_FLOAT_EQ(model.Mix(0).Length, 60);
    // The second track has become the first: its working mix-in drops to 0 and its real one, 5, is
    // kept in FirstMixIn for handing back.
    EXPECT_FLOAT_EQ(model.Mix(0).MixIn, 0);
    EXPECT_DOUBLE_EQ(model.FirstMixIn, 5);
    EXPECT_FLOAT_EQ(model.Mix(2).Length, 40);
    EXPECT_TRUE(model.Mix(2).NoAutoMix);
}

TEST(TransitionModel, LinerPathsForThePlayer)
{
    // The folder may come with or without its trailing slash, a path already inside it is not
    // prefixed again, and an empty name stays empty.
    EXPECT_EQ(LinerPlayerPath("/Jingle.wav", "/st/Liners/"), "/st/Liners/Jingle.wav");
    EXPECT_EQ(LinerPlayerPath("/st/Liners/Jingle.wav", "/st/Liners"), "/st/Liners/Jingle.wav");
    EXPECT_EQ(LinerPlayerPath("", "/st/Liners"), "");
    EXPECT_EQ(LinerFilePath("\\a.wav", "/st/Liners/"), "/st/Liners/a.wav");
}
