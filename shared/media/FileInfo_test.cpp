/*
 * Exercises saving and loading of the side-car against real files in a temporary folder. The
 * fixture lays out one audio file and supplies a filled song card. The tests save that card and
 * look at the raw ini keys, or write a side-car by hand, and then load it into a card and compare
 * the fields.
 */
#include "shared/media/FileInfo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "platform/testing/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class FileInfoTest : public ::testing::Test {
protected:
    FileInfoTest()
    {
        // The cache does not belong to a fixture object, so it is emptied before a test lays out
        // its own files.
        ClearStoredPathCache();
        fs::create_directories(folder.path() / "Rock");
        folder.write("Rock/song one.mp3", "audio");
    }

    // The path differs from the name on disk in letter case and separators, so using this card
    // also exercises the file lookup. The fractions chosen are exact in binary and survive scaling
    // to whole numbers.
    TSongCard Song()
    {
        TSongCard card;
        TMediaFileRec& e = card.Element;
        e.Path = "\\ROCK\\SONG ONE.MP3";
        e.Title = "Песня";
        e.Artist = "Исполнитель";
        e.Category = "Хиты";
        e.Style = "Поп";
        e.Mood = "Весёлое";
        e.Language = "Русский";
        card.MusicAuthor = "Композитор";
        card.DayPart = "Утро";
        TMixParams& m = e.Mix;
        m.Length = 200.5f;
        m.Start = 0.25f;
        m.FadeIn = 1.5f;
        m.MixOut = 3.0f;
        m.FadeOut = 2.0f;
        m.Intro = 10.0f;
        m.StartVolume = 80;
        m.EndVolume = 100;
        m.Amplification = -3.25f;
        m.NoAutoMix = false;
        return card;
    }

    fs::path SideCar() const { return folder.path() / "Rock/song one.mp3_zmfi"; }

    TempFolder folder;
};

TEST_F(FileInfoTest, SongCardRoundTripUnderTheNameTheDiskSpells)
{
    const TSongCard card = Song();
    ASSERT_TRUE(SaveSongFileInfo(folder.path().string(), card));
    ASSERT_TRUE(fs::exists(SideCar()));  // the upper-case path found the lower-case file

    TIniFile ini(SideCar());
    // Times are kept as whole milliseconds: 200.5 s becomes 200500.
    EXPECT_EQ(ini.ReadInteger("Audio", "msDuration", 0), 200500);
    // Song() sets neither of these two times, and a value left at its default must leave no key
    // behind.
    EXPECT_FALSE(ini.ValueExists("Audio", "msLedge"));
    EXPECT_FALSE(ini.ValueExists("Audio", "msOutro"));
    // Amplification is kept in hundredths: -3.25 becomes -325.
    EXPECT_EQ(ini.ReadInteger("Audio", "Amplif", 0), -325);
    EXPECT_FALSE(ini.ValueExists("FileInfo", "Sex"));

    TSongCard back;
    // Loading needs the path to find the side-car; the other fields stay at their defaults, so
    // what is compared below must come from the file.
    back.Element.Path = card.Element.Path;
    ASSERT_TRUE(LoadSongFileInfo(folder.path().string(), back));
    EXPECT_EQ(back.Element.Title, "Песня");
    EXPECT_EQ(back.Element.Artist, "Исполнитель");
    EXPECT_EQ(back.Element.Category, "Хиты");
    EXPECT_EQ(back.Element.Mood, "Весёлое");
    EXPECT_EQ(back.MusicAuthor, "Композитор");
    EXPECT_EQ(back.DayPart, "Утро");
    EXPECT_FLOAT_EQ(back.Element.Mix.Length, 200.5f);
    EXPECT_FLOAT_EQ(back.Element.Mix.Start, 0.25f);
    EXPECT_FLOAT_EQ(back.Element.Mix.Intro, 10.0f);
    EXPECT_FLOAT_EQ(back.Element.Mix.Amplification, -3.25f);
    EXPECT_EQ(back.Element.Mix.StartVolume, 80);
    EXPECT_FALSE(back.Element.Mix.NoAutoMix);
}

TEST_F(FileInfoTest, DefaultsOfMissingKeysAndRemovedKeys)
{
    TSongCard card = Song();
    card.Element.Artist.clear();
    // An asterisk stands for an absent day part: saving writes no key for it, and loading without
    // the key gives it back.
    card.DayPart = "*";
    ASSERT_TRUE(SaveSongFileInfo(folder.path().string(), card));
    TIniFile ini(SideCar());
    EXPECT_FALSE(ini.ValueExists("FileInfo", "Artist"));
    EXPECT_FALSE(ini.ValueExists("FileInfo", "DayPart"));

    folder.write("Rock/song one.mp3_zmfi", "[FileInfo]\nStyle=Рок\n");
    // The card starts out filled, so the checks show that missing keys overwrite old values with
    // defaults instead of leaving them.
    TSongCard back = Song();
    ASSERT_TRUE(LoadSongFileInfo(folder.path().string(), back));
    EXPECT_EQ(back.Element.Title, "-");
    EXPECT_EQ(back.Element.Artist, "");
    EXPECT_EQ(back.Element.Category, "Default");
    EXPECT_EQ(back.DayPart, "*");
    EXPECT_TRUE(back.Element.Mix.NoAutoMix);
    EXPECT_FLOAT_EQ(back.Element.Mix.Length, 0);

    // An element side-car read as an element ignores the song keys.
    TMediaFileRec element;
    element.Path = card.Element.Path;
    ASSERT_TRUE(LoadFileInfo(folder.path().string(), element));
    EXPECT_EQ(element.Style, "");
}

TEST_F(FileInfoTest, GarbageMissingFilesAndOverlongTexts)
{
    // An unclosed section, a number that is no number and a line without a key must not stop the
    // good section after them from being read.
    static constexpr char garbage[] = "\x01\xFF\xFE garbage\n[Audio\nmsDuration=abc\n=\n";
    folder.write("Rock/song one.mp3_zmfi", std::string(garbage, sizeof garbage - 1) + "[FileInfo]\nTitle=" +
                                             std::string(100, 'x') + "\n");
    TSongCard card = Song();
    ASSERT_TRUE(LoadSongFileInfo(folder.path().string(), card));
    // The 100 letters are cut to the field's 64 characters, which are one byte each here.
    EXPECT_EQ(card.Element.Title.view().size(), 64u);
    EXPECT_FLOAT_EQ(card.Element.Mix.Length, 0);

    TSongCard missing = Song();
    missing.Element.Path = "\\ROCK\\NONE.MP3";
    EXPECT_FALSE(SaveSongFileInfo(folder.path().string(), missing));
    EXPECT_FALSE(LoadSongFileInfo(folder.path().string(), missing));
    // A load that finds no side-car leaves the record as it was.
    EXPECT_EQ(missing.Element.Title, "Песня");

    TSongCard loud = Song();
    // The same card saves with its usual amplification, so the refusal comes from this value
    // alone.
    loud.Element.Mix.Amplification = 400.0f;
    EXPECT_FALSE(SaveSongFileInfo(folder.path().string(), loud));
}

} // namespace
