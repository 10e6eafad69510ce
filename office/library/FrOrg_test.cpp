/*
 * Exercises the song browser twice over: first the loading functions alone, then the browser and
 * library windows driven as a user would, with clicks, typed text and timer ticks. A fixture fills
 * a test station's BaseSong table, and a larger one replaces those rows so that the list outgrows
 * the first screen. Expected results come either from the known rows or from loading the same list
 * directly with LoadBrowserSongs. The sort mode, the working list index and the loaded song list
 * are globals shared with the browser, so a test sets the sort mode before the frame loads.
 * Loading goes on in idle steps and window deletion is deferred, so tests pump Qt's events before
 * they look at either result.
 */
#include "office/library/FrOrg.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "office/library/FOrgPlist.h"
#include "office/library/FrOrgCommands.h"
#include "office/library/Fr_Org_Delete.h"
#include "office/library/LibraryTestStation.h"
#include "platform/ui/WindowPlace.h"
#include "shared/WholeCaption.h"

namespace fs = std::filesystem;

namespace {

using S = LibraryTestStation;

// The artist is the same for every card made here, so the artist list of a base filled with these
// cards holds one value. Date added and date mark start equal at 45000; a test that needs a second
// date overwrites DateAdded on the returned card.
TSongCard Song(const std::string& path, const std::string& title, const std::string& category, double seconds)
{
    TSongCard card;
    card.Element.Path = path;
    card.Element.Title = title;
    card.Element.Artist = "Исполнитель";
    card.Element.Category = category;
    card.Element.Mix.Length = static_cast<float>(seconds);
    card.DateAdded = 45000;
    card.DateMark = 45000;
    card.ReleaseYear = 2001;
    return card;
}

// Four songs, two in each of two categories. The station is a member, so it is constructed before
// the constructor's body writes the records and destroyed after the destructor's body has run.
class BrowserTest : public ::testing::Test {
protected:
    BrowserTest()
    {
        const std::string base = LibraryTable(kBaseSongTable);
        WriteSongRecord(Song("\\A\\1.MP3", "Кукушка", "Хиты", 200), false, base);
        WriteSongRecord(Song("\\A\\2.MP3", "Группа крови", "Хиты", 100), false, base);
        WriteSongRecord(Song("\\A\\3.MP3", "Осень \"live\"", "Рок 'n' ролл", 300), false, base);
        // The only record with another date: 45100 against 45000 gives the date list exactly two
        // values, and the newer one belongs to this song alone.
        TSongCard dated = Song("\\A\\4.MP3", "Звезда", "Рок 'n' ролл", 150);
        dated.DateAdded = 45100;
        WriteSongRecord(dated, false, base);
    }
    ~BrowserTest() override
    {
        // These globals outlive the frame and the fixture. Without the reset, a sort mode or a
        // day-list mark left by one test would change the orders and last-use texts that the next
        // one expects.
        WorkingListIndex.clear();
        SongSortMode = 0;
        HideSecondList = false;
    }
    static std::vector<std::string> Titles(const std::vector<TSongCard>& songs)
    {
        std::vector<std::string> titles;
        for (const TSongCard& card : songs)
            titles.push_back(card.Element.Title.str());
        return titles;
    }
    LibraryTestStation station;
};

TEST(BrowserLogic, FieldCodesFilterTextAndLastUse)
{
    struct Codes {
        int root, second, wantRoot, wantSecond;
    };
    // The expected pairs show the rules: a root outside the range becomes 0, and a second code
    // equal to the root moves on to the next one, wrapping round after 13. So 5,5 gives 5,6 and
    // 13,13 gives 13,0, while 14,3 changes only the root and gives 0,3.
    for (const Codes& c : {Codes{0, 1, 0, 1}, Codes{13, 13, 13, 0}, Codes{-1, -1, 0, 1}, Codes{14, 3, 0, 3},
                           Codes{5, 5, 5, 6}}) {
        int root = c.root, second = c.second;
        CheckFieldCodes(root, second);
        EXPECT_EQ(root, c.wantRoot) << c.root << "," << c.second;
        EXPECT_EQ(second, c.wantSecond) << c.root << "," << c.second;
    }
    EXPECT_EQ(CleanFilterText("\"'\"'"), "");
    EXPECT_EQ(CleanFilterText("Rock'n\"Roll"), "RocknRoll");

    TSongCard card;
    card.Element.Path = "\\A\\1.MP3";
    EXPECT_EQ(LastUseText(card), "Не использовалась");
    // The day is the whole part and the hour is the fraction, so 5 / 24.0 reads back as hour 5.
    card.LastUse = 73049 + 5 / 24.0;
    EXPECT_EQ(LastUseText(card), "Траурный в 5 ч.");
    // One path may stand in the index several times. Its hours are gathered in index order, giving
    // "5, 7", and hour 6 is left out because it belongs to the other path.
    WorkingListIndex = {{"\\A\\1.MP3", 5}, {"\\A\\2.MP3", 6}, {"\\A\\1.MP3", 7}};
    EXPECT_EQ(LastUseText(card), "Траурный в 5 ч. (Редакт. в 5, 7 ч.)");
    WorkingListIndex.clear();
    // With no card the result is the bare captions, without values; the frame's parameter labels
    // show the same kind of text when no song is chosen.
    const std::vector<std::string> prefixes = SongParameterTexts(nullptr);
    ASSERT_EQ(prefixes.size(), 11u);
    EXPECT_EQ(prefixes[9], "Интро-Оутро:");
}

TEST_F(BrowserTest, ValuesSongsCountsFiltersAndOrders)
{
    std::vector<TBrowserValue> categories = LoadBrowserValues(sfCategory, std::nullopt);
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[0].Text, "Рок 'n' ролл");
    const std::vector<TBrowserValue> dates = LoadBrowserValues(sfDateAdded, std::nullopt);
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_GT(dates[0].Number, dates[1].Number);  // newest first

