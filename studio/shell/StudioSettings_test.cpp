/*
 * Checks how the studio's settings travel between a station's ini and the global record
 * StudioSettings. A test first builds a StudioTestStation, then edits the ini or the record, calls
 * the loading or saving function under test, and compares the other side. The record and its
 * companions Size_RunStr and DspFileList are globals shared by all the tests, so a value left by
 * one stays visible until something loads or assigns it anew. Where a result is read straight from
 * an ini, it goes through TIniFile rather than through the loader.
 */
#include "studio/shell/StudioSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "shared/ZMPassword.h"
#include "studio/shell/StudioTestStation.h"

TEST(StudioSettings, NewStationLoadsDefaultsAndSaysSo)
{
    StudioTestStation station;
    TIniFile(station.stationIni()).EraseSection("Settings");
    // Leaves the ini with content but no "Settings", so the false result stands for the missing
    // section and not for an empty file.
    TIniFile(station.stationIni()).WriteString("Other", "x", "1");
    EXPECT_FALSE(LoadStudioSettings());
    EXPECT_EQ(StudioSettings.Bases, "C:\\Zelmora");
    EXPECT_EQ(StudioSettings.Music, "C:\\Zelmora\\Music");
    EXPECT_EQ(StudioSettings.Buffer, 6);
    EXPECT_EQ(StudioSettings.Indicators[0].LedMode, 1);
    EXPECT_EQ(StudioSettings.Indicators[0].MaskShow, 10);
}

// A folder whose key is absent falls back to the fixed root, not to a place beside the station's
// own Bases.
TEST(StudioSettings, ABasesOfItsOwnDoesNotMoveTheOtherFolders)
{
    StudioTestStation station("Music=\n");
    TIniFile(station.stationIni()).DeleteKey("Settings", "Music");
    EXPECT_TRUE(LoadStudioSettings());
    EXPECT_EQ(StudioSettings.Bases, station.folder().file("Bases").string());
    EXPECT_EQ(StudioSettings.Music, "C:\\Zelmora\\Music");
}

// Numbers beyond a limit mostly end at that limit (Buffer=20 gives 12), while unreadable text or
// an unlisted rate gives the default (Buffer=lots gives 6, A_Bitrate=12345 gives 44100).
TEST(StudioSettings, OutOfRangeAndGarbageValuesAreClamped)
{
    struct Case {
        const char* line;
        // Called only after the case's station exists, so it reads the freshly loaded global and
        // not its value when the table was built.
        std::function<int()> value;
        int expected;
    };
    // Limits must apply before narrowing to the field's type: DSTPID=99999 cut to 16 bits would be
    // -31073 instead of 32767, and DelayHoldAdv=-5 would wrap to 65531. Buffer=300 gives 3, not
    // the limit 12 that 20 gets. Source keys count from 1 (nSilenceTime3 is Sources[2]), volume
    // keys from 0.
    const std::vector<Case> cases = {
        {"Buffer=300", [] { return int(StudioSettings.Buffer); }, 3},
        {"Buffer=0", [] { return int(StudioSettings.Buffer); }, 1},
        {"Buffer=20", [] { return int(StudioSettings.Buffer); }, 12},
        {"Buffer=lots", [] { return int(StudioSettings.Buffer); }, 6},
        {"A_Amlifier=-30", [] { return int(StudioSettings.A_Amlifier); }, -24},
        {"A_Amlifier=99", [] { return int(StudioSettings.A_Amlifier); }, 12},
        {"LevelRecognize=9", [] { return int(StudioSettings.LevelRecognize); }, 4},
        {"Size_RunStr=5", [] { return int(Size_RunStr); }, 600},
        {"Synhron_Card=7", [] { return int(StudioSettings.Synhron_Card); }, 1},
        {"Synhron_Card=-2", [] { return int(StudioSettings.Synhron_Card); }, 0},
        {"SetEffectVolume=9", [] { return int(StudioSettings.SetEffectVolume); }, 2},
        {"VideoMonitor=300", [] { return int(StudioSettings.VideoMonitor); }, 1},
        {"A_Bitrate=12345", [] { return int(StudioSettings.A_Bitrate); }, 44100},
        {"DSTPID=99999", [] { return int(StudioSettings.DSTPID); }, 32767},
        {"DelayHoldAdv=-5", [] { return int(StudioSettings.DelayHoldAdv); }, 0},
        {"Volume_Music0=900", [] { return int(StudioSettings.Volume_Music[0]); }, 200},
        {"nSilenceTime1=0", [] { return int(StudioSettings.Sources[0].nSilenceTime); }, 1},
        {"nSilenceTime3=-4", [] { return int(StudioSettings.Sources[2].nSilenceTime); }, 1},
        {"nSilenceTime2=900", [] { return int(StudioSettings.Sources[1].nSilenceTime); }, 300},
        {"nSilenceTime4=7", [] { return int(StudioSettings.Sources[3].nSilenceTime); }, 7},
    };
    for (const Case& c : cases) {
        // No load call follows, so the case relies on the constructor having loaded the line into
        // the record.
        StudioTestStation station(std::string(c.line) + "\n");
        EXPECT_EQ(c.value(), c.expected) << c.line;
    }
}

