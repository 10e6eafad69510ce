/*
 * Runs the effects pad against a test station with database tables, tone files and an on-air
 * player, recording what the pad tells the relay and which files it reports missing. Tests that
 * play or show pads first write rows, then call LoadPage, as the pad knows only what was loaded.
 * Two tests use a second process to change the station ini between this pad's reading and writing.
 */
#include "studio/panels/EffectPad.h"

#include <gtest/gtest.h>

#include "platform/rtl/IniFile.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/IniLockChild.h"
#include "platform/ui/Dialogs.h"
#include "studio/panels/PanelsTestStation.h"

namespace {

// The recorded relay calls keep the on flag and the volume and drop the fade time. The station is
// declared before the pad, so it is built first and destroyed last.
class EffectPadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pad.Player = [] { return StudioPlayers[AirPlayer].get(); };
        pad.RelayVolume = [this](bool on, int volume, double) { relay.push_back({on, volume}); };
        pad.MissingFile = [this](const std::string& path) { missing.push_back(path); };
    }
    // Writes both tables, since LoadPage shows only bindings that have a matching effect. The
    // fade-out of 200 ms lies below the half second that EffectFromRow enforces.
    void AddEffect(const std::string& name, const std::string& path, int number,
                   int64_t lengthMs = 2000)
    {
        AddStationRow(kEffectsTable, {{"FGroup", std::string("Fx")},
                                      {"FName", name},
                                      {"FPath", path},
                                      {"FTime", lengthMs},
                                      {"FFadeInLen", int64_t(100)},
                                      {"FFadeOutLen", int64_t(200)},
                                      {"FStartVol", int64_t(100)},
                                      {"FEndVol", int64_t(100)}});
        AddStationRow(kDJEffectTable, {{"FNumber", int64_t(number)}, {"FName", name}});
    }

    PanelsTestStation station;
    TEffectPad pad;
    std::vector<std::pair<bool, int>> relay;
    std::vector<std::string> missing;
};

}  // namespace

TEST(EffectPadNumbers, TagsNumbersAndHotKeySlotsMapToPads)
{
    EXPECT_EQ(EffectPadOfNumber(57, 50), 7);
    EXPECT_EQ(EffectPadOfNumber(502, 50), 52);
    EXPECT_EQ(EffectPadOfNumber(502, 450), 52);
    // Number 57 belongs to the page beginning at 50, so the first page has no pad for it.
    EXPECT_EQ(EffectPadOfNumber(57, 0), -1);
    EXPECT_EQ(EffectPadOfNumber(1024, 0), -1);
    EXPECT_EQ(EffectPadOfHotKeySlot(31), 51);
    EXPECT_EQ(EffectPadOfHotKeySlot(5), 5);
    EXPECT_EQ(EffectPadOfTag(31), 51);
    EXPECT_EQ(EffectTagOfPad(51), 31);
    // Pad 35 is a list pad and has no button tag.
    EXPECT_EQ(EffectTagOfPad(35), -1);
    EXPECT_EQ(EffectNumberOfPad(52, 100), 502);
    EXPECT_EQ(EffectNumberOfPad(7, 100), 107);
    EXPECT_EQ(EffectDuckDepth(0, 37.9), 37);
    EXPECT_EQ(EffectDuckDepth(1, 37.9), 100);
    EXPECT_EQ(EffectDuckDepth(2, 37.9), 0);
}

TEST_F(EffectPadTest, APageShowsItsOwnPadsAndTheFixedOnes)
{
    AddEffect("Horn", station.Tone("Effect", "HORN.WAV", 1), 57);
    AddEffect("Bell", station.Tone("Effect", "BELL.WAV", 1), 502);
    AddEffect("Page one", station.Tone("Effect", "ONE.WAV", 1), 3);
    // Page 1 covers numbers 50 to 99: 57 lands on pad 7 and the fixed 502 on pad 52, while 3
    // belongs to page 0 and must leave pad 3 free.
    pad.LoadPage(1);
    EXPECT_EQ(pad.Pads[7].Title.str(), "Horn");
    EXPECT_EQ(pad.Pads[52].Title.str(), "Bell");
    EXPECT_TRUE(pad.Pads[3].Path.empty());
    EXPECT_EQ(pad.Pads[7].Kind, etEffect);
    EXPECT_EQ(pad.Pads[7].Path.str(), station.Folder("Effect") + "\\HORN.WAV");
    // The fade-out is at least half a second and the mix point at least the fade-out.
    EXPECT_FLOAT_EQ(pad.Pads[7].Mix.FadeOut, 0.5f);
    EXPECT_FLOAT_EQ(pad.Pads[7].Mix.MixOut, 0.5f);
    EXPECT_FLOAT_EQ(pad.Pads[7].Mix.Abort, 0.5f);
}