    // A value with quotes travels as a parameter.
    const TBrowserFilter rock{sfCategory, categories[0]};
    // The second list is loaded within the value chosen in the first. Both songs of this category
    // share one artist, so a single value comes back.
    const std::vector<TBrowserValue> artists = LoadBrowserValues(sfArtist, rock);
    ASSERT_EQ(artists.size(), 1u);
    TBrowserSongs songs = LoadBrowserSongs(rock, std::nullopt, "", 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(Titles(songs.Songs), (std::vector<std::string>{"Звезда", "Осень \"live\""}));
    // Both filters must hold at once: the category alone gives two songs, and the newest date
    // leaves only the one added on 45100.
    const TBrowserFilter newest{sfDateAdded, dates[0]};
    songs = LoadBrowserSongs(rock, newest, "", 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(Titles(songs.Songs), std::vector<std::string>{"Звезда"});

    // The counts include what the filter hides; the filter ignores letter case.
    std::vector<TBrowserValue> counts = categories;
    // The value vectors are put in byte order of Text before they are handed in to be counted.
    // LoadBrowserValues returns them in the order of the list on screen, which for dates is newest
    // first, so a caller cannot rely on that order here.
    std::sort(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.Text < b.Text; });
    songs = LoadBrowserSongs(std::nullopt, std::nullopt, "КУКУ", 0, &counts, sfCategory, nullptr, 0);
    EXPECT_EQ(Titles(songs.Songs), std::vector<std::string>{"Кукушка"});
    EXPECT_TRUE(songs.Filtered);
    EXPECT_EQ(counts[0].Count + counts[1].Count, 4);

    // Typed text matches as it stands: SQL wildcards are plain characters, letters of any case.
    struct Filter {
        std::string typed;
        std::vector<std::string> titles;
    };
    // Quotes count as part of the title at this level: "оСЕНЬ LIVE" finds nothing because a quote
    // stands before "live", while the text containing that quote does match. Filtered stays true
    // even when no song is found, since it tells that a filter was applied and not that it hit
    // something.
    for (const Filter& f : {Filter{"%", {}}, Filter{"_", {}}, Filter{"оСЕНЬ LIVE", {}}, Filter{"ь \"lI", {"Осень \"live\""}},
                            Filter{"ЬКА ", {}}, Filter{"а", {"Группа крови", "Звезда", "Кукушка"}}}) {
        songs = LoadBrowserSongs(std::nullopt, std::nullopt, f.typed, 0, nullptr, 0, nullptr, 0);
        EXPECT_EQ(Titles(songs.Songs), f.titles) << f.typed;
        EXPECT_TRUE(songs.Filtered) << f.typed;
    }
    // Counts of both lists within the chosen value, dates as the list shows them.
    std::vector<TBrowserValue> added = LoadBrowserValues(sfDateAdded, rock);
    std::sort(added.begin(), added.end(), [](auto& a, auto& b) { return a.Text < b.Text; });
    std::vector<TBrowserValue> rockCounts = counts;
    // The copy still holds the totals of the whole base, 2 and 2. Zeroing them means that the sum
    // of 2 expected below can come only from this load, which sees one category.
    for (TBrowserValue& value : rockCounts)
        value.Count = 0;
    songs = LoadBrowserSongs(rock, std::nullopt, "", 0, &rockCounts, sfCategory, &added, sfDateAdded);
    EXPECT_FALSE(songs.Filtered);
    EXPECT_EQ(songs.Songs.size(), 2u);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].Count + added[1].Count, 2);
    EXPECT_EQ(added[0].Count, 1);
    EXPECT_EQ(rockCounts[0].Count + rockCounts[1].Count, 2);

    struct Order {
        int mode;
        std::vector<std::string> titles;
    };
    // The play lengths from the constructor, 100, 150, 200 and 300 seconds, rise in the same
    // sequence as the titles, so ordering by title and ordering by length give the same list here.
    // The larger fixture is where the orders differ.
    for (const Order& o : {Order{0, {"Группа крови", "Звезда", "Кукушка", "Осень \"live\""}},
                           Order{1, {"Группа крови", "Звезда", "Кукушка", "Осень \"live\""}}}) {
        songs = LoadBrowserSongs(std::nullopt, std::nullopt, "", o.mode, nullptr, 0, nullptr, 0);
        EXPECT_EQ(Titles(songs.Songs), o.titles) << o.mode;
    }
}

