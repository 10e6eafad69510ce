/*
 * Checks the presenter text effects against generated sound files and rows in the effects and
 * binding tables. The fixture connects both players and adds rows; its tests add their effects
 * first and then call Read, which brings them into the bindings. The checks cover button names,
 * captions, stored changes, playing over the programme and pre-listening.
 */
#include "studio/panels/TextEffects.h"

#include <gtest/gtest.h>

#include "studio/panels/PanelsTestStation.h"
#include "studio/shell/StudioSettings.h"

namespace {

class TextEffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        effects.Player = [] { return StudioPlayers[AirPlayer].get(); };
        effects.ListenPlayer = [] { return StudioPlayers[ListenPlayer].get(); };
    }
    // Adds an effect to the base and binds it to the number; a negative number leaves it unbound.
    void AddEffect(const std::string& name, const std::string& path, int number)
    {
        AddStationRow(kEffectsTable, {{"FGroup", std::string("Fx")},
                                      {"FName", name},
                                      {"FPath", path},
                                      {"FTime", int64_t(1000)},
                                      {"FFadeOutLen", int64_t(300)},
                                      {"FStartVol", int64_t(100)},
                                      {"FEndVol", int64_t(100)}});
        if (number >= 0)
            AddStationRow(kDJEffectTable, {{"FNumber", int64_t(number)}, {"FName", name}});
    }

    // Declared before effects, so the station is built first and outlives the object under test.
    PanelsTestStation station;
    TTextEffects effects;
};

}  // namespace

TEST(TextEffectNames, TheIndexIsReadFromTheButtonName)
{
    // "SB6" is the first index past the end, and "SB12" shows that the whole number is read, since
    // its first digit alone would give 1.
    const std::pair<const char*, int> cases[] = {{"SB0", 0},  {"SB4", 4},     {"SB5Next", 5},
                                                 {"SB6", -1}, {"SBStop", -1}, {"SB", -1},
                                                 {"SB12", -1}};
    for (const auto& [name, index] : cases)
        EXPECT_EQ(TextEffectIndexOfName(name), index) << name;
}

TEST_F(TextEffectsTest, OnlyTheTextNumbersAreReadAndTheNextCaptionFollowsItsBinding)
{
    // Numbers 3 and 1031 lie outside the range of the texts; 1025 becomes index 1025 - 1024 = 1.
    AddEffect("Pad", station.Tone("Effect", "PAD.WAV", 1), 3);
    AddEffect("Two", station.Tone("Effect", "TWO.WAV", 1), 1025);
    AddEffect("Beyond", station.Tone("Effect", "BEYOND.WAV", 1), 1031);
    effects.Read();
    EXPECT_FALSE(effects.Bound(0));
    ASSERT_TRUE(effects.Bound(1));
    EXPECT_EQ(effects.Bindings[1].Title.view(), "Two");
    EXPECT_EQ(effects.Caption(1, "Дальше", "Дальше+эффект"), "Two");
    EXPECT_EQ(effects.Caption(TextEffectNext, "Дальше", "Дальше+эффект"), "Дальше");

    ASSERT_TRUE(effects.Assign(TextEffectNext, "Pad"));
    EXPECT_EQ(effects.Caption(TextEffectNext, "Дальше", "Дальше+эффект"), "Дальше+эффект");
    effects.Clear(1);
    // A second object reads the tables afresh, which shows that Assign and Clear changed the
    // stored rows and not just the array.
    TTextEffects again;
    again.Read();
    EXPECT_FALSE(again.Bound(1));
    EXPECT_TRUE(again.Bound(TextEffectNext));
    // The effects pad's own numbers are left alone.
    EXPECT_FALSE(again.Bound(3));
}

TEST_F(TextEffectsTest, AnEffectPlaysOverTheProgrammeWithTheTextsDuckAndFade)
{
    StudioSettings.MuteOn = 40;
    StudioSettings.MuteSpeed = 15;
    AddEffect("Horn", station.Tone("Effect", "HORN.WAV", 1), 1024);
    // No such file is made, so index 2 is bound but Play fails at the file check, before any
    // channel is touched.
    AddEffect("Gone", "\\GONE.WAV", 1026);
    effects.Read();
    EXPECT_FALSE(effects.Play(2));
    EXPECT_EQ(effects.ChannelId, 0);
    ASSERT_TRUE(effects.Play(0));
    EXPECT_NE(effects.ChannelId, 0);
    // Play writes the duck and fade into the binding itself, so they can be read back here; 15
    // tenths become 1.5 seconds.
    EXPECT_EQ(effects.Bindings[0].Mix.LinerMute, 40);
    EXPECT_FLOAT_EQ(effects.Bindings[0].Mix.FadeOut, 1.5f);
    EXPECT_FLOAT_EQ(effects.Bindings[0].Mix.MixOut, 1.5f);
    station.Run(0.3);
    EXPECT_GT(PanelsTestStation::Peak(PanelsTestStation::Recording(AirPlayer), 0.05, 0.25), 1000);
    effects.Stop();
}

TEST_F(TextEffectsTest, PreListeningNeedsABindingAndTheListenSetting)
{
    AddEffect("Horn", station.Tone("Effect", "HORN.WAV", 1), 1024);
    effects.Read();
    EXPECT_FALSE(effects.Listen(1));
    // The same bound effect is tried with the setting off and then on, so nothing else can explain
    // the difference.
    StudioSettings.Use_Listen = false;
    EXPECT_FALSE(effects.Listen(0));
    StudioSettings.Use_Listen = true;
    EXPECT_TRUE(effects.Listen(0));
}
