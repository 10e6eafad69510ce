/*
 * Runs the library commands against a test station with real tables, partly by calling them
 * directly and partly through the browser frame. The fixture stores three songs; each test changes
 * them, then reads the rows back from the table rather than trusting the cards in memory. Dialogs
 * are scripted: an answer is queued before the action that asks, and the list of questions asked
 * grows through the test, so its size also proves that nothing was asked. Child processes play the
 * part of other programs that store a song or hold a lock at the wrong moment. Tools, viewer, song
 * list and settings are global to the process and have to be put back after use.
 */
#include "office/library/FrOrgCommands.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <fstream>
#include <functional>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>

#include "office/library/FrOrg.h"
#include "office/library/Fr_Org_Delete.h"
#include "office/library/LibraryTestStation.h"
#include "office/library/SongStore.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/LockingChild.h"
#include "shared/media/FileInfo.h"
#include "shared/media/MediaFileRec.h"

namespace fs = std::filesystem;

namespace {

using S = LibraryTestStation;

// A complete card: its mark and year need no correction, so a test of missing values has to blank
// them itself. Both dates are 45000, which lets a test recognise a date that was left alone.
TSongCard Song(const std::string& path, const std::string& title, const std::string& artist)
{
    TSongCard card;
    card.Element.Path = path;
    card.Element.Title = title;
    card.Element.Artist = artist;
    card.Element.Category = "Хиты";
    card.Element.Mix.Length = 180;
    card.Element.Mix.StartVolume = 100;
    card.Element.Mix.EndVolume = 100;
    card.DateAdded = 45000;
    card.DateMark = 45000;
    card.ReleaseYear = 2001;
    return card;
}

// Writers of other programs are waited for briefly; set before the tables are first opened.
struct ShortLockWait {
    ShortLockWait() { paradox::SetDefaultLockTimeoutMs(50); }
    ~ShortLockWait() { paradox::SetDefaultLockTimeoutMs(saved); }
    // The initialiser runs before the constructor's body, so this holds the timeout from before it
    // was shortened, and the destructor can put it back.
    int saved = paradox::DefaultLockTimeoutMs();
};

class CommandsTest : public ::testing::Test {
protected:
    CommandsTest()
    {
        const std::string base = LibraryTable(kBaseSongTable);
        // Only rows are written here; a test that needs a song's file on disk makes it with
        // station.Tone. Two of the songs share an artist, and the titles sort in the same order as
        // the paths.
        WriteSongRecord(Song("\\A\\1.MP3", "Альфа", "Первый"), false, base);
        WriteSongRecord(Song("\\A\\2.MP3", "Бета", "Второй"), false, base);
        WriteSongRecord(Song("\\A\\3.MP3", "Гамма", "Второй"), false, base);
    }
    ~CommandsTest() override
    {
        // These outlive the test, and the handed-in functions often capture its local variables by
        // reference, so they must not stay for the next one.
        SetLibraryMixTools({});
        SetSongHistoryViewer({});
        LibrarySongList.clear();
    }
    static std::vector<TSongCard> AllCards()
    {
        return LoadBrowserSongs(std::nullopt, std::nullopt, "", 0, nullptr, 0, nullptr, 0).Songs;
    }
    // Declared ahead of the station because members are built in this order and destroyed in
    // reverse: the short timeout is in force before the station opens a table and until it is
    // gone.
    ShortLockWait wait;
    LibraryTestStation station;
};

TEST(SongFieldText, SetsEachKindOfFieldFromItsText)
{
    struct Case {
        int code;
        std::string text;
        bool ok;
        std::string shown;  // the field's text afterwards
    };
    // Longer than the category can hold: of the 80 letters 48 are expected back.
    const std::string longName(80, 'x');
    // A refused text must leave the value from Song, so the bad date still shows 45000 and the bad
    // year 2001. The codes 14 and -1 lie just outside the fields and have no text to show, while "
    // 1987 " proves that blanks around a number are ignored.
    for (const Case& c : {Case{sfArtist, "Кино", true, "Кино"}, Case{sfCategory, longName, true, std::string(48, 'x')},
                          Case{sfDateAdded, DateToStr(45123), true, DateToStr(45123)},
                          Case{sfDateMark, "не дата", false, DateToStr(45000)}, Case{sfReleaseYear, " 1987 ", true, "1987"},
                          Case{sfReleaseYear, "год", false, "2001"}, Case{14, "x", false, ""}, Case{-1, "x", false, ""}}) {
        TSongCard card = Song("\\X.MP3", "X", "Y");
        EXPECT_EQ(SetSongField(card, c.code, c.text), c.ok) << c.code << " " << c.text;
        std::string shown;
        GetSongFieldText(card, c.code, shown);
        EXPECT_EQ(shown, c.shown) << c.code << " " << c.text;
    }
    // With an empty list even index 0 is outside.
    LibrarySongList.clear();
    EXPECT_FALSE(SetListSongField(0, sfArtist, "x"));
}

// Drops the three songs on an artist three times: on the "all" row, with the question refused, and
// with it confirmed. A single song dropped on a category comes last.
TEST_F(CommandsTest, DroppingSongsOnAValueRewritesTheirField)
{
    // Three entries are expected in the second list: the "all" row and the two different artists.
    TOrgFrame frame;
    frame.Init();
    // Second list: artists. Drop all three songs on "Первый" after confirming the group move.
    ASSERT_EQ(frame.ListSec->count(), 3);
    frame.ListSong->selectAll();
    // The row is looked up by its text, so the test does not depend on how the artists are sorted.
    const int first = frame.ListSec->row(frame.ListSec->findItems("Первый", Qt::MatchExactly).front());
    frame.ListSecDragDrop(0);  // the "all" row changes nothing and asks nothing
    EXPECT_TRUE(station.dialogs.asked().empty());
    EXPECT_EQ(S::StoredSong("\\A\\2.MP3").Element.Artist.str(), "Второй");

    // Refusing must leave every row as it is; the song read back had the other artist, so a wrong
    // write would show.
    station.dialogs.Answer(mrNo);
    frame.ListSong->selectAll();
    frame.ListSecDragDrop(first);
    EXPECT_EQ(S::StoredSong("\\A\\2.MP3").Element.Artist.str(), "Второй");

    station.dialogs.Answer(mrYes);
    frame.ListSong->selectAll();
    frame.ListSecDragDrop(first);
    // One question for the refusal and one for the confirmation; the drop on "all" added none.
    ASSERT_EQ(station.dialogs.asked().size(), 2u);
    EXPECT_EQ(station.dialogs.asked()[1].message.text, "Переместить группу записей ?");
    for (const char* path : {"\\A\\1.MP3", "\\A\\2.MP3", "\\A\\3.MP3"})
        EXPECT_EQ(S::StoredSong(path).Element.Artist.str(), "Первый") << path;
    // After the move the list stands on "all" again, so all three songs are in view and counted.
    EXPECT_EQ(frame.ListSec->currentRow(), 0);
    EXPECT_EQ(frame.PanSong->text().toStdString(), "3 песен");

    // One song on a category of the first list: no question, and both lists back on "all".
    S::Exec("UPDATE " + S::Table(kBaseSongTable) + " SET FCategory = \"Рок\" WHERE FPath = \"\\A\\1.MP3\"");
    // The new category was written behind the frame's back, so the lists must be read again before
    // it can be found in them.
    frame.SBRefreshClick();
    frame.FindSongInBase("\\A\\2.MP3");
    frame.ListRootDragDrop(frame.ListRoot->row(frame.ListRoot->findItems("Рок", Qt::MatchExactly).front()));
    EXPECT_EQ(S::StoredSong("\\A\\2.MP3").Element.Category.str(), "Рок");
    // Still the two questions from before, so moving a single song asked nothing.
    EXPECT_EQ(station.dialogs.asked().size(), 2u);
    EXPECT_EQ(frame.ListRoot->currentRow(), 0);
    frame.FormClose();
}

// Calls ApplyGroupSound directly with a tool that answers each of the three cards differently,
// then checks the rows for what was stored and what was marked.
TEST_F(CommandsTest, GroupSoundStoresOnlyChangedCardsAndMarksChangedMixesToday)
{
    const std::string marked = "\\A\\1.MP3";
    // An old mark in every row tells the cases apart: today means marked by the command, 44000
    // means left alone.
    S::Exec("UPDATE " + S::Table(kBaseSongTable) + " SET FDateMark = 44000");
    // The tools see each file on disk; the first gets new fades, the second a new level, the
    // third nothing.
    std::vector<std::string> seen;
    TLibraryMixTools tools;
    // The number of files seen so far picks the answer, so the first call is song 1, the second
    // song 2 and the third song 3.
    tools.ApplyGroupSetMix = [&](TMediaFileRec& item) {
        seen.push_back(item.Path.str());
        TGroupSoundChange change;
        if (seen.size() == 1) {
            item.Mix.MixOut = 3;
            change.Mix = true;
        } else if (seen.size() == 2) {
            item.Mix.Amplification = -2.5f;
            change.Level = true;
        }
        return change;
    };
    std::vector<TSongCard> cards = AllCards();
    // Two of three: the card for which the tool reported neither a mix nor a level is not stored.
    EXPECT_EQ(ApplyGroupSound(cards, tools), 2);
    ASSERT_EQ(seen.size(), 3u);
    // The tool was given the path on disk, not the stored one.
    EXPECT_EQ(seen[0], (station.music / "A" / "1.MP3").string());
    const TSongCard one = S::StoredSong(marked);
    EXPECT_FLOAT_EQ(one.Element.Mix.MixOut, 3);
    EXPECT_EQ(one.Element.Path.str(), marked);  // the stored path stays as it was
    EXPECT_EQ(one.DateMark, std::floor(Date()));
    const TSongCard two = S::StoredSong("\\A\\2.MP3");
    EXPECT_FLOAT_EQ(two.Element.Mix.Amplification, -2.5f);
    EXPECT_EQ(two.DateMark, 44000);  // a level alone does not mark the song
    EXPECT_FLOAT_EQ(S::StoredSong("\\A\\3.MP3").Element.Mix.MixOut, 0);
}

// Follows the handed-in functions from the frame's buttons down to the stored rows, each with one
// song chosen.
TEST_F(CommandsTest, TheFrameRunsTheHandedInToolsHistoryAndLastUseReset)
{
    // Every song starts with a last use, so that a value of 0 afterwards can only come from the
    // reset.
    S::Exec("UPDATE " + S::Table(kBaseSongTable) + " SET FDateUsed = 45001, FHourUsed = 7");
    std::vector<std::string> history;
    SetSongHistoryViewer([&](const std::string& path) { history.push_back(path); });
    TLibraryMixTools tools;
    tools.ShowGroupSetMix = [](int kind) {
        EXPECT_EQ(kind, etMusic);
        return true;
    };
    // Reports a level change alone although it sets another part of the mix, which is stored all
    // the same: the whole mix is taken over once anything changed.
    tools.ApplyGroupSetMix = [](TMediaFileRec& item) {
        item.Mix.NoAutoMix = true;
        return TGroupSoundChange{false, true};
    };
    // The editor gets the full path on disk, while the history viewer above gets the path as
    // stored.
    tools.EditMixModal = [&](TMediaFileRec& item, bool waveform, bool panel) {
        EXPECT_TRUE(waveform && panel);
        EXPECT_EQ(item.Path.str(), (station.music / "A" / "2.MP3").string());
        item.Mix.MixIn = 4;
        return true;
    };
    // Set before the frame is initialised, which then shows the button for the group sound.
    SetLibraryMixTools(tools);
    TOrgFrame frame;
    frame.Init();
    EXPECT_FALSE(frame.SBSetMix->isHidden());
    frame.FindSongInBase("\\A\\2.MP3");
    frame.SBHistoryClick();
    EXPECT_EQ(history, std::vector<std::string>{"\\A\\2.MP3"});
    frame.ListSongDblClick();
    EXPECT_FLOAT_EQ(S::StoredSong("\\A\\2.MP3").Element.Mix.MixIn, 4);
    // After the edit the current row must still be the edited song.
    EXPECT_EQ(LibrarySongList[static_cast<size_t>(frame.ListSong->currentRow())].Element.Path.str(), "\\A\\2.MP3");
    frame.SBSetMixClick();
    EXPECT_TRUE(S::StoredSong("\\A\\2.MP3").Element.Mix.NoAutoMix);
    // Song 1 was not chosen, so neither the group sound nor the reset below may reach it.
    EXPECT_FALSE(S::StoredSong("\\A\\1.MP3").Element.Mix.NoAutoMix);

    station.dialogs.Answer(mrYes);
    frame.LUsedClick();
    EXPECT_EQ(S::StoredSong("\\A\\2.MP3").LastUse, 0);
    EXPECT_GT(S::StoredSong("\\A\\1.MP3").LastUse, 0);
    EXPECT_EQ(frame.ParamLabels[7]->text().toStdString(), "В плейлисте: Не использовалась");
    frame.FormClose();
}

// Office B stores the mix-in of song 2 while office A has its markup open; A sets another and
// stores; while A's question is up, B stores a third. "Записать" writes nothing over the value
// A was never shown: A is asked again, shown it, and only that answer writes A's.
TEST_F(CommandsTest, AMarkupSavedAgainWhileTheQuestionIsUpIsAskedAboutAgain)
{
    // The stored value goes to 3 while the editor is open and to 5 while the first question is up;
    // it becomes 4, which this office entered, only after the second answer.
    const std::string path = "\\A\\2.MP3";
    // Stores from a process of its own, as another workplace would. It uses TRowWrite::Check and
    // reports true only when the value was really saved, so each step of the story is verified.
    const auto otherOfficeSets = [&](float mixIn) {
        return RunInChildProcess([&] {
            const TSongCard read = S::StoredSong(path);
            TSongCard card = read;
            card.Element.Mix.MixIn = mixIn;
            return StoreSongCard(read, card, TSongOrigin::Base, false, TRowWrite::Check).state ==
                   TSongStore::Saved;
        });
    };
    TLibraryMixTools tools;
    tools.EditMixModal = [&](TMediaFileRec& item, bool, bool) {
        // Called inside the editor, that is after this office read the song and before it stores:
        // this is what makes the first question necessary.
        EXPECT_TRUE(otherOfficeSets(3));
        item.Mix.MixIn = 4;
        return true;
    };
    SetLibraryMixTools(tools);
    TOrgFrame frame;
    frame.Init();
    frame.FindSongInBase(path);
    // The function given with the answer runs while the question is up, so the value shown in it
    // is out of date by the time the answer counts.
    station.dialogs.Answer(mrYes, [&] { EXPECT_TRUE(otherOfficeSets(5)); });
    // Finding 5 here proves that the first agreement wrote nothing, although it was a yes.
    station.dialogs.Answer(mrYes, [&] {
        EXPECT_FLOAT_EQ(S::StoredSong(path).Element.Mix.MixIn, 5) << "nothing written meanwhile";
    });
    frame.ListSongDblClick();
    const auto& asked = station.dialogs.asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].message.text.find("Выступ: сохранено"), std::string::npos)
        << asked[0].message.text;
    // A repeated question with the same text would mean the user agreed to overwrite a value that
    // was never shown.
    EXPECT_NE(asked[1].message.text, asked[0].message.text) << "the new value is shown";
    EXPECT_FLOAT_EQ(S::StoredSong(path).Element.Mix.MixIn, 4);
    frame.FormClose();
}