TEST_F(BrowserTest, TheFrameBrowsesFiltersAndFindsSongs)
{
    TOrgFrame frame;
    frame.resize(900, 600);
    frame.Init();
    // Two categories plus the row for all values, which stands first. That is why "Хиты", the
    // second category, is row 2 below.
    EXPECT_EQ(frame.ListRoot->count(), 3);
    EXPECT_EQ(frame.ListRoot->item(0)->text().toStdString(), AllValuesRow);
    EXPECT_EQ(frame.PanSong->text().toStdString(), "4 песен");
    EXPECT_EQ(frame.PanRoot->text().toStdString(), "Всего: 2");
    // Counted per category in the value rows.
    EXPECT_EQ(frame.ListRoot->item(2)->data(Qt::UserRole).toString().toStdString(), "(2)");

    // Selecting the row in code does not stand for a click, so the handler is called explicitly
    // afterwards.
    frame.ListRoot->setCurrentRow(2);
    frame.ListRootClick();
    EXPECT_EQ(frame.PanSong->text().toStdString(), "2 песен");
    EXPECT_EQ(frame.SrRoot->text().toStdString(), "Хиты");

    // One reload, 14 ticks after the last keystroke.
    frame.ShowAllBase();
    frame.EFilter->setText("кук");
    // The second change restarts the wait: 13 ticks leave the list of 4 untouched and the 14th
    // reloads it. Ticks are called by hand, so the result does not depend on real time.
    frame.EFilter->setText("кукушка");
    for (int tick = 0; tick < 13; ++tick)
        frame.Tick();
    EXPECT_EQ(frame.PanSong->text().toStdString(), "4 песен");
    frame.Tick();
    EXPECT_EQ(frame.PanSong->text().toStdString(), "1 песен");
    EXPECT_NE(frame.EFilter->styleSheet().indexOf("yellow"), -1);
    // Clearing the text is a change too and needs its own 14 ticks. The song searched for next is
    // one that the filter had hidden.
    frame.EFilter->clear();
    for (int tick = 0; tick < 14; ++tick)
        frame.Tick();

    // The path is found whatever its letter case. A row number of the list is also the index into
    // LibrarySongList, and the checks below depend on the two staying in step.
    frame.FindSongInBase("\\a\\2.mp3");
    ASSERT_GE(frame.ListSong->currentRow(), 0);
    EXPECT_EQ(LibrarySongList[static_cast<size_t>(frame.ListSong->currentRow())].Element.Title.str(), "Группа крови");
    EXPECT_EQ(frame.ParamLabels[0]->text().toStdString(), "Путь к файлу:\\A\\2.MP3");
    std::vector<TSongCard> selected;
    frame.FillList_SelectedSong(selected);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_TRUE(frame.SBEdit->isEnabled());

    frame.FindSongInBase("\\A\\NONE.MP3");
    // Exactly one question in total also shows that none of the earlier steps opened a dialog.
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Файл в базе песен не найден");
    frame.FormClose();
}