TEST_F(EffectPadTest, APadWithAMissingFileSaysSoAndTheAirGoesOn)
{
    // No tone is made for this path, so the row exists and the file does not.
    AddEffect("Gone", "\\GONE.WAV", 4);
    pad.LoadPage(0);
    TMediaFileRec song;
    song.Path = station.Folder("Music") + "/" + "SONG.WAV";
    station.Tone("Music", "SONG.WAV", 3);
    song.Mix.StartVolume = song.Mix.EndVolume = 100;
    song.Mix.NoAutoMix = true;
    // A song must already be on the air for the test to show that a refused effect leaves it
    // playing.
    ASSERT_TRUE(StudioPlayers[AirPlayer]->AddAndPlay(song));
    EXPECT_FALSE(pad.PlayEffect_Now(4, false));
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("GONE.WAV"), std::string::npos);
    station.Run(0.5);
    EXPECT_EQ(StudioPlayers[AirPlayer]->PlayState(), psPlaying);
    // The file is checked before the duck, so the relay must not have been touched.
    EXPECT_TRUE(relay.empty());
}

TEST_F(EffectPadTest, HotKeySlotsAboveTwentyNinePlayTheFixedPadsAndASecondPadStopsTheFirst)
{
    // Number 501 is fixed pad 51, which hot-key slot 31 reaches by the shift of 20; slot 5 is pad
    // 5 unchanged.
    AddEffect("Fixed", station.Tone("Effect", "FIX.WAV", 2), 501);
    AddEffect("Five", station.Tone("Effect", "FIVE.WAV", 2), 5);
    pad.LoadPage(0);
    ASSERT_TRUE(pad.PlayEffect_Now(31, true));
    EXPECT_EQ(pad.Current, 51);
    // The id has to be kept here, because the next play overwrites ChannelId.
    const int first = pad.ChannelId;
    ASSERT_TRUE(pad.PlayEffect_Now(5, true));
    EXPECT_EQ(pad.Current, 5);
    uint8_t state = 0;
    double length = 0, position = 0;
    // Asks about the first channel by its old id; a state of 0 also covers a channel that no
    // longer exists.
    StudioPlayers[AirPlayer]->GetChannelState(first, state, length, position);
    EXPECT_TRUE(state == 0 || state == 4) << int(state);
}

TEST_F(EffectPadTest, TheDuckFollowsTheSettingAndTheRelayWithIt)
{
    AddEffect("Horn", station.Tone("Effect", "HORN.WAV", 1), 0);
    pad.LoadPage(0);
    struct Case {
        uint8_t mode;
        int relayVolume;
    };
    // With Mute at 25, mode 0 leaves the relay 100 - 25 = 75, mode 1 takes everything and leaves
    // 0, and mode 2 takes nothing and leaves 100.
    for (const Case& c : {Case{0, 75}, Case{1, 0}, Case{2, 100}}) {
        StudioSettings.SetEffectVolume = c.mode;
        relay.clear();
        pad.Mute = 25;
        // Each pass plays the same pad again without waiting for its end, so from the second pass
        // on an effect is being replaced. Hence the last relay call is the one compared.
        ASSERT_TRUE(pad.PlayEffect_Now(0, false));
        // The effect it replaced gave the relay back first.
        ASSERT_FALSE(relay.empty());
        EXPECT_EQ(relay.back(), std::make_pair(true, c.relayVolume)) << int(c.mode);
    }
}

TEST_F(EffectPadTest, WithPlayOnlyLocallyPadsAreSilentWhileTheStudioRelays)
{
    StudioSettings.PlayBrd_Effect = true;
    AddEffect("Horn", station.Tone("Effect", "HORN.WAV", 1), 0);
    pad.LoadPage(0);
    bool local = false;
    // The lambda reads the variable by reference, so changing it below switches the answer without
    // setting the callback again.
    pad.LocalBroadcast = [&] { return local; };
    EXPECT_FALSE(pad.PlayEffect_Now(0, false));
    local = true;
    EXPECT_TRUE(pad.PlayEffect_Now(0, false));
}

