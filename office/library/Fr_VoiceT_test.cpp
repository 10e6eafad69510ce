/*
 * Checks how the filter picks voice files and how a file becomes a playlist element, using files
 * in a test station's home folder.
 */
#include "office/library/Fr_VoiceT.h"

#include <gtest/gtest.h>

#include <fstream>

#include "office/library/LibraryTestStation.h"

namespace fs = std::filesystem;

namespace {

TEST(VoiceFiles, ListsPlayableFilesByTheFilter)
{
    LibraryTestStation station;
    const fs::path folder = station.home.path() / "Voice";
    // Neither this subfolder nor the text file below may appear in a result, and neither may set
    // Hidden.
    fs::create_directories(folder / "Sub");
    // One byte of content is enough, because the listing looks at names and extensions and does
    // not open the files.
    for (const char* name : {"b-intro.wav", "A-news.MP3", "c-news.ogg"})
        std::ofstream(folder / name) << "x";
    std::ofstream(folder / "notes.txt") << "x";
    struct Case {
        std::string filter;
        std::vector<std::string> names;
        bool hidden;
    };
    // "A-news" sorts before "b-intro" with letter case ignored. The filters are in capitals
    // because ListVoiceFiles converts just the file names.
    for (const Case& c :
         {Case{"", {"A-news.MP3", "b-intro.wav", "c-news.ogg"}, false},
          Case{"NEWS", {"A-news.MP3", "c-news.ogg"}, true}, Case{"NOTHING", {}, true}}) {
        const TVoiceFiles files = ListVoiceFiles(folder.string(), c.filter);
        EXPECT_EQ(files.Names, c.names) << c.filter;
        EXPECT_EQ(files.Hidden, c.hidden) << c.filter;
    }
}

TEST(VoiceFiles, TheElementForAPlaylist)
{
    LibraryTestStation station;
    OfficeSettings.MuffleVoice = 35;
    const fs::path file = station.Tone("Voice/Hello.wav", 1.5);
    const TMediaFileRec prepared = PrepareVoiceElement(file.string());
    EXPECT_EQ(prepared.Title.str(), "Hello");
    EXPECT_EQ(prepared.Artist.str(), "VoiceTrack");
    EXPECT_EQ(prepared.Kind, etVoiceTrack);
    EXPECT_NEAR(prepared.Mix.Length, 1.5, 0.01);
    EXPECT_FLOAT_EQ(prepared.Mix.FadeIn, 0.1f);
    EXPECT_FLOAT_EQ(prepared.Mix.FadeOut, 0.5f);
    const TMediaFileRec element = VoiceForPlaylist(prepared);
    // 35 is the MuffleVoice setting from above, taken over when the element is made for the
    // playlist.
    EXPECT_EQ(element.Mix.LinerMute, 35);
    EXPECT_NEAR(element.Mix.Length, 1.5, 0.01) << "the default mix keeps the length";
    // A file that went away gives an element with nothing but its kind and mix.
    const TMediaFileRec gone =
        VoiceForPlaylist(PrepareVoiceElement((station.home.path() / "gone.wav").string()));
    EXPECT_TRUE(gone.Path.empty());
    EXPECT_EQ(gone.Kind, etVoiceTrack);
    EXPECT_EQ(gone.Mix.LinerMute, 35);
}

}  // namespace