// A base larger than the first screen, with songs that tie in every order: titles, play
// lengths within a millisecond, last uses within an hour.
class LargeBrowserTest : public BrowserTest {
protected:
    static constexpr int Songs = 230;
    LargeBrowserTest()
    {
        // The base fixture's constructor has already written its four songs; they are removed so
        // that the total is exactly 230.
        S::Exec("DELETE FROM " + S::Table(kBaseSongTable));
        const std::string base = LibraryTable(kBaseSongTable);
        // The remainders make the ties. Songs 0, 13 and 26 last 100, 100.0004 and 100.0008
        // seconds, which are equal to the millisecond, and 229 songs share 37 titles. The last
        // song alone is "Яблоко", which sorts after every "Песня". Even numbers go to "Рок" and
        // odd ones to "Хиты", 115 each.
        for (int i = 0; i < Songs; ++i) {
            TSongCard card = Song(Path(i), i == Songs - 1 ? "Яблоко" : "Песня " + std::to_string(i % 37),
                                  i % 2 ? "Хиты" : "Рок", 100 + i % 13 + 0.0004 * (i % 3));
            WriteSongRecord(card, false, base);
        }
        TQuery used;
        used.SQL.Add("UPDATE " + S::Table(kBaseSongTable) + " SET FDateUsed = :D, FHourUsed = :H WHERE FPath = :P");
        // Only even songs get a last use, so the odd ones tie by having none. Among the even ones
        // the day repeats every 5 and the hour every 24, so songs 0 and 120 both get day 45000,
        // hour 0.
        for (int i = 0; i < Songs; i += 2) {
            used.ParamByName("D").SetAsDateTime(45000 + i % 5);
            used.ParamByName("H").SetAsInteger(i % 24);
            used.ParamByName("P").SetAsString(Path(i));
            used.ExecSQL();
        }
    }
    static std::string Path(int i) { return "\\B\\" + std::to_string(i) + ".MP3"; }
    static std::vector<std::string> Paths(const std::vector<TSongCard>& songs, size_t count = SIZE_MAX)
    {
        std::vector<std::string> paths;
        for (size_t i = 0; i < songs.size() && i < count; ++i)
            paths.push_back(songs[i].Element.Path.str());
        return paths;
    }
    static void LoadInIdleSteps(TOrgFrame& frame)
    {
        // The bound makes a load that does not finish fail the test instead of looping for good.
        // The assertion returns only from this helper, so the caller still runs on to its own
        // checks after a failure.
        for (int step = 0; step < 1000 && !frame.SongListComplete(); ++step)
            QCoreApplication::processEvents();
        ASSERT_TRUE(frame.SongListComplete());
    }
};