// One command with the rows to choose and the songs it must reach. The rows are positions when the
// command starts, done names the songs behind them at that moment, and didIt tells from the stored
// row whether a song was reached.
struct ListReadAgainCase {
    const char* name;
    std::vector<int> rows;                                         // chosen in title order
    std::function<void(LibraryTestStation&, TOrgFrame&)> command;  // reads the list again meanwhile
    std::vector<std::string> done;                                 // the songs it did
    std::function<bool(const std::string& path)> didIt;
};

// The list is read again (here sorted by length, which turns it round) while a command on the
// chosen songs asks something or shows its progress: the command goes on with the songs that
// were chosen, not with the ones at their rows by then.
TEST_F(CommandsTest, ACommandDoesTheChosenSongsWhenTheListIsReadAgainMeanwhile)
{
    const std::vector<ListReadAgainCase> cases = {
        {"delete",
         {0, 2},
         [](LibraryTestStation& station, TOrgFrame& frame) {
             OrgDeleteMode = 0;  // the rows alone
             // The first form sorts the list anew before agreeing, so the rest of the deletion
             // runs against a list in another order.
             station.dialogs.AnswerForm([&](QDialog&) {
                 frame.SortClick(1);
                 return mrYes;
             });
             station.dialogs.AnswerForm([](QDialog&) { return mrYes; });
             frame.SBDelClick();
         },
         {"\\A\\1.MP3", "\\A\\3.MP3"},
         [](const std::string& path) { return S::CountPath(kBaseSongTable, path) == 0; }},
        {"group sound",
         {0, 2},
         [](LibraryTestStation&, TOrgFrame& frame) {
             TLibraryMixTools tools;
             tools.ShowGroupSetMix = [](int) { return true; };
             // Each file gets a fade out of as many seconds as the number in its name.
             tools.ApplyGroupSetMix = [&frame, first = true](TMediaFileRec& item) mutable {
                 if (std::exchange(first, false))
                     frame.SortClick(1);
                 const std::string file = item.Path.str();
                 // The extension takes four characters, so the fifth from the end is the digit:
                 // "1.MP3" gives 1 second. A value stored in the wrong song's row would not match
                 // its name.
                 item.Mix.MixOut = static_cast<float>(file[file.size() - 5] - '0');
                 return TGroupSoundChange{true, false};
             };
             SetLibraryMixTools(tools);
             frame.SBSetMixClick();
         },
         {"\\A\\1.MP3", "\\A\\3.MP3"},
         [](const std::string& path) {
             // The digit stands at index 3 of the stored path "\A\1.MP3".
             return S::StoredSong(path).Element.Mix.MixOut == static_cast<float>(path[3] - '0');
         }},
        {"last use reset",
         {0, 1},
         [](LibraryTestStation& station, TOrgFrame& frame) {
             // A refresh clicked while the progress window shows.
             station.clock().Advance(1000);
             // Queued, not called: it runs once events are processed, which has to happen while
             // the command is at work. Rows 0 and 1 are songs 1 and 2 at the start but songs 3 and
             // 2 after the sort, so going by row would reset the wrong one.
             QMetaObject::invokeMethod(
                 qApp, [&frame] { frame.SortClick(1); }, Qt::QueuedConnection);
             station.dialogs.Answer(mrYes);
             frame.LUsedClick();
         },
         {"\\A\\1.MP3", "\\A\\2.MP3"},
         [](const std::string& path) { return S::StoredSong(path).LastUse == 0; }},
    };
    for (const ListReadAgainCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The songs are written anew for each case, because the first one deletes two of them.
        const std::string base = LibraryTable(kBaseSongTable);
        int seconds = 300;
        for (const auto& [path, title] :
             {std::pair{"\\A\\1.MP3", "Альфа"}, {"\\A\\2.MP3", "Бета"}, {"\\A\\3.MP3", "Гамма"}}) {
            TSongCard card = Song(path, title, "Первый");
            // The lengths become 200, 100 and 0, so sorting by length gives exactly the reverse of
            // the title order.
            card.Element.Mix.Length = static_cast<float>(seconds -= 100);
            WriteSongRecord(card, false, base);
        }
        S::Exec("UPDATE " + S::Table(kBaseSongTable) + " SET FDateUsed = 45001, FHourUsed = 7");
        TOrgFrame frame;
        frame.Init();
        // Title order first, as the row numbers of the cases are counted in it.
        frame.SortClick(0);
        for (int row : c.rows)
            frame.ListSong->item(row)->setSelected(true);
        c.command(station, frame);
        for (const char* path : {"\\A\\1.MP3", "\\A\\2.MP3", "\\A\\3.MP3"}) {
            // Checked both ways: a chosen song must have been done and the other one must not.
            const bool chosen = std::find(c.done.begin(), c.done.end(), path) != c.done.end();
            EXPECT_EQ(c.didIt(path), chosen) << path;
        }
        frame.SortClick(0);
        frame.FormClose();
        // The group sound tool holds a reference to the frame, which ends with this round of the
        // loop.
        SetLibraryMixTools({});
        // Answers left over from one case must not serve the questions of the next.
        station.dialogs.clear();
    }
}

