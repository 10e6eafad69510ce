/*
 * Follows a file on its way to an on-air block: its kind by folder, its mix style, its element
 * from the base or the tags, and the block itself, then the same through the guide panel. The
 * panel tests set StudioSettings before Init and put the values back at the end, because those
 * settings outlive a single test.
 */
#include "studio/panels/GuideFiles.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QTableWidget>

#include "studio/panels/Fr_Guide.h"
#include "studio/panels/PanelsTestStation.h"
#include "studio/shell/StudioSettings.h"

TEST(GuideFiles, TheKindComesFromTheFirstMediaFolderHoldingTheFile)
{
    PanelsTestStation station;
    // Set by hand so that the voice-track case has a folder to match.
    StudioSettings.VoiceTracks = station.Folder("Voice");
    const struct {
        std::string path;
        uint16_t kind;
    } cases[] = {
        {station.Folder("Music") + "/a.mp3", etMusic},
        {station.Folder("Jingles") + "/sub/b.wav", etJingle},
        {station.Folder("Voice") + "/c.wav", etVoiceTrack},
        {station.Folder("Effect") + "/d.wav", etEffect},
        {station.Folder("PlayBack") + "/e.wav", etUnderlay},
        {"/elsewhere/f.wav", etOutsideFolders},
    };
    // The jingle lies one folder deeper, which still matches because only the start of the path is
    // compared.
    for (const auto& c : cases)
        EXPECT_EQ(GuideFileKind(c.path), c.kind) << c.path;
}

TEST(GuideFiles, MixStylesGiveTheirFadesAndKeepTheLength)
{
    const struct {
        int mode;
        bool noAutoMix;
        int start, end;
        float fadeIn, mixOut;
    } cases[] = {{-1, false, 100, 100, 0, 0.1f},
                 {0, true, 100, 100, 0, 0.1f},
                 {1, true, 100, 100, 0, 1.0f},
                 {2, true, 80, 50, 0.5f, 2.0f},
                 {3, true, 50, 50, 1.0f, 4.0f}};
    for (const auto& c : cases) {
        TMixParams mix;
        mix.Length = 42;
        // No style has a FadeOut of 9 or a Start of 3, so both must come back as zero while the
        // length of 42 survives.
        mix.FadeOut = 9;
        mix.Start = 3;
        FillGuideFaders(mix, c.mode);
        EXPECT_EQ(mix.NoAutoMix, c.noAutoMix) << c.mode;
        EXPECT_EQ(mix.StartVolume, c.start) << c.mode;
        EXPECT_EQ(mix.EndVolume, c.end) << c.mode;
        EXPECT_FLOAT_EQ(mix.FadeIn, c.fadeIn) << c.mode;
        EXPECT_FLOAT_EQ(mix.MixOut, c.mixOut) << c.mode;
        EXPECT_FLOAT_EQ(mix.Length, 42) << c.mode;
        EXPECT_FLOAT_EQ(mix.FadeOut, 0) << c.mode;
        EXPECT_FLOAT_EQ(mix.Start, 0) << c.mode;
    }
}

TEST(GuideFiles, AKnownSongComesFromTheBaseAndOtherFilesFromTheirNames)
{
    PanelsTestStation station;
    station.Tone("Music", "ALPHA.WAV", 2);
    // The stored path starts with a backslash, the form the lookup builds from the file's path
    // under the music folder.
    AddStationRow(kBaseSongTable, {{"FName", std::string("Alpha")},
                                   {"FArtist", std::string("Ann")},
                                   {"FPath", std::string("\\ALPHA.WAV")}});
    const TMediaFileRec song = GuideElement(station.Folder("Music") + "/ALPHA.WAV", 2, 2.0);
    // "Alpha" can only come from the base row; the file name would have given "ALPHA".
    EXPECT_EQ(song.Title.str(), "Alpha");
    EXPECT_EQ(song.Artist.str(), "Ann");
    EXPECT_EQ(song.Kind, etMusic);
    // Volume 80 belongs to style 2, so a song from the base takes the chosen mix as well.
    EXPECT_EQ(song.Mix.StartVolume, 80);
    EXPECT_FLOAT_EQ(song.Mix.Length, 2);

    station.Tone("Elsewhere", "BEEP.WAV", 1);
    const TMediaFileRec other = GuideElement(station.Folder("Elsewhere") + "/BEEP.WAV", -1, 1.0);
    // The title falls back to the file name without its extension, and the artist to the fixed
    // placeholder.
    EXPECT_EQ(other.Title.str(), "BEEP");
    EXPECT_EQ(other.Artist.str(), "-?UNKNOWN?-");
    EXPECT_EQ(other.Category.str(), "-?Guide?-");
    EXPECT_EQ(other.Kind, etOutsideFolders);
    EXPECT_TRUE(GuideElement("", 0, 0).Path.empty());
}