TEST_F(LargeBrowserTest, TheFirstScreenIsTheBeginningOfTheWholeListInEveryOrder)
{
    struct Case {
        int mode;
        std::string filter;
    };
    // The last two fit on the first screen: they are listed whole at once.
    for (const Case& c : {Case{0, ""}, Case{1, ""}, Case{2, ""}, Case{0, "песня"}, Case{1, "ЕСНЯ"}, Case{2, "я"},
                          Case{1, "ябл"}, Case{0, "нет такой"}}) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.filter);
        // The reference is loaded in one go and compared by path, not by title. Titles repeat, so
        // only the unique paths can show that tied songs keep the same places in the first screen
        // and in the whole list.
        const std::vector<std::string> whole =
            Paths(LoadBrowserSongs(std::nullopt, std::nullopt, c.filter, c.mode, nullptr, 0, nullptr, 0).Songs);
        // The mode is set before the frame is made, so that its very first load already uses this
        // order.
        SongSortMode = c.mode;
        TOrgFrame frame;
        frame.Init();
        if (!c.filter.empty()) {
            frame.EFilter->setText(QString::fromStdString(c.filter));
            for (int tick = 0; tick < 14; ++tick)
                frame.Tick();
        }
        const size_t first = static_cast<size_t>(frame.FirstScreenRows());
        // A list that fits is complete at once, with no idle steps to wait for. This branch leaves
        // the loop early, so it has to close the frame itself.
        if (whole.size() <= first) {
            EXPECT_TRUE(frame.SongListComplete());
            EXPECT_EQ(Paths(LibrarySongList), whole);
            EXPECT_EQ(frame.PanSong->text().toStdString(), std::to_string(whole.size()) + " песен");
            frame.FormClose();
            continue;
        }
        ASSERT_FALSE(frame.SongListComplete());
        EXPECT_EQ(frame.ListSong->count(), static_cast<int>(first));
        EXPECT_EQ(Paths(LibrarySongList), std::vector<std::string>(whole.begin(), whole.begin() + static_cast<long>(first)));
        // Without a filter the total is known from the start, but how many songs pass a filter is
        // known only after the whole base is read, so until then the panel shows the reading
        // message.
        EXPECT_EQ(frame.PanSong->text().toStdString(), c.filter.empty() ? "230 песен" : "... Чтение базы ...");
        LoadInIdleSteps(frame);
        EXPECT_EQ(Paths(LibrarySongList), whole);
        EXPECT_EQ(frame.ListSong->count(), static_cast<int>(whole.size()));
        EXPECT_EQ(frame.PanSong->text().toStdString(), std::to_string(whole.size()) + " песен");
        // Yellow means that the filter hides something, not merely that text is typed. "песня"
        // leaves 229 of 230 and colours the field; "я" matches every title, "Яблоко" included, and
        // does not.
        EXPECT_EQ(frame.EFilter->styleSheet().indexOf("yellow") != -1, whole.size() < 230u);
        frame.FormClose();
    }
}

TEST_F(LargeBrowserTest, ACommandBeforeTheIdleLoadEndsSeesTheWholeBase)
{
    TOrgFrame frame;
    frame.Init();
    ASSERT_FALSE(frame.SongListComplete());
    // The counts of the value lists cover the whole base from the start.
    EXPECT_EQ(frame.ListRoot->item(1)->data(Qt::UserRole).toString().toStdString(), "(115)");
    // The song sorts last, at row 229, beyond the first screen, so finding it forces the rest of
    // the list to be read at once.
    frame.FindSongInBase(Path(Songs - 1));
    EXPECT_TRUE(frame.SongListComplete());
    ASSERT_EQ(frame.ListSong->currentRow(), Songs - 1);
    EXPECT_EQ(LibrarySongList.back().Element.Title.str(), "Яблоко");

    // A reload starts over; the search by title waits for the whole list.
    frame.SBRefreshClick();
    ASSERT_FALSE(frame.SongListComplete());
    frame.SrSong->setText("Ябл");
    EXPECT_EQ(frame.ListSong->currentRow(), Songs - 1);

    frame.SBRefreshClick();
    // Only the rows listed so far can be selected. Collecting the selection completes the list to
    // 230, but the added rows stay unselected, so the result is still one first screen of songs.
    frame.ListSong->selectAll();
    std::vector<TSongCard> selected;
    frame.FillList_SelectedSong(selected);
    EXPECT_EQ(LibrarySongList.size(), static_cast<size_t>(Songs));
    EXPECT_EQ(frame.ListSong->count(), Songs);
    EXPECT_EQ(selected.size(), static_cast<size_t>(frame.FirstScreenRows()));
    frame.FormClose();
}