// Three rows cover the cases: a date to copy from, no date at all, and nothing missing.
TEST_F(CommandsTest, MissingDateMarksAndYearsAreCompleted)
{
    // The fixture's songs are removed so that the count returned concerns these rows alone.
    S::Exec("DELETE FROM " + S::Table(kBaseSongTable));
    TSongCard dated = Song("\\D.MP3", "D", "X");
    dated.DateAdded = EncodeDate(2021, 5, 10);
    dated.DateMark = 0;
    dated.ReleaseYear = 0;
    TSongCard undated = Song("\\U.MP3", "U", "X");
    undated.DateAdded = 0;
    undated.DateMark = 0;
    // 1900 is the highest year that still counts as missing.
    undated.ReleaseYear = 1900;
    TSongCard complete = Song("\\C.MP3", "C", "X");
    for (const TSongCard* card : {&dated, &undated, &complete})
        WriteSongRecord(*card, false, LibraryTable(kBaseSongTable));
    // Two rows were completed, although they take four statements: a mark and a year for each of
    // two dates.
    EXPECT_EQ(CorrectDateMark(), 2);
    EXPECT_EQ(S::StoredSong("\\D.MP3").DateMark, EncodeDate(2021, 5, 10));
    EXPECT_EQ(S::StoredSong("\\D.MP3").ReleaseYear, 2021);
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    // Without a date added, today supplies both the mark and the year.
    EXPECT_EQ(S::StoredSong("\\U.MP3").DateMark, std::floor(Date()));
    EXPECT_EQ(S::StoredSong("\\U.MP3").ReleaseYear, year);
    EXPECT_EQ(S::StoredSong("\\C.MP3").DateMark, 45000);
}

