#pragma once

// The library browser: the songs of BaseSong through two lists of field values, a title
// filter and three orders, the selected song's card in a parameter panel, and the commands
// on the selected songs (add from folders, edit cards, delete with or without the files).

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "office/library/DragSource.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Graphics.h"
#include "shared/media/SongCard.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;
class QToolButton;

inline constexpr int BrowserFieldCount = 14;
inline constexpr char AllValuesRow[] = "* (ВСЕ) *";
inline constexpr char NoSongsRow[] = "Песен по такому фильтру нет";

// The songs the browser shows, in its display order; replaced at every reload, so cards
// taken from it are valid until the next one.
extern std::vector<TSongCard> LibrarySongList;
// 0 title, 1 play length, 2 last use; kept while the program runs.
extern int SongSortMode;
extern bool HideSecondList;
// (stored path, hour) per row of the working day list, filled by the day playlist workbench.
extern std::vector<std::pair<std::string, int>> WorkingListIndex;

// The captions of the field combos, by field code.
const std::vector<std::string>& BrowserFieldCaptions();

// One distinct value of a field: its text as shown and the value a query compares with.
struct TBrowserValue {
    std::string Text;
    int Count = 0;
    bool Null = false;
    double Number = 0;  // dates and the release year
};
// A chosen value of a field code.
struct TBrowserFilter {
    int Code = 0;
    TBrowserValue Value;
};

// Both combos on different codes within 0..13 (the second moves on when they meet).
void CheckFieldCodes(int& root, int& second);
// The distinct values of the field, newest first for dates and the release year, else
// ascending; only those of the rows matching `within` when given.
std::vector<TBrowserValue> LoadBrowserValues(int code, const std::optional<TBrowserFilter>& within);
// The title filter as typed without double quotes and apostrophes.
std::string CleanFilterText(std::string_view typed);

struct TBrowserSongs {
    std::vector<TSongCard> Songs;
    bool Filtered = false;       // the filter hid at least one song
    bool NeedsCorrection = false;  // a song lacks a date mark or a release year
};
// The songs matching the chosen values (nullopt: all), counted per value of the two value
// lists when given (before the title filter), filtered by the title and sorted. The list is
// built in `memory` when it is large enough (its cards are dropped): a whole base's cards
// take hundreds of megabytes, which fresh memory first has to fault in.
TBrowserSongs LoadBrowserSongs(const std::optional<TBrowserFilter>& root, const std::optional<TBrowserFilter>& second,
                               const std::string& filterText, int sortMode,
                               std::vector<TBrowserValue>* rootCounts, int rootCode,
                               std::vector<TBrowserValue>* secondCounts, int secondCode,
                               std::vector<TSongCard> memory = {});
// <0, 0, >0 as the order of the sort mode.
int CompareSongs(const TSongCard& a, const TSongCard& b, int sortMode);

class TQuery;
class TSongRecordReader;

// The songs LoadBrowserSongs gives, read in two stages: the first rows of the list at once
// (reading only what orders them, then those cards), then the whole list in steps, so that
// a large base shows its first screen before every card is read. The first rows are the rows
// the whole list begins with.
class TBrowserSongLoader {
public:
    // Counts the values as LoadBrowserSongs does; reads no song yet.
    TBrowserSongLoader(const std::optional<TBrowserFilter>& root, const std::optional<TBrowserFilter>& second,
                       const std::string& filterText, int sortMode, std::vector<TBrowserValue>* rootCounts,
                       int rootCode, std::vector<TBrowserValue>* secondCounts, int secondCode,
                       std::vector<TSongCard> memory = {});
    ~TBrowserSongLoader();
    TBrowserSongLoader(const TBrowserSongLoader&) = delete;
    TBrowserSongLoader& operator=(const TBrowserSongLoader&) = delete;

    // The songs chosen by the values, before the title filter.
    int Total() const { return total_; }
    // The first `rows` songs of the list. A base no larger is read whole at once (Done()).
    std::vector<TSongCard> FirstRows(size_t rows);
    // Reads up to `rows` more songs, ordering the list after the last; true when it is done.
    bool Step(size_t rows);
    bool Done() const { return done_; }
    // The whole list (read to its end first).
    TBrowserSongs Take();
    // Stops; the memory of the cards read so far serves the next load.
    std::vector<TSongCard> Abandon();

private:
    void Bind(TQuery& query) const;
    std::vector<int64_t> FirstRowIds(size_t rows) const;
    void Finish();

    std::optional<TBrowserFilter> root_, second_;
    std::string filter_;  // upper-cased
    int sortMode_ = 0;
    int total_ = 0;
    bool done_ = false;
    TBrowserSongs result_;
    std::unique_ptr<TQuery> query_;
    std::unique_ptr<TSongRecordReader> reader_;
};

