/*
 * Exercises the data side of the browser panels: jingles, beds, songs and voice files, without
 * opening a window. Most tests build a PanelsTestStation first, put rows in its tables or tones in
 * its folders, then call the loaders and read the public fields these fill. A filter, group or
 * sort flag has to be set before the load or sort that uses it. The last test hands the elements
 * to the on-air player and measures when each one starts.
 */
#include "studio/panels/ElementBrowsers.h"

#include <fstream>

#include <gtest/gtest.h>

#include "studio/panels/PanelsTestStation.h"
#include "studio/panels/SongBrowser.h"

namespace {

// The stored path starts with a backslash, so that it can be put straight after the folder:
// "Evening id" is stored as "\Evening id.WAV". Only the row is written, no sound file.
void AddJingle(const std::string& group, const std::string& name, int64_t lengthMs,
               int64_t fadeOutMs = 0)
{
    AddStationRow(kJinglesTable, {{"FGroup", group},
                                  {"FName", name},
                                  {"FPath", "\\" + name + ".WAV"},
                                  {"FTime", lengthMs},
                                  {"FFadeOutLen", fadeOutMs},
                                  {"FStartVol", int64_t(100)},
                                  {"FEndVol", int64_t(100)}});
}

void AddSong(const std::string& title, const std::string& artist, const std::string& category,
             int64_t lengthMs)
{
    AddStationRow(kBaseSongTable, {{"FName", title},
                                   {"FArtist", artist},
                                   {"FCategory", category},
                                   {"FPath", "\\" + title + ".WAV"},
                                   {"FTime", lengthMs}});
}

}  // namespace

TEST(JingleList, GroupsKeepTheirFullCountsUnderAFilterAndExactGroupsChooseJingles)
{
    PanelsTestStation station;
    // "ids" and "IDS" differ in letter case alone; they have to stay two groups although they sort
    // next to each other.
    AddJingle("ids", "Morning id", 5000, 400);
    AddJingle("IDS", "Evening id", 3000);
    AddJingle("Promo", "Promo long", 20000);
    TJingleList list;
    list.LoadGroups();
    ASSERT_EQ(list.Groups.size(), 3u);
    // Letter case apart the groups sort together.
    EXPECT_EQ(list.Groups[2].Name, "Promo");
    // The filter is compared in upper case, so it is given that way; it fits one of the three
    // jingles.
    list.Filter = "MORNING";
    list.LoadJingles("");
    ASSERT_EQ(list.Jingles.size(), 1u);
    EXPECT_TRUE(list.Filtered);
    // Two jingles are filtered out, yet each group still counts its one row, because counting does
    // not depend on the filter.
    for (const TFilterValue& group : list.Groups)
        EXPECT_EQ(group.Count, 1) << group.Name;
    // A fade-out below a second gives an abort of one second.
    EXPECT_FLOAT_EQ(list.Jingles[0].Mix.Abort, 1.0f);
    // Left in place, the filter would also drop "Evening id" from the next load.
    list.Filter.clear();
    // The group is matched with its exact case: "Morning id" of "ids" must not come along.
    list.LoadJingles("IDS");
    ASSERT_EQ(list.Jingles.size(), 1u);
    EXPECT_EQ(list.Jingles[0].Title.str(), "Evening id");
    // The shortest comes first: 3000 ms before 5000 and 20000.
    list.ByTime = true;
    list.LoadJingles("");
    EXPECT_EQ(list.Jingles[0].Title.str(), "Evening id");
    TAirBlockPtr block = list.Block(0);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->KindByte(), abJingle);
    EXPECT_EQ(block->Elements.front().Path.str(), station.Folder("Jingles") + "\\Evening id.WAV");
    // There are three jingles, so index 7 is out of range and gives an empty pointer.
    EXPECT_FALSE(list.Block(7));
}