TEST_F(CommandsTest, SideCarsAreExportedAndAFailureIsTold)
{
    // Only this song gets a file; songs 2 and 3 remain rows without one, which is what makes their
    // export fail below.
    const fs::path one = station.Tone("A/1.MP3");
    // Set before the frame is initialised, as the button's visibility is checked right after.
    OfficeSettings.ExportBTN = true;
    TOrgFrame frame;
    frame.Init();
    EXPECT_FALSE(frame.SBExport->isHidden());
    frame.FindSongInBase("\\A\\1.MP3");
    station.dialogs.Answer(mrYes);
    frame.SBExportClick();
    // The side-car's name is the file's full name with "_zmfi" appended, extension included.
    EXPECT_TRUE(fs::exists(one.string() + "_zmfi"));
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Вывести данные по информации и разметке для 1 файлов?");
    EXPECT_EQ(station.dialogs.asked()[1].message.text, "Экспорт выполнен");

    // All three are chosen now: one side-car is written and the two songs without a file are told
    // as not written.
    frame.ListSong->selectAll();
    station.dialogs.Answer(mrYes);
    frame.SBExportClick();
    EXPECT_EQ(station.dialogs.asked().back().message.type, mtError);
    EXPECT_NE(station.dialogs.asked().back().message.text.find("не записано файлов 2"), std::string::npos);
    // The setting is global, so it is put back for the tests that follow.
    OfficeSettings.ExportBTN = false;
    frame.FormClose();
}

