/*
 * Checks the explorer's path functions, its element preparation and the widget against real files
 * and tables in a temporary station. The fixture lays out one folder per media kind, two base
 * songs and a third file without a row, which give the three base states. The first tests call the
 * free functions directly, passing the chosen file through the global GuideSelectedFile. The later
 * ones drive the widget by setting rows and calling Tick by hand, since no timer runs here.
 */
#include "office/library/FR_Guide.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "office/library/LibraryTestStation.h"
#include "platform/ui/Grids.h"
#include "shared/ZMFolder.h"
#include "shared/media/ID3v2.h"
#include "shared/media/MediaTags.h"
#include "shared/media/SongCard.h"
#include "shared/station/StationTables.h"

namespace fs = std::filesystem;

namespace {

using S = LibraryTestStation;

// Rock holds a.wav (in the base), b.wav (in it, automatic mixing off), c.wav (no row) and a text
// file that must not be listed.
class ExplorerTest : public ::testing::Test {
protected:
    ExplorerTest()
    {
        // Of the element tables only the jingle one is created here, so the tests prepare no
        // effects or underlays.
        CreateJingles();
        for (auto [setting, name] : {std::pair{&OfficeSettings.Jingles, "Jingles"}, std::pair{&OfficeSettings.VoiceTracks, "Voice"},
                                     std::pair{&OfficeSettings.Effect, "Effects"}, std::pair{&OfficeSettings.PlayBack, "Beds"}}) {
            fs::create_directories(station.home.path() / name);
            *setting = (station.home.path() / name).string();
        }
        // The paths are stored in the key form, upper-cased with backslashes, while the files on
        // disk are in lower case; finding them proves the conversion.
        TSongCard song;
        song.Element.Path = "\\ROCK\\A.WAV";
        song.Element.Title = "Песня А";
        song.Element.Artist = "Группа";
        song.Element.Mix.Length = 1;
        WriteSongRecord(song, false, LibraryTable(kBaseSongTable));
        song.Element.Path = "\\ROCK\\B.WAV";
        song.Element.Mix.NoAutoMix = true;
        WriteSongRecord(song, false, LibraryTable(kBaseSongTable));
        // Names given to Tone are relative to the music folder, which is why other tests reach
        // sibling folders through "../".
        for (const char* name : {"Rock/a.wav", "Rock/b.wav", "Rock/c.wav"})
            station.Tone(name);
        std::ofstream(station.music / "Rock" / "notes.txt") << "x";
    }
    ~ExplorerTest() override
    {
        // The globals outlive the fixture, so a choice left behind would leak into the next test.
        GuideSelectedFile.clear();
        GuideSelectedItem = TMediaFileRec{};
    }
    void CreateJingles() { CreateTable(LibraryTable(kJinglesTable), kJinglesTable); }
    std::string Under(const std::string& relative) const { return (station.home.path() / relative).string(); }

