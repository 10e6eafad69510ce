/*
 * Drives the adding of audio files on real files in a test music folder and a real song table:
 * first the listing and preparing functions alone, then the window that chains them. Paths travel
 * in upper-cased stored form, while titles and artists are expected in the spelling on disk.
 * Default fades come from a replaceable source shared by the whole process, so the cases that set
 * it also take it away again. Dialogs are answered from a queue, which must be filled before the
 * click that opens them.
 */
#include "office/library/AddGroups.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "office/library/LibraryTestStation.h"
#include "office/library/SongDefaultMix.h"
#include "office/library/SongEdStyle.h"
#include "office/shell/OfficeLockWaitInForce.h"
#include "platform/db/sql/Table.h"
#include "platform/testing/LockingChild.h"
#include "shared/media/MediaFileRec.h"

namespace fs = std::filesystem;

namespace {

using S = LibraryTestStation;

// GoogleTest builds a new fixture for each case, so the files one case adds or rewrites do not
// reach the next. The set mixes playable tones with files that have to be left out at different
// stages.
class AddGroupsTest : public ::testing::Test {
protected:
    AddGroupsTest()
    {
        station.Tone("Rock/Кино - Кукушка.mp3");
        station.Tone("Rock/sub/ДДТ - Осень.wav");
        // A playable file whose leading dot alone must keep it out of the listing.
        station.Tone("Rock/sub/.hidden.mp3");
        station.home.write("Music/Rock/readme.txt", "not audio");
        station.home.write("Music/Rock/empty.mp3", "");
        // 3000 bytes of one value: long enough to pass as not empty, yet without recognisable
        // audio, so preparing it fails for another reason than empty.mp3 does.
        station.home.write("Music/Rock/broken.mp3", std::string(3000, '\x55'));
        station.Tone("Pop/Песня_с_подчёркиванием~12.mp3");
    }
    LibraryTestStation station;
};

TEST_F(AddGroupsTest, ListingWithAndWithoutSubfoldersAndDroppingWhatTheBaseHas)
{
    const std::string rock = (station.music / "Rock").string();
    // The listing does not judge content: the empty and the broken file are in it, and only
    // PrepareSongFile turns them away. The text file is left out here already.
    EXPECT_EQ(ListMediaFiles(OfficeSettings.Music, rock, false),
              (std::vector<std::string>{"\\ROCK\\BROKEN.MP3", "\\ROCK\\EMPTY.MP3", "\\ROCK\\КИНО - КУКУШКА.MP3"}));
    std::vector<std::string> all = ListMediaFiles(OfficeSettings.Music, rock, true);
    // The three files of Rock plus the WAV in sub; .hidden.mp3 would make it five.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_NE(std::find(all.begin(), all.end(), "\\ROCK\\SUB\\ДДТ - ОСЕНЬ.WAV"), all.end());

    // The base holds one of them in another letter case.
    S::InsertPath(kBaseSongTable, "\\Rock\\кино - кукушка.mp3");
    DropPathsInBase(all, LibraryTable(kBaseSongTable));
    EXPECT_EQ(all, (std::vector<std::string>{"\\ROCK\\BROKEN.MP3", "\\ROCK\\EMPTY.MP3", "\\ROCK\\SUB\\ДДТ - ОСЕНЬ.WAV"}));
}

TEST_F(AddGroupsTest, PreparingFilesFromTagsNamesAndSideCars)
{
    // The same card goes through all the calls below, so each call has to replace the title,
    // artist and mix points left by the one before.
    TSongCard card = NewWorkingCard();
    EXPECT_EQ(card.DayPart, "*");
    std::string reason;
    TNameOptions options;
    options.FromName = true;
    // The path is upper-cased but "Кино" comes back in mixed case, so the name has to be taken
    // from the file found on disk, not from the path passed in.
    ASSERT_TRUE(PrepareSongFile(OfficeSettings.Music, "\\ROCK\\КИНО - КУКУШКА.MP3", options, card, reason));
    EXPECT_EQ(card.Element.Artist, "Кино");
    EXPECT_EQ(card.Element.Title, "Кукушка");
    EXPECT_NEAR(card.Element.Mix.Length, 0.5, 0.06);
    EXPECT_GT(card.Element.FileDate, 40000);

    options.ArtistFirst = false;
    ASSERT_TRUE(PrepareSongFile(OfficeSettings.Music, "\\ROCK\\КИНО - КУКУШКА.MP3", options, card, reason));
    EXPECT_EQ(card.Element.Artist, "Кукушка");

    // With no " - " in the name, the whole of it becomes the title and the artist gets the
    // placeholder. Underscores turn into spaces, and "~12" stays in the title while also setting
    // the mix-out to 12 seconds.
    ASSERT_TRUE(PrepareSongFile(OfficeSettings.Music, "\\POP\\ПЕСНЯ_С_ПОДЧЁРКИВАНИЕМ~12.MP3", options, card, reason));
    EXPECT_EQ(card.Element.Title, "Песня с подчёркиванием~12");
    EXPECT_EQ(card.Element.Artist, "-?UNKNOWN?-");
    EXPECT_FLOAT_EQ(card.Element.Mix.MixOut, 12);

    // The side-car is named after the complete file name, extension included, plus "_zmfi". Its
    // msMix is in milliseconds, so 3000 becomes a MixOut of 3 seconds.
    station.home.write("Music/Rock/Кино - Кукушка.mp3_zmfi", "[FileInfo]\nTitle=Из_файла\nStyle=Рок\n[Audio]\nmsMix=3000\n");
    options.FromName = false;
    ASSERT_TRUE(PrepareSongFile(OfficeSettings.Music, "\\ROCK\\КИНО - КУКУШКА.MP3", options, card, reason));
    EXPECT_EQ(card.Element.Title, "Из_файла");  // side-cars keep their underscores
    EXPECT_EQ(card.Element.Style, "Рок");
    EXPECT_FLOAT_EQ(card.Element.Mix.MixOut, 3);

    struct Bad {
        const char* path;
        const char* reason;
    };
    for (const Bad& bad : {Bad{"\\ROCK\\EMPTY.MP3", "Пустой файл"},
                           Bad{"\\ROCK\\BROKEN.MP3", "Файл повреждён или его формат не распознан"},
                           Bad{"\\ROCK\\VANISHED.MP3", "Не найден"}}) {
        SCOPED_TRACE(bad.path);
        EXPECT_FALSE(PrepareSongFile(OfficeSettings.Music, bad.path, options, card, reason));
        EXPECT_EQ(reason, bad.reason);
    }
}

TEST(SongDefaultMix, StoredDefaultsOrAnAbortOfOneSecond)
{
    TMixParams stored;
    stored.Start = 0.5f;
    stored.FadeIn = 2;
    stored.FadeOut = 3;
    stored.MixOut = 4;
    stored.Abort = 1.5f;
    stored.StartVolume = 80;
    stored.EndVolume = 20;
    stored.NoAutoMix = true;
    std::vector<int> asked;
    // Gives the three answers a source can give: stored values, an entry with nothing set, and no
    // entry. It holds references to the locals above, so it must be removed before they go out of
    // scope.
    SetDefaultMixSource([&](int type) -> std::optional<TMixParams> {
        asked.push_back(type);
        if (type == etAdvRoll)
            return stored;
        if (type == etJingle)
            return TMixParams{};  // the cache's entry of a type without a row
        return std::nullopt;
    });
    TMixParams mix;
    mix.Length = 200;
    mix.Intro = 7;
    mix.Amplification = 3;
    LoadDefaultMix(etCatalogueSpot, mix);
    // A catalogue spot is looked up as type 10, once; the stored values arriving below show that
    // this is etAdvRoll.
    EXPECT_EQ(asked, std::vector<int>{10});
    // Length belongs to the file and survives, while the Intro of 7 and the Amplification of 3 set
    // beforehand must not.
    EXPECT_FLOAT_EQ(mix.Length, 200);
    EXPECT_FLOAT_EQ(mix.Intro, 0);
    EXPECT_FLOAT_EQ(mix.Amplification, 0);
    EXPECT_FLOAT_EQ(mix.Start, 0.5f);
    EXPECT_FLOAT_EQ(mix.FadeIn, 2);
    EXPECT_FLOAT_EQ(mix.FadeOut, 3);
    EXPECT_FLOAT_EQ(mix.MixOut, 4);
    EXPECT_FLOAT_EQ(mix.Abort, 1.5f);
    EXPECT_EQ(mix.StartVolume, 80);
    EXPECT_EQ(mix.EndVolume, 20);
    EXPECT_TRUE(mix.NoAutoMix);
    // The mix still holds the values of the previous load, so this also shows that they are
    // cleared: FadeIn goes from 2 to 0 and Abort from 1.5 to the fallback of 1 second.
    for (int type : {0, 5}) {
        LoadDefaultMix(type, mix);
        EXPECT_FLOAT_EQ(mix.Length, 200);
        EXPECT_FLOAT_EQ(mix.FadeIn, 0);
        EXPECT_FLOAT_EQ(mix.Abort, 1);
        EXPECT_FALSE(mix.NoAutoMix);
    }
    SetDefaultMixSource(nullptr);
    // Type 10 had an Abort of 1.5 a moment ago; with no source set it falls back to 1 as well.
    LoadDefaultMix(10, mix);
    EXPECT_FLOAT_EQ(mix.Abort, 1);
}

TEST_F(AddGroupsTest, NewSongsWithoutSideCarsGetTheDefaultFadesOfMusic)
{
    TMixParams music;
    music.FadeIn = 1.5f;
    music.MixOut = 6;
    music.Abort = 2;
    music.StartVolume = 70;
    // Must be set before NewWorkingCard, which already reads the defaults of music into the card.
    SetDefaultMixSource([&](int type) -> std::optional<TMixParams> {
        return type == etMusic ? std::optional<TMixParams>(music) : std::nullopt;
    });
    TSongCard card = NewWorkingCard();
    EXPECT_FLOAT_EQ(card.Element.Mix.FadeIn, 1.5f);
    std::string reason;
    TNameOptions options;
    options.FromName = true;
    ASSERT_TRUE(PrepareSongFile(OfficeSettings.Music, "\\ROCK\\КИНО - КУКУШКА.MP3", options, card, reason));
    EXPECT_FLOAT_EQ(card.Element.Mix.FadeIn, 1.5f);
    EXPECT_FLOAT_EQ(card.Element.Mix.MixOut, 6);
    EXPECT_FLOAT_EQ(card.Element.Mix.Abort, 2);
    EXPECT_EQ(card.Element.Mix.StartVolume, 70);
    // The length is still measured from the file; loading the defaults does not overwrite it.
    EXPECT_NEAR(card.Element.Mix.Length, 0.5, 0.06);
    // The seconds after "~" in the name win over the default mix-out.
    ASSERT_TRUE(PrepareSongFile(OfficeSettings.Music, "\\POP\\ПЕСНЯ_С_ПОДЧЁРКИВАНИЕМ~12.MP3", options, card, reason));
    EXPECT_FLOAT_EQ(card.Element.Mix.MixOut, 12);
    EXPECT_FLOAT_EQ(card.Element.Mix.FadeIn, 1.5f);
    SetDefaultMixSource(nullptr);
}

TEST_F(AddGroupsTest, TwoProgramsStoringTheSameFilesAtOnceStoreEachOnce)
{
    const std::string base = LibraryTable(kBaseSongTable);
    // Run by both processes with the same 40 paths, SONG0 to SONG39, so every path is offered
    // twice.
    auto storeAll = [&] {
        for (int i = 0; i < 40; ++i) {
            TSongCard card;
            card.Element.Path = "\\ROCK\\SONG" + std::to_string(i) + ".MP3";
            card.Element.Mix.Length = 1;
            WriteSongRecord(card, false, base);
        }
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        storeAll();
        // Leaves without running destructors or exit handlers: the child is a copy of the test
        // process and must not tear down the station the parent still uses, nor go on with the
        // remaining tests.
        _exit(0);
    }
    storeAll();
    int status = 0;
    // Counting has to wait until the child has finished, or its rows could still be arriving.
    waitpid(child, &status, 0);
    // Both counts are needed: one path lost and another stored twice would still give 40 rows, but
    // only 39 distinct paths.
    EXPECT_EQ(S::Count("SELECT COUNT(*) FROM " + S::Table(kBaseSongTable)), 40);
    EXPECT_EQ(S::Count("SELECT COUNT(DISTINCT FPath) FROM " + S::Table(kBaseSongTable)), 40);
}

TEST_F(AddGroupsTest, TheWindowAddsNewFilesThroughTheEditorAndListsTheSkippedOnes)
{
    // The editor's category and style lists need an entry each, as the answer below picks row 0 in
    // them.
    S::Exec("INSERT INTO " + S::Table(kUseStyleTable) + " (FType, FName) VALUES (0, \"Хиты\")");
    S::Exec("INSERT INTO " + S::Table(kUseStyleTable) + " (FType, FName) VALUES (1, \"Рок\")");
    TAddGrpForm form;
    form.CBWithSubdir->setChecked(true);
    form.SelectFolder((station.music / "Rock").string());
    ASSERT_EQ(form.Files.size(), 4u);

    // Queued ahead of BtnSaveClick, which does not return until the editor it opens is closed. The
    // cast relies on that editor being the next form shown.
    station.dialogs.AnswerForm([](QDialog& dialog) {
        auto& editor = static_cast<TSongEdStyleForm&>(dialog);
        // Four files were listed; the empty and the broken one drop out before the editor opens
        // and end up in Skipped.
        EXPECT_EQ(editor.Batch.size(), 2u);
        editor.LbArray->selectAll();
        editor.AttributeBoxes[usCategory]->setCurrentRow(0);
        editor.AttributeBoxes[usStyle]->setCurrentRow(0);
        editor.AttributeBoxes[usDayPart]->setCurrentRow(0);
        EXPECT_TRUE(editor.BtnSave->isEnabled());
        editor.BtnSaveClick();
        return dialog.result();
    });
    station.dialogs.Answer(mrNo);  // no automatic fades
    form.BtnSaveClick();
    EXPECT_TRUE(form.Stored);
    EXPECT_EQ(form.Skipped.size(), 2u);
    EXPECT_EQ(S::Count("SELECT COUNT(*) FROM " + S::Table(kBaseSongTable) + " WHERE FCategory = \"Хиты\""), 2);
    EXPECT_EQ(station.dialogs.unansweredCount(), 0u);

    // A second run finds nothing new and opens no editor.
    form.BtnSaveClick();
    // Still the two dialogs of the first run, the editor and the fades question. The empty and the
    // broken file were never stored, and they alone must not open an editor.
    EXPECT_EQ(station.dialogs.asked().size(), 2u);
    EXPECT_EQ(S::Count("SELECT COUNT(*) FROM " + S::Table(kBaseSongTable)), 2);
}

// An adding run stopped by a table another workplace holds leaves the window as before the run:
// it closes, and the same button adds the files once the table is free.
TEST(AddGroupsHeldTable, ARunThatMetAHeldTableLeavesTheWindowToRunAgainOrClose)
{
    // A fixture would have built its station before this body starts, so the case is a plain TEST
    // that makes its own.
    const OfficeLockWaitInForce
        wait;  // before the station: a table keeps the wait it was opened with
    LibraryTestStation station;
    station.Tone("Rock/Кино - Кукушка.mp3");
    S::Exec("INSERT INTO " + S::Table(kUseStyleTable) + " (FType, FName) VALUES (0, \"Хиты\")");
    S::Exec("INSERT INTO " + S::Table(kUseStyleTable) + " (FType, FName) VALUES (1, \"Рок\")");
    TAddGrpForm form;
    form.SelectFolder((station.music / "Rock").string());
    ASSERT_EQ(form.Files.size(), 1u);
    {
        // The lock is held from another process because POSIX record locks do not conflict within
        // one. The end of this block frees the table for the second run.
        LockingChild otherWorkplace(LibraryTable(kBaseSongTable), F_WRLCK);
        ASSERT_TRUE(otherWorkplace.locked());
        // Called directly and not through click(), since Qt does not support exceptions passing
        // through its signal delivery.
        EXPECT_ANY_THROW(form.BtnSaveClick());
    }
    // The exception left the run midway, yet the buttons must be back in their idle state, or the
    // window could not start the run again.
    EXPECT_TRUE(form.BtnSave->isEnabled());
    EXPECT_FALSE(form.BtnCancelRun->isEnabled());

    station.dialogs.AnswerForm([](QDialog& dialog) {
        auto& editor = static_cast<TSongEdStyleForm&>(dialog);
        editor.LbArray->selectAll();
        editor.AttributeBoxes[usCategory]->setCurrentRow(0);
        editor.AttributeBoxes[usStyle]->setCurrentRow(0);
        editor.AttributeBoxes[usDayPart]->setCurrentRow(0);
        editor.BtnSaveClick();
        return dialog.result();
    });
    station.dialogs.Answer(mrNo);  // no automatic fades
    form.BtnSave->click();
    EXPECT_TRUE(form.Stored);
    EXPECT_EQ(S::Count("SELECT COUNT(*) FROM " + S::Table(kBaseSongTable)), 1);
    form.BtnClose->click();
    EXPECT_EQ(form.result(), mrOk);
}

// The tree's top node is the music folder itself, so a music folder with songs and no
// subfolders is seen, and the window says where songs must lie.
TEST_F(AddGroupsTest, TheMusicFolderItselfIsInTheTreeAndTheWindowSaysWhereSongsMustLie)
{
    // Created before the form, whose constructor already builds the tree and lists the selected
    // folder.
    station.Tone("Top.mp3");
    TAddGrpForm form;
    ASSERT_GE(form.DLBT->topLevelItemCount(), 1);
    const QTreeWidgetItem* top = form.DLBT->topLevelItem(0);
    EXPECT_EQ(fs::path(top->text(0).toStdString()), fs::path(station.music));
    // Appending "" adds a trailing separator, and paths with and without one compare unequal, so
    // CurrentFolder is expected to end in a separator.
    EXPECT_EQ(fs::path(form.CurrentFolder).lexically_normal(),
              (station.music / "").lexically_normal());
    // Subfolders are not listed by default, so the songs in Rock and Pop are absent; a file
    // directly in the music folder is stored as "\" plus its name.
    EXPECT_EQ(form.Files, (std::vector<std::string>{"\\TOP.MP3"}));
    const std::string note = form.LabWhere->text().toStdString();
    EXPECT_NE(note.find(station.music.string()), std::string::npos) << note;
    EXPECT_NE(note.find("скопируйте"), std::string::npos) << note;

    // A file copied in later is found after "Обновить проводник".
    station.Tone("Later.mp3");
    // Refreshing must list the current folder anew as well as rebuild the tree; the new file sorts
    // ahead of the old one.
    form.BtnRefresh->click();
    EXPECT_EQ(form.Files, (std::vector<std::string>{"\\LATER.MP3", "\\TOP.MP3"}));
}

} // namespace
