/*
 * Drives the pre-listen model without a window: a fixture gives it a station, a one-second tone
 * and a switch for the setting, and time moves on only through Ticks. The tests follow an element
 * from Send through play, slide and close, then the blocks made from it and the handover to the
 * transition editor. ListenOwner and StudioSettings are globals, so a test that changes them puts
 * them back before it ends.
 */
#include "studio/panels/PreListen.h"

#include <gtest/gtest.h>

#include "studio/panels/PanelsTestStation.h"

namespace {

class PreListenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.Player = [] { return StudioPlayers[ListenPlayer].get(); };
        // Reads the fixture's flag at each call, so a test can switch pre-listening off after
        // Init.
        model.Enabled = [this] { return enabled; };
        model.Init();
        station.Tone("Music", "SONG.WAV", 1.0);
        song.Path = station.Folder("Music") + "/SONG.WAV";
        song.Title = "Song";
        song.Artist = "Artist";
        song.Mix.Length = 1.0f;
        song.Mix.StartVolume = song.Mix.EndVolume = 100;
        song.Mix.NoAutoMix = true;
    }
    // One main tick: the listen player is pumped, then the panel ticks.
    void Ticks(int count)
    {
        // Each round is 20 ms of station time followed by one model tick, so 50 rounds make a
        // second.
        for (int i = 0; i < count; ++i) {
            station.Run(0.02);
            model.Tick();
        }
    }

    // Declared before the model, so it is destroyed after it and the players outlast their user.
    PanelsTestStation station;
    TListenModel model;
    TMediaFileRec song;
    bool enabled = true;
};

}  // namespace

TEST(ListenModes, SendModesGiveTheirAddButtonsAndBlockKinds)
{
    struct Case {
        int mode, add, kind;
    };
    // Goes through all thirteen send modes by number; a mode that adds nothing must give -1 for
    // both the add mode and the kind.
    for (const Case& c : {Case{1, 1, abHook}, Case{2, 0, abSong}, Case{3, 0, abJingle},
                          Case{4, -1, -1}, Case{5, 0, abUnderlay}, Case{6, -1, -1}, Case{7, -1, -1},
                          Case{8, 0, abEffect}, Case{9, 0, abSong}, Case{10, -1, -1},
                          Case{11, 0, abEffect}, Case{12, 0, abVoiceTrack}, Case{13, 0, 255}}) {
        EXPECT_EQ(ListenAddMode(c.mode), c.add) << c.mode;
        EXPECT_EQ(ListenBlockKind(c.mode), c.kind) << c.mode;
    }
}

TEST_F(PreListenTest, ItPlaysOnTheListenPlayerOpensAndClosesAfterTheEnd)
{
    ASSERT_TRUE(model.Send(song, lsJingles));
    EXPECT_EQ(StudioPlayers[AirPlayer]->ChannelCount(), 0u);  // never on air
    EXPECT_EQ(StudioPlayers[ListenPlayer]->ChannelCount(), 1u);
    Ticks(12);
    EXPECT_EQ(model.Step, TListenModel::Open);
    EXPECT_DOUBLE_EQ(model.Openness(), 1.0);
    // With the 12 ticks before, 1.24 s have passed, more than the one-second tone lasts.
    Ticks(50);  // the element has ended
    int ticks = 0;
    // The limit of 400 ticks, 8 s, ends the loop if the panel never closes; the check below then
    // fails.
    while (model.Step > 0 && ticks < 400) {
        Ticks(1);
        ++ticks;
    }
    // Open for 1.8 s after the end, then closing in 0.2 s.
    EXPECT_NEAR(ticks, 100, 12);
}

TEST_F(PreListenTest, SendsAreIgnoredWhileABiteHoldsThePlayerAndWhenSwitchedOff)
{
    ListenOwner = loSynhro;
    EXPECT_FALSE(model.Send(song, lsLibrary));
    ListenOwner = loPanel;
    TMediaFileRec missing = song;
    // The player is free again here, so only the absent file can make this send fail.
    missing.Path = station.Folder("Music") + "/NONE.WAV";
    EXPECT_FALSE(model.Send(missing, lsLibrary));
    enabled = false;
    EXPECT_FALSE(model.Send(song, lsLibrary));
    // A send with the setting off also moves the ownership to nobody; the next line restores it
    // for later tests.
    EXPECT_EQ(ListenOwner, loOff);
    ListenOwner = loPanel;
}

TEST_F(PreListenTest, TheAddBlockTakesTheSendModesKindAndModesWithoutAddGiveNone)
{
    ASSERT_TRUE(model.Send(song, lsUnderlays));
    TAirBlockPtr block = model.AddBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->KindByte(), abUnderlay);
    EXPECT_EQ(block->Name.str(), "Song");
    EXPECT_EQ(block->SecondName.str(), "Artist");
    ASSERT_TRUE(model.Send(song, lsAdvert));
    EXPECT_FALSE(model.AddBlock());
}

TEST_F(PreListenTest, AHookEndBeforeItsStartIsSwappedSoTheHookRunsForward)
{
    ASSERT_TRUE(model.Send(song, lsPlaylistSong));
    Ticks(30);
    model.SetHookStart();
    const double start = model.HookStart;
    ASSERT_GT(start, 0.3);
    // After about 0.6 s of play the hook start is set; going back to 0.1 s puts the hook's end
    // before it. The two ticks that follow let the model read the new position.
    StudioPlayers[ListenPlayer]->SeekFirst(0.1);
    Ticks(2);
    TAirBlockPtr hook = model.HookBlock();
    ASSERT_TRUE(hook);
    const TMediaFileRec& element = hook->Elements.front();
    EXPECT_EQ(element.Kind, etHook);
    EXPECT_LT(element.Mix.Start, 0.3f);
    // The mix-out is counted from the element's end: a start mark at 0.6 s of the 1 s tone becomes
    // the hook's end and gives 0.4.
    EXPECT_NEAR(element.Mix.MixOut, 1.0 - start, 0.05);
    EXPECT_TRUE(element.Mix.NoAutoMix);
}

TEST_F(PreListenTest, TheTransitionEditorClosesThePanelHoldsThePlayerAndGivesItBack)
{
    int closes = 0;
    const TListenHandover handover = EditorListenHandover([&closes] { ++closes; });
    ASSERT_TRUE(model.Send(song, lsLibrary));
    Ticks(5);
    ASSERT_FALSE(handover.Busy());
    handover.Take();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(ListenOwner, loEditor);
    // While the editor holds it, nothing is sent to the listen player.
    EXPECT_FALSE(model.Send(song, lsLibrary));
    handover.Release();
    EXPECT_EQ(ListenOwner, loPanel);

    // A sound bite on the listen card keeps the editor out; on the on-air card it does not.
    ListenOwner = loSynhro;
    StudioSettings.Synhron_Card = 1;
    EXPECT_TRUE(handover.Busy());
    StudioSettings.Synhron_Card = 0;
    EXPECT_FALSE(handover.Busy());
    // With pre-listening off, Release leaves the player to nobody instead of the panel, and this
    // Take adds no further close.
    StudioSettings.Use_Listen = false;
    handover.Take();
    handover.Release();
    EXPECT_EQ(ListenOwner, loOff);
    EXPECT_EQ(closes, 1);
    StudioSettings.Use_Listen = true;
    ListenOwner = loPanel;
}