// Has two rows name one file and removes one row twice, first refusing and then agreeing to touch
// the shared file.
TEST_F(CommandsTest, AFileOtherRowsStillUseIsKeptUnlessTheUserAgrees)
{
    const fs::path one = station.Tone("A/1.MP3");
    // An absolute row and a row in another letter case name the same file.
    S::InsertPath(kBaseSongTable, "\\a\\1.mp3");
    // Found although only the letter case differs. The row passed as the exception is matched
    // exactly, so it alone is left out.
    EXPECT_EQ(OtherSongsOfFile(one.string(), "\\A\\1.MP3"), std::vector<std::string>{"\\a\\1.mp3"});

    // After a no, deleting with the file (mode 0) still succeeds, but only the row goes and the
    // file stays for the other song.
    station.dialogs.Answer(mrNo);
    EXPECT_TRUE(DelRecord("\\A\\1.MP3", 0, ""));
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("\\a\\1.mp3"), std::string::npos);
    EXPECT_TRUE(fs::exists(one));
    EXPECT_EQ(S::CountPath(kBaseSongTable, "\\A\\1.MP3"), 0);

    // Now only the lower-case row names it; moving it keeps its path below the target.
    WriteSongRecord(Song("\\A\\1.MP3", "Альфа", "Первый"), false, LibraryTable(kBaseSongTable));
    // This time the user agrees, so the file moves even though the lower-case row still names it.
    station.dialogs.Answer(mrYes);
    const fs::path target = station.home.path() / "Moved";
    EXPECT_TRUE(DelRecord("\\A\\1.MP3", 3, target.string()));
    EXPECT_FALSE(fs::exists(one));
    // Mode 3 keeps the folder "A" below the target.
    EXPECT_TRUE(fs::exists(target / "A" / "1.MP3"));
}

