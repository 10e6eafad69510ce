/*
 * Checks the duplicate search in three steps: the two key functions alone, the song and artist
 * passes on short lists built in memory, and the finder window over songs written to a test
 * station. The pass tests compare the label of each pair reported, so they pin down which pass
 * found it as well as the number of pairs.
 */
#include "office/library/F_FindDBLSNG.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QTabWidget>

#include "office/library/FrOrg.h"
#include "office/library/LibraryTestStation.h"
#include "platform/ui/Grids.h"

namespace {

// The default path is made from artist and title, such as \Prince-1999, so entries spelled
// differently get different paths; the key fields stay empty.
TDupSong Dup(const std::string& title, const std::string& artist, const std::string& path = "")
{
    TDupSong song;
    song.Title = title;
    song.Artist = artist;
    song.Path = path.empty() ? "\\" + artist + "-" + title : path;
    return song;
}

std::vector<std::string> Labels(const std::vector<TDupSongPair>& pairs)
{
    std::vector<std::string> labels;
    for (const TDupSongPair& pair : pairs)
        labels.push_back(SongPassLabels[pair.Mode]);
    return labels;
}

TEST(DuplicateKeys, UpperAndStrippedKeys)
{
    struct Case {
        std::string text, upper, stripped;
    };
    // A text of digits only, 1999, would strip to nothing, so its stripped key is the upper key
    // again; in the Rock'n'Roll text the digit 2 goes along with the signs and blanks.
    for (const Case& c : {Case{"  ляпис трубецкой\t", "ЛЯПИС ТРУБЕЦКОЙ", "ЛЯПИСТРУБЕЦКОЙ"},
                          Case{"A-ha", "A-HA", "AHA"}, Case{"1999", "1999", "1999"},
                          Case{"Rock'n'Roll \"2\" `x`.,&+=", "ROCK'N'ROLL \"2\" `X`.,&+=", "ROCKNROLLX"},
                          Case{"", "", ""}, Case{"Ёлка", "ЁЛКА", "ЁЛКА"}}) {
        EXPECT_EQ(DupUpperKey(c.text), c.upper) << c.text;
        EXPECT_EQ(DupStrippedKey(c.text), c.stripped) << c.text;
    }
}

TEST(DuplicatePasses, SongPairsByPass)
{
    struct Case {
        const char* what;
        std::vector<TDupSong> songs;
        std::vector<std::string> labels;
    };
    // Three spellings of one artist give two pairs, since one entry stays. 1999 and 2000 must not
    // match: both would strip to an empty key without the fallback. The case found once only has
    // keys that agree in the later passes too, so its single label shows that the dropped entry
    // was out of them.
    const std::vector<Case> cases = {
        {"case and a trailing blank", {Dup("Кукушка", "Кино"), Dup("Кукушка", "КИНО"), Dup("Кукушка", "кино ")},
         {"Name", "Name"}},
        {"a hyphen", {Dup("Take on me", "A-ha"), Dup("Take on me", "Aha")}, {"Write"}},
        {"two different years", {Dup("1999", "Prince"), Dup("2000", "Prince")}, {}},
        {"surname first", {Dup("Song", "Пугачёва Алла"), Dup("Song", "Алла Пугачёва")}, {"Artist"}},
        {"found once only", {Dup("Песня", "Артист"), Dup("песня", "артист")}, {"Name"}},
        {"different songs", {Dup("Один", "Артист"), Dup("Два", "Артист")}, {}},
    };
    // Taken by value: the search removes entries from the vector it is given, and cases is const.
    for (Case c : cases) {
        EXPECT_EQ(Labels(FindSongDuplicates(c.songs)), c.labels) << c.what;
    }
    // Each pair is the dropped entry and one that stays.
    std::vector<TDupSong> songs = {Dup("X", "A", "\\1"), Dup("x", "a", "\\2")};
    const std::vector<TDupSongPair> pairs = FindSongDuplicates(songs);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_NE(pairs[0].Taken.Path, pairs[0].Found.Path);
    ASSERT_EQ(songs.size(), 1u);
    EXPECT_EQ(songs[0].Path, pairs[0].Found.Path);
}

TEST(DuplicatePasses, ArtistPairsByPass)
{
    struct Case {
        std::vector<std::string> artists;
        std::vector<std::string> labels;
    };
    for (const Case& c : {Case{{"Кино", "КИНО"}, {"Case"}}, Case{{"A-ha", "Aha"}, {"Symbol"}},
                          Case{{"Пугачёва Алла", "Алла Пугачёва"}, {"Write"}}, Case{{"Кино", "Аквариум"}, {}}}) {
        std::vector<TDupArtist> artists;
        for (const std::string& name : c.artists)
            artists.push_back({name, {}});
        std::vector<std::string> labels;
        for (const TDupArtistPair& pair : FindArtistDuplicates(artists))
            labels.push_back(ArtistPassLabels[pair.Mode]);
        EXPECT_EQ(labels, c.labels) << c.artists[0];
    }
}

class FinderTest : public ::testing::Test {
protected:
    FinderTest()
    {
        // Songs 1 and 2 differ in letter case alone, which gives one song pair and one artist
        // pair; song 3 matches nothing. The station is a member, so it is ready before this body
        // writes to its table.
        for (const auto& [path, title, artist] : {std::tuple{"\\1.MP3", "Кукушка", "Кино"}, std::tuple{"\\2.MP3", "кукушка", "КИНО"},
                                                  std::tuple{"\\3.MP3", "Звезда", "Аквариум"}}) {
            TSongCard card;
            card.Element.Path = path;
            card.Element.Title = title;
            card.Element.Artist = artist;
            card.Element.Category = "Хиты";
            WriteSongRecord(card, false, LibraryTable(kBaseSongTable));
        }
    }
    // HideSecondList outlives the test, so it is put back for the tests that follow.
    ~FinderTest() override { HideSecondList = false; }
    LibraryTestStation station;
};

TEST_F(FinderTest, TheWindowListsPairsAndFindsThemInTheBrowser)
{
    TOrgFrame browser;
    browser.Init();
    ShowFindDuplicates(&browser);
    TFR_FindDBLSng* finder = FindDuplicatesWindow();
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(finder->PC1->tabText(0).toStdString(), "Песни: 1");
    EXPECT_EQ(finder->PC1->tabText(1).toStdString(), "Исполнители: 1");
    EXPECT_EQ(finder->SGFiles->Cells(0, 1), "1");
    EXPECT_EQ(finder->SGFiles->Cells(0, 2), "Name");
    EXPECT_EQ(finder->SGArt->Cells(0, 1), "Case");

    // The number row finds the first song of the pair, the label row the second.
    for (int row : {1, 2}) {
        finder->SGFiles->SetRow(row);
        finder->SGFilesDblClick();
        const int current = browser.ListSong->currentRow();
        // currentRow is -1 with nothing selected, which must not reach the cast to size_t below.
        // Paths has no entry for the header: grid row 1 is Paths[0].
        ASSERT_GE(current, 0);
        EXPECT_EQ(LibrarySongList[static_cast<size_t>(current)].Element.Path.str(), finder->Paths[static_cast<size_t>(row - 1)]);
    }

    // Artists shown nowhere: the first list is switched to them after Yes.
    HideSecondList = true;
    station.dialogs.Answer(mrYes);
    finder->SGArt->SetCol(1);
    finder->SGArt->SetRow(1);
    const std::string artist = finder->SGArt->Cells(1, 1);
    finder->SGArtDblClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("в правом столбце"), std::string::npos);
    EXPECT_EQ(browser.CBRoot->currentIndex(), sfArtist);
    ASSERT_GT(browser.ListRoot->currentRow(), 0);
    EXPECT_EQ(browser.ListRoot->currentItem()->text().toStdString(), artist);

    browser.FormClose();  // closes the finder too
    // Deferred deletes wait for an event loop, which is not running here, so they are delivered by
    // hand before the null check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FindDuplicatesWindow(), nullptr);
}

}  // namespace