TEST_F(BrowserTest, AnEmptyBaseShowsTheNoSongsRow)
{
    S::Exec("DELETE FROM " + S::Table(kBaseSongTable));
    TOrgFrame frame;
    frame.Init();
    EXPECT_TRUE(frame.SongListComplete());
    // The one row is a placeholder and not a song, so the row count does not equal the number of
    // songs here. The list is disabled to keep that row from being chosen.
    ASSERT_EQ(frame.ListSong->count(), 1);
    EXPECT_EQ(frame.ListSong->item(0)->text().toStdString(), NoSongsRow);
    EXPECT_FALSE(frame.ListSong->isEnabled());
    EXPECT_EQ(frame.PanSong->text().toStdString(), "0 песен");
    EXPECT_FALSE(frame.SBEdit->isEnabled());
    EXPECT_FALSE(frame.SBDel->isEnabled());
    EXPECT_EQ(frame.ParamLabels[1]->text().toStdString(), "Испол.:");
    frame.FormClose();
}

TEST_F(BrowserTest, DeletingKeepsSongsOfTheDayListsAndDisposesOfFiles)
{
    const fs::path one = station.Tone("A/1.MP3");
    const fs::path two = station.Tone("A/2.MP3");
    // Song 3 is put on the edited day list, which is what makes its deletion refused both here and
    // later through the frame.
    S::InsertPath(kEditListTable, "\\A\\3.MP3");
    EXPECT_FALSE(CheckDelRecord("\\A\\3.MP3"));
    EXPECT_NE(station.dialogs.asked().back().message.text.find("редактируемом плейлисте"), std::string::npos);
    EXPECT_TRUE(CheckDelRecord("\\A\\1.MP3"));

    // Mode 0 removes the file along with the record. Mode 3 moves the file under the target folder
    // and keeps its subfolder, so A/2.MP3 arrives as Moved/A/2.MP3. Two records are left, songs 3
    // and 4.
    EXPECT_TRUE(DelRecord("\\A\\1.MP3", 0, ""));
    EXPECT_FALSE(fs::exists(one));
    const fs::path target = station.home.path() / "Moved";
    EXPECT_TRUE(DelRecord("\\A\\2.MP3", 3, target.string()));
    EXPECT_FALSE(fs::exists(two));
    EXPECT_TRUE(fs::exists(target / "A" / "2.MP3"));
    EXPECT_EQ(S::Count("SELECT COUNT(*) FROM " + S::Table(kBaseSongTable)), 2);

    // Through the frame: the song of the edited day list stays, the other goes with "Yes to all".
    TOrgFrame frame;
    frame.Init();
    frame.ListSong->selectAll();
    // In title order: "Звезда" asks how, "Осень" is refused for the day list.
    station.dialogs.AnswerForm([](QDialog& dialog) {
        auto& form = static_cast<TF_Org_Delete&>(dialog);
        form.Modes[1]->setChecked(true);
        form.Btn_YesToAll->click();
        return dialog.result();
    });
    station.dialogs.Answer(mrOk);
    frame.SBDelClick();
    EXPECT_EQ(S::Count("SELECT COUNT(*) FROM " + S::Table(kBaseSongTable)), 1);
    EXPECT_EQ(S::CountPath(kBaseSongTable, "\\A\\3.MP3"), 1);
    EXPECT_EQ(frame.PanSong->text().toStdString(), "1 песен");
    frame.FormClose();
}

TEST(LibraryWindowLayout, TheWorkbenchSideFitsBesideTheSongSide)
{
    // The width is the smaller of what the workbench asks and what the screen leaves, then raised
    // to at least 430. With 1366 that is 1366 - 700 - 6 = 660. Songs asking 300 are counted as
    // 370, so 1280 - 370 - 6 = 904. The floor comes last: 700 - 700 - 6 is negative and still
    // gives 430. A screen of 0 skips the limit.
    const struct {
        int workbench, songs, screen, expected;
    } cases[] = {
        {990, 700, 1920, 990},  // room enough: the workbench gets what it asks
        {990, 700, 1366, 660},  // the song side keeps what its captions need
        {990, 300, 1280, 904},  // a narrow song side still keeps its 370 pixels
        {300, 700, 1280, 430},  // never below the least width
        {990, 700, 700, 430},   // a screen too small for both: the least widths hold
        {990, 700, 0, 990},     // no screen known
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryListsStartWidth(c.workbench, c.songs, c.screen, 6), c.expected)
            << c.workbench << " and " << c.songs << " on " << c.screen;
}

