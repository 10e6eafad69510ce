#pragma once

// What the block panel of the media plan shows of the selected block: its lines in air order
// with their marks and lengths, the strip that reports a repeat, the block's times, the
// sub-totals per spot type, and the reordering of the spots of one type by drag and drop.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "office/mediaplan/MediaPlan.h"
#include "platform/ui/Graphics.h"
#include "shared/media/MediaFileRec.h"

// A planned position as the lists mark it: "1" to "3", "L" for last (and -1), "B" before the
// start sting, "A" after the end sting, empty for any.
std::string PlanPosText(int position);
// Tenths of a second as minutes:seconds.tenths.
std::string TenthsText(int tenths);

struct TBlockLine {
    std::string Mark;  // column 0
    std::string Name;
    std::string Pos;
    std::string Length;
    TColor Color = 0;  // of column 1
};
// The letter of a minilist element's type (bits 0..5 of its key), "--" for another type.
std::string MusicListLetter(int key);
// How a minilist element is chosen: "+++" by schedule, "-?-" at random from a group, "===" one
// file.
std::string MusicListModes(int key);

// The grid lines of the content list; spot lines numbered 1, 2 ... in their order.
std::vector<TBlockLine> BlockLines(const std::vector<TBlockItem>& items);

struct TConflictStrip {
    std::string Caption;
    bool Shown = false;
    TColor Color = 0;
};
// An announcer repeat is shown in preference: yellow; a repeat of what is advertised red.
TConflictStrip ConflictStrip(const std::vector<TRepeatEntry>& repeats);

struct TBlockSummary {
    std::string Rolls;   // "Роликов"
    std::string Total;   // "Всего"
    std::string Length;  // "Длина"
    std::string Free;    // "Свободно"
    bool Over = false;   // the free time in red
};
TBlockSummary BlockSummary(const TAdvBlockTimes& times, bool onlyAccepted, bool calcSize,
                           const std::string& calcSizeText);

// Tenths of the spot lines per type.
std::array<int, AdvTypeCount> SumByType(const std::vector<TBlockItem>& items);

// The first line of the spot (an index into the catalogue's spots); -1 when the block has none.
int SpotLineOf(const std::vector<TBlockItem>& items, int roll);

// A drag from line `from` may end on line `to` when every line between them (both included)
// is a spot line of the start line's type.
bool CanDropLine(const std::vector<TBlockItem>& items, int from, int to);
// Moves the spot of line `from` to the place of line `to` within its type list of the block;
// false when the lines do not allow it.
bool MoveBlockSpot(TAdvBlock& block, const std::vector<TBlockItem>& items, int from, int to);

// Shows or hides the elements of the block's minilist before (0) or after (1) the spots;
// false when the block has no such minilist.
bool ChangeViewMinilist(TAdvBlock& block, int which);

// What the pre-listen player plays for a line: the spot's file with its name as the title and
// its client as the artist; none for other lines and for spots no longer in the catalogue.
std::optional<TMediaFileRec> PreListenFile(const TAdvCatalogue& lists, const TBlockItem& item);

// The outputs of the window's order in the loaded period and their length in tenths.
struct TOrderTotals {
    int Count = 0;
    int64_t Tenths = 0;
};
TOrderTotals OrderTotals(const TAdvMediaPlan& plan);

// The height an information panel takes when its collapse button is clicked: a panel of 20
// pixels or more folds to its caption bar, a folded one opens to its full height.
int ToggledPanelHeight(int height, int captionHeight, int fullHeight);
