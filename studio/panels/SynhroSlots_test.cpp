/*
 * Plays generated tones through the sound-bite slots and measures peaks in what the player
 * recorded. The tests cover the mix values given to a bite, the song lowered beneath it, the
 * bite's own level, and the change from one slot to another on the listen player. Where a bite has
 * to end by itself, Run alternates with Tick, because the slots notice the end only in Tick.
 */
#include "studio/panels/SynhroSlots.h"

#include <gtest/gtest.h>

#include "studio/panels/PanelsTestStation.h"
#include "studio/panels/PreListen.h"

namespace {

// Both volumes are 100, so a change in the measured level comes from the overlay and its settings.
TMediaFileRec Element(const std::string& path, const std::string& title, double seconds)
{
    TMediaFileRec element;
    element.Path = path;
    element.Title = title;
    element.Mix.Length = float(seconds);
    element.Mix.StartVolume = element.Mix.EndVolume = 100;
    element.Mix.NoAutoMix = true;
    return element;
}

}  // namespace

TEST(SynhroSlots, ABitePlaysAsAHeldOverlayWithTheSettingsFadesAndDuck)
{
    // The path need not exist, since the function only rewrites fields of a copy.
    const TMediaFileRec element = SynhroPlayElement(Element("x", "x", 5), 40, 25);
    EXPECT_EQ(element.Mix.LinerMute, 40);
    EXPECT_FLOAT_EQ(element.Mix.FadeOut, 2.5f);
    EXPECT_FLOAT_EQ(element.Mix.MixOut, 2.5f);
    EXPECT_EQ(element.Mix.StartVolume, 99);
    EXPECT_FLOAT_EQ(element.Mix.FadeIn, 0.1f);
}

// A sound bite fired over a song on the on-air player: the bite sounds at its own level and
// the song is lowered by the duck depth while it plays, then comes back.
TEST(SynhroSlots, ABiteOverASongDucksTheSongByItsDepth)
{
    // A depth of 50 should halve the song, which is the 0.5 expected below; a speed of 2 gives
    // fades of 0.2 seconds.
    PanelsTestStation station("Synhron_Card=0\nSynhron_Mute=50\nSynhron_Speed=2\n");
    const std::string music = station.Folder("Music");
    station.Tone("Music", "SONG.WAV", 6, 0.5, 440);
    // The bite has zero amplitude, so the peaks measured are those of the song alone.
    station.Tone("Music", "BITE.WAV", 1.5, 0.0, 0);
    TSynhroSlots bites;
    bites.OnListenPlayer = false;
    bites.Player = [] { return StudioPlayers[AirPlayer].get(); };
    TMediaFileRec song = Element(music + "/SONG.WAV", "Song", 6);
    ASSERT_TRUE(StudioPlayers[AirPlayer]->AddAndPlay(song));
    ASSERT_TRUE(bites.Fill(3, Element(music + "/BITE.WAV", "Bite", 1.5)));
    EXPECT_EQ(bites.Slots[3].Kind, etSynhron);
    station.Run(1.0);
    bites.Click(3);
    EXPECT_EQ(bites.Playing, 3);
    // The limit of 400 steps of 0.05 seconds, 20 seconds in all, lets a bite that does not end
    // fail the check below instead of hanging the test.
    for (int i = 0; i < 400 && bites.Playing >= 0; ++i) {
        station.Run(0.05);
        double left = 0, right = 0;
        bites.Tick(left, right);
    }
    EXPECT_EQ(bites.Playing, -1);
    station.Run(1.0);
    const std::vector<int16_t> played = PanelsTestStation::Recording(AirPlayer);
    // The bite starts after 1 second and lasts 1.5, so the three windows lie before it, inside it
    // and after it, and within the 6 seconds of the song.
    const int before = PanelsTestStation::Peak(played, 0.3, 0.9);
    const int ducked = PanelsTestStation::Peak(played, 1.5, 2.0);
    const int after = PanelsTestStation::Peak(played, 3.5, 4.0);
    // A nearly silent recording would make the ratios below meaningless.
    ASSERT_GT(before, 10000);
    EXPECT_NEAR(double(ducked) / before, 0.5, 0.06);
    EXPECT_NEAR(double(after) / before, 1.0, 0.03);
}

TEST(SynhroSlots, ABiteSoundsAtItsLevelOverTheProgramme)
{
    PanelsTestStation station("Synhron_Card=0\nSynhron_Mute=0\n");
    const std::string music = station.Folder("Music");
    station.Tone("Music", "BITE.WAV", 1.5, 0.5, 440);
    TSynhroSlots bites;
    bites.OnListenPlayer = false;
    bites.Player = [] { return StudioPlayers[AirPlayer].get(); };
    ASSERT_TRUE(bites.Fill(0, Element(music + "/BITE.WAV", "Bite", 1.5)));
    bites.Click(0);
    station.Run(1.0);
    const int peak = PanelsTestStation::Peak(PanelsTestStation::Recording(AirPlayer), 0.3, 0.9);
    // An amplitude of 0.5 peaks at 16384 in 16-bit samples; the start volume of 99 percent brings
    // that to about 16220, hence 0.99.
    EXPECT_NEAR(peak / 16384.0, 0.99, 0.03);
}

TEST(SynhroSlots, ASecondClickStopsAnotherSlotTakesOverAndThePlayingSlotStays)
{
    PanelsTestStation station("Synhron_Card=1\n");
    const std::string music = station.Folder("Music");
    station.Tone("Music", "A.WAV", 3);
    station.Tone("Music", "B.WAV", 3);
    TSynhroSlots bites;
    bites.OnListenPlayer = true;
    bites.Player = [] { return StudioPlayers[ListenPlayer].get(); };
    int closed = 0;
    bites.ClosePreListen = [&] { ++closed; };
    // The first click must find the panel as owner to call its close callback.
    ListenOwner = loPanel;
    bites.Fill(0, Element(music + "/A.WAV", "A", 3));
    bites.Fill(1, Element(music + "/B.WAV", "B", 3));
    bites.Click(0);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(ListenOwner, loSynhro);
    EXPECT_FALSE(bites.Clear(0));  // the playing slot stays
    // Slot 0 is stopped and slot 1 started by the same click.
    bites.Click(1);
    EXPECT_EQ(bites.Playing, 1);
    bites.Click(1);
    EXPECT_EQ(bites.Playing, -1);
    EXPECT_EQ(ListenOwner, loPanel);
    EXPECT_TRUE(bites.Clear(0));
}