// "Не использовалась", the special mode's or the date's text with the hour, and the hours of
// the working list that hold the song.
std::string LastUseText(const TSongCard& card);
// The texts of the parameter panel: path, artist, category, style, mood, tempo,
// language/sex, last use, date added, intro/outro, play length; prefixes alone without a card.
std::vector<std::string> SongParameterTexts(const TSongCard* card);

class TOrgFrame : public QWidget {
    Q_OBJECT
public:
    explicit TOrgFrame(QWidget* parent = nullptr);
    ~TOrgFrame() override;

    QComboBox* CBRoot;
    QComboBox* CBSec;
    QListWidget* ListRoot;
    QListWidget* ListSec;
    QListWidget* ListSong;
    QLineEdit* SrRoot;
    QLineEdit* SrSec;
    QLineEdit* SrSong;
    QLineEdit* EFilter;
    QLabel* PanRoot;
    QLabel* PanSec;
    QLabel* PanSong;
    QToolButton* SBN;
    QToolButton* SBT;
    QToolButton* SBR;
    QToolButton* SBHideSec;
    QToolButton* SBRefresh;
    QToolButton* SBAdd;
    QToolButton* SBEdit;
    QToolButton* SBDel;
    QToolButton* SBFindDBL;
    QToolButton* SBSetMix;
    QToolButton* SBHistory;
    QToolButton* SBExport;
    QLabel* Label1;
    std::vector<QLabel*> ParamLabels;  // LPath, LArt, LCat, LSty, LMoo, LTemp, LLang, LUsed, LChD, LIOu, LTime

    std::string FilterText;
    int RefreshCountdown = 0;
    std::vector<TBrowserValue> RootValues, SecValues;

    void Init();
    void Tick();
    void FormClose();
    void ShowRoot();
    void ShowSecond();
    void ShowSong();
    void CBRootChange();
    void CBSecChange();
    void ListRootClick();
    void ListSecClick();
    void ListSongClick();
    int ChkSelect();
    void ShowAllBase();
    void FindSongInBase(const std::string& path);
    // Copies of the selected songs: the list may be read again (a refresh, the filter's
    // countdown) while a command that took them still asks or shows its progress.
    void FillList_SelectedSong(std::vector<TSongCard>& list);
    // The song list shows its first screen at once and reads and lists the rest in idle
    // steps; a command that works on the list calls CompleteSongList first, which does the
    // rest at once, so that it never sees a part of the list.
    void CompleteSongList();
    bool SongListComplete() const { return !loading_; }
    // The rows read before the first screen shows: at least a tall screen's worth.
    int FirstScreenRows() const;
    void SortClick(int mode);
    // Pre-listens to the song of the row.
    void RunSmallPlay(int row);
    void SBRefreshClick();
    void SBHideSecClick();
    void SBAddClick();
    void SBEditClick();
    void SBDelClick();
    void SBSetMixClick();
    void ListSongDblClick();
    void LUsedClick();
    void SBHistoryClick();
    void SBFindDBLClick();
    void SBExportClick();
    // Dropping the selected songs on value row `row` of the first or the second list.
    void ListRootDragDrop(int row);
    void ListSecDragDrop(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<TBrowserFilter> Chosen(QListWidget* list, QComboBox* combo) const;
    void FillValues(QListWidget* list, QLabel* counter, std::vector<TBrowserValue>& values, int code,
                    const std::optional<TBrowserFilter>& within);
    void CheckCBs();
    void EchoFileParam();
    void PaintCounts();
    void LoadColors();
    void WireCommands();
    bool CommandEvent(QObject* watched, QEvent* event);
    void PaintSongRow(int row);
    // Puts cards a command changed back into the list, each at the row that holds its song now.
    void PutBackSongs(const std::vector<int>& rows, const std::vector<TSongCard>& cards);
    bool RewriteByDrop(QListWidget* list, QComboBox* combo, int row);
    void StartSongDrag();
    bool DropOnValues(QListWidget* list, QEvent* event);
    std::vector<int> SelectedRows() const;
    void LoadSongStep(bool all);
    void TakeLoadedSongs();
    void AddSongItems(size_t end);
    void SongsListed();
    std::unique_ptr<TBrowserSongLoader> loader_;
    QTimer* loadTimer_;
    bool loading_ = false;    // the list is not yet whole or not yet listed
    size_t listedRows_ = 0;   // rows of ListSong that show songs
    bool filtered_ = false;
    bool needsCorrection_ = false;
    std::optional<std::string> keptTitle_;  // the title to find again once the list is whole
    bool suppressDrag_ = false;
    TDragArm songDrag_;
    std::vector<TBrowserValue> rootRows_, secRows_;  // in display order, "all" row left out
    std::vector<std::pair<std::string, TColor>> colours_;
    bool updating_ = false;
    bool rootCountsPending_ = false;
    bool secCountsPending_ = false;
};