    LibraryTestStation station;
};

TEST_F(ExplorerTest, FilesAreKindedByTheirMediaFolder)
{
    struct Case {
        std::string file;
        int kind;
        std::string relative;  // below the music folder
    };
    // Paths are compared as text, so the files outside Rock need not exist. The second case
    // differs only in letter case and must give the same kind and key.
    for (const Case& c : {Case{"Music/Rock/a.wav", 0, "\\ROCK\\A.WAV"}, Case{"music/rock/A.wav", 0, "\\ROCK\\A.WAV"},
                          Case{"Jingles/j.wav", 5, ""}, Case{"Voice/v.wav", 3, ""}, Case{"Effects/e.wav", 6, ""},
                          Case{"Beds/b.wav", 7, ""}, Case{"Other/o.wav", 32, ""}}) {
        EXPECT_EQ(GuideFileKind(Under(c.file)), c.kind) << c.file;
        EXPECT_EQ(GuideRelativePath(Under(c.file), OfficeSettings.Music), c.relative) << c.file;
    }
}

TEST_F(ExplorerTest, PlayableFilesAreListedWithTheirBaseState)
{
    // FolderOnDisk supplies the closing separator that the state lookup needs to join folder and
    // name.
    const std::string rock = FolderOnDisk((station.music / "Rock").string());
    TGuideListing listing = ListGuideFiles(rock, "");
    ASSERT_EQ(listing.Files.size(), 3u);
    EXPECT_TRUE(LoadGuideBaseStates(rock, listing.Files));
    // Sorting by name fixes the order, so indexes 0, 1 and 2 are a, b and c.
    EXPECT_EQ(listing.Files[0].State, 1);
    EXPECT_EQ(listing.Files[1].State, 2);
    EXPECT_EQ(listing.Files[2].State, 0);

    // The filter is passed in upper case, as the function expects. "B.WAV" contains "B."; the
    // other two names do not, which sets Filtered.
    listing = ListGuideFiles(rock, "B.");
    ASSERT_EQ(listing.Files.size(), 1u);
    EXPECT_TRUE(listing.Filtered);
    // Outside the music folder no states are looked up.
    EXPECT_FALSE(LoadGuideBaseStates(FolderOnDisk(Under("Jingles")), listing.Files));
    // A folder that does not exist must report an error and not pass for an empty one.
    listing = ListGuideFiles(Under("Gone/"), "");
    EXPECT_FALSE(listing.Error.empty());
}

TEST_F(ExplorerTest, TheChosenFileBecomesAnElement)
{
    // A song of the base takes its card.
    GuideSelectedFile = (station.music / "Rock" / "a.wav").string();
    TMediaFileRec item;
    GuidePrepareFileItem(item);
    EXPECT_EQ(item.Title.str(), "Песня А");
    EXPECT_EQ(item.Kind, etMusic);

    // A jingle of the table takes its row; one not in the table its tags and the explorer's texts.
    station.Tone("../Jingles/in.wav", 1.0);
    station.Tone("../Jingles/out.wav", 1.0);
    // FTime is 0, so the length has to come from the one-second tone. The stored 2000 is expected
    // back as 2 seconds, and the fade of 500, half a second, raises Abort to its minimum of 1.
    S::Exec("INSERT INTO " + S::Table(kJinglesTable) +
            " (FPath, FName, FGroup, FMixOut, FFadeOutLen, FTime) VALUES (\"\\IN.WAV\", \"Позывной\", \"Утро\", 2000, 500, 0)");
    GuideSelectedFile = Under("Jingles/in.wav");
    GuidePrepareFileItem(item);
    EXPECT_EQ(item.Title.str(), "Позывной");
    EXPECT_EQ(item.Category.str(), "Утро");
    // The table row supplies no artist, so the kind's caption remains.
    EXPECT_EQ(item.Artist.str(), "Джингл");
    EXPECT_FLOAT_EQ(item.Mix.MixOut, 2.0f);
    EXPECT_FLOAT_EQ(item.Mix.Abort, 1.0f);
    EXPECT_NEAR(item.Mix.Length, 1.0, 0.01);
    // No row exists for this file; its title falls back to the file name and the category to the
    // explorer's text.
    GuideSelectedFile = Under("Jingles/out.wav");
    GuidePrepareFileItem(item);
    EXPECT_EQ(item.Title.str(), "out");
    EXPECT_EQ(item.Category.str(), "-?Проводник?-");
    EXPECT_EQ(item.Kind, etJingle);

    // A voice track without tags keeps the kind's name as its artist.
    station.Tone("../Voice/v.wav", 1.0);
    GuideSelectedFile = Under("Voice/v.wav");
    GuidePrepareFileItem(item);
    // The caption survives because no tag was read to replace it.
    EXPECT_EQ(item.Artist.str(), "VoiceTrack");

    // A file without a playable length cannot be chosen.
    std::ofstream(Under("Voice/broken.wav")) << "not audio";
    GuideSelectedFile = Under("Voice/broken.wav");
    GuidePrepareFileItem(item);
    // Both the global path and the item must be emptied, as callers test the path to learn of the
    // failure.
    EXPECT_TRUE(GuideSelectedFile.empty());
    EXPECT_TRUE(item.Path.view().empty());
}

TEST_F(ExplorerTest, FilesInNoBaseTakeTheirTagsAndTheExplorersTexts)
{
    // A tone under a folder of no base, with an ID3v2 tag of the given texts (none: no tag).
    auto file = [&](const std::string& name, const char* title, const char* artist, const char* genre) {
        station.Tone("../Other/" + name, 1.0);
        const std::string path = Under("Other/" + name);
        if (title) {
            TID3v2 tag;
            tag.SetTitle(title);
            tag.SetArtist(artist);
            tag.SetGenre(genre);
            EXPECT_TRUE(tag.SaveToFile(path));
        }
        return path;
    };
    // Seventy letters of two bytes each make 140 bytes; the title is expected back cut to 64
    // letters, 128 bytes.
    std::string longTitle;
    for (int i = 0; i < 70; ++i)
        longTitle += "Я";
    struct Case {
        std::string path;
        std::string title, artist, style;
    };
    // An empty genre in an existing tag yields the unknown text, which must come from the tag
    // reader, because the preparation itself would put the explorer's text there. The untagged
    // file shows that second case. The leading space before the first artist checks trimming.
    const Case cases[] = {
        {file("tagged.mp3", longTitle.c_str(), " Кино", "Рок"), longTitle.substr(0, 64 * 2), "Кино", "Рок"},
        {file("blank.mp3", "Песня", "", ""), "Песня", "-?UNKNOWN?-", "-?UNKNOWN?-"},
        {file("untitled.mp3", "", "Кино", ""), "untitled", "Кино", "-?UNKNOWN?-"},
        {file("plain.wav", nullptr, nullptr, nullptr), "plain", "-?UNKNOWN?-", "-?Проводник?-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The chosen path is set anew for each case, since preparation reads it from the global.
        GuideSelectedFile = c.path;
        TMediaFileRec item;
        GuidePrepareFileItem(item);
        EXPECT_EQ(item.Title.str(), c.title);
        EXPECT_EQ(item.Artist.str(), c.artist);
        EXPECT_EQ(item.Style.str(), c.style);
        for (const auto* text : {&item.Category, &item.Mood})
            EXPECT_EQ(text->str(), "-?Проводник?-");
        for (const auto* text : {&item.Sex, &item.Language})
            EXPECT_EQ(text->str(), "-?Проводник?-");
        EXPECT_EQ(item.Kind, etOutsideFolders);
        EXPECT_EQ(item.Path.str(), c.path);
        EXPECT_NEAR(item.Mix.Length, 1.0, 0.1);
    }

    // The frame's own reader and the details shown for a tagged file.
    ID3TAGs tags;
    EXPECT_TRUE(TFrGuide::ZMReadTag(cases[0].path, tags));
    EXPECT_EQ(tags.Artist, "Кино");
    EXPECT_FALSE(TFrGuide::ZMReadTag(cases[3].path, tags));
    TFrGuide frame;
    frame.Init();
    frame.Folders()->SelectPath(Under("Other"));
    // Sorted by name the folder holds blank, plain, tagged and untitled, so the tagged file is in
    // row 3 under the header.
    ASSERT_EQ(frame.SGFiles->Cells(0, 3), "tagged.mp3");
    frame.SGFiles->SetRow(3);
    // Changing the row only notes the file; this tick reads it and fills the labels.
    frame.Tick();
    EXPECT_EQ(frame.LBFile->text().toStdString(), "Файл: " + cases[0].path);
    EXPECT_EQ(frame.LBArtist->text().toStdString(), "Исполнитель: Кино");
    EXPECT_EQ(frame.LbGenre->text().toStdString(), "Стиль: Рок");
    // A search limited to position 0 tests how the text begins and leaves its ending open.
    EXPECT_EQ(frame.LbTime->text().toStdString().rfind("Время: 00:00:01", 0), 0u);
    frame.Bye();
}

TEST_F(ExplorerTest, TheFrameBrowsesFoldersAndAddsOnlyMusicFiles)
{
    TFrGuide frame;
    frame.resize(800, 500);
    frame.Init();
    EXPECT_EQ(frame.Folders()->CurrentPath(), FolderOnDisk(OfficeSettings.Music));
    frame.Folders()->SelectPath((station.music / "Rock").string());
    EXPECT_EQ(frame.SGFiles->Cells(0, 0), "Имя файла");
    EXPECT_EQ(frame.SGFiles->Cells(0, 1), "a.wav");
    // Three playable files and the header row.
    EXPECT_EQ(frame.SGFiles->RowCount(), 4);
    EXPECT_TRUE(frame.SBAddBase->isEnabled());

    // Choosing a row prepares its element on the next tick.
    frame.SGFiles->SetRow(3);
    frame.Tick();
    // The file has no base row and no tag, so its name serves as the title.
    EXPECT_EQ(frame.LBName->text().toStdString(), "Наименование: c");

    // The filter reloads after its countdown and turns yellow when it hides files.
    frame.EFilter->setText("a.");
    // Fourteen ticks would still show the old list; the fifteenth reloads it. Only a.wav passes,
    // leaving the header and one row.
    for (int tick = 0; tick < 15; ++tick)
        frame.Tick();
    EXPECT_EQ(frame.SGFiles->RowCount(), 2);
    EXPECT_NE(frame.EFilter->styleSheet().indexOf("yellow"), -1);
    // Without clearing, the filter would carry over to the next folder and hide j.wav there.
    frame.EFilter->clear();
    for (int tick = 0; tick < 15; ++tick)
        frame.Tick();

    // Outside the music folder a file cannot be added.
    station.Tone("../Jingles/j.wav", 1.0);
    frame.Folders()->SelectPath(Under("Jingles"));
    EXPECT_FALSE(frame.SBAddBase->isEnabled());
    frame.SGFiles->SetRow(1);
    frame.Tick();
    // Called directly, since the button is disabled; the method must refuse by itself. The file
    // exists, so the refusal is about its folder and not about a missing file.
    frame.SBAddBaseClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text.rfind("Добавлять в базу возможно только песни", 0), 0u);

    // A folder that has gone says so.
    fs::remove_all(Under("Jingles"));
    // The tree still points at the deleted folder, so reading it again must fail and show the
    // reason.
    frame.ShowFiles();
    EXPECT_EQ(frame.LabDir->text().toStdString().rfind("Папка не читается", 0), 0u);
    frame.Bye();
}

}  // namespace