TEST(BedList, AllGroupsListEveryBedAndAVanishedBedGivesNoBlock)
{
    PanelsTestStation station;
    // The beds go in as B, A, C, so the sorted lists below cannot come from the order of
    // insertion. Only the first pair names its type; the element type is deduced from it and the
    // other braces convert to it.
    for (const auto& [group, name] :
         {std::pair{"Soft", "Bed B"}, {"Hard", "Bed A"}, {"Soft", "Bed C"}})
        AddStationRow(kUnderlaysTable, {{"FGroup", std::string(group)},
                                        {"FName", std::string(name)},
                                        {"FPath", "\\" + std::string(name) + ".WAV"}});
    TBedList beds;
    beds.LoadGroups();
    EXPECT_EQ(beds.Groups, (std::vector<std::string>{"Hard", "Soft"}));
    beds.LoadBeds("");
    EXPECT_EQ(beds.Names, (std::vector<std::string>{"Bed A", "Bed B", "Bed C"}));
    beds.LoadBeds("Soft");
    EXPECT_EQ(beds.Names, (std::vector<std::string>{"Bed B", "Bed C"}));
    // With an empty caption the bed's own group, "Soft", becomes the second name; a caption that
    // is given replaces it, as the check further down shows.
    TAirBlockPtr block = TBedList::Block("Bed C", "");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->KindByte(), abUnderlay);
    EXPECT_EQ(block->SecondName.str(), "Soft");
    EXPECT_EQ(TBedList::Block("Bed C", "Подложка")->SecondName.str(), "Подложка");
    EXPECT_FALSE(TBedList::Block("Gone", ""));
    EXPECT_FALSE(TBedList::Block("", ""));
}

TEST(SongBrowser, TheTwoFieldsNeverMatchAndTheLastWraps)
{
    struct Case {
        int root, second, wantRoot, wantSecond;
    };
    // Equal codes move the second one on: 1 and 1 give 1 and 2, while 11 and 11 wrap it to 0. A
    // root of -1 is first mended to 0, which then meets the second field's 0 and pushes that to 1.
    // Different codes within range, 3 and 5, stay as they are.
    for (const Case& c :
         {Case{1, 1, 1, 2}, Case{11, 11, 11, 0}, Case{-1, 0, 0, 1}, Case{3, 5, 3, 5}}) {
        // CheckFieldCodes changes its arguments in place, so it gets copies of the constant case.
        int root = c.root, second = c.second;
        CheckFieldCodes(root, second);
        EXPECT_EQ(root, c.wantRoot);
        EXPECT_EQ(second, c.wantSecond);
    }
}

TEST(SongBrowser, ValuesNarrowTheSongsHiddenCategoriesNeverShowAndTheSongComesWithItsFolder)
{
    PanelsTestStation station;
    AddSong("Beta", "Ann", "Pop", 200000);
    AddSong("Alpha", "Ann", "Rock", 180000);
    AddSong("Gamma", "Bob", "Pop", 100000);
    AddSong("Secret", "Ann", "Hidden", 100000);
    // This row hides the category by its name. "Secret" is Ann's song too, so without the row it
    // would show up in the checks on her songs.
    AddStationRow(
        kUseStyleTable,
        {{"FType", int64_t(0)}, {"FName", std::string("Hidden")}, {"FHidden", int64_t(1)}});
    TSongBrowser browser;
    browser.Root = sfArtist;
    browser.Second = sfCategory;
    // The calls go from the wide choice to the narrow one: LoadRoot lists the artists, RootValue
    // picks one, LoadSecond lists that artist's categories, and LoadSongs reads the songs that are
    // left.
    browser.LoadRoot();
    ASSERT_EQ(browser.RootValues.size(), 2u);
    browser.RootValue = "Ann";
    browser.LoadSecond();
    ASSERT_EQ(browser.SecondValues.size(), 2u);  // Pop and Rock; the hidden one is not listed
    browser.LoadSongs();
    ASSERT_EQ(browser.Songs.size(), 2u);
    EXPECT_EQ(browser.Songs[0].Element.Title.str(), "Alpha");
    browser.SortMode = 1;
    browser.Sort();
    EXPECT_EQ(browser.Songs[0].Element.Title.str(), "Alpha");
    // "Gamma" is Bob's song, so the choice of Ann has to go before the filter can find it.
    browser.RootValue.clear();
    // Once the quotes are removed, the a and the m stand together, and "Gamma" is the one title
    // that contains them.
    browser.Filter = TSongBrowser::CleanFilter("\"a'm");
    browser.LoadSongs();
    ASSERT_EQ(browser.Songs.size(), 1u);
    EXPECT_EQ(browser.Songs[0].Element.Title.str(), "Gamma");
    EXPECT_TRUE(browser.Filtered);
    EXPECT_EQ(TSongBrowser::CleanFilter("\"'"), "");
    TAirBlockPtr block = browser.Block(0);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->KindByte(), abSong);
    EXPECT_EQ(block->Name.str(), "Gamma");
    EXPECT_EQ(block->SecondName.str(), "Bob");
    EXPECT_EQ(block->Elements.front().Path.str(), station.Folder("Music") + "\\Gamma.WAV");
}