TEST(GuideFiles, AFileOutsideTheFoldersAsksItsKindAndCancellingGivesNoBlock)
{
    TMediaFileRec element;
    element.Path = "/elsewhere/x.wav";
    element.Title = "x";
    element.Kind = etOutsideFolders;
    element.Mix.Length = 5;
    // The callback declines, as when the presenter cancels.
    EXPECT_FALSE(GuideBlock(element, [](uint16_t&) { return false; }));
    // The answer comes back through the reference: etJingle written here turns into an abJingle
    // block.
    TAirBlockPtr jingle = GuideBlock(element, [](uint16_t& kind) {
        kind = etJingle;
        return true;
    });
    ASSERT_TRUE(jingle);
    EXPECT_EQ(jingle->KindByte(), abJingle);
    element.Kind = etMusic;
    // An empty callback will do, since a kind other than etOutsideFolders is not asked for.
    TAirBlockPtr song = GuideBlock(element, {});
    ASSERT_TRUE(song);
    EXPECT_EQ(song->KindByte(), abSong);
    element.Mix.Length = 0;
    EXPECT_FALSE(GuideBlock(element, {}));
}

TEST(GuidePanel, AChosenFileBecomesTheElementTheHourPlaylistTakes)
{
    PanelsTestStation station;
    station.Tone("Music", "ALPHA.WAV", 2);
    station.Tone("Music", "BETA.WAV", 1);
    StudioSettings.DirGuide = station.Folder("Music");
    // Style 3 starts at volume 50, which the element below must show.
    StudioSettings.GuideMix = 3;
    TFrGuide guide;
    guide.Init();
    guide.Run();
    ASSERT_EQ(guide.SGFiles->rowCount(), 2);
    // No file is chosen yet, so there is nothing to hand over.
    EXPECT_FALSE(guide._GetToPlayList());
    // Moving the current cell is enough for the panel to build the element; row 1 is BETA.WAV.
    guide.SGFiles->setCurrentCell(1, 0);
    EXPECT_EQ(guide.Element.Title.str(), "BETA");
    // The length is measured from the decoded file, hence the small tolerance.
    EXPECT_NEAR(guide.Element.Mix.Length, 1, 0.05);
    EXPECT_EQ(guide.Element.Mix.StartVolume, 50);
    TAirBlockPtr block = guide._GetToPlayList();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->KindByte(), abSong);
    guide.Bye();
    StudioSettings.DirGuide.clear();
    StudioSettings.GuideMix = -1;
}

TEST(GuidePanel, InThePanelColumnTheThreeFileColumnsFitWithoutAScrollBar)
{
    PanelsTestStation station;
    // A long name presses on the other two columns, which must still keep some width.
    station.Tone("Music", "A_RATHER_LONG_FILE_NAME.WAV", 1);
    StudioSettings.DirGuide = station.Folder("Music");
    TFrGuide guide;
    guide.Init();
    guide.Run();
    // The length and date arrive from the loader: the columns fit them as well.
    // However late a loaded machine runs the loader (half a minute only ends a hang).
    for (int i = 0; i < 3000 && !guide.ShowLoadedInfo(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Waits for the date text to be there, because the column widths depend on the texts they
    // hold.
    ASSERT_EQ(guide.SGFiles->item(0, 2)->text().size(), 16);
    guide.resize(256, 400);
    guide.show();
    // The new size reaches the grid through events, so the viewport is measured only after they
    // have run.
    QCoreApplication::processEvents();
    const int viewport = guide.SGFiles->viewport()->width();
    ASSERT_GT(viewport, 0);
    EXPECT_EQ(guide.SGFiles->columnWidth(0) + guide.SGFiles->columnWidth(1) +
                  guide.SGFiles->columnWidth(2),
              viewport);
    EXPECT_GT(guide.SGFiles->columnWidth(1), 0);
    EXPECT_GT(guide.SGFiles->columnWidth(2), 0);
    EXPECT_FALSE(guide.SGFiles->horizontalScrollBar()->isVisible());
    guide.Bye();
    StudioSettings.DirGuide.clear();
}