TEST(StudioSettings, SaveAndLoadRoundTrip)
{
    StudioTestStation station;
    StudioSettings.Air_Device = "memory";
    StudioSettings.ScreenMode = 2;
    StudioSettings.MixHour = 2.5;
    StudioSettings.Sources[2].SrcMode = "Relay";
    StudioSettings.Sources[2].PID = 5;
    // 0xB5 is 181, above the signed byte range, so it shows that the packed mode survives as an
    // unsigned value.
    StudioSettings.Indicators[1] = {0x0F, 0xB5};
    StudioSettings.PluginList = {"dspa.dll", "dspb.dll"};
    StudioSettings.Volume_Effect[4] = 150;
    SetSettingsPassword("секрет");
    SaveStudioSettings();
    const TStudioSettings saved = StudioSettings;
    // Wipes the record, so that whatever matches below can only have come back from the ini.
    StudioSettings = TStudioSettings{};
    LoadStudioSettings();
    EXPECT_EQ(StudioSettings.Air_Device, "memory");
    EXPECT_EQ(StudioSettings.ScreenMode, 2);
    EXPECT_DOUBLE_EQ(StudioSettings.MixHour, 2.5);
    EXPECT_EQ(StudioSettings.Sources[2].SrcMode, "Relay");
    EXPECT_EQ(StudioSettings.Sources[2].PID, 5);
    // Never set by this test, and 0 in a fresh record: the 3 has to come from loading.
    EXPECT_EQ(StudioSettings.Sources[3].SilenceSrc, 3);
    EXPECT_EQ(StudioSettings.Indicators[1].LedMode, 0xB5);
    EXPECT_EQ(StudioSettings.Indicators[1].MaskShow, 0x0F);
    EXPECT_EQ(StudioSettings.PluginList, saved.PluginList);
    EXPECT_EQ(StudioSettings.Volume_Effect[4], 150);
    // The password is kept as a salted hash, never in the clear.
    const std::string stored = TIniFile(station.stationIni()).ReadString("Settings", "Access", "");
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_EQ(stored.find("секрет"), std::string::npos);
    EXPECT_TRUE(SettingsPasswordMatches("секрет"));
    EXPECT_FALSE(SettingsPasswordMatches("Секрет"));
}

// Plugin2 is missing, so reading ends after Plugin1 and Plugin3 is not taken. Saving an empty list
// must remove the section, or the old entries would return at the next load.
TEST(StudioSettings, PluginListStopsAtTheFirstGapAndAnEmptyListErasesTheSection)
{
    StudioTestStation station;
    TIniFile ini(station.stationIni());
    ini.WriteString("Plugins", "Plugin1", "dsp1.dll");
    ini.WriteString("Plugins", "Plugin3", "dsp3.dll");
    LoadStudioSettings();
    EXPECT_EQ(StudioSettings.PluginList, std::vector<std::string>{"dsp1.dll"});
    StudioSettings.PluginList.clear();
    SaveStudioSettings();
    EXPECT_FALSE(TIniFile(station.stationIni()).SectionExists("Plugins"));
}

TEST(StudioSettings, MissingValuesIniIsCreatedWithItsDefaults)
{
    StudioTestStation station;
    LoadTimingValues();
    TIniFile values(station.folder().file("Bases/Values.ini"));
    // The fallbacks passed here (0 and -1) differ from the expected 1000 and 0, so a key that was
    // not written fails the check.
    EXPECT_EQ(values.ReadInteger("DRCP", "MinTimeMS", 0), 1000);
    EXPECT_EQ(values.ReadInteger("DTMF", "DecTimeMS", -1), 0);
    values.WriteInteger("DRCP", "MinTimeMS", 2500);
    // The second call finds the file in place and must take 2500 from it rather than write the
    // defaults again.
    LoadTimingValues();
    EXPECT_EQ(StudioSettings.MinTimeMS, 2500);
}

TEST(StudioSettings, PluginsAreListedOnlyFromAFolderOthersCannotWrite)
{
    StudioTestStation station;
    // LADSPA libraries are listed by their ending alone, as the system's plug-in folder names
    // them; "dsp*.dll" as the stations' existing folders name them.
    for (const char* name : {"dspa.dll", "DSPB.DLL", "other.dll", ".dsphidden.dll", "amp.so",
                             "delay.so", "libfoo.so.1", "readme.txt", ".so"})
        station.folder().write(std::string("Plugins/") + name, "x");
    ::chmod(station.folder().file("Plugins").c_str(), 0755);
    // The prefix "dsp" matches in either case, names starting with a dot are left out, and
    // "libfoo.so.1" does not end in ".so". "DSPB.DLL" comes first because capitals sort before
    // small letters by byte value.
    ListDspPlugins(StudioSettings.Plugins);
    EXPECT_EQ(DspFileList,
              (std::vector<std::string>{"DSPB.DLL", "amp.so", "delay.so", "dspa.dll"}));
    ::chmod(station.folder().file("Plugins").c_str(), 0777);
    // With mode 0777 the same files give an empty list, which also shows that the earlier entries
    // are dropped.
    ListDspPlugins(StudioSettings.Plugins);
    EXPECT_TRUE(DspFileList.empty());
    ListDspPlugins("");
    EXPECT_TRUE(DspFileList.empty());
}

TEST(StudioSettings, QuickSettingsAreWrittenAtOnce)
{
    StudioTestStation station;
    StudioSettings.Status = false;
    StudioSettings.GuideMix = 3;
    SaveQuickSettings();
    TIniFile ini(station.stationIni());
    // The fallbacks true and 0 are the opposite of what was set, so these pass only if
    // SaveQuickSettings itself wrote both keys, without a full save.
    EXPECT_FALSE(ini.ReadBool("Settings", "Status", true));
    EXPECT_EQ(ini.ReadInteger("Settings", "GuideMix", 0), 3);
}