// Fails the deletion at two points, at the rows and at the target folder, and expects file and
// rows unchanged each time.
TEST_F(CommandsTest, AFailedRowDeleteLeavesTheFileWhereItWas)
{
    const fs::path one = station.Tone("A/1.MP3");
    const fs::path two = station.Tone("A/2.MP3");
    const fs::path target = station.home.path() / "Moved";
    {
        // Another program holds the table while it reads: the rows cannot be deleted.
        LockingChild reader(LibraryTable(kBaseSongTable), F_RDLCK);
        ASSERT_TRUE(reader.locked());
        // By the time the rows refuse to go, mode 0 has renamed the file and mode 2 has moved it
        // to the new folder, so both calls have something to undo.
        EXPECT_FALSE(DelRecord("\\A\\1.MP3", 0, ""));
        EXPECT_FALSE(DelRecord("\\A\\2.MP3", 2, target.string()));
    }
    EXPECT_TRUE(fs::exists(one));
    // No file under the temporary name may remain once the original is back.
    EXPECT_FALSE(fs::exists(one.string() + ".deleting"));
    EXPECT_TRUE(fs::exists(two));
    EXPECT_FALSE(fs::exists(target / "2.MP3"));
    // One message for each failed deletion and no third, so neither move back failed.
    ASSERT_EQ(station.dialogs.asked().size(), 2u);
    // Searching backwards from position 0 can only match at the start, so this checks how the
    // message begins.
    EXPECT_EQ(station.dialogs.asked()[0].message.text.rfind("Невозможно удалить запись \\A\\1.MP3", 0), 0u);
    EXPECT_EQ(S::Count("SELECT COUNT(*) FROM " + S::Table(kBaseSongTable)), 3);

    // A target folder that cannot be made: the file and the row stay.
    fs::create_directories(station.home.path());
    std::ofstream(station.home.path() / "File") << "x";
    // The target is an ordinary file, so no folder can be made there. This is found out before the
    // song's file is touched.
    EXPECT_FALSE(DelRecord("\\A\\2.MP3", 2, (station.home.path() / "File").string()));
    EXPECT_NE(station.dialogs.asked().back().message.text.find("Невозможно создать папку"), std::string::npos);
    EXPECT_TRUE(fs::exists(two));
    EXPECT_EQ(S::CountPath(kBaseSongTable, "\\A\\2.MP3"), 1);
}

}  // namespace