TEST(VoiceTracks, AFileBecomesAVoiceTrackWithFixedMixAndOnlyPlayableFilesAreListed)
{
    PanelsTestStation station;
    station.Tone("Voice", "Morning news.mp3", 1.0);
    station.Tone("Voice", "b.wav", 1.0);
    // A folder whose name ends like a sound file must be left out, just as the text file is.
    std::filesystem::create_directories(station.Folder("Voice") + "/Sub.wav");
    std::ofstream(station.Folder("Voice") + "/notes.txt") << "x";
    // Starts as true, so the check below proves that a call without a filter resets it.
    bool filtered = true;
    // Plain byte order would put the capital M before the small b; the list ignores case.
    EXPECT_EQ(ListMediaFiles(station.Folder("Voice"), "", filtered),
              (std::vector<std::string>{"b.wav", "Morning news.mp3"}));
    EXPECT_FALSE(filtered);
    EXPECT_EQ(ListMediaFiles(station.Folder("Voice"), "NEWS", filtered),
              (std::vector<std::string>{"Morning news.mp3"}));
    EXPECT_TRUE(filtered);
    const TMediaFileRec voice =
        VoiceElement(station.Folder("Voice"), "Morning news.mp3", "Войстрек", 20, 12.5);
    EXPECT_EQ(voice.Title.str(), "Morning news");
    EXPECT_EQ(voice.Kind, etVoiceTrack);
    EXPECT_FLOAT_EQ(voice.Mix.FadeOut, 1.0f);
    EXPECT_FLOAT_EQ(voice.Mix.MixOut, 1.0f);
    EXPECT_EQ(voice.Mix.StartVolume, 80);
    EXPECT_EQ(voice.Mix.EndVolume, 80);
    EXPECT_TRUE(voice.Mix.NoAutoMix);
    EXPECT_EQ(voice.Mix.LinerMute, 20);
    // Without a file name the path stays empty instead of naming the folder.
    EXPECT_TRUE(VoiceElement(station.Folder("Voice"), "", "", 20, 0).Path.empty());
}

// A voice track between two songs on the on-air player: it starts at the first song's mix
// point, and the second song at the voice track's own mix point, one second before its end.
TEST(VoiceTracks, AVoiceTrackBetweenTwoSongsPlaysAtItsMixPoints)
{
    PanelsTestStation station;
    station.Tone("Music", "ONE.WAV", 3.0);
    station.Tone("Music", "TWO.WAV", 3.0);
    station.Tone("Voice", "TALK.WAV", 2.0);
    // The mix point is set by hand and auto-mix is off, so the start times can be worked out from
    // these numbers.
    const auto song = [&](const std::string& name) {
        TMediaFileRec element;
        element.Path = station.Folder("Music") + "/" + name;
        element.Title = name;
        element.Mix.Length = 3.0f;
        element.Mix.MixOut = 0.5f;
        element.Mix.StartVolume = element.Mix.EndVolume = 100;
        element.Mix.NoAutoMix = true;
        return element;
    };
    TZMPlayer& player = *StudioPlayers[AirPlayer];
    std::vector<std::pair<std::string, double>> starts;
    double now = 0;
    player.OnStartChannel = [&](TMediaFileRec& element) {
        starts.emplace_back(element.Title.str(), now);
    };
    TMediaFileRec one = song("ONE.WAV");
    TMediaFileRec voice = VoiceElement(station.Folder("Voice"), "TALK.WAV", "Войстрек", 20, 2.0);
    TMediaFileRec two = song("TWO.WAV");
    ASSERT_TRUE(player.AddAndPlay(one));
    ASSERT_TRUE(player.AddChannel(voice));
    ASSERT_TRUE(player.AddChannel(two));
    // 600 steps of 0.01 make six seconds, enough for the last start at about 3.5. The clock is set
    // before each step, so a start within the step is recorded with that step's time.
    for (int i = 0; i < 600; ++i) {
        now = i * 0.01;
        station.Run(0.01);
    }
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[1].first, "TALK");
    // The first song is 3.0 long and mixes out 0.5 before its end: 2.5. The voice track is 2.0
    // long and mixes out 1.0 before its end: 1.0.
    EXPECT_NEAR(starts[1].second - starts[0].second, 2.5, 0.15);
    EXPECT_NEAR(starts[2].second - starts[1].second, 1.0, 0.15);
}
