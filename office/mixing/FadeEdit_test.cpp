#include "office/mixing/FadeEdit.h"

#include <gtest/gtest.h>

namespace {

TFadeEditModel Song(float length = 60, float start = 2, float fadeIn = 1, float mixOut = 5,
                    float fadeOut = 2)
{
    TMediaFileRec item;
    item.Kind = etMusic;
    item.Mix.Length = length;
    item.Mix.Start = start;
    item.Mix.FadeIn = fadeIn;
    item.Mix.MixOut = mixOut;
    item.Mix.FadeOut = fadeOut;
    item.Mix.StartVolume = 50;
    item.Mix.EndVolume = 50;
    TFadeEditModel model;
    model.Open(item);
    return model;
}

}  // namespace

TEST(FadeEdit, OpeningRepairsAndKeepsTheAutoMixFlagApart)
{
    TMediaFileRec item;
    item.Mix.Length = 30;
    item.Mix.MixOut = 2;
    item.Mix.FadeOut = 4;
    item.Mix.NoAutoMix = false;
    TFadeEditModel model;
    model.Open(item);
    EXPECT_FLOAT_EQ(model.item.Mix.FadeOut, 2);
    EXPECT_TRUE(model.item.Mix.NoAutoMix);
    EXPECT_FALSE(model.Result().Mix.NoAutoMix);
    model.AutoMixOff = true;
    EXPECT_TRUE(model.Result().Mix.NoAutoMix);
}

TEST(FadeEdit, PointsAtThePlayingPosition)
{
    struct Case {
        char key;
        double position;
        float TMixParams::*field;
        float expected;
    };
    const Case cases[] = {
        {'A', 12.0, &TMixParams::MixIn, 10.0f},  {'A', 1.0, &TMixParams::MixIn, 0.0f},
        {'Q', 3.5, &TMixParams::Start, 3.5f},    {'I', 14.0, &TMixParams::Intro, 14.0f},
        {'O', 50.0, &TMixParams::Outro, 10.0f},  {'L', 20.0, &TMixParams::LinerTime, 20.0f},
        {'\'', 52.0, &TMixParams::MixOut, 8.0f},
    };
    for (const Case& c : cases) {
        TFadeEditModel model = Song();
        model.SetPointAt(c.key, c.position);
        EXPECT_FLOAT_EQ(model.item.Mix.*c.field, c.expected) << c.key;
    }
}

TEST(FadeEdit, ValueEditsKeepTheirLimits)
{
    TFadeEditModel model = Song();
    model.SetMixOut(7);  // mix-out 5, fade-out 2 → the fade end stays
    EXPECT_FLOAT_EQ(model.item.Mix.FadeOut, 4);
    model.SetFadeOut(9);
    EXPECT_FLOAT_EQ(model.item.Mix.FadeOut, 7);
    model.SetStart(100);
    EXPECT_FLOAT_EQ(model.item.Mix.Start, 60 - 7 - 1);
    model.SetFadeIn(-1);
    EXPECT_FLOAT_EQ(model.item.Mix.FadeIn, 0);
    model.SetIntro(80);
    EXPECT_FLOAT_EQ(model.item.Mix.Intro, 60);
    model.StepKey('E');
    EXPECT_EQ(model.item.Mix.StartVolume, 55);
    model.StepKey('[');
    EXPECT_EQ(model.item.Mix.EndVolume, 45);
    for (int i = 0; i < 30; ++i)
        model.StepKey(']');
    EXPECT_EQ(model.item.Mix.EndVolume, 100);
}

TEST(FadeEdit, MouseDrags)
{
    struct Case {
        const char* what;
        int mode;
        double t;
        bool ctrl;
        float start, fadeIn, mixOut, fadeOut;
    };
    // Length 60, start 2, fade-in 1, mix-out 5, fade-out 2.
    const Case cases[] = {
        {"start corner left of the file leaves 0", fhStartVolume, -3, false, 0, 1, 5, 2},
        {"fade-in end beyond the mix point stops", fhFadeInEnd, 59, false, 2, 53, 5, 2},
        {"mix point keeps the fade end", fhMixOut, 54, false, 2, 1, 6, 3},
        {"Ctrl mix point moves the whole fade", fhMixOut, 54, true, 2, 1, 6, 2},
        {"fade end sets the fade-out", fhFadeOutEnd, 58, false, 2, 1, 5, 3},
        {"Ctrl fade end moves the mix point, fade kept", fhEndVolume, 58, true, 2, 1, 4, 2},
    };
    for (const Case& c : cases) {
        TFadeEditModel model = Song();
        model.Drag(c.mode, c.t, 30, c.ctrl);
        const TMixParams& m = model.item.Mix;
        EXPECT_FLOAT_EQ(m.Start, c.start) << c.what;
        EXPECT_FLOAT_EQ(m.FadeIn, c.fadeIn) << c.what;
        EXPECT_FLOAT_EQ(m.MixOut, c.mixOut) << c.what;
        EXPECT_FLOAT_EQ(m.FadeOut, c.fadeOut) << c.what;
    }
}

TEST(FadeEdit, SavingCutsTheFadeOutToThePositiveMixOut)
{
    TFadeEditModel model = Song();
    model.item.Mix.FadeOut = 9;
    EXPECT_FLOAT_EQ(model.Result().Mix.FadeOut, 5);
    EXPECT_DOUBLE_EQ(Song(1.5f).LeadIn(), -0.1);
    EXPECT_DOUBLE_EQ(Song(5).LeadIn(), -0.25);
    EXPECT_DOUBLE_EQ(Song(60).LeadIn(), -0.5);
}