TEST_F(BrowserTest, TheLibraryWindowOpensOnceWithTheBrowser)
{
    EXPECT_EQ(LibraryWindowCaption(1, "Радио"), "Плейлисты и база песен");
    EXPECT_EQ(LibraryWindowCaption(2, "Радио"), "Плейлисты и база песен Радио");
    ShowLibraryWindow();
    TOrgPlist* window = LibraryWindow();
    ASSERT_NE(window, nullptr);
    ShowLibraryWindow();
    EXPECT_EQ(LibraryWindow(), window);
    EXPECT_GE(window->width(), 800);
    EXPECT_EQ(window->OrgFrame1->PanSong->text().toStdString(), "4 песен");
    // The library's own pages, in their order; the rotation editor is handed in by the program.
    std::vector<std::string> tabs;
    for (int i = 0; i < window->PC1->count(); ++i)
        tabs.push_back(window->PC1->tabText(i).toStdString());
    EXPECT_EQ(tabs, (std::vector<std::string>{"База песен", "Джинглы", "VoiceTrack", "Подложки",
                                              "Проводник", "Карман"}));
    EXPECT_EQ(window->Fr_EditRotate1, nullptr);
    // Full view leaves the workbench's side alone; normal view brings the pages back.
    window->SetFullViewMode(true);
    EXPECT_TRUE(window->FullView);
    EXPECT_TRUE(window->PanOrgs->isHidden());
    window->SetFullViewMode(false);
    EXPECT_FALSE(window->PanOrgs->isHidden());
    EXPECT_GE(window->PanOrgs->width(), 370);
    window->close();
    // Closing only schedules the deletion. With no event loop running in the test, the deferred
    // delete has to be sent by hand before LibraryWindow() returns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(LibraryWindow(), nullptr);
}

// The splitter pushed all the way towards the pages: the song browser's buttons, field
// choices and the pages' tabs still read whole.
TEST_F(BrowserTest, TheSongBrowsersCaptionsReadWholeWithTheSplitterAtItsStop)
{
    ShowLibraryWindow();
    TOrgPlist* window = LibraryWindow();
    ASSERT_NE(window, nullptr);
    window->resize(998, 695);
    QCoreApplication::processEvents();
    // QSplitter scales the sizes to the room it has and respects minimum widths, so the lopsided
    // pair pushes the handle to its stop. The events are processed first so that the resize has
    // taken effect, and again so that the children get their new widths.
    window->Splitter->setSizes({2000, 1});
    QCoreApplication::processEvents();
    TOrgFrame& browser = *window->OrgFrame1;
    for (QToolButton* button : {browser.SBAdd, browser.SBEdit, browser.SBDel})
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 8)
            << button->text().toStdString();
    for (QComboBox* choice : {browser.CBRoot, browser.CBSec})
        EXPECT_GE(choice->width(), ComboWidthForText(*choice, choice->currentText()))
            << choice->currentText().toStdString();
    QTabBar& tabs = *window->PC1->tabBar();
    for (int tab = 0; tab < tabs.count(); ++tab)
        EXPECT_GT(tabs.tabRect(tab).width(),
                  tabs.fontMetrics().horizontalAdvance(tabs.tabText(tab)))
            << tabs.tabText(tab).toStdString();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Its place is its frame's: shown, moved, closed and shown again, it comes back where it was
