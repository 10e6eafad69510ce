#include "office/mixing/FadeEdit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "office/mixing/DefaultMix.h"
#include "office/mixing/MixingTestStation.h"
#include "office/shell/OfficeTypes.h"
#include "platform/audio/ToneFiles.h"
#include "platform/testing/TempFolder.h"
#include "shared/audio/FAutoAmplif.h"
#include "shared/audio/ZMRender.h"
#include "shared/station/DataBase.h"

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

namespace {

// A station with its folders, whose ini the editor's settings go into.
class FadeEditStationTest : public testing::Test {
protected:
    std::string Ini() const
    {
        std::ifstream in(station.Path("Demo.ini"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    MixingTestStation station;
};

}  // namespace

TEST_F(FadeEditStationTest, SettingsHaveTheirDefaultsAndOnlyChangedKeysAreWritten)
{
    const TFadeEditSettings read = ReadFadeEditSettings();
    EXPECT_EQ(read, TFadeEditSettings{});
    EXPECT_TRUE(read.ScrollMode);
    EXPECT_EQ(read.RmsBlock, 30);
    EXPECT_EQ(read.Place, (TFadeEditPlace{0, 0, 1000, 700}));

    TFadeEditSettings now = read;
    now.RepeatMode = true;
    now.RenderMode = frmAlways;
    now.Place.Left = 120;
    now.RmsBlock = 47;
    WriteFadeEditSettings(now, read);
    const std::string ini = Ini();
    EXPECT_NE(ini.find("RepeatMode="), std::string::npos);
    EXPECT_NE(ini.find("SM.Left=120"), std::string::npos);
    EXPECT_EQ(ini.find("ScroolMode"), std::string::npos);
    EXPECT_EQ(ini.find("SM.Top"), std::string::npos);
    now.RmsBlock = 45;  // stored as a multiple of 5
    EXPECT_EQ(ReadFadeEditSettings(), now);
}

TEST_F(FadeEditStationTest, StoredSettingsOutOfRangeAreRead)
{
    station.WriteStationIni("Demo.ini", false,
                            "ScroolMode=0\nOriginalSound=1\nSM.Led=12\nRenderMode=7\nRMSSize=72\n");
    const TFadeEditSettings read = ReadFadeEditSettings();
    EXPECT_FALSE(read.ScrollMode);
    EXPECT_TRUE(read.OriginalSound);
    EXPECT_EQ(read.Led, 1);
    EXPECT_EQ(read.RenderMode, frmNormal);
    EXPECT_EQ(read.RmsBlock, 70);
}

TEST_F(FadeEditStationTest, LevelTargetsOfTheTypesDefaultRow)
{
    // No table: peak mode, a peak target of 0 and the usual RMS target.
    TFadeLevelTargets targets = ReadFadeLevelTargets(etMusic);
    EXPECT_FALSE(targets.RmsMode);
    EXPECT_EQ(targets.PeakTarget, 0);
    EXPECT_EQ(targets.RmsTarget, -800);

    ASSERT_TRUE(CreateTable(DefaultFaderTablePath(), kDefaultFaderTable));
    const std::pair<int, int> cases[] = {{-50, -800}, {-99, -800}, {-100, -100}, {-1200, -1200}};
    for (const auto& [stored, read] : cases) {
        const TFadeLevelTargets before =
            FadeLevelTargets(ReadLevelDefaults(etJingle).value_or(TLevelDefaults{}));
        ASSERT_TRUE(
            WriteFadeLevelTargets(etJingle, before, {true, -300, stored}, TRowWrite::Overwrite)
                .written);
        targets = ReadFadeLevelTargets(etJingle);
        EXPECT_TRUE(targets.RmsMode);
        EXPECT_EQ(targets.PeakTarget, -300);
        EXPECT_EQ(targets.RmsTarget, read) << stored;
    }
    EXPECT_FALSE(ReadFadeLevelTargets(etMusic).RmsMode);
}

TEST(FadeEdit, WindowPlaceStaysOnTheScreen)
{
    struct Case {
        TFadeEditPlace stored;
        TFadeEditPlace shown;
    };
    const Case cases[] = {
        {{100, 50, 1000, 700}, {100, 50, 1000, 700}},
        {{-20, -5, 1000, 700}, {0, 0, 1000, 700}},
        {{900, 600, 1000, 700}, {566, 368, 1000, 700}},
        {{0, 0, 2000, 1000}, {0, 0, 1366, 768}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LimitFadeEditPlace(c.stored, 1366, 768), c.shown) << c.stored.Left;
}

TEST(FadeEdit, RenderModeChoosesWhatIsRenderedAtOpening)
{
    using Ranges = std::vector<std::pair<int, int>>;
    // 15 s: whole. 5 and 7 minutes with a mix-out of 5 s: the head and the 10 s from 10 s
    // before the end, and the middle as the mode says.
    EXPECT_EQ(FadeRenderRanges(15000, 3, frmNormal), (Ranges{{0, 15}}));
    EXPECT_EQ(FadeRenderRanges(300000, 5, frmNormal), (Ranges{{0, 10}, {290, 300}}));
    EXPECT_EQ(FadeRenderRanges(300000, 5, frmUnderSixMin),
              (Ranges{{0, 10}, {290, 300}, {10, 290}}));
    EXPECT_EQ(FadeRenderRanges(420000, 5, frmUnderSixMin), (Ranges{{0, 10}, {410, 420}}));
    EXPECT_EQ(FadeRenderRanges(420000, 5, frmAlways), (Ranges{{0, 10}, {410, 420}, {10, 410}}));
    EXPECT_TRUE(FadeRenderRanges(0, 0, frmAlways).empty());
    EXPECT_EQ(NextRenderMode(frmNormal), frmUnderSixMin);
    EXPECT_EQ(NextRenderMode(frmAlways), frmNormal);
}

TEST(FadeEdit, RepeatLetsTheSpareStartAndSwapsTheRolesAtTheMixPoint)
{
    TFadeRepeat repeat{1, 2, false};
    EXPECT_FALSE(repeat.CanStart(1, 0));  // stopped
    EXPECT_TRUE(repeat.CanStart(1, 2));
    EXPECT_FALSE(repeat.CanStart(2, 2));
    EXPECT_FALSE(repeat.Mixed(1));
    repeat.On = true;
    EXPECT_TRUE(repeat.CanStart(2, 2));
    EXPECT_FALSE(repeat.CanStart(2, 1));  // paused
    EXPECT_FALSE(repeat.Mixed(2));        // the spare's mix point is not the loop's
    EXPECT_TRUE(repeat.Mixed(1));
    EXPECT_EQ(repeat.PlayId, 2);
    EXPECT_EQ(repeat.SpareId, 1);
}

TEST(FadeLevelAnalysis, MeasuresAtOnceOrRendersTheRestAndMeasuresAsTheLevelToolDoes)
{
    TempFolder folder;
    const std::string path = folder.file("level.wav").string();
    // 4.5 s at 6000, with one louder stretch in the third second.
    std::vector<int16_t> samples(size_t(44100) * 2 * 9 / 2, 6000);
    for (size_t i = size_t(44100) * 2 * 2; i < size_t(44100) * 2 * 5 / 2; ++i)
        samples[i] = 12000;
    ASSERT_EQ(WriteSndfile(path, 44100, 2, samples), "");
    for (const bool rms : {false, true}) {
        TZMRender render(false);
        render.Prescan = true;
        render.SampleRate = 44100;
        const int id = render.AddFile(path);
        ASSERT_GT(id, 0);
        render.RenderRange(id, 0, 1);
        while (render.RangesPending(id))
            render.Step();
        TFadeLevelAnalysis analysis;
        ASSERT_FALSE(analysis.Start(render, id, 4.5));
        EXPECT_EQ(analysis.State, TFadeLevelAnalysis::lasRunning);
        std::vector<double> percents;
        render.SetFileOnSecond(id, [&](int, uint16_t second) {
            analysis.Rendered(second);
            percents.push_back(analysis.Percent);
        });
        render.OnRangeDone = [&](int, uint16_t) { analysis.RangeDone(render.GetRenderData(id)); };
        while (render.RangesPending(id))
            render.Step();
        EXPECT_EQ(percents, (std::vector<double>{40, 60, 80}));
        ASSERT_EQ(analysis.State, TFadeLevelAnalysis::lasFinished);
        const float measured =
            analysis.Measure(*render.GetRenderData(id), rms, -3, 100, 44100, render.BlockSize);
        EXPECT_EQ(analysis.State, TFadeLevelAnalysis::lasNone);
        TAutoAmplif tool(44100);
        tool.RmsMode = rms;
        tool.TargetLevel = -3;
        tool.RmsBlock = 100;
        ASSERT_TRUE(tool.Analyse(path));
        EXPECT_FLOAT_EQ(measured, tool.Amplification) << rms;
        // Everything rendered now: measured at once.
        EXPECT_TRUE(analysis.Start(render, id, 4.5));
        EXPECT_EQ(analysis.State, TFadeLevelAnalysis::lasNone);
    }
}

TEST(FadeLevelAnalysis, AnEarlierRangeEndingDoesNotFinishIt)
{
    TRenderData data;
    for (int s : {0, 1, 3}) {
        auto record = std::make_unique<tRender_Sec>();
        record->Second = uint16_t(s);
        data.Seconds.push_back(std::move(record));
    }
    EXPECT_FALSE(AllSecondsRendered(&data, 3.2));
    EXPECT_TRUE(AllSecondsRendered(&data, 1.9));
    EXPECT_FALSE(AllSecondsRendered(nullptr, 1));
    TZMRender render(false);
    TFadeLevelAnalysis analysis;
    ASSERT_FALSE(analysis.Start(render, 0, 3.2));  // no data at all yet
    analysis.RangeDone(&data);
    EXPECT_EQ(analysis.State, TFadeLevelAnalysis::lasRunning);
    analysis.Cancel();
    EXPECT_EQ(analysis.State, TFadeLevelAnalysis::lasNone);
    analysis.RangeDone(&data);
    EXPECT_EQ(analysis.State, TFadeLevelAnalysis::lasNone);
}

TEST(FadeFollow, TheViewFollowsThePlayingPositionByWholePixels)
{
    // A 10 s view at 100 pixels a second over a range of -0.5 .. 180.5 s.
    constexpr double kPps = 100;
    const auto step = [](TFadeFollow& follow, double cursor, double start) {
        return follow.Step(cursor, start, 10, kPps, -0.5, 180.5);
    };
    TFadeFollow follow;
    EXPECT_DOUBLE_EQ(step(follow, 5, 0), 0);  // within the view: stays
    EXPECT_FALSE(follow.Following());
    EXPECT_DOUBLE_EQ(step(follow, 25, 0), 16);          // beyond: 90 % of a view back
    EXPECT_DOUBLE_EQ(step(follow, 3, 10), 3);           // before the start
    EXPECT_DOUBLE_EQ(step(follow, 179.9, 100), 170.5);  // limited to the range's end
    // Past 90 %: following starts, and the view then moves faster than the cursor by whole
    // pixels until the cursor is in the middle.
    double start = 0;
    double cursor = 9.2;
    start = step(follow, cursor, start);
    EXPECT_TRUE(follow.Following());
    for (int i = 0; i < 400; ++i) {
        const double before = start;
        cursor += 0.05;
        start = step(follow, cursor, start);
        const double pixels = (start - before) * kPps;
        EXPECT_NEAR(pixels, std::round(pixels), 1e-6);
        EXPECT_GE(pixels, 0);
    }
    EXPECT_NEAR(cursor - start, 5, 0.05);
    // A jump back stops following.
    step(follow, cursor - 1, start);
    EXPECT_FALSE(follow.Following());
}