TEST_F(EffectPadTest, AssigningAndClearingWriteTheTableAndRenamingKeepsOnlyOtherCaptions)
{
    // Only the effects base gets a row; the binding must come from Assign itself.
    AddStationRow(kEffectsTable, {{"FGroup", std::string("Fx")},
                                  {"FName", std::string("Horn")},
                                  {"FPath", station.Tone("Effect", "HORN.WAV", 1)}});
    pad.LoadPage(2);
    // Page 2 begins at number 100, so pad 33 is stored as 133.
    ASSERT_TRUE(pad.Assign(33, "Horn"));
    EXPECT_EQ(StationRows(kDJEffectTable, "FNumber, FName"),
              (std::vector<std::vector<SqlValue>>{{int64_t(133), std::string("Horn")}}));
    pad.Clear(33);
    EXPECT_TRUE(StationRows(kDJEffectTable, "FNumber").empty());
    EXPECT_TRUE(pad.Pads[33].Path.empty());

    pad.ReadSettings();
    pad.RenamePage(2, "Шумы");
    // The first call writes "Page3"; this one gives the page its own number as caption, which must
    // remove the key again.
    pad.RenamePage(2, "3");
    OpenStationIni();
    EXPECT_FALSE(ZMIni.StationIni->ValueExists("Effects", "Page3"));
    CloseStationIni();
}

// A station ini of an older version holds the duck depth under "Settings". Another studio, a
// real second process, moves it and sets a depth of its own while this one, which saw the older
// key, waits for the ini's lock to move it: this one finds it moved and takes the depth set.
TEST_F(EffectPadTest, TheOlderDepthMovedByAnotherStudioMeanwhileIsNotMovedAgain)
{
    TIniFile(ZMIni.IniFileName).WriteString("Settings", "DefaultMuteEffect", "40");
    IniLockChild other(ZMIni.IniFileName, [](TIniFile& ini) {
        ini.DeleteKey("Settings", "DefaultMuteEffect");
        ini.WriteString("Effects", "Mute", "60");
    });
    // The outer check in ReadSettings sees the older key, and the check under the lock finds it
    // gone. Without that second check the missing key would read as the default 25 and be written
    // over the 60.
    EXPECT_EQ(other.LetGoWhileWaiting([&] { pad.ReadSettings(); }), "changed");
    EXPECT_EQ(pad.Mute, 60);
    EXPECT_EQ(TIniFile(ZMIni.IniFileName).ReadString("Effects", "Mute", ""), "60");
}

// Another studio, a real second process, names the first effect page after this one read the
// captions; this one then names the second page: each page keeps the name its studio gave it.
TEST_F(EffectPadTest, NamingAPageKeepsThePageNamesAnotherStudioGaveMeanwhile)
{
    // Read before the other process renames, so this pad still holds "1" as the caption of the
    // first page.
    pad.ReadSettings();
    ASSERT_TRUE(RunInChildProcess([] {
        TEffectPad other;
        other.ReadSettings();
        other.RenamePage(0, "Гудки");
        return true;
    }));
    // Were all captions written here, the stale "1" would count as a plain page number and remove
    // the other studio's "Page1".
    pad.RenamePage(1, "Шумы");
    // A fresh ini object reads what the file holds now, not the captions kept in the pad.
    TIniFile ini(ZMIni.IniFileName);
    EXPECT_EQ(ini.ReadString("Effects", "Page1", ""), "Гудки");
    EXPECT_EQ(ini.ReadString("Effects", "Page2", ""), "Шумы");
}

TEST_F(EffectPadTest, AListPadHandsAnEffectBlockAndAFreeOneNone)
{
    // Pad 35 is one of the list pads; pad 36 has no row and must give no block.
    AddEffect("Horn", station.Tone("Effect", "HORN.WAV", 1), 35);
    pad.LoadPage(0);
    TAirBlockPtr block = pad.BlockOfPad(35);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->KindByte(), abEffect);
    EXPECT_EQ(block->Name.str(), "Horn");
    ASSERT_EQ(block->Elements.size(), 1u);
    EXPECT_FALSE(pad.BlockOfPad(36));
}