// left rather than creeping by its title bar.
TEST_F(BrowserTest, TheLibraryWindowComesBackWhereItWasLeft)
{
    QPoint left;
    for (int round = 0; round < 5; ++round) {
        ShowLibraryWindow();
        TOrgPlist* window = LibraryWindow();
        ASSERT_NE(window, nullptr);
        QCoreApplication::processEvents();
        SCOPED_TRACE("round " + std::to_string(round));
        // The first round has nothing to compare with. Later rounds open a new window, because the
        // old one is really deleted at the end of the loop, so its position can come only from
        // what was kept on closing.
        if (round > 0) {
            EXPECT_EQ(WindowFramePosition(*window), left);
        }
        PlaceWindowFrame(*window, QPoint(40 + 10 * round, 30 + 5 * round));
        // The position is read back rather than taken from the requested point, so the comparison
        // holds even if the window ends up somewhere else.
        left = WindowFramePosition(*window);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(BrowserTest, APageHandedInTakesItsPlaceAndIsInitialisedEachTimeItIsShown)
{
    int inits = 0;
    QWidget* made = nullptr;
    // Both functions capture locals by reference, and the registration outlives the window. That
    // is why the page is withdrawn on the last step, before those locals go out of scope.
    SetLibraryPage(lpERotate, {"Редактор ротации",
                               [&](QWidget* parent) {
                                   made = new QWidget(parent);
                                   return made;
                               },
                               [&](QWidget* frame) {
                                   EXPECT_EQ(frame, made);
                                   ++inits;
                               }});
    ShowLibraryWindow();
    TOrgPlist* window = LibraryWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->PC1->count(), 7);
    EXPECT_EQ(window->PC1->tabText(4).toStdString(), "Проводник");
    EXPECT_EQ(window->PC1->tabText(5).toStdString(), "Редактор ротации");
    EXPECT_EQ(window->PC1->widget(5), made);
    EXPECT_EQ(window->Fr_EditRotate1, made);
    // Building the window creates the page but does not initialise it. That happens when its tab
    // becomes current, and again on each return to it, hence 1 and then 2.
    EXPECT_EQ(inits, 0);
    window->PC1->setCurrentIndex(5);
    EXPECT_EQ(inits, 1);
    window->PC1->setCurrentIndex(0);
    window->PC1->setCurrentIndex(5);
    EXPECT_EQ(inits, 2);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetLibraryPage(lpERotate, {});
}

}  // namespace

namespace {

// Whether a row of the song list shows the automatic-mix square: a run of its green in the
// band 8 to 4 pixels above the row's bottom.
bool ShowsAutoMixMark(QListWidget& list, int row)
{
    const QImage image = list.viewport()->grab().toImage();
    const QRect rect = list.visualItemRect(list.item(row));
    // QRect::bottom() is the last row of pixels inside the rectangle, so one is added to get the
    // edge. Six above the edge is the middle of the band: with bottom() at 39, y is 34 and the
    // band runs from 32 to 36.
    const int y = rect.bottom() + 1 - 6;
    int green = 0;
    for (int x = rect.left(); x <= rect.right(); ++x)
        green += image.pixelColor(x, y) == QColor(0x00, 0x80, 0x00) ? 1 : 0;
    // Exactly 4 pixels of this precise colour are wanted, so a change to the square's width or
    // colour in the list's drawing needs a change here.
    return green == 4;
}

TEST_F(BrowserTest, SongsMixedAutomaticallyShowAGreenSquare)
{
    // The flag is written before Init, which reads the cards that the rows are drawn from.
    S::Exec("UPDATE " + S::Table(kBaseSongTable) + " SET FNoAutoMix = TRUE WHERE FPath = \"\\A\\2.MP3\"");
    TOrgFrame frame;
    frame.resize(900, 600);
    frame.Init();
    frame.show();
    ASSERT_EQ(frame.ListSong->count(), 4);
    int marked = 0;
    for (int row = 0; row < frame.ListSong->count(); ++row) {
        const TSongCard& card = LibrarySongList[static_cast<size_t>(row)];
        SCOPED_TRACE(card.Element.Title.str());
        EXPECT_EQ(ShowsAutoMixMark(*frame.ListSong, row), !card.Element.Mix.NoAutoMix);
        marked += ShowsAutoMixMark(*frame.ListSong, row) ? 1 : 0;
    }
    // The comparison by row would also hold if the flag were lost on loading, since the card and
    // its drawing would then agree. The total of 3 out of 4 shows that it really arrived.
    EXPECT_EQ(marked, 3);
    frame.FormClose();
}

}  // namespace
