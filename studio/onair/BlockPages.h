#pragma once

// What the advertising page and the information blocks page show and do, apart from their
// windows: the rows of a block's content with its total, the elements played in the last two
// hours, and the information blocks page's minilists: categories, names, the selected
// minilist loaded for air with its lengths measured one element a tick, and the block it hands
// the hour playlist on a drop, either on its own or into an advertising or information block
// already there. The page's readings go through one page reading: a table it cannot read (held
// by another workplace, damaged) leaves the part empty, the page says why and reads it again.

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "studio/onair/AdvComposition.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/HourViews.h"
#include "studio/shell/PageReading.h"

class TBlockFillUp;
class TGroupQueues;

// Title (songs: artist, " - ", title), kind caption and playable length of each element, and
// a last row with the total; the header row first. An empty block shows `emptyText` in its
// first row.
TGridRows BlockGridRows(const TAirBlock* block, const std::string& header,
                        const std::string& emptyText);
// Time of day, artist and title of the played entries, newest first, until the first one that
// started more than two hours before `now`; the header row first.
TGridRows RecentPlayedRows(const std::deque<TPlayedEntry>& history, double now);

// The first row of the categories list: every category.
inline constexpr const char* kAllCategories = "* (ВСЕ) *";

// Where a minilist dropped on an advertising or information block goes: 0 a block of its own,
// 1 at the start of that block, 2 after the block's last fill-up addition.
enum TInsertMethod : int { imSeparately = 0, imAtStart = 1, imAtEnd = 2 };

// The index a minilist goes to inside the block for the method.
size_t MinilistInsertIndex(const TAirBlock& target, int method);

// The parts of the information blocks page's reading, each read again when it failed.
enum TInfoBlocksPart : int { ibCategories, ibNames, ibContent };

class TInfoBlocksPanel {
public:
    TInfoBlocksPanel(TGroupQueues& groups, TBlockFillUp* fill);
    ~TInfoBlocksPanel();

    // The special broadcast mode in force, and a file's length in seconds (below 0 when it
    // cannot be read).
    std::function<int()> SpecialMode = [] { return 0; };

    std::function<double(const std::string& path)> FileDuration;

    // "* (ВСЕ) *" and the categories of the manual minilists, in order; the first row alone
    // while they cannot be read.
    std::vector<std::string> Categories();
    // Names of the manual minilists of the category (the first row or empty: all) containing
    // the filter text, none while they cannot be read; `leftOut` tells whether the filter hid
    // any.
    std::vector<std::string> Names(const std::string& category, const std::string& filter,
                                   bool& leftOut);

    // Loads the minilist for air on `today` unless it is the one loaded; its lengths are then
    // measured from the last element to the first. One that cannot be read loads as nothing
    // and is loaded again when it is selected next.
    void Select(const std::string& name, double today);
    const std::string& Loaded() const { return loaded_; }
    // How the page's reading went: the part that failed, what the page says, when it reads again.
    const TPageReading& Reading() const { return reading_; }
    const TAirBlock* Block() const { return request_.Block.get(); }
    bool Ready() const { return ready_; }
    // Measures the next element; false when there was none to measure.
    bool MeasureNext();
    // The content rows: title, artist, kind, length, and "ИТОГО".
    TGridRows ContentRows() const;

    int InsertMethod = imSeparately;
    // The hour playlist takes the minilist on a drop on `target` (none: between blocks). With
    // an insertion method and an advertising or information block as target the elements go
    // into that block and none is returned; else the loaded block itself, and a fresh copy is
    // loaded for the next drop.
    TAirBlockPtr TakeToPlayList(TAirBlock* target, double today);
    // An hour's run-info block: the named minilist loaded for air at `now` with its fill-up,
    // its elements taken out of their group queues; none when there is no such minilist for
    // air. A table it cannot read throws. The selection of the page stays as it is.
    TAirBlockPtr RunInfoBlock(const std::string& name, double now);

private:
    bool Read(TInfoBlocksPart part, const std::string& unread, const std::function<void()>& read);

    TGroupQueues& groups_;
    TBlockFillUp* fill_;
    TMinilistRequest request_;
    std::string loaded_;
    int measure_ = -1;
    bool ready_ = false;
    TPageReading reading_{"Страница минилистов"};
};

// Widths of the minilist content grid's columns (title, artist, kind, length) in a grid of
// the given width, from the widest kind and length texts (header included) with their
// margins: those two get what they need, the kind at most its old 80 pixels, and title and
// artist share the rest 60 to 40, at least 80 pixels together; the artist takes more where its
// header caption needs it and the title's caption still fits in what is left.
std::array<int, 4> ContentColumnWidths(int gridWidth, int widestKind, int widestLength,
                                       int titleCaption, int artistCaption);
