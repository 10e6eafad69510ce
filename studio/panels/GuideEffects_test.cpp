/*
 * Runs the effect bindings against a test station: one object binds two buttons, a second reads
 * them back from the ini and plays, and a third shows that a cleared button stays cleared.
 */
#include "studio/panels/GuideEffects.h"

#include <gtest/gtest.h>

#include "studio/panels/PanelsTestStation.h"

TEST(GuideEffects, BindingsLiveInTheIniPlayOverTheProgrammeAndMissingFilesSaySo)
{
    PanelsTestStation station;
    TMediaFileRec horn;
    horn.Path = station.Folder("Effect") + "/HORN.WAV";
    horn.Title = "Horn";
    horn.Mix.Length = 1;
    horn.Mix.StartVolume = horn.Mix.EndVolume = 100;
    station.Tone("Effect", "HORN.WAV", 1);
    TGuideEffects effects;
    effects.Player = [] { return StudioPlayers[AirPlayer].get(); };
    effects.Bind(2, horn);
    // The copy keeps the horn's volumes and changes the path alone, so button 4 is bound to a file
    // that is not made.
    TMediaFileRec gone = horn;
    gone.Path = station.Folder("Effect") + "/GONE.WAV";
    effects.Bind(4, gone);

    TGuideEffects again;
    again.Player = effects.Player;
    again.Read();
    EXPECT_EQ(again.Bindings[2].Path.str(), horn.Path.str());
    EXPECT_EQ(again.Bindings[2].Title.str(), "Horn");
    // Button 0 was not bound and button 4 has no file; either way no button may show as on.
    EXPECT_FALSE(again.Play(0));
    EXPECT_FALSE(again.Play(4));
    EXPECT_EQ(again.Playing, -1);
    // Only path and title are kept: the length comes from the file as it plays.
    again.Bindings[2].Mix.StartVolume = again.Bindings[2].Mix.EndVolume = 100;
    ASSERT_TRUE(again.Play(2));
    EXPECT_EQ(again.Playing, 2);
    station.Run(0.3);
    // The window stays clear of both ends of the 0.3 seconds run.
    EXPECT_GT(PanelsTestStation::Peak(PanelsTestStation::Recording(AirPlayer), 0.05, 0.25), 1000);
    again.Stop();
    EXPECT_EQ(again.Playing, -1);

    TMediaFileRec listen;
    bool missing = false;
    EXPECT_FALSE(again.ListenElement(4, listen, missing));
    EXPECT_TRUE(missing);
    ASSERT_TRUE(again.ListenElement(2, listen, missing));
    EXPECT_EQ(listen.Kind, etEffect);
    again.Clear(2);
    TGuideEffects third;
    third.Read();
    EXPECT_TRUE(third.Bindings[2].Path.empty());
}
