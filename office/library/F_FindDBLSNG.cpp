/*
 * Looks for songs and artists entered more than once under slightly different spellings and lists
 * the pairs in a window. Execute loads the songs and the artist names and sends each list through
 * three passes: upper case, then without blanks, digits and signs, then with the artist's first
 * word moved to the end. A pass sorts the list by its keys and drops an entry once it is reported,
 * so later passes see only what is left. The pairs fill two grids, and a double click there leads
 * to the song or artist in the library browser.
 */
#include "office/library/F_FindDBLSNG.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QResizeEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "office/library/FrOrg.h"
#include "office/library/LibraryTables.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "shared/Engine.h"
#include "shared/ZMLanguage.h"
#include "shared/station/FRMessage.h"

namespace {

// The window deletes itself on closing. The QPointer then turns null by itself, so
// ShowFindDuplicates knows to create a new one.
QPointer<TFR_FindDBLSng> OpenFinder;

// Blank, digits and the signs the second pass of each kind leaves out.
constexpr std::string_view StripSet = " 0123456789-='\"`.,&+";

// Orders by artist, then by title; 0 means that both keys are equal. CompareWalk sorts and
// searches with the same function, which its binary search depends on.
int CompareSongKeys(const TDupSong& a, const TDupSong& b)
{
    if (const int artist = a.ArtistKey.compare(b.ArtistKey))
        return artist;
    return a.TitleKey.compare(b.TitleKey);
}

int CompareArtistKeys(const TDupArtist& a, const TDupArtist& b) { return a.Key.compare(b.Key); }

// "A B C" becomes "B C A": a name written surname first meets the one written name first.
std::string RotatedWords(const std::string& key)
{
    // Only the first word moves: "IVANOV PETR" becomes "PETR IVANOV", and a name of one word stays
    // as it is.
    const size_t blank = key.find(' ');
    if (blank == std::string::npos)
        return key;
    return key.substr(blank + 1) + " " + key.substr(0, blank);
}

// The compare walk over a list sorted by `compare`: each entry that has an equal one in the
// rest of the list is reported with it and dropped; `rotate` names the key rewritten for the
// search in mode 2. The rest of the list is searched in place, skipping the entry, so that
// only an entry that is dropped moves the list behind it.
template <typename Entry, typename Compare, typename Report>
void CompareWalk(std::vector<Entry>& list, Compare compare, std::string Entry::*rotate, Report report)
{
    // The sort is not stable, so which of two equal entries is reported as taken does not follow
    // their order in the input.
    std::sort(list.begin(), list.end(), [&](const Entry& a, const Entry& b) { return compare(a, b) < 0; });
    size_t i = 0;
    while (i < list.size()) {
        Entry rotated;
        if (rotate) {
            // The rewritten key lives in a copy. Changing it in the list would break the sort
            // order that the search needs.
            rotated = list[i];
            rotated.*rotate = RotatedWords(rotated.*rotate);
        }
        const Entry& key = rotate ? rotated : list[i];
        // Maps positions of the list without entry i to real ones: with i = 2, positions 0 and 1
        // stay and 2 becomes 3. Leaving one entry out keeps the rest sorted, and without this each
        // entry would find itself.
        const auto other = [i](int index) { return static_cast<size_t>(index) + (static_cast<size_t>(index) < i ? 0 : 1); };
        const int found = ListBinarySearchIndex(static_cast<int>(list.size()) - 1,
                                                [&](int index) { return compare(list[other(index)], key); });
        if (found < 0) {
            ++i;
            continue;
        }
        // Reported before the erase, which shifts the entries that both references point to.
        report(list[i], list[other(found)]);
        // i stays put, because the next entry slides into its place. Of three equal entries the
        // first two are dropped, each with one report, and the last remains for the next pass.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace

std::string DupUpperKey(std::string_view text) { return Trim(AnsiUpperCase(text)); }

// "A-Ha 2" gives "AHA", so it meets "AHA" and "A Ha".
std::string DupStrippedKey(std::string_view text)
{
    const std::string upper = DupUpperKey(text);
    std::string stripped;
    for (char c : upper)
        if (StripSet.find(c) == std::string_view::npos)
            stripped += c;
    // A name made up of stripped characters alone, such as "1999", keeps its upper-case form;
    // otherwise all such names would share the empty key and count as duplicates.
    return stripped.empty() ? upper : stripped;
}

// Works on the caller's list, which comes back sorted by the last pass and without the entries
// reported as taken. The pairs hold copies and stay valid after that.
std::vector<TDupSongPair> FindSongDuplicates(std::vector<TDupSong>& songs)
{
    std::vector<TDupSongPair> pairs;
    for (int mode = 0; mode < 3; ++mode) {
        for (TDupSong& song : songs) {
            if (mode == 0) {
                song.TitleKey = DupUpperKey(song.Title);
                song.ArtistKey = DupUpperKey(song.Artist);
            } else if (mode == 1) {
                song.TitleKey = DupStrippedKey(song.Title);
                song.ArtistKey = DupStrippedKey(song.Artist);
            } else {
                // TitleKey is left from the pass before, so here the titles are compared in
                // stripped form. The artist key is made afresh because rotating needs the blanks
                // that stripping removed.
                song.ArtistKey = DupUpperKey(song.Artist);
            }
        }
        // In mode 2 the member pointer tells the walk which key to rotate; null means that entries
        // are compared as they are.
        CompareWalk(songs, CompareSongKeys, mode == 2 ? &TDupSong::ArtistKey : nullptr,
                    [&](const TDupSong& taken, const TDupSong& found) { pairs.push_back({mode, taken, found}); });
    }
    return pairs;
}

std::vector<TDupArtistPair> FindArtistDuplicates(std::vector<TDupArtist>& artists)
{
    std::vector<TDupArtistPair> pairs;
    for (int mode = 0; mode < 3; ++mode) {
        // Mode 2 returns to the upper-case key, since the stripped one of mode 1 has no blanks
        // left to split at.
        for (TDupArtist& artist : artists)
            artist.Key = mode == 1 ? DupStrippedKey(artist.Artist) : DupUpperKey(artist.Artist);
        CompareWalk(artists, CompareArtistKeys, mode == 2 ? &TDupArtist::Key : nullptr,
                    [&](const TDupArtist& taken, const TDupArtist& found) {
                        pairs.push_back({mode, taken.Artist, found.Artist});
                    });
    }
    return pairs;
}

std::vector<TDupSong> LoadDupSongs()
{
    TQuery query;
    query.SQL.Add("SELECT FPath, FTime, FName, FArtist FROM " + BaseSongTable());
    query.Open();
    // At least 1, because the progress step divides by it.
    const int total = std::max(query.RecordCount(), 1);
    std::vector<TDupSong> songs;
    for (int row = 1; !query.Eof(); query.Next(), ++row) {
        // Progress is shown once per hundred rows, as a whole percentage: row 300 of 1200 gives
        // 300 * 100 / 1200 = 25.
        if (row % 100 == 0)
            ShowProgress("Загрузка базы песен", static_cast<float>(row * 100 / total));
        TDupSong song;
        song.Path = CharLeft(query.Fields(0).AsString(), 192);
        song.Length = DateTimeToSeconds(query.Fields(1).AsDateTime());
        // Titles and artists are cut to 64 characters before any key is made, so names that differ
        // only beyond that count as equal.
        song.Title = CharLeft(query.Fields(2).AsString(), 64);
        song.Artist = CharLeft(query.Fields(3).AsString(), 64);
        songs.push_back(std::move(song));
    }
    ShowProgress("", -1);
    return songs;
}

std::vector<TDupArtist> LoadDupArtists()
{
    std::vector<TDupArtist> artists;
    // The key is left empty here; FindArtistDuplicates fills it at the start of each pass.
    for (const std::string& artist : DistinctSongValues("FArtist"))
        artists.push_back({CharLeft(artist, 64), {}});
    return artists;
}

TFR_FindDBLSng::TFR_FindDBLSng(TOrgFrame* browser, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), browser_(browser)
{
    setObjectName("FR_FindDBLSng");
    // Closing destroys the window along with its results; OpenFinder relies on this.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8("Поиск одинаковых песен"));
    PC1 = new QTabWidget(this);
    PC1->setObjectName("PC1");
    auto grid = [](QWidget* page, const char* name, int cols, std::initializer_list<const char*> headings) {
        auto* g = new TStringGrid(page);
        g->setObjectName(name);
        g->SetColCount(cols);
        g->SetRowCount(2);
        g->SetFixedRows(1);
        g->SetFixedCols(1);
        int col = 0;
        for (const char* heading : headings)
            g->SetCells(col++, 0, heading);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(g);
        return g;
    };
    // The pages are created without a parent; addTab below hands them over to the tab widget.
    TabSNG = new QWidget;
    TabSNG->setObjectName("TabSNG");
    TabArtist = new QWidget;
    TabArtist->setObjectName("TabArtist");
    SGFiles = grid(TabSNG, "SGFiles", 4, {"№№", "Исполнитель", "Наименование", "Время"});
    // Row selection is added to the song grid alone. In the artist grid the selected cell matters,
    // as a row holds two different names.
    SGFiles->SetOptions(SGFiles->Options() | goRowSelect);
    SGArt = grid(TabArtist, "SGArt", 3, {"Тип", "Исполнитель 1", "Исполнитель 2"});
    PC1->addTab(TabSNG, QString::fromUtf8("Песни:"));
    PC1->addTab(TabArtist, QString::fromUtf8("Исполнители:"));
    SBRepeat = NamedToolButton(this, "SBRepeat", "Повторить", "");
    BtnCancel = NamedToolButton(this, "BtnCancel", "Закрыть", "");
    auto* buttons = new QHBoxLayout;
    for (QToolButton* button : {SBRepeat, BtnCancel}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(PC1, 1);
    layout->addLayout(buttons);
    connect(SBRepeat, &QToolButton::clicked, this, &TFR_FindDBLSng::Execute);
    connect(BtnCancel, &QToolButton::clicked, this, &QWidget::close);
    connect(SGFiles, &TStringGrid::CellDoubleClicked, this, &TFR_FindDBLSng::SGFilesDblClick);
    connect(SGArt, &TStringGrid::CellDoubleClicked, this, &TFR_FindDBLSng::SGArtDblClick);
    resize(560, 420);
    // Done last, once the widgets to be translated exist.
    if (Lang)
        Lang->Translate(*this);
}

TFR_FindDBLSng::~TFR_FindDBLSng() = default;

// Sets both grids, including the one on the hidden tab; the two name columns of each get half the
// shared width.
void TFR_FindDBLSng::PC1Resize()
{
    GridSetColPercents(SGFiles, {0, 50, 50, 0});
    GridSetColPercents(SGArt, {0, 50, 50});
}

void TFR_FindDBLSng::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PC1Resize();
}

void TFR_FindDBLSng::Execute()
{
    // Cleared together with the grids, so that a row on screen does not lead to a path from the
    // previous run.
    Paths.clear();
    GridClear(*SGFiles);
    GridClear(*SGArt);
    PC1Resize();
    std::vector<TDupSong> songs = LoadDupSongs();
    ShowProgress("Проверка написания в разных регистрах", 0);
    const std::vector<TDupSongPair> songPairs = FindSongDuplicates(songs);
    // The pairs hold their own copies, so the remaining songs can go before the artists are
    // loaded.
    songs.clear();
    ShowProgress("Проверка исполнителей", 70);
    std::vector<TDupArtist> artists = LoadDupArtists();
    ShowProgress("Проверка исполнителей", 80);
    const std::vector<TDupArtistPair> artistPairs = FindArtistDuplicates(artists);

    // Two rows per pair and one for the header: three pairs give 7 rows. With no pairs one blank
    // row remains under the header.
    SGFiles->SetRowCount(1 + std::max<int>(1, static_cast<int>(songPairs.size()) * 2));
    int row = 1;
    for (size_t n = 0; n < songPairs.size(); ++n) {
        const TDupSongPair& pair = songPairs[n];
        auto line = [&](const std::string& first, const TDupSong& song) {
            SGFiles->SetCells(0, row, first);
            SGFiles->SetCells(1, row, song.Artist);
            SGFiles->SetCells(2, row, song.Title);
            SGFiles->SetCells(3, row, DurationToText(6, song.Length));
            // One path per grid row, in the same order: SGFilesDblClick takes the path at row - 1,
            // so a row added without a path would shift the ones after it.
            Paths.push_back(song.Path);
            ++row;
        };
        // The first row of a pair carries its number, the second the label of the pass that
        // matched it.
        line(std::to_string(n + 1), pair.Taken);
        line(SongPassLabels[pair.Mode], pair.Found);
    }
    SGArt->SetRowCount(1 + std::max<int>(1, static_cast<int>(artistPairs.size())));
    for (size_t n = 0; n < artistPairs.size(); ++n) {
        const int r = static_cast<int>(n) + 1;
        SGArt->SetCells(0, r, ArtistPassLabels[artistPairs[n].Mode]);
        SGArt->SetCells(1, r, artistPairs[n].Taken);
        SGArt->SetCells(2, r, artistPairs[n].Found);
    }
    PC1->setTabText(0, QString::fromStdString("Песни: " + std::to_string(songPairs.size())));
    PC1->setTabText(1, QString::fromStdString("Исполнители: " + std::to_string(artistPairs.size())));
    ShowProgress("", -1);
    PC1Resize();
}

void TFR_FindDBLSng::SGFilesDblClick()
{
    const int index = SGFiles->Selection().Top - 1;
    // The header row gives -1, and the blank row of an empty result gives 0 while Paths is empty;
    // both are ignored.
    if (browser_ && index >= 0 && index < static_cast<int>(Paths.size()))
        browser_->FindSongInBase(Paths[static_cast<size_t>(index)]);
}

// Searches for the name in whichever browser list shows artists: the root list, or else the middle
// one. If neither does, it asks to switch one over, the root list when the second is hidden, and
// then starts again.
void TFR_FindDBLSng::SGArtDblClick()
{
    const TGridRect selection = SGArt->Selection();
    const std::string artist = SGArt->Cells(selection.Left, selection.Top);
    if (artist.empty() || !browser_)
        return;
    TOrgFrame& b = *browser_;
    auto ask = [](const char* text) { return LibraryConfirm(text, mtWarning); };
    // The list's click handler is called by hand, and only after a hit, so that the browser
    // follows the newly found row.
    auto find = [&](QListWidget* list, void (TOrgFrame::*click)()) {
        if (ListBoxFindPrefix(*list, artist))
            (b.*click)();
    };
    if (b.CBRoot->currentIndex() == sfArtist) {
        find(b.ListRoot, &TOrgFrame::ListRootClick);
    } else if (HideSecondList) {
        if (ask("Для поиска исполнителя необходимо включить их отображение в правом столбце. Включить?")) {
            b.CBRoot->setCurrentIndex(sfArtist);
            b.CBRootChange();
            // The root list now shows artists, so the repeated call goes straight to the first
            // branch. The selection in the grid has not changed, so it looks for the same name.
            SGArtDblClick();
        }
    } else if (b.CBSec->currentIndex() == sfArtist) {
        // The root list is put on its first row and its click handler run before the search,
        // because the search has to go through the middle list as it stands for that row.
        if (b.ListRoot->currentRow() != 0) {
            b.ListRoot->setCurrentRow(0);
            b.ListRootClick();
        }
        find(b.ListSec, &TOrgFrame::ListSecClick);
    } else if (ask("Для поиска исполнителя необходимо включить их отображение в среднем столбце. Включить?")) {
        b.CBSec->setCurrentIndex(sfArtist);
        b.CBSecChange();
        // This time the repeated call ends in the branch for the middle list.
        SGArtDblClick();
    }
}

// Reuses an open window but runs the whole search again on each call. The window is shown first,
// so it is already on screen while the songs load.
void ShowFindDuplicates(TOrgFrame* browser)
{
    if (!OpenFinder)
        OpenFinder = new TFR_FindDBLSng(browser);
    OpenFinder->show();
    OpenFinder->Execute();
    OpenFinder->raise();
    OpenFinder->activateWindow();
}

void CloseFindDuplicates()
{
    if (OpenFinder)
        OpenFinder->close();
}

// Null until the window is first shown, and again once a closed one has been destroyed.
TFR_FindDBLSng* FindDuplicatesWindow() { return OpenFinder.data(); }
